// HashCacheFile: the hash cache kept in an SQLite database ("hashes.db" in the "quillane" folder
// of the user's cache folder).
//
// - Writes go to a thread of their own, so the scan never waits for the disk; they are gathered
//   into large transactions, written when enough have come, on WriteNow, ScanEnded or Flush, or
//   by the destructor.
// - Two programs may use one file at once (SQLite's write-ahead log; a writer that finds the
//   file busy waits a little, then drops its batch: the cache only saves work).
// - A row holds the entries of up to 64 files with neighbouring places (mostly files of one
//   folder), so that SQLite's work is per row rather than per file.
// - Every row carries a checksum of its entries; a row that fails it, or whose entries are not
//   well formed, is not used. A file that is not such a database, is of another format or turns
//   out damaged is set aside as "hashes.db.damaged" and a new one begun; it is never trusted.
//   A file of an older format of this program is begun anew in place.
// - The file is kept under a size: when it grows beyond, the rows used least recently go. A
//   row's last use is kept by the day, so a rescan on the same day writes nothing.
// - When no cache can be used (a read-only folder, a full disk), the cache turns itself off and
//   keeps the reason for the front end to say once.
//
// Threads: Find and Keep from one thread at a time; WriteNow, ScanEnded, Flush and Problem from
// any.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/HashCache.h"
#include "engine/Mutex.h"
#include "platform/Env.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quillane {

class HashCacheFile final : public HashCache {
 public:
  struct Limits {
    int64_t max_bytes = int64_t{512} << 20;  // the database's size, as SQLite counts its pages
    int64_t today = 0;                       // days since 1970 (the clock's day when 0)
  };

  // The "quillane" folder of the user's cache folder, with a trailing separator.
  static std::string DefaultFolder(Env& env);

  // Opens "hashes.db" in folder (which ends with a separator), creating the file and the
  // folder. Returns nullptr when no cache can be used, with the reason in notice; a damaged
  // file set aside is told there too, with a cache returned.
  static std::unique_ptr<HashCacheFile> Open(Env& env, const std::string& folder,
                                             const Limits& limits, std::string& notice);
  ~HashCacheFile() override;
  HashCacheFile(const HashCacheFile&) = delete;
  HashCacheFile& operator=(const HashCacheFile&) = delete;

  void Find(std::span<const HashCacheKey> keys, HashCacheHits& found) override;
  void Keep(HashCacheBatch batch) override;

  // Starts writing everything kept so far without waiting for more (a scan has handed over all
  // it will, or reads nothing for a while); returns at once.
  void WriteNow() override;
  // A scan has ended: starts writing what it kept, then copying the write-ahead log into the
  // file, so that closing has little left to do. Returns at once.
  void ScanEnded();
  // Waits until everything kept so far is written (or dropped), and the log copied after
  // ScanEnded.
  void Flush();
  // Why the cache stopped working, "" while it works; the cache answers nothing afterwards.
  std::string Problem() const;

 private:
  HashCacheFile(Env& env, std::string folder, const Limits& limits);
  // Opens both connections and checks the file's format; damaged tells a file to set aside.
  bool Connect(std::string& problem, bool& damaged);
  void Disconnect();
  // Renames the damaged file to "hashes.db.damaged"; its log files go.
  std::string SetAside();
  void WriteLoop();
  void WriteBatch(const std::vector<HashCacheBatch>& batches, std::vector<int64_t>& touched);
  void KeepWithinLimit();
  // Records a failure of an SQLite call: the cache goes off, a damaged file is set aside.
  void Fail(int code, const char* what);

  Env& env_;
  const std::string folder_;
  const std::string path_;
  const Limits limits_;
  sqlite3* reader_ = nullptr;  // used by Find's thread
  sqlite3* writer_ = nullptr;  // used by the writing thread
  sqlite3_stmt* find_ = nullptr;

  mutable Mutex mutex_;
  CondVar changed_;
  std::deque<HashCacheBatch> queue_ GUARDED_BY(mutex_);
  // Rows found with an older day of use.
  std::vector<int64_t> touched_ GUARDED_BY(mutex_);
  size_t queued_entries_ GUARDED_BY(mutex_) = 0;
  int flushes_ GUARDED_BY(mutex_) = 0;  // Flush calls waiting
  bool write_now_ GUARDED_BY(mutex_) = false;
  bool scan_ended_ GUARDED_BY(mutex_) = false;
  bool writing_ GUARDED_BY(mutex_) = false;
  bool closing_ GUARDED_BY(mutex_) = false;
  // After a failure nothing more is read or written.
  bool off_ GUARDED_BY(mutex_) = false;
  // The file is set aside once closed.
  bool damaged_ GUARDED_BY(mutex_) = false;
  std::string problem_ GUARDED_BY(mutex_);
  std::thread thread_;
};

}  // namespace quillane
