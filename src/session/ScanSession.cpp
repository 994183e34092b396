/*
 * Drives one scan at a time on a worker thread and then runs the closing steps in a fixed order.
 * Start ends the previous scan before it hands the shared result and walker to a new worker; that
 * worker's end callback updates the state under mutex_ and wakes the waiters. A second lock,
 * open_mutex_, covers the thread that opens the hash cache, so a slow open does not hold up Pause
 * or Progress. Finish joins the worker before it touches the result.
 */
#include "session/ScanSession.h"

#include "engine/Text.h"
#include "marking/AutoCheck.h"
#include "persistence/Export.h"
#include "persistence/Project.h"
#include "platform/PathStyle.h"

namespace quillane {

ScanSession::ScanSession(Env& env) : env_(env), walker_(env) {}

// The last call joins the cache's opening thread if nothing has yet: destroying a joinable
// std::thread terminates the program, and that thread writes to members of this session.
ScanSession::~ScanSession() {
  Cancel();
  Wait();
  OpenedCache();
}

ScanWorker* ScanSession::Worker() const {
  MutexLock guard(&mutex_);
  return worker_.get();
}

void ScanSession::Start(ScanRequest request, const MethodSteps* method_override) {
  // The old worker was given result_ and walker_, so it must have ended before the result is
  // reset.
  Cancel();
  Wait();
  request_ = std::move(request);
  result_.Reset(false);
  result_.folders = request_.folders;
  // Identical content keeps block hashes, similar content fingerprints; the methods that read
  // no content leave the cache closed.
  const bool cache_used =
      request_.scan.use_hash_cache && (request_.scan.method == CompareMethod::EqualContent ||
                                       request_.scan.method == CompareMethod::SimilarContent);
  if (cache_used) OpenCache();
  auto worker = std::make_unique<ScanWorker>(result_, request_.scan, walker_, env_);
  worker->method_override = method_override;
  worker->cache = cache_used ? &opening_cache_ : nullptr;
  worker->on_ended = [this, cache_used] {
    // What the scan computed goes to disk while its results are shown or exported.
    if (HashCacheFile* cache = cache_used ? OpenedCache() : nullptr) cache->ScanEnded();
    if (on_ended) on_ended();
    {
      // The stop time and ended_ change under one lock, so Progress cannot pair an ended scan with
      // an earlier scan's stop time.
      MutexLock guard(&mutex_);
      stopped_ = Clock::now();
      ended_ = true;
      running_.store(false);
    }
    ended_changed_.SignalAll();
  };
  // The thread starts only after ended_ is false. Started earlier, a very short scan could set
  // ended_ first and have it overwritten, and Wait would then sleep for ever.
  ScanWorker* started = worker.get();
  {
    MutexLock guard(&mutex_);
    worker_ = std::move(worker);  // the old worker has ended: nothing waits here
    started_ = Clock::now();
    ended_ = false;
    running_.store(true);
  }
  started->Start();
}

void ScanSession::OpenCache() {
  // Set before the attempt, so a cache that failed to open is not tried again by later scans.
  if (cache_tried_) return;
  cache_tried_ = true;
  MutexLock guard(&open_mutex_);
  opener_ = std::thread([this] {
    cache_ = HashCacheFile::Open(env_, HashCacheFile::DefaultFolder(env_), {}, cache_notice_);
  });
}

// The first caller joins while holding the lock, so others queue behind it; later callers find
// nothing to join and return at once. The join also makes the opener's writes to cache_ and
// cache_notice_ visible here.
HashCacheFile* ScanSession::OpenedCache() {
  MutexLock guard(&open_mutex_);
  if (opener_.joinable()) opener_.join();
  return cache_.get();
}

void ScanSession::OpeningCache::Find(std::span<const HashCacheKey> keys, HashCacheHits& found) {
  // Emptied first, so without a usable cache the caller sees no hits left from an earlier lookup.
  found = {};
  if (HashCacheFile* cache = session_.OpenedCache()) cache->Find(keys, found);
}

void ScanSession::OpeningCache::Keep(HashCacheBatch batch) {
  if (HashCacheFile* cache = session_.OpenedCache()) cache->Keep(std::move(batch));
}

void ScanSession::OpeningCache::WriteNow() {
  if (HashCacheFile* cache = session_.OpenedCache()) cache->WriteNow();
}

// Joins an opening notice and a later problem with a space: "A" and "B" give "A B". The problem
// flag is not reset, so the session reports one such problem at most.
std::string ScanSession::TakeCacheNotice() {
  OpenedCache();
  std::string notice = std::move(cache_notice_);
  cache_notice_.clear();
  if (cache_ != nullptr && !cache_problem_told_) {
    std::string problem = cache_->Problem();
    if (!problem.empty()) {
      cache_problem_told_ = true;
      notice += (notice.empty() ? "" : " ") + problem;
    }
  }
  return notice;
}

void ScanSession::FlushCache() {
  if (HashCacheFile* cache = OpenedCache()) cache->Flush();
}

void ScanSession::Pause() {
  MutexLock guard(&mutex_);
  if (worker_ != nullptr) worker_->Pause();
}

void ScanSession::Resume() {
  MutexLock guard(&mutex_);
  if (worker_ != nullptr) worker_->Resume();
}

void ScanSession::Cancel() {
  MutexLock guard(&mutex_);
  if (worker_ == nullptr) return;
  // Requested before the wake-up, so the woken worker finds the request already there.
  worker_->RequestStop();
  worker_->Resume();  // a paused scan must wake up to end
}

bool ScanSession::Paused() const {
  MutexLock guard(&mutex_);
  return worker_ != nullptr && worker_->IsPaused();
}

// An ended worker is kept until the next Start, so Finish can still ask this after the join.
bool ScanSession::Cancelled() const {
  MutexLock guard(&mutex_);
  return worker_ != nullptr && worker_->StopRequested();
}

// Returns at once before the first Start, because ended_ begins as true.
void ScanSession::Wait() {
  ScanWorker* worker = nullptr;
  {
    MutexLock guard(&mutex_);
    while (!ended_)
      ended_changed_.Wait(mutex_);
    worker = worker_.get();
  }
  // The worker's thread may still be returning from on_ended, which may call in here: it is
  // joined without the lock.
  if (worker != nullptr) worker->Join();
}

bool ScanSession::WaitFor(std::chrono::milliseconds time) {
  // A fixed deadline keeps early wake-ups from stretching the wait: woken after 40 of 100 ms, it
  // sleeps at most 60 more.
  const Clock::time_point deadline = Clock::now() + time;
  MutexLock guard(&mutex_);
  while (!ended_)
    if (!ended_changed_.WaitUntil(mutex_, deadline)) return ended_;
  return true;
}

ScanProgress ScanSession::Progress() const {
  MutexLock guard(&mutex_);
  if (worker_ == nullptr) return {};
  ScanProgress p = ScanProgress::Of(worker_->Counters());
  // Time stands still once the scan has ended: started at 10 s and stopped at 25 s, it reads 15000
  // ms however late it is asked. Pauses count as elapsed time.
  p.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      (ended_ ? stopped_ : Clock::now()) - started_);
  p.paused = worker_->IsPaused();
  p.stopping = worker_->StopRequested();
  return p;
}

