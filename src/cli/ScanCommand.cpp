/*
 * Runs a scan from parsed options to an exit status. Settings start from the defaults or the
 * stored ones, take the given options on top, and travel with the folders in a request to a
 * ScanSession. The calling thread then polls, shows progress and, once the scan ends, prints the
 * groups through Finish and the warnings and totals after them. Groups go to io.out and messages
 * to io.err. An interrupt arrives either as a flag from the SIGINT handler, which the polling loop
 * turns into Cancel, or through RequestInterrupt, which cancels directly.
 */
#include "cli/ScanCommand.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>

#include "cli/Listing.h"
#include "engine/PathOps.h"
#include "engine/ScanLog.h"
#include "engine/ScanProgress.h"
#include "engine/Text.h"
#include "marking/AutoCheck.h"
#include "persistence/Export.h"
#include "session/ScanSession.h"
#include "session/Settings.h"

namespace quillane {
namespace {

// A lock-free atomic, which a signal handler may set, and which runs of the command in other
// threads (as the tests make) may share.
std::atomic<int> interrupted{0};
static_assert(std::atomic<int>::is_always_lock_free);
// The scan that RequestInterrupt stops at once (the signal handler only sets the flag).
std::atomic<ScanSession*> active_session{nullptr};

extern "C" void OnInterrupt(int) {
  interrupted = 1;
  // A second Ctrl+C ends the program at once.
  std::signal(SIGINT, SIG_DFL);
}

// Adds a folder given by the user, as given, or warns and skips it when it is not an existing
// folder.
void AddUserFolder(FolderList& folders, Env& env, const std::string& arg, FolderFlags flags,
                   std::FILE* err) {
  // An unusable folder costs a warning and not the run; RunScanCommand gives up only when none is
  // left.
  std::string folder;
  if (Status usable = FolderToAdd(env, arg, env.WorkingFolder(), folder); !usable.Ok()) {
    std::fprintf(err, "quillane-cli: warning: skipping \"%s\": %s\n", EscapeControl(arg).c_str(),
                 usable.Message().c_str());
    return;
  }
  AddFolder(folders, folder, flags);
}

// The options given override the settings the scan starts from.
void ApplyOptions(const ScanArgs& o, Settings& settings) {
  ScanOptions& s = settings.scan;
  MarkingOptions& m = settings.marking;
  // Presence is tested, not the value: a given false overrides a stored true, and an absent option
  // leaves the setting alone.
  if (o.method) s.method = *o.method;
  if (o.similarity) s.similarity = *o.similarity;
  if (o.same_ext) s.same_extension_only = *o.same_ext;
  if (o.ignore_ext) s.ignore_extensions = *o.ignore_ext;
  if (o.recurse) s.recurse = *o.recurse;
  if (o.protect) s.protect_system = *o.protect;
  if (o.use_hash_cache) s.use_hash_cache = *o.use_hash_cache;
  if (o.skip_empty) s.skip_empty_files = *o.skip_empty;
  if (o.log) s.write_log = *o.log;
  if (o.date_kind) m.date_kind = *o.date_kind;
  if (o.auto_check) m.rule = *o.auto_check;
  FileCriteria& x = m.exclusions;
  if (o.keep_ext) x.extensions.Set(*o.keep_ext);
  if (o.keep_words) {
    x.name_words_on = true;
    x.name_words.Set(*o.keep_words);
  }
  if (o.keep_smaller) x.smaller = {true, o.keep_smaller->value, o.keep_smaller->unit};
  if (o.keep_bigger) x.bigger = {true, o.keep_bigger->value, o.keep_bigger->unit};
}

// The filter options switch the filter on.
void ApplyFilter(const ScanArgs& o, ScanFilterOptions& f, Env& env) {
  bool any = false;
  FileCriteria& c = f.criteria;
  if (o.filter_mode) {
    f.mode = *o.filter_mode;
    any = true;
  }
  if (o.filter_ext) {
    c.extensions.Set(*o.filter_ext);
    any = true;
  }
  // An empty list means the option was not given. Given folders replace the stored ones instead of
  // joining them.
  if (!o.filter_folders.empty()) {
    c.folders.clear();
    for (const std::string& folder : o.filter_folders)
      c.folders.push_back(WithTrailingSeparator(AbsolutePath(folder, env.WorkingFolder())));
    any = true;
  }
  if (o.filter_folder_words) {
    c.folder_words_on = true;
    c.folder_words.Set(*o.filter_folder_words);
    any = true;
  }
  if (o.filter_name_words) {
    c.name_words_on = true;
    c.name_words.Set(*o.filter_name_words);
    any = true;
  }
  if (o.filter_smaller) {
    c.smaller = {true, o.filter_smaller->value, o.filter_smaller->unit};
    any = true;
  }
  if (o.filter_bigger) {
    c.bigger = {true, o.filter_bigger->value, o.filter_bigger->unit};
    any = true;
  }
  if (o.filter_older) {
    c.older = {true, o.filter_older->packed, o.filter_older->kind};
    any = true;
  }
  if (o.filter_newer) {
    c.newer = {true, o.filter_newer->packed, o.filter_newer->kind};
    any = true;
  }
  // The filter is never switched off here: without any filter option a stored filter keeps its
  // state. With one, stored criteria that were not overridden stay in place beside it.
  if (any) f.enabled = true;
}

}  // namespace

void RequestInterrupt() {
  // The flag is set before Cancel, so that a run ended by it finds the flag when it works out its
  // exit status.
  interrupted = 1;
  if (ScanSession* session = active_session.load()) session->Cancel();
}

bool RunExports(const ScanResult& result, const ScanOptions& scan, DateKind date_kind, Env& env,
                const std::string& list, CliIo& io) {
  Project project;
  Status status = ExportFiles(result, date_kind, env, list, [&](const std::string& path) {
    return project.SaveProjectAs(path, result, scan, env);
  });
  if (status.Ok()) return true;
  std::fprintf(io.err, "quillane-cli: %s\n", EscapeControl(status.Message()).c_str());
  return false;
}

// Returns 0 for a complete scan, 1 when no folder is usable or something could not be read,
// printed or exported, 2 when the marking rule is refused for the compare method, and 130 after an
// interrupt, which outranks a later 1.
int RunScanCommand(const ScanArgs& options, Env& env, CliIo& io) {
  Settings settings(env);
  if (options.use_stored_settings)
    LoadSettings(settings, SettingsStore(env, SettingsStore::DefaultPath(env)), env);
  // Stored settings must be loaded before this, or they would overwrite the options.
  ApplyOptions(options, settings);
  ApplyFilter(options, settings.scan.filter, env);
  // Checked after the merge, since the method may come from the stored settings. A stored rule
  // alone is not checked, as nothing is marked without the option.
  if (options.auto_check) {
    if (Status rule = CheckAutoCheckRule(settings.scan.method, settings.marking.rule); !rule.Ok()) {
      std::fprintf(io.err, "quillane-cli: %s\n", rule.Message().c_str());
      return 2;
    }
  }

  ScanRequest request;
  for (const std::string& f : options.folders)
    AddUserFolder(request.folders, env, f, {}, io.err);
  for (const std::string& f : options.no_self_scan_folders)
    AddUserFolder(request.folders, env, f, kNoSelfScan, io.err);
  for (const std::string& f : options.exclude_from_auto_check_folders)
    AddUserFolder(request.folders, env, f, kExcludeFromAutoCheck, io.err);
  for (const std::string& f : options.reference_folders)
    AddUserFolder(request.folders, env, f, kNoSelfScan | kExcludeFromAutoCheck, io.err);
  // Tested after the adds, so it also catches a command line whose folders were all skipped.
  if (request.folders.empty()) {
    std::fprintf(io.err, "quillane-cli: Please add at least one folder to scan\n");
    return 1;
  }
  request.scan = settings.scan;
  request.marking = settings.marking;
  request.auto_check = options.auto_check.has_value();
  request.sort_column = options.sort_column;
  request.sort_descending = options.sort_descending;
  request.export_list = options.export_list;

  ScanSession session(env);
  // A folder the protection rule will skip is named now, with the way to scan it anyway.
  if (request.scan.protect_system)
    for (const ScanFolder& f : request.folders)
      if (session.Walker().IsProtectedPath(f.path))
        std::fprintf(io.err,
                     "quillane-cli: warning: skipping \"%s\": a system folder or another user's "
                     "or your own settings or data (--no-protect scans it)\n",
                     EscapeControl(f.path).c_str());
  // The flag is cleared before the handler is installed; clearing it later could lose a Ctrl+C.
  // One that comes before Start stays in the flag for the code below.
  interrupted = 0;
  active_session.store(&session);
  auto previous = std::signal(SIGINT, OnInterrupt);
  // The request is moved from here on; later lines read session.Request() instead.
  session.Start(std::move(request));
  const bool show_progress = io.show_progress && !options.quiet;
  std::string shown;
  // Each turn waits at most 250 ms, which bounds how long a Ctrl+C goes unnoticed. The interrupt
  // test stands before the progress test so that quiet runs can be stopped too.
  while (!session.WaitFor(std::chrono::milliseconds(250))) {
    // The signal handler only sets the flag; the scan is stopped from here.
    if (interrupted != 0 && !session.Cancelled()) session.Cancel();
    if (!show_progress) continue;
    ScanProgress progress = session.Progress();
    std::string text =
        progress.stopping
            ? std::string("Aborting...")
            : DescribeScanProgress(progress.phase, progress.progress, progress.file_count).status;
    if (text.empty() || text == shown) continue;
    shown = text;
    // \r goes back to the line's start and \x1b[K clears the rest, so a short text leaves nothing
    // of a longer one. The flush is needed as no line break ends the text.
    std::fprintf(io.err, "\r%s\x1b[K", text.c_str());
    std::fflush(io.err);
  }
  session.Wait();
  // SIG_ERR means the handler could not be installed, and is no handler to put back. Otherwise
  // Ctrl+C does from here on what it did before the scan.
  std::signal(SIGINT, previous == SIG_ERR ? SIG_DFL : previous);
  active_session.store(nullptr);
  if (show_progress && !shown.empty()) std::fprintf(io.err, "\r\x1b[K");
  // Read once, after the scan has ended: an interrupt during Finish does not change the status.
  bool stopped = interrupted != 0;
  int status = stopped ? 130 : 0;
  // The groups go out while the hash cache writes what this scan computed.
  bool printed = true;
  const ScanEnd end = session.Finish([&](const ScanResult& result) {
    printed = PrintGroups(result, options.listing, options.filter, io.out);
  });
  if (!printed) {
    std::fprintf(io.err, "quillane-cli: cannot write the groups to standard output\n");
    if (!stopped) status = 1;
  }
  if (!end.exported.Ok()) {
    std::fprintf(io.err, "quillane-cli: %s\n", EscapeControl(end.exported.Message()).c_str());
    if (!stopped) status = 1;
  }
  // A cache notice is a warning only and leaves the status as it was.
  if (!end.cache_notice.empty())
    std::fprintf(io.err, "quillane-cli: warning: %s\n", EscapeControl(end.cache_notice).c_str());
  const ScanResult& result = session.Result();

  // What could not be read is named, counted, and makes the status 1: a scan that missed
  // files must not pass for a complete one.
  const auto& unreadable_folders = session.Walker().unreadable_folders;
  for (const auto& [folder, error] : unreadable_folders)
    std::fprintf(io.err, "quillane-cli: warning: cannot read the folder \"%s\": %s\n",
                 EscapeControl(folder).c_str(), ErrorText(error).c_str());
  for (const auto& [file, error] : result.unreadable_files)
    std::fprintf(io.err, "quillane-cli: warning: cannot read \"%s\": %s\n",
                 EscapeControl(file).c_str(), ErrorText(error).c_str());
  if ((!unreadable_folders.empty() || !result.unreadable_files.empty()) && !stopped) status = 1;

  if (stopped) std::fprintf(io.err, "Aborted by user.\n");
  PrintTotals(result, "duplicate groups found", io.err);
  std::fprintf(io.err, "Skipped folders: %zu protected, %zu by the filter, %zu unreadable.\n",
               session.Walker().skipped_system_folders.size(),
               session.Walker().skipped_filter_folders.size(), unreadable_folders.size());
  if (!result.unreadable_files.empty())
    std::fprintf(io.err, "Files that could not be read: %zu.\n", result.unreadable_files.size());
  // A log that could not be written is reported but does not change the status.
  if (session.Request().scan.write_log && result.scan_log != nullptr) {
    const std::string& log = result.scan_log->FileName();
    if (result.scan_log->IsOpen())
      std::fprintf(io.err, "Scan log written to \"%s\".\n", EscapeControl(log).c_str());
    else
      std::fprintf(io.err, "quillane-cli: cannot write the scan log \"%s\"\n",
                   EscapeControl(log).c_str());
  }
  return status;
}

}  // namespace quillane
