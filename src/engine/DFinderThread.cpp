/*
 * Runs a scan for files that are alike on a worker thread, from the folder list to the finished
 * groups. Execute clears the old results, reduces the chosen folders, turns the files the
 * enumerator reports into records and hands these to a compare method that fills the groups;
 * records left without a group are then dropped. Pausing and aborting are cooperative: the worker
 * reacts only where it calls CheckPause or reads the abort flag. Progress, file count and phase
 * are published through atomics in the finder while it runs.
 */
#include "engine/DFinderThread.h"

#include <algorithm>

#include "engine/AbortFlag.h"
#include "engine/PathOps.h"
#include "engine/ScanLog.h"

namespace quillane {
namespace {

constexpr size_t kBlockBufferSize = 1048576;

}  // namespace

TDFinderThread::TDFinderThread(TDFinder& finder, const TSettings& settings, TFindFile& enumerator,
                               TEnv& env)
    : finder_(finder), settings_(settings), enumerator_(enumerator), env_(env) {}

// Resume has to come first: a worker asleep in CheckPause would never finish, and the join would
// wait forever.
TDFinderThread::~TDFinderThread() {
  Resume();
  WaitFor();
}

void TDFinderThread::Start() {
  thread_ = std::thread([this] {
    // Set from inside the new thread because the call acts on the thread that makes it.
    env_.SetCurrentThreadPriority(settings_.Priority);
    Execute();
    // Stored before the callback, so a handler already sees the scan as finished. The handler runs
    // on the worker thread itself and therefore must not call WaitFor, which would make the thread
    // join itself.
    finished_.store(true);
    if (OnTerminate) OnTerminate();
  });
}

void TDFinderThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

// Only files the request; the worker is really at rest once CheckPause has set held_.
void TDFinderThread::Pause() {
  pauseRequested_.store(true);
}

void TDFinderThread::Resume() {
  pauseRequested_.store(false);
  pauseRequested_.notify_all();
}

// Costs one atomic load when no pause is requested, so it can be called for each file. held_ is
// announced on both changes, which lets another thread wait until the worker has stopped or moved
// on.
void TDFinderThread::CheckPause() {
  if (!pauseRequested_.load(std::memory_order_acquire)) return;
  held_.store(true);
  held_.notify_all();
  pauseRequested_.wait(true);  // sleeps until Resume
  held_.store(false);
  held_.notify_all();
}

void TDFinderThread::LogLine(std::string_view text) {
  if (settings_.EnableLog && finder_.ScanLog != nullptr) finder_.ScanLog->Add(text);
}

void TDFinderThread::StartLog() {
  // Destroys the previous log before the new one is built; the assignment alone would have both
  // alive for a moment.
  finder_.ScanLog.reset();
  finder_.ScanLog = std::make_unique<TLog>(env_);
  finder_.ScanLog->MessageMode = lmmSimple;
  finder_.ScanLog->SetFileName(SpecialFolder(env_, TSpecialFolder::Documents) + kScanLogName);
  LogLine(SystemInfoText(env_));
}

std::vector<TScanFolder> TDFinderThread::ReduceFolders() {
  std::vector<TScanFolder> copy = finder_.Folders;
  // Links are replaced by their targets; a target already listed makes the link redundant.
  for (size_t i = copy.size(); i-- > 0;) {
    std::string resolved = ResolveLinkTarget(env_, copy[i].Path);
    if (resolved == copy[i].Path) continue;
    bool listed = std::any_of(copy.begin(), copy.end(),
                              [&](const TScanFolder& f) { return f.Path == resolved; });
    if (listed)
      copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(i));
    else
      copy[i].Path = resolved;
  }
  // Nested folders reduce to the outermost one, duplicates to one entry, with or without
  // recursion.
  for (size_t i = copy.size(); i-- > 0;) {
    for (size_t j = copy.size(); j-- > 0;) {
      // With /a/, /a/b/ and /a/ listed, the last entry goes first as a duplicate, then /a/b/ as
      // nested, and the first /a/ stays. Erasing at once matters: two equal entries would
      // otherwise each be dropped on account of the other.
      if (j != i && !copy[j].Path.empty() && IsPathUnder(copy[i].Path, copy[j].Path)) {
        copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
  }
  // Which files may not be compared with each other: those under one entry flagged "Disable
  // self-scan", whether that entry was kept or merged into an outer one. Both the entry's own
  // text and its link target are matched, since files carry the path they were found under.
  selfScanRoots_.clear();
  for (size_t i = 0; i < finder_.Folders.size() && i < 0xFFFF; ++i) {
    const TScanFolder& f = finder_.Folders[i];
    if ((f.Flags & kNoSelfScan) == 0) continue;
    // The key is the position in the user's own list plus one, because 0 means that no entry
    // applies. The loop's bound of 0xFFFF keeps the largest key at 65535, which still fits 16
    // bits.
    auto key = static_cast<uint16_t>(i + 1);
    selfScanRoots_.emplace_back(f.Path, key);
    std::string resolved = ResolveLinkTarget(env_, f.Path);
    if (!resolved.empty() && resolved != f.Path) selfScanRoots_.emplace_back(resolved, key);
  }
  // Outermost first: a shorter matching path contains a longer one.
  std::stable_sort(selfScanRoots_.begin(), selfScanRoots_.end(),
                   [](const auto& a, const auto& b) { return a.first.size() < b.first.size(); });
  // Forgets the folder remembered by SelfScanEntryFor, whose answer belonged to the previous
  // roots.
  lastFolder_ = TSharedText();
  lastSelfScanEntry_ = 0;
  return copy;
}

uint16_t TDFinderThread::SelfScanEntryFor(const TSharedText& folder) {
  if (selfScanRoots_.empty()) return 0;
  // The enumerator hands every file of one folder the same text.
  if (folder.SameBlock(lastFolder_)) return lastSelfScanEntry_;
  lastFolder_ = folder;
  lastSelfScanEntry_ = 0;
  // The first match wins, and that is the outermost root. With /a/ as key 1 and /a/b/ as key 2,
  // files in either folder get 1 and so count as one entry.
  for (const auto& [path, key] : selfScanRoots_) {
    if (IsPathUnder(folder.View(), path)) {
      lastSelfScanEntry_ = key;
      break;
    }
  }
  return lastSelfScanEntry_;
}

void TDFinderThread::Execute() {
  // 1-2
  AbortRequested.store(false);
  // Passing true keeps the folder list, which is this scan's input. Old results are gone even if
  // that list turns out to be empty.
  finder_.Reset(true);
  finder_.Progress.store(0);
  finder_.FileCount.store(0);
  finder_.ComparedPairs.store(0);
  if (finder_.Folders.empty()) return;

  // 3-5
  finder_.Phase.store(0);
  unsigned processors = std::max(1u, env_.LogicalProcessors());
  if (settings_.EnableLog) StartLog();
  LogLine("Retreiving file list...");
  enumerator_.Recurse = settings_.Recurse;
  enumerator_.Filters = {"*.*"};
  enumerator_.Abort = false;
  enumerator_.OnNewPath = [this](TFindFile&, const std::string&, size_t, bool& abort) {
    CheckPause();
    abort = AbortRequested.load(std::memory_order_relaxed);
  };

  // 6-7
  std::vector<TScanFolder> folders = ReduceFolders();

  // 8
  enumerator_.Filter = settings_.Filter.get();
  enumerator_.ProtectSystem = settings_.ProtectSysFiles;
  enumerator_.SkipZeroFiles = settings_.SkipZeroFiles;
  if (settings_.ProtectSysFiles)
    enumerator_.Attributes &= static_cast<TAttrOptions>(~AttrBit(ffSystem));
  else
    enumerator_.Attributes |= AttrBit(ffSystem);
  // The size index is filled in this find mode only; in others it stays empty.
  bool indexBySize = settings_.FindMode == 0;
  enumerator_.OnNewFileEvent = [this, indexBySize](const TSharedText& folder,
                                                   const TSearchRec& entry) {
    // 11
    CheckPause();
    auto record = std::make_unique<TDImage>(folder, entry);
    record->SelfScanEntry = SelfScanEntryFor(folder);
    record->Ordinal = static_cast<uint32_t>(finder_.Files.size());
    // The index keeps the raw pointer. It stays valid after the move into Files and when Files
    // grows, as the record itself does not change its address.
    if (indexBySize) finder_.SizeIndex.Add(record.get());
    finder_.Files.push_back(std::move(record));
    finder_.FileCount.store(static_cast<int32_t>(finder_.Files.size()), std::memory_order_relaxed);
  };

  // 9
  finder_.FileCount.store(0);
  enumerator_.Folders.clear();
  for (const TScanFolder& f : folders) {
    TFileInfo info;
    // Entries that cannot be read or are not folders are left out without ending the scan.
    if (!f.Path.empty() && env_.Stat(f.Path, true, info) == 0 && info.Kind == TEntryKind::Folder)
      enumerator_.Folders.push_back(f.Path);
  }
  finder_.ScannedRoots = enumerator_.Folders;
  if (!enumerator_.Folders.empty()) enumerator_.Execute();
  finder_.FollowedLinks = enumerator_.FollowedLinks;

  // 10
  enumerator_.OnNewPath = nullptr;
  enumerator_.OnNewFileEvent = nullptr;
  LogLine("File list retreived.");
  finder_.Phase.store(-1);
  enumerator_.Files.clear();
  finder_.FileCount.store(static_cast<int32_t>(finder_.Files.size()));
  if (!AbortRequested.load()) LogLine("Starting scan...");

  // 12
  auto blockPool = std::make_shared<TByteArrayPool>(processors + 1, kBlockBufferSize);
  const TCompareMethod* method =
      MethodOverride != nullptr ? MethodOverride : CompareMethodFor(settings_.FindMode);
  TScanContext context{finder_, settings_, env_, blockPool, processors, *this};

  // 13
  finder_.Phase.store(1);
  // A method without a preprocessing step still runs the progress up to the number of files, with
  // the same chances to pause or abort.
  if (method != nullptr && method->Preprocess != nullptr) {
    method->Preprocess(context);
  } else {
    int32_t counter = 0;
    for (size_t i = finder_.Files.size(); i-- > 0 && !AbortRequested.load();) {
      CheckPause();
      finder_.Progress.store(++counter, std::memory_order_relaxed);
    }
  }

  // 14-17
  if (!Terminated()) {
    finder_.FileCount.store(static_cast<int32_t>(finder_.Files.size()));
    if (method != nullptr) method->Compare(context);
    // A group of one record is dropped together with its record, so that every record left
    // has a group.
    std::erase_if(finder_.Groups, [](const std::unique_ptr<TDGroup>& g) {
      if (g->Count() >= 2) return false;
      for (TDImage* r : g->Items)
        r->Group = nullptr;
      return true;
    });
    // Has to follow the removal of lone groups, which clears the Group of their records. Records
    // that matched nothing never had one and go as well.
    finder_.RemoveFiles([](const TDImage& r) { return r.Group == nullptr; });
  }

  // 18
  if (AbortRequested.load()) LogLine("Aborted by user");
}

}  // namespace quillane
