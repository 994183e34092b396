#include "cli/ScanCommand.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>

#include "actions/FileHelpers.h"
#include "cli/Listing.h"
#include "engine/AbortFlag.h"
#include "engine/FolderWalker.h"
#include "engine/PathOps.h"
#include "engine/ScanLog.h"
#include "engine/ScanProgress.h"
#include "engine/ScanWorker.h"
#include "engine/Settings.h"
#include "engine/Text.h"
#include "marking/AutoCheck.h"
#include "persistence/Export.h"
#include "persistence/SettingsIo.h"

namespace quillane {
namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) {
  interrupted = 1;
  abort_requested.store(true);
  // A second Ctrl+C ends the program at once.
  std::signal(SIGINT, SIG_DFL);
}

// Adds a folder given by the user, or warns and skips it when it is not an existing folder. A
// link is replaced by its target, as the scan itself does, so that the folder's flags apply to
// the paths the scan finds.
void AddUserFolder(ScanResult& finder, Env& env, const std::string& arg, int32_t flags,
                   std::FILE* err) {
  std::string path = AbsolutePath(arg, env.WorkingFolder());
  FileInfo info;
  int error = env.Stat(path, true, info);
  if (error != 0) {
    std::fprintf(err, "quillane-cli: warning: skipping \"%s\": %s\n", arg.c_str(),
                 ErrorText(error).c_str());
    return;
  }
  if (info.kind != EntryKind::Folder) {
    std::fprintf(err, "quillane-cli: warning: skipping \"%s\": not a folder\n", arg.c_str());
    return;
  }
  std::string resolved = ResolveLinkTarget(env, WithTrailingSlash(path));
  finder.AddFolder(resolved.empty() ? path : resolved, flags);
}

// The options given override the settings the scan starts from.
void ApplyOptions(const ScanArgs& o, Settings& s) {
  if (o.find_mode) s.find_mode = static_cast<uint8_t>(*o.find_mode);
  if (o.similarity) s.similarity = *o.similarity;
  if (o.same_ext) s.scan_equal_ext_only = *o.same_ext;
  if (o.ignore_ext) s.do_not_compare_ext = *o.ignore_ext;
  if (o.recurse) s.recurse = *o.recurse;
  if (o.protect) s.protect_sys_files = *o.protect;
  if (o.skip_empty) s.skip_zero_files = *o.skip_empty;
  if (o.log) s.enable_log = *o.log;
  if (o.date_type) s.compare_date_type = static_cast<uint8_t>(*o.date_type);
  if (o.auto_check) s.auto_check_type = static_cast<uint8_t>(*o.auto_check);
  if (o.keep_ext) s.SetExcludeExt(*o.keep_ext);
  if (o.keep_words) {
    s.do_not_mark_file_names = true;
    s.SetExcludeFileNameWords(*o.keep_words);
  }
  if (o.keep_smaller) {
    s.do_not_mark_smaller_file_size = true;
    s.smaller_file_size = o.keep_smaller->value;
    s.smaller_file_size_type = o.keep_smaller->unit;
  }
  if (o.keep_bigger) {
    s.do_not_mark_bigger_file_size = true;
    s.bigger_file_size = o.keep_bigger->value;
    s.bigger_file_size_type = o.keep_bigger->unit;
  }
}

// The filter options switch the filter on.
void ApplyFilter(const ScanArgs& o, FilterSettings& f, Env& env) {
  bool any = false;
  if (o.filter_mode) {
    f.filter_mode = static_cast<uint8_t>(*o.filter_mode);
    any = true;
  }
  if (o.filter_ext) {
    f.SetExcludeExt(*o.filter_ext);
    any = true;
  }
  if (!o.filter_folders.empty()) {
    f.folders.clear();
    for (const std::string& folder : o.filter_folders)
      f.folders.push_back(WithTrailingSlash(AbsolutePath(folder, env.WorkingFolder())));
    any = true;
  }
  if (o.filter_folder_words) {
    f.filt_do_not_mark_folder_names = true;
    f.SetExcludeFolderNameWords(*o.filter_folder_words);
    any = true;
  }
  if (o.filter_name_words) {
    f.filt_do_not_mark_file_names = true;
    f.SetExcludeFileNameWords(*o.filter_name_words);
    any = true;
  }
  if (o.filter_smaller) {
    f.filt_do_not_mark_smaller_file_size = true;
    f.filt_smaller_file_size = o.filter_smaller->value;
    f.filt_smaller_file_size_type = o.filter_smaller->unit;
    any = true;
  }
  if (o.filter_bigger) {
    f.filt_do_not_mark_bigger_file_size = true;
    f.filt_bigger_file_size = o.filter_bigger->value;
    f.filt_bigger_file_size_type = o.filter_bigger->unit;
    any = true;
  }
  if (o.filter_older) {
    f.filt_do_not_mark_older_files = true;
    f.filt_older_files_date = o.filter_older->packed;
    f.filter_date_older_type = static_cast<uint8_t>(o.filter_older->date_type);
    any = true;
  }
  if (o.filter_newer) {
    f.filt_do_not_mark_newer_files = true;
    f.filt_newer_files_date = o.filter_newer->packed;
    f.filter_date_newer_type = static_cast<uint8_t>(o.filter_newer->date_type);
    any = true;
  }
  if (any) f.enable_filter = true;
}

}  // namespace

