#include "cli/ScanCommand.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>

#include "actions/FileHelpers.h"
#include "cli/Listing.h"
#include "engine/AbortFlag.h"
#include "engine/DFinderThread.h"
#include "engine/FindFile.h"
#include "engine/PathOps.h"
#include "engine/ScanLog.h"
#include "engine/ScanProgress.h"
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
  AbortRequested.store(true);
  // A second Ctrl+C ends the program at once.
  std::signal(SIGINT, SIG_DFL);
}

// Adds a folder given by the user, or warns and skips it when it is not an existing folder. A
// link is replaced by its target, as the scan itself does, so that the folder's flags apply to
// the paths the scan finds.
void AddUserFolder(TDFinder& finder, TEnv& env, const std::string& arg, int32_t flags,
                   std::FILE* err) {
  std::string path = AbsolutePath(arg, env.WorkingFolder());
  TFileInfo info;
  int error = env.Stat(path, true, info);
  if (error != 0) {
    std::fprintf(err, "quillane-cli: warning: skipping \"%s\": %s\n", arg.c_str(),
                 ErrorText(error).c_str());
    return;
  }
  if (info.Kind != TEntryKind::Folder) {
    std::fprintf(err, "quillane-cli: warning: skipping \"%s\": not a folder\n", arg.c_str());
    return;
  }
  std::string resolved = ResolveLinkTarget(env, WithTrailingSlash(path));
  finder.AddFolder(resolved.empty() ? path : resolved, flags);
}

// The options given override the settings the scan starts from.
void ApplyOptions(const TScanOptions& o, TSettings& s) {
  if (o.FindMode) s.FindMode = static_cast<uint8_t>(*o.FindMode);
  if (o.Similarity) s.Similarity = *o.Similarity;
  if (o.SameExt) s.ScanEqualExtOnly = *o.SameExt;
  if (o.IgnoreExt) s.DoNotCompareExt = *o.IgnoreExt;
  if (o.Recurse) s.Recurse = *o.Recurse;
  if (o.Protect) s.ProtectSysFiles = *o.Protect;
  if (o.SkipEmpty) s.SkipZeroFiles = *o.SkipEmpty;
  if (o.Log) s.EnableLog = *o.Log;
  if (o.DateType) s.CompareDateType = static_cast<uint8_t>(*o.DateType);
  if (o.AutoCheck) s.AutoCheckType = static_cast<uint8_t>(*o.AutoCheck);
  if (o.KeepExt) s.SetExcludeExt(*o.KeepExt);
  if (o.KeepWords) {
    s.DoNotMarkFileNames = true;
    s.SetExcludeFileNameWords(*o.KeepWords);
  }
  if (o.KeepSmaller) {
    s.DoNotMarkSmallerFileSize = true;
    s.SmallerFileSize = o.KeepSmaller->Value;
    s.SmallerFileSizeType = o.KeepSmaller->Unit;
  }
  if (o.KeepBigger) {
    s.DoNotMarkBiggerFileSize = true;
    s.BiggerFileSize = o.KeepBigger->Value;
    s.BiggerFileSizeType = o.KeepBigger->Unit;
  }
}

// The filter options switch the filter on.
void ApplyFilter(const TScanOptions& o, TFilter& f, TEnv& env) {
  bool any = false;
  if (o.FilterMode) {
    f.FilterMode = static_cast<uint8_t>(*o.FilterMode);
    any = true;
  }
  if (o.FilterExt) {
    f.SetExcludeExt(*o.FilterExt);
    any = true;
  }
  if (!o.FilterFolders.empty()) {
    f.Folders.clear();
    for (const std::string& folder : o.FilterFolders)
      f.Folders.push_back(WithTrailingSlash(AbsolutePath(folder, env.WorkingFolder())));
    any = true;
  }
  if (o.FilterFolderWords) {
    f.FiltDoNotMarkFolderNames = true;
    f.SetExcludeFolderNameWords(*o.FilterFolderWords);
    any = true;
  }
  if (o.FilterNameWords) {
    f.FiltDoNotMarkFileNames = true;
    f.SetExcludeFileNameWords(*o.FilterNameWords);
    any = true;
  }
  if (o.FilterSmaller) {
    f.FiltDoNotMarkSmallerFileSize = true;
    f.FiltSmallerFileSize = o.FilterSmaller->Value;
    f.FiltSmallerFileSizeType = o.FilterSmaller->Unit;
    any = true;
  }
  if (o.FilterBigger) {
    f.FiltDoNotMarkBiggerFileSize = true;
    f.FiltBiggerFileSize = o.FilterBigger->Value;
    f.FiltBiggerFileSizeType = o.FilterBigger->Unit;
    any = true;
  }
  if (o.FilterOlder) {
    f.FiltDoNotMarkOlderFiles = true;
    f.FiltOlderFilesDate = o.FilterOlder->Packed;
    f.FilterDateOlderType = static_cast<uint8_t>(o.FilterOlder->DateType);
    any = true;
  }
  if (o.FilterNewer) {
    f.FiltDoNotMarkNewerFiles = true;
    f.FiltNewerFilesDate = o.FilterNewer->Packed;
    f.FilterDateNewerType = static_cast<uint8_t>(o.FilterNewer->DateType);
    any = true;
  }
  if (any) f.EnableFilter = true;
}

}  // namespace

