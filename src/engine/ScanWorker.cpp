#include "engine/ScanWorker.h"

#include <algorithm>

#include "engine/AbortFlag.h"
#include "engine/PathOps.h"
#include "engine/ScanLog.h"

namespace quillane {
namespace {

constexpr size_t kBlockBufferSize = 1048576;

}  // namespace

ScanWorker::ScanWorker(ScanResult& finder, const Settings& settings, FolderWalker& enumerator,
                       Env& env)
    : finder_(finder), settings_(settings), enumerator_(enumerator), env_(env) {}

ScanWorker::~ScanWorker() {
  Resume();
  WaitFor();
}

void ScanWorker::Start() {
  thread_ = std::thread([this] {
    env_.SetCurrentThreadPriority(settings_.priority);
    Execute();
    finished_.store(true);
    if (on_terminate) on_terminate();
  });
}

void ScanWorker::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void ScanWorker::Pause() {
  pause_requested_.store(true);
}

void ScanWorker::Resume() {
  pause_requested_.store(false);
  pause_requested_.notify_all();
}

void ScanWorker::CheckPause() {
  if (!pause_requested_.load(std::memory_order_acquire)) return;
  held_.store(true);
  held_.notify_all();
  pause_requested_.wait(true);  // sleeps until Resume
  held_.store(false);
  held_.notify_all();
}

void ScanWorker::LogLine(std::string_view text) {
  if (settings_.enable_log && finder_.scan_log != nullptr) finder_.scan_log->Add(text);
}

void ScanWorker::StartLog() {
  finder_.scan_log.reset();
  finder_.scan_log = std::make_unique<TextLog>(env_);
  finder_.scan_log->message_mode = lmmSimple;
  finder_.scan_log->SetFileName(SpecialFolder(env_, SpecialFolderKind::Documents) + kScanLogName);
  LogLine(SystemInfoText(env_));
}

std::vector<ScanFolder> ScanWorker::ReduceFolders() {
  std::vector<ScanFolder> copy = finder_.folders;
  // Links are replaced by their targets; a target already listed makes the link redundant.
  for (size_t i = copy.size(); i-- > 0;) {
    std::string resolved = ResolveLinkTarget(env_, copy[i].path);
    if (resolved == copy[i].path) continue;
    bool listed = std::any_of(copy.begin(), copy.end(),
                              [&](const ScanFolder& f) { return f.path == resolved; });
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
  for (size_t i = 0; i < finder_.folders.size() && i < 0xFFFF; ++i) {
    const ScanFolder& f = finder_.folders[i];
    if ((f.flags & kNoSelfScan) == 0) continue;
    auto key = static_cast<uint16_t>(i + 1);
    self_scan_roots_.emplace_back(f.path, key);
    std::string resolved = ResolveLinkTarget(env_, f.path);
    if (!resolved.empty() && resolved != f.path) self_scan_roots_.emplace_back(resolved, key);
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
  // The enumerator hands every file of one folder the same text.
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

void ScanWorker::Execute() {
  // 1-2
  abort_requested.store(false);
  finder_.Reset(true);
  finder_.progress.store(0);
  finder_.file_count.store(0);
  finder_.compared_pairs.store(0);
  if (finder_.folders.empty()) return;

  // 3-5
  finder_.phase.store(0);
  unsigned processors = std::max(1u, env_.LogicalProcessors());
  if (settings_.enable_log) StartLog();
  LogLine("Retreiving file list...");
  enumerator_.recurse = settings_.recurse;
  enumerator_.filters = {"*.*"};
  enumerator_.abort = false;
  enumerator_.on_new_path = [this](FolderWalker&, const std::string&, size_t, bool& abort) {
    CheckPause();
    abort = abort_requested.load(std::memory_order_relaxed);
  };

  // 6-7
  std::vector<ScanFolder> folders = ReduceFolders();

  // 8
  enumerator_.filter = settings_.filter.get();
  enumerator_.protect_system = settings_.protect_sys_files;
  enumerator_.skip_zero_files = settings_.skip_zero_files;
  if (settings_.protect_sys_files)
    enumerator_.attributes &= static_cast<AttrOptions>(~AttrBit(ffSystem));
  else
    enumerator_.attributes |= AttrBit(ffSystem);
  bool index_by_size = settings_.find_mode == 0;
  enumerator_.on_new_file_event = [this, index_by_size](const SharedText& folder,
                                                        const WalkEntry& entry) {
    // 11
    CheckPause();
    auto record = std::make_unique<FileRecord>(folder, entry);
    record->self_scan_entry = SelfScanEntryFor(folder);
    record->ordinal = static_cast<uint32_t>(finder_.files.size());
    if (index_by_size) finder_.size_index.Add(record.get());
    finder_.files.push_back(std::move(record));
    finder_.file_count.store(static_cast<int32_t>(finder_.files.size()), std::memory_order_relaxed);
  };

  // 9
  finder_.file_count.store(0);
  enumerator_.folders.clear();
  for (const ScanFolder& f : folders) {
    FileInfo info;
    if (!f.path.empty() && env_.Stat(f.path, true, info) == 0 && info.kind == EntryKind::Folder)
      enumerator_.folders.push_back(f.path);
  }
  finder_.scanned_roots = enumerator_.folders;
  if (!enumerator_.folders.empty()) enumerator_.Execute();
  finder_.followed_links = enumerator_.followed_links;

  // 10
  enumerator_.on_new_path = nullptr;
  enumerator_.on_new_file_event = nullptr;
  LogLine("File list retreived.");
  finder_.phase.store(-1);
  enumerator_.files.clear();
  finder_.file_count.store(static_cast<int32_t>(finder_.files.size()));
  if (!abort_requested.load()) LogLine("Starting scan...");

  // 12
  auto block_pool = std::make_shared<ByteArrayPool>(processors + 1, kBlockBufferSize);
  const MethodSteps* method =
      method_override != nullptr ? method_override : CompareMethodFor(settings_.find_mode);
  ScanContext context{finder_, settings_, env_, block_pool, processors, *this};

  // 13
  finder_.phase.store(1);
  if (method != nullptr && method->preprocess != nullptr) {
    method->preprocess(context);
  } else {
    int32_t counter = 0;
    for (size_t i = finder_.files.size(); i-- > 0 && !abort_requested.load();) {
      CheckPause();
      finder_.progress.store(++counter, std::memory_order_relaxed);
    }
  }

  // 14-17
  if (!Terminated()) {
    finder_.file_count.store(static_cast<int32_t>(finder_.files.size()));
    if (method != nullptr) method->compare(context);
    // A group of one record is dropped together with its record, so that every record left
    // has a group.
    std::erase_if(finder_.groups, [](const std::unique_ptr<DuplicateGroup>& g) {
      if (g->Count() >= 2) return false;
      for (FileRecord* r : g->items)
        r->group = nullptr;
      return true;
    });
    finder_.RemoveFiles([](const FileRecord& r) { return r.group == nullptr; });
  }

  // 18
  if (abort_requested.load()) LogLine("Aborted by user");
}

}  // namespace quillane