void RequestInterrupt() {
  OnInterrupt(SIGINT);
}

bool RunExports(const ScanResult& finder, const Settings& settings, Env& env, Project& project,
                const std::string& list, CliIo& io) {
  ExportError e = ExportFiles(finder, settings, env, list, [&](const std::string& path) {
    return project.SaveProjectAs(path, finder, settings, env);
  });
  if (e.code == 0) return true;
  std::fprintf(io.err, "quillane-cli: cannot write \"%s\": %s\n", e.path.c_str(),
               ErrorText(e.code).c_str());
  return false;
}

int RunScanCommand(const ScanArgs& options, Env& env, CliIo& io) {
  Settings settings(env);
  if (options.use_stored_settings)
    LoadSettings(settings, SettingsStore(env, SettingsStore::DefaultPath(env)), env);
  ApplyOptions(options, settings);
  ApplyFilter(options, *settings.filter, env);
  if (options.auto_check) {
    if (auto error = CheckAutoCheckRule(settings.find_mode, settings.auto_check_type)) {
      std::fprintf(io.err, "quillane-cli: %s\n", error->c_str());
      return 2;
    }
  }

  ScanResult finder;
  for (const std::string& f : options.folders)
    AddUserFolder(finder, env, f, 0, io.err);
  for (const std::string& f : options.no_self_scan_folders)
    AddUserFolder(finder, env, f, kNoSelfScan, io.err);
  for (const std::string& f : options.exclude_from_auto_check_folders)
    AddUserFolder(finder, env, f, kExcludeFromAutoCheck, io.err);
  if (finder.folders.empty()) {
    std::fprintf(io.err, "quillane-cli: Please add at least one folder to scan\n");
    return 1;
  }

  FolderWalker enumerator(env);
  // A folder the protection rule will skip is named now, with the way to scan it anyway.
  if (settings.protect_sys_files)
    for (const ScanFolder& f : finder.folders)
      if (enumerator.IsProtectedPath(f.path))
        std::fprintf(io.err,
                     "quillane-cli: warning: skipping \"%s\": a system folder or another user's "
                     "or your own settings or data (--no-protect scans it)\n",
                     EscapeControl(f.path).c_str());
  ScanWorker worker(finder, settings, enumerator, env);
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  worker.on_terminate = [&] {
    std::lock_guard<std::mutex> guard(lock);
    done = true;
    ended.notify_all();
  };

  interrupted = 0;
  auto previous = std::signal(SIGINT, OnInterrupt);
  worker.Start();
  const bool show_progress = io.show_progress && !options.quiet;
  std::string shown;
  {
    std::unique_lock<std::mutex> guard(lock);
    while (!ended.wait_for(guard, std::chrono::milliseconds(250), [&] { return done; })) {
      if (!show_progress) continue;
      std::string text = abort_requested.load()
                             ? std::string("Aborting...")
                             : DescribeScanProgress(finder.phase.load(), finder.progress.load(),
                                                    finder.file_count.load())
                                   .status;
      if (text.empty() || text == shown) continue;
      shown = text;
      std::fprintf(io.err, "\r%s\x1b[K", text.c_str());
      std::fflush(io.err);
    }
  }
  worker.WaitFor();
  std::signal(SIGINT, previous == SIG_ERR ? SIG_DFL : previous);
  if (show_progress && !shown.empty()) std::fprintf(io.err, "\r\x1b[K");

  bool stopped = interrupted != 0;
  finder.phase.store(3);
  int status = stopped ? 130 : 0;
  // As the results window would: the grid's order, then the marks of the current rule.
  if (options.sort_column) finder.SortGroups(*options.sort_column, options.sort_descending, env);
  if (options.auto_check && !stopped) AutoCheckAll(finder, settings);
  Project project;
  if (!options.export_list.empty() &&
      !RunExports(finder, settings, env, project, options.export_list, io))
    status = stopped ? 130 : 1;
  PrintGroups(finder, options.listing, options.omit_first, io.out);

  if (stopped) std::fprintf(io.err, "Aborted by user.\n");
  Totals totals = finder.GetTotals();
  std::fprintf(io.err,
               "%zu duplicate groups found, %lld duplicate files (%lld bytes); keeping one file "
               "per group would free %s.\n",
               finder.groups.size(), static_cast<long long>(totals.total_count),
               static_cast<long long>(totals.total_size),
               FormatByteSize(FreeableBytes(finder)).c_str());
  std::fprintf(io.err, "Skipped folders: %zu protected, %zu by the filter.\n",
               enumerator.skipped_system_folders.size(), enumerator.skipped_filter_folders.size());
  if (settings.enable_log && finder.scan_log != nullptr) {
    const std::string& log = finder.scan_log->FileName();
    if (finder.scan_log->IsOpen())
      std::fprintf(io.err, "Scan log written to \"%s\".\n", EscapeControl(log).c_str());
    else
      std::fprintf(io.err, "quillane-cli: cannot write the scan log \"%s\"\n",
                   EscapeControl(log).c_str());
  }
  finder.phase.store(-1);
  abort_requested.store(false);
  return status;
}

}  // namespace quillane
