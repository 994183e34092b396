#include "engine/ScanWorker.h"

#include <algorithm>
#include <unordered_map>

#include "engine/ParallelFor.h"
#include "engine/PathOps.h"
#include "engine/ScanLog.h"
#include "engine/SharedBlocks.h"

namespace quillane {
namespace {

constexpr size_t kBlockBufferSize = 1048576;

}  // namespace

ScanWorker::ScanWorker(ScanResult& results, const ScanOptions& options, FolderWalker& walker,
                       Env& env)
    : results_(results), options_(options), walker_(walker), env_(env) {}

ScanWorker::~ScanWorker() {
  Resume();
  Join();
}

void ScanWorker::Start() {
  thread_ = std::thread([this] {
    env_.SetCurrentThreadPriority(options_.priority);
    Execute();
    finished_.store(true);
    if (on_ended) on_ended();
  });
}

void ScanWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

void ScanWorker::Pause() {
  pause_requested_.store(true);
}

void ScanWorker::Resume() {
  MutexLock guard(&pause_lock_);
  pause_requested_.store(false);
  resumed_.SignalAll();
}

void ScanWorker::CheckPause() {
  if (!pause_requested_.load(std::memory_order_acquire)) return;
  held_.store(true);
  {
    // Sleeps until Resume (a condition variable rather than the atomic's own wait, which some
    // C++ runtimes implement in a way that can miss the wake-up).
    MutexLock guard(&pause_lock_);
    while (pause_requested_.load())
      resumed_.Wait(pause_lock_);
  }
  held_.store(false);
}

void ScanWorker::LogLine(std::string_view text) {
  if (options_.write_log && results_.scan_log != nullptr) results_.scan_log->Add(text);
}

void ScanWorker::StartLog() {
  results_.scan_log.reset();
  results_.scan_log = std::make_unique<TextLog>(env_);
  results_.scan_log->line_style = LogLineStyle::Plain;
  results_.scan_log->SetFileName(SpecialFolder(env_, SpecialFolderKind::Documents) + kScanLogName);
  LogLine(SystemInfoText(env_));
}

std::vector<ScanFolder> ScanWorker::ReduceFolders() {
  // The folder list keeps each folder as the user gave it; a link is walked as its target.
  ResolveFolderTargets(results_.folders, env_);
  std::vector<ScanFolder> copy = results_.folders;
  // Links are replaced by their targets; a target already listed makes the link redundant.
  for (size_t i = copy.size(); i-- > 0;) {
    const std::string resolved = copy[i].target;
    if (resolved.empty()) continue;
    bool listed = std::any_of(copy.begin(), copy.end(),
                              [&](const ScanFolder& f) { return SamePath(f.path, resolved); });
    if (listed)
      copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(i));
    else
      copy[i].path = resolved;
  }
  // Nested folders reduce to the outermost one, duplicates to one entry, with or without
  // recursion.
  for (size_t i = copy.size(); i-- > 0;) {
    for (size_t j = copy.size(); j-- > 0;) {
      if (j != i && !copy[j].path.empty() && IsPathUnder(copy[i].path, copy[j].path)) {
        copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
  }
  // Which files may not be compared with each other: those under one entry flagged "Disable
  // self-scan", whether that entry was kept or merged into an outer one. Both the entry's own
  // text and its link target are matched, since files carry the path they were found under.
  self_scan_roots_.clear();
  for (size_t i = 0; i < results_.folders.size() && i < 0xFFFF; ++i) {
    const ScanFolder& f = results_.folders[i];
    if (!f.flags.no_self_scan) continue;
    auto key = static_cast<uint16_t>(i + 1);
    self_scan_roots_.emplace_back(f.path, key);
    if (!f.target.empty()) self_scan_roots_.emplace_back(f.target, key);
  }
  // Outermost first: a shorter matching path contains a longer one.
  std::stable_sort(self_scan_roots_.begin(), self_scan_roots_.end(),
                   [](const auto& a, const auto& b) { return a.first.size() < b.first.size(); });
  last_folder_ = SharedText();
  last_self_scan_entry_ = 0;
  return copy;
}

uint16_t ScanWorker::SelfScanEntryFor(const SharedText& folder) {
  if (self_scan_roots_.empty()) return 0;
  // The walker hands every file of one folder the same text.
  if (folder.SameBlock(last_folder_)) return last_self_scan_entry_;
  last_folder_ = folder;
  last_self_scan_entry_ = 0;
  for (const auto& [path, key] : self_scan_roots_) {
    if (IsPathUnder(folder.View(), path)) {
      last_self_scan_entry_ = key;
      break;
    }
  }
  return last_self_scan_entry_;
}

void ScanWorker::KeepOneNameOfEachFile() {
  for (const auto& group : results_.groups) {
    if (StopRequested()) return;
    if (group->Count() < 2) continue;
    std::unordered_multimap<uint64_t, FileInfo> kept;  // by inode number
    std::erase_if(group->items, [&](FileRecord* r) {
      FileInfo info;
      if (env_.Stat(r->FullPath(), false, info) != 0) return false;
      const auto [from, to] = kept.equal_range(info.inode);
      if (std::none_of(from, to, [&](const auto& k) { return OneFile(k.second, info); })) {
        kept.emplace(info.inode, info);
        return false;
      }
      LogLine("Seen before through another mount: " + r->FullPath());
      r->group = nullptr;
      return true;
    });
  }
}

void ScanWorker::Execute() {
  // The result of an earlier scan goes; the folder list stays.
  results_.Reset(true);
  counters_.Reset();
  if (results_.folders.empty()) return;
  const std::stop_token stop = stop_.get_token();

  counters_.phase.store(ScanPhase::Listing);
  unsigned processors = std::max(1u, env_.LogicalProcessors());
  if (options_.write_log) StartLog();
  // "Retreiving" and "retreived" as the scan log has always spelt them: other tools read the
  // log and look for these lines.
  LogLine("Retreiving file list...");
  walker_.recurse = options_.recurse;
  walker_.filters = {"*.*"};
  walker_.stop = stop;
  walker_.on_new_path = [this](FolderWalker&, const std::string&, size_t) { CheckPause(); };

  std::vector<ScanFolder> folders = ReduceFolders();

  walker_.filter = &options_.filter;
  walker_.protect_system = options_.protect_system;
  walker_.skip_empty_files = options_.skip_empty_files;
  walker_.include_system = !options_.protect_system;
  bool index_by_size = options_.method == CompareMethod::EqualContent;
  HashCache* used_cache = options_.use_hash_cache ? cache : nullptr;
  cache_keys_.clear();
  // A file changed in the last moments may change again within the same tick of the file
  // system's clock, keeping its times: what is read of it now is not kept (its check is 0).
  const int64_t settled_before = env_.NowUtc() - kCacheSettleSeconds;
  walker_.on_new_file_event = [this, index_by_size, used_cache, settled_before](
                                  const SharedText& folder, const WalkEntry& entry) {
    CheckPause();
    if (used_cache != nullptr)
      cache_keys_.emplace_back(
          CacheLocator(entry.info),
          entry.info.changed_utc < settled_before ? CacheCheck(entry.info) : 0);
    auto record = FileRecord::Make(folder, entry);
    record->self_scan_entry = SelfScanEntryFor(folder);
    record->ordinal = static_cast<uint32_t>(results_.files.size());
    if (index_by_size) results_.size_index.Add(record.get());
    results_.files.push_back(std::move(record));
    counters_.file_count.store(static_cast<int32_t>(results_.files.size()),
                               std::memory_order_relaxed);
  };

  // Only start folders that exist are walked.
  walker_.folders.clear();
  for (const ScanFolder& f : folders) {
    FileInfo info;
    if (!f.path.empty() && env_.Stat(f.path, true, info) == 0 && info.kind == EntryKind::Folder)
      walker_.folders.push_back(f.path);
  }
  results_.scanned_roots = walker_.folders;
  if (!walker_.folders.empty()) {
    // Helpers for the walk's lookups, ended with the walk.
    ParallelFor walk_threads(processors);
    walker_.parallel = &walk_threads;
    walker_.Execute();
    walker_.parallel = nullptr;
  }
  results_.followed_links = walker_.followed_links;
  for (const auto& [folder, error] : walker_.unreadable_folders)
    LogLine("Cannot read folder: " + folder + " (" + ErrorText(error) + ")");

  walker_.on_new_path = nullptr;
  walker_.on_new_file_event = nullptr;
  LogLine("File list retreived.");
  counters_.phase.store(ScanPhase::Idle);
  walker_.files.clear();
  counters_.file_count.store(static_cast<int32_t>(results_.files.size()));
  if (!stop.stop_requested()) LogLine("Starting scan...");

  auto block_pool = std::make_shared<ByteArrayPool>(processors + 1, kBlockBufferSize);
  const MethodSteps* method =
      method_override != nullptr ? method_override : CompareMethodFor(options_.method);
  ScanContext context{results_, options_, env_, block_pool, processors, *this, counters_, stop};
  context.cache = used_cache;
  context.cache_keys = &cache_keys_;

  // Preprocessing; a method without its own counts the records.
  counters_.phase.store(ScanPhase::Preprocessing);
  if (method != nullptr && method->preprocess != nullptr) {
    method->preprocess(context);
  } else {
    int32_t counter = 0;
    for (size_t i = results_.files.size(); i-- > 0 && !stop.stop_requested();) {
      CheckPause();
      counters_.progress.store(++counter, std::memory_order_relaxed);
    }
  }

  if (!stop.stop_requested()) {
    counters_.file_count.store(static_cast<int32_t>(results_.files.size()));
    counters_.progress.store(1);
    counters_.phase.store(ScanPhase::Comparing);
    if (method != nullptr) method->compare(context);
    counters_.phase.store(ScanPhase::Results);
    if (walker_.several_devices) KeepOneNameOfEachFile();
    // A group of one record is dropped together with its record, so that every record left
    // has a group.
    std::erase_if(results_.groups, [](const std::unique_ptr<DuplicateGroup>& g) {
      if (g->Count() >= 2) return false;
      for (FileRecord* r : g->items)
        r->group = nullptr;
      return true;
    });
    results_.RemoveFiles([](const FileRecord& r) { return r.group == nullptr; });
    // Copies on one another's blocks free nothing. Where every file lies on one file system
    // that cannot share blocks (as most do), no file is asked.
    if (options_.method == CompareMethod::EqualContent && !stop.stop_requested() &&
        !results_.groups.empty()) {
      std::vector<FileExtent> unused;
      const bool may_share =
          walker_.several_devices ||
          std::any_of(walker_.folders.begin(), walker_.folders.end(),
                      [&](const std::string& f) { return env_.FileExtents(f, unused) != ENOTSUP; });
      if (may_share) FindSharedBlocks(results_, env_, processors);
    }
  }

  cache_keys_ = {};
  if (stop.stop_requested()) LogLine("Aborted by user");
}

}  // namespace quillane