void RequestInterrupt() {
  OnInterrupt(SIGINT);
}

bool RunExports(const TDFinder& finder, const TSettings& settings, TEnv& env, TProject& project,
                const std::string& list, TCliIo& io) {
  TExportError e = ExportFiles(finder, settings, env, list, [&](const std::string& path) {
    return project.SaveProjectAs(path, finder, settings, env);
  });
  if (e.Code == 0) return true;
  std::fprintf(io.Err, "quillane-cli: cannot write \"%s\": %s\n", e.Path.c_str(),
               ErrorText(e.Code).c_str());
  return false;
}

int RunScanCommand(const TScanOptions& options, TEnv& env, TCliIo& io) {
  TSettings settings(env);
  if (options.UseStoredSettings)
    LoadSettings(settings, TSettingsStore(env, TSettingsStore::DefaultPath(env)), env);
  ApplyOptions(options, settings);
  ApplyFilter(options, *settings.Filter, env);
  if (options.AutoCheck) {
    if (auto error = CheckAutoCheckRule(settings.FindMode, settings.AutoCheckType)) {
      std::fprintf(io.Err, "quillane-cli: %s\n", error->c_str());
      return 2;
    }
  }

  TDFinder finder;
  for (const std::string& f : options.Folders)
    AddUserFolder(finder, env, f, 0, io.Err);
  for (const std::string& f : options.NoSelfScanFolders)
    AddUserFolder(finder, env, f, kNoSelfScan, io.Err);
  for (const std::string& f : options.ExcludeFromAutoCheckFolders)
    AddUserFolder(finder, env, f, kExcludeFromAutoCheck, io.Err);
  if (finder.Folders.empty()) {
    std::fprintf(io.Err, "quillane-cli: Please add at least one folder to scan\n");
    return 1;
  }

  TFindFile enumerator(env);
  // A folder the protection rule will skip is named now, with the way to scan it anyway.
  if (settings.ProtectSysFiles)
    for (const TScanFolder& f : finder.Folders)
      if (enumerator.IsProtectedPath(f.Path))
        std::fprintf(io.Err,
                     "quillane-cli: warning: skipping \"%s\": a system folder or another user's "
                     "or your own settings or data (--no-protect scans it)\n",
                     EscapeControl(f.Path).c_str());
  TDFinderThread worker(finder, settings, enumerator, env);
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  worker.OnTerminate = [&] {
    std::lock_guard<std::mutex> guard(lock);
    done = true;
    ended.notify_all();
  };

  interrupted = 0;
  auto previous = std::signal(SIGINT, OnInterrupt);
  worker.Start();
  const bool showProgress = io.ShowProgress && !options.Quiet;
  std::string shown;
  {
    std::unique_lock<std::mutex> guard(lock);
    while (!ended.wait_for(guard, std::chrono::milliseconds(250), [&] { return done; })) {
      if (!showProgress) continue;
      std::string text = AbortRequested.load()
                             ? std::string("Aborting...")
                             : ScanProgressView(finder.Phase.load(), finder.Progress.load(),
                                                finder.FileCount.load())
                                   .Status;
      if (text.empty() || text == shown) continue;
      shown = text;
      std::fprintf(io.Err, "\r%s\x1b[K", text.c_str());
      std::fflush(io.Err);
    }
  }
  worker.WaitFor();
  std::signal(SIGINT, previous == SIG_ERR ? SIG_DFL : previous);
  if (showProgress && !shown.empty()) std::fprintf(io.Err, "\r\x1b[K");

  bool stopped = interrupted != 0;
  finder.Phase.store(3);
  int status = stopped ? 130 : 0;
  // As the results window would: the grid's order, then the marks of the current rule.
  if (options.SortColumn) finder.SortGroups(*options.SortColumn, options.SortDescending, env);
  if (options.AutoCheck && !stopped) AutoCheckAll(finder, settings);
  TProject project;
  if (!options.Export.empty() && !RunExports(finder, settings, env, project, options.Export, io))
    status = stopped ? 130 : 1;
  PrintGroups(finder, options.Listing, options.OmitFirst, io.Out);

  if (stopped) std::fprintf(io.Err, "Aborted by user.\n");
  TTotals totals = finder.GetTotals();
  std::fprintf(io.Err,
               "%zu duplicate groups found, %lld duplicate files (%lld bytes); keeping one file "
               "per group would free %s.\n",
               finder.Groups.size(), static_cast<long long>(totals.TotalCount),
               static_cast<long long>(totals.TotalSize),
               FormatByteSize(FreeableBytes(finder)).c_str());
  std::fprintf(io.Err, "Skipped folders: %zu protected, %zu by the filter.\n",
               enumerator.SkippedSystemFolders.size(), enumerator.SkippedFilterFolders.size());
  if (settings.EnableLog && finder.ScanLog != nullptr) {
    const std::string& log = finder.ScanLog->FileName();
    if (finder.ScanLog->IsOpen())
      std::fprintf(io.Err, "Scan log written to \"%s\".\n", EscapeControl(log).c_str());
    else
      std::fprintf(io.Err, "quillane-cli: cannot write the scan log \"%s\"\n",
                   EscapeControl(log).c_str());
  }
  finder.Phase.store(-1);
  AbortRequested.store(false);
  return status;
}

}  // namespace quillane