ScanEnd ScanSession::Finish(const std::function<void(const ScanResult&)>& show) {
  Wait();
  ScanEnd end;
  end.cancelled = Cancelled();
  ScanWorker* worker = Worker();
  ScanCounters* counters = worker != nullptr ? &worker->Counters() : nullptr;
  if (counters != nullptr) counters->phase.store(ScanPhase::Results);
  auto export_list = [&] {
    if (request_.export_list.empty()) return;
    Project project;
    end.exported = ExportFiles(result_, request_.marking.date_kind, env_, request_.export_list,
                               [&](const std::string& path) {
                                 return project.SaveProjectAs(path, result_, request_.scan, env_);
                               });
  };
  // Sorting comes before either export, so the written list has the same order as the result
  // shown. A cancelled scan is still sorted and exported; only the marking is held back.
  if (request_.sort_column)
    result_.SortGroups(*request_.sort_column, request_.sort_descending, env_);
  if (request_.export_before_marks) export_list();
  if (request_.auto_check && !end.cancelled) AutoCheckAll(result_, request_.marking);
  if (request_.marking.drop_single_file_groups) DropSingleFileGroups(result_);
  if (!request_.export_before_marks) export_list();
  if (counters != nullptr) counters->phase.store(ScanPhase::Done);
  if (show) show(result_);
  // The cache's writer began when the scan ended; what it reports is known once it is done.
  FlushCache();
  end.cache_notice = TakeCacheNotice();
  return end;
}

std::string SkippedFoldersFilePath(Env& env) {
  std::string documents = env.DocumentsFolder();
  // Without a documents folder the bare separator stands in, giving a path at the root rather than
  // a relative one.
  return WithTrailingSeparator(documents.empty() ? std::string(1, NativePathStyle().Separator())
                                                 : documents) +
         "QWPJ_SkippedFolders.txt";
}

Status WriteSkippedFolders(const FolderWalker& walker, Env& env, const std::string& path,
                           bool& wrote) {
  wrote = false;
  if (walker.skipped_system_folders.empty() && walker.skipped_filter_folders.empty())
    return Status();
  std::string text;
  for (const std::string& folder : walker.skipped_system_folders)
    text += "Skipped (SYS): " + folder + "\r\n";
  for (const std::string& folder : walker.skipped_filter_folders)
    text += "Skipped (Filter): " + folder + "\r\n";
  std::unique_ptr<AtomicFile> file;
  int error = env.CreateAtomicFile(path, file);
  // Each step runs only if the one before returned 0, so text that could not be appended is not
  // committed, and wrote stays false.
  if (error == 0) error = file->Append(text);
  if (error == 0) error = file->Commit();
  if (error != 0) return Status::Error("Cannot write \"" + path + "\"", error);
  wrote = true;
  return Status();
}

}  // namespace quillane
