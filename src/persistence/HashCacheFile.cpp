#include "persistence/HashCacheFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/PathStyle.h"

namespace quillane {
namespace {

constexpr const char* kFileName = "hashes.db";
constexpr const char* kSetAsideName = "hashes.db.damaged";
// "QHC1" in the database header: a file without it was not written by this program.
constexpr int kApplicationId = 0x51484331;
// 1 kept a row per file; 2 keeps the files of 64 neighbouring places in one row.
constexpr int kFormatVersion = 2;
constexpr int kBusyMilliseconds = 2000;
// Entries written in one transaction, unless a flush or the end asks sooner.
constexpr size_t kWriteBatch = 262144;

// A row holds the entries of the files whose places (CacheLocator) differ only in their low
// kRowBits bits: the files of one folder mostly have neighbouring inodes, so a rescan reads and
// a scan writes one row for many files, and SQLite's work per file is small.
constexpr int kRowBits = 6;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS hashes("
    "id INTEGER PRIMARY KEY,"  // the places' common part, CacheLocator >> kRowBits
    "used INTEGER NOT NULL,"   // the day of the last use, in days since 1970
    "entries BLOB NOT NULL,"   // the entries, in place order (EncodeEntry)
    "sum INTEGER NOT NULL)";   // HashBytes64 of entries

int64_t RowOf(uint64_t locator) {
  return static_cast<int64_t>(locator >> kRowBits);
}

bool IsDamage(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

uint64_t Get64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i)
    v = (v << 8) | p[i];
  return v;
}

void Put64(std::string& out, uint64_t v) {
  char bytes[8];
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<char>((v >> (8 * i)) & 0xff);
  out.append(bytes, sizeof bytes);
}

// A hash as stored: its low half first.
void PutHash(std::string& out, const Hash128& h) {
  Put64(out, h.low);
  Put64(out, h.high);
}

Hash128 GetHash(const unsigned char* p) { return {Get64(p), Get64(p + 8)}; }

// An entry in a row: its place's low kRowBits bits (the row's id gives the rest), a flags byte
// (kHasFingerprint), the number of block hashes (32 bits), both halves of the state's digest
// (64 bits each), all little-endian; then the block hashes and the fingerprint, 16 bytes each,
// low half first.
constexpr size_t kEntryHead = 22;
constexpr unsigned char kHasFingerprint = 1;

uint32_t Get32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void EncodeEntry(const HashCacheBatch& batch, const HashCacheBatch::Entry& e, std::string& out) {
  const char head[6] = {static_cast<char>(e.key.locator & ((1u << kRowBits) - 1)),
                        static_cast<char>(e.has_fingerprint ? kHasFingerprint : 0),
                        static_cast<char>(e.count & 0xff),
                        static_cast<char>((e.count >> 8) & 0xff),
                        static_cast<char>((e.count >> 16) & 0xff),
                        static_cast<char>((e.count >> 24) & 0xff)};
  out.append(head, sizeof head);
  Put64(out, e.key.identity);
  Put64(out, e.key.check);
  for (const Hash128& h : batch.BlocksOf(e))
    PutHash(out, h);
  if (e.has_fingerprint) PutHash(out, e.fingerprint);
}

// An entry as it stands in a row read from the table; its bytes stay SQLite's.
struct StoredEntry {
  HashCacheKey key;
  uint32_t count = 0;
  bool has_fingerprint = false;
  const unsigned char* bytes = nullptr;  // the whole entry, head first
  size_t length = 0;
};

// Splits row id's entries into out; false when they are not a well-formed row (places in
// increasing order, known flags, every length within the row), which no checksum could tell.
bool ParseRow(int64_t id, const void* data, size_t size, std::vector<StoredEntry>& out) {
  out.clear();
  const auto* p = static_cast<const unsigned char*>(data);
  size_t at = 0;
  while (at < size) {
    if (size - at < kEntryHead) return false;
    StoredEntry& e = out.emplace_back();
    e.bytes = p + at;
    const unsigned place = e.bytes[0], flags = e.bytes[1];
    const uint32_t count = Get32(e.bytes + 2);
    e.key = {static_cast<uint64_t>(id) << kRowBits | place, Get64(e.bytes + 6),
             Get64(e.bytes + 14)};
    if (place >> kRowBits != 0 ||
        (out.size() > 1 && out[out.size() - 2].key.locator >= e.key.locator) ||
        (flags & ~kHasFingerprint) != 0 || count > (size - at - kEntryHead) / 16)
      return false;
    e.count = count;
    e.has_fingerprint = flags != 0;
    e.length = kEntryHead + 16 * (size_t{count} + (e.has_fingerprint ? 1 : 0));
    if (e.length > size - at) return false;
    at += e.length;
  }
  return true;
}

int64_t RowSum(const void* entries, size_t length) {
  return static_cast<int64_t>(HashBytes64(entries, length));
}

// Sorts items by their locator, keeping the order of equal ones: a radix sort over the bytes in
// which the locators differ (mostly the low three of the inodes), far cheaper than comparing
// for the hundreds of thousands of files of a scan.
template <typename T>
void SortByLocator(LargeVector<T>& items) {
  uint64_t any = 0, all = ~uint64_t{0};
  for (const T& t : items) {
    any |= t.locator;
    all &= t.locator;
  }
  const uint64_t differ = any ^ all;
  LargeVector<T> sorted(items.size());
  for (int shift = 0; shift < 64; shift += 8) {
    if (((differ >> shift) & 0xff) == 0) continue;
    size_t start[256] = {};
    for (const T& t : items)
      ++start[(t.locator >> shift) & 0xff];
    size_t sum = 0;
    for (size_t& s : start)
      sum += std::exchange(s, sum);
    for (const T& t : items)
      sorted[start[(t.locator >> shift) & 0xff]++] = t;
    items.swap(sorted);
  }
}

// Runs SQL without results; the SQLite code.
int Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The one integer a statement answers; SQLITE_ROW when it did.
int QueryInteger(sqlite3* db, const char* sql, int64_t& value) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) value = sqlite3_column_int64(statement, 0);
  }
  sqlite3_finalize(statement);
  return rc;
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    code_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  int Code() const { return code_; }
  sqlite3_stmt* Get() { return statement_; }

 private:
  sqlite3_stmt* statement_ = nullptr;
  int code_;
};

}  // namespace

std::string HashCacheFile::DefaultFolder(Env& env) {
  std::string base = env.CacheFolder();
  if (base.empty()) return "";
  return base + "quillane" + NativePathStyle().Separator();
}

HashCacheFile::HashCacheFile(Env& env, std::string folder, const Limits& limits)
    : env_(env), folder_(std::move(folder)), path_(folder_ + kFileName), limits_(limits) {}

namespace {

// Why a folder or file of the cache may not be trusted: it is a link, of another kind, another
// user's, or others may write to it; "" when it is the user's own (or does not exist yet).
std::string NotPrivate(Env& env, const std::string& path, EntryKind kind) {
  FileInfo info;
  const int err = env.Stat(path, false, info);
  if (err == ENOENT && kind == EntryKind::File) return "";
  if (err != 0) return ErrorText(err);
  if (info.kind == EntryKind::Link) return "it is a symbolic link";
  if (info.kind != kind) return kind == EntryKind::File ? "it is not a file" : "it is not a folder";
  if (std::optional<uint32_t> user = env.UserId(); user && info.owner_id != *user)
    return "it belongs to another user";
  if ((info.mode & 022) != 0) return "others may write to it";
  return "";
}

}  // namespace

std::unique_ptr<HashCacheFile> HashCacheFile::Open(Env& env, const std::string& folder,
                                                   const Limits& limits, std::string& notice) {
  notice.clear();
  if (folder.empty()) {
    notice = "The hash cache cannot be used (no cache folder is known); files are read without it.";
    return nullptr;
  }
  Limits settled = limits;
  if (settled.today == 0) settled.today = env.NowUtc() / 86400;
  std::unique_ptr<HashCacheFile> cache(new HashCacheFile(env, folder, settled));
  if (int err = env.CreatePrivateFolders(folder); err != 0) {
    notice = "The hash cache \"" + cache->path_ + "\" cannot be used (" + ErrorText(err) +
             "); files are read without it.";
    return nullptr;
  }
  // Hashes decide which files are read: only a cache of the user's own, that nobody else can
  // write, is used; a link in its place is never followed.
  const std::string bare_folder = folder.substr(0, folder.size() - 1);
  for (const auto& [path, kind] : {std::pair<std::string, EntryKind>{bare_folder, EntryKind::Folder},
                                  {cache->path_, EntryKind::File}}) {
    if (std::string why = NotPrivate(env, path, kind); !why.empty()) {
      notice = "The hash cache \"" + path + "\" cannot be used (" + why +
               "); files are read without it.";
      return nullptr;
    }
  }
  std::string problem;
  bool damaged = false;
  if (!cache->Connect(problem, damaged)) {
    cache->Disconnect();
    if (!damaged) {
      notice = problem;
      return nullptr;
    }
    notice = cache->SetAside();
    if (!cache->Connect(problem, damaged)) {
      cache->Disconnect();
      notice = problem;
      return nullptr;
    }
  }
  cache->thread_ = std::thread([c = cache.get()] { c->WriteLoop(); });
  return cache;
}

bool HashCacheFile::Connect(std::string& problem, bool& damaged) {
  damaged = false;
  auto failed = [&](int code, const char* what) {
    damaged = IsDamage(code);
    problem = "The hash cache \"" + path_ + "\" cannot be used (" + what + ": " +
              sqlite3_errstr(code) + "); files are read without it.";
    return false;
  };
  // Each connection serves one thread, so SQLite's own locking of a connection is not needed.
  const int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  for (sqlite3** db : {&writer_, &reader_}) {
    int rc = sqlite3_open_v2(path_.c_str(), db, flags, nullptr);
    if (rc != SQLITE_OK) return failed(rc, "open");
    sqlite3_extended_result_codes(*db, 1);
    sqlite3_busy_timeout(*db, kBusyMilliseconds);
    if (*db == writer_) {
      // No waiting for the disk: after a power failure the file may lack its last batches or
      // be damaged. Every row checks its own entries, and a damaged file is set aside, so what
      // the cache answers is right or nothing. Set first, so that making a new file does not
      // wait for the disk either.
      if ((rc = Exec(writer_, "PRAGMA synchronous=OFF")) != SQLITE_OK) return failed(rc, "setup");
      // A row of 64 one-block files takes about 2.4 KiB: pages of 4 KiB would hold one row
      // each, pages of 16 KiB hold six, and the file is a third smaller. Only a new file takes
      // the setting.
      if ((rc = Exec(writer_, "PRAGMA page_size=16384")) != SQLITE_OK) return failed(rc, "setup");
      // Readers never wait for the writer, and the other program's writer never waits for us
      // longer than one batch.
      if ((rc = Exec(writer_, "PRAGMA journal_mode=WAL")) != SQLITE_OK)
        return failed(rc, "write-ahead log");
      int64_t application = 0, version = 0, tables = 0;
      if ((rc = QueryInteger(writer_, "PRAGMA application_id", application)) != SQLITE_ROW ||
          (rc = QueryInteger(writer_, "PRAGMA user_version", version)) != SQLITE_ROW)
        return failed(rc, "header");
      if (application != kApplicationId || version != kFormatVersion) {
        // A new file, or one an older build of this program wrote (its rows are begun anew in
        // this format); another program may be doing the same at this moment, so the header
        // is read again under the write lock.
        if ((rc = Exec(writer_, "BEGIN IMMEDIATE")) != SQLITE_OK) return failed(rc, "create");
        if ((rc = QueryInteger(writer_, "PRAGMA application_id", application)) != SQLITE_ROW ||
            (rc = QueryInteger(writer_, "PRAGMA user_version", version)) != SQLITE_ROW ||
            (rc = QueryInteger(writer_, "SELECT count(*) FROM sqlite_schema WHERE name <> 'hashes'",
                               tables)) != SQLITE_ROW) {
          Exec(writer_, "ROLLBACK");
          return failed(rc, "create");
        }
        const bool older =
            application == kApplicationId && version >= 1 && version < kFormatVersion;
        std::string setup;
        if (application == kApplicationId && version == kFormatVersion) {
          setup = "COMMIT";  // the other program made it
        } else if ((application == 0 && version == 0) || older) {
          if (tables != 0) {
            Exec(writer_, "ROLLBACK");
            return failed(SQLITE_NOTADB, "another program's database");
          }
          setup = std::string(older ? "DROP TABLE IF EXISTS hashes;" : "") + kCreateTable +
                  ";PRAGMA application_id=" + std::to_string(kApplicationId) +
                  ";PRAGMA user_version=" + std::to_string(kFormatVersion) + ";COMMIT";
        } else {
          Exec(writer_, "ROLLBACK");
          return failed(SQLITE_NOTADB, "another format");
        }
        if ((rc = Exec(writer_, setup.c_str())) != SQLITE_OK) {
          Exec(writer_, "ROLLBACK");
          return failed(rc, "create");
        }
      }
    }
  }
  // Find reads each row once, and the writer writes each row once, both in table order: a few
  // pages of cache are enough (the writer's changed pages go to the log as the cache fills), and
  // reusing them is cheaper than filling fresh memory with a copy of the file. 256 KiB, whatever
  // the size of the file's pages.
  for (sqlite3* db : {reader_, writer_})
    if (int rc = Exec(db, "PRAGMA cache_size=-256"); rc != SQLITE_OK) return failed(rc, "setup");
  int rc = sqlite3_prepare_v2(reader_,
                              "SELECT id, used, entries, sum FROM hashes WHERE id >= ? ORDER BY id",
                              -1, &find_, nullptr);
  if (rc != SQLITE_OK) {
    // The header is ours but the table is not there or not readable.
    return failed(IsDamage(rc) || rc == SQLITE_ERROR ? SQLITE_CORRUPT : rc, "table");
  }
  return true;
}

void HashCacheFile::Disconnect() {
  sqlite3_finalize(find_);
  find_ = nullptr;
  sqlite3_close_v2(reader_);
  sqlite3_close_v2(writer_);
  reader_ = writer_ = nullptr;
}

std::string HashCacheFile::SetAside() {
  std::unique_ptr<FolderHandle> folder;
  int err = env_.OpenFolderHandle(folder_, folder);
  if (err == 0) {
    // The log files belong to the damaged file; the new file must not take them over.
    folder->RemoveEntry(std::string(kFileName) + "-wal");
    folder->RemoveEntry(std::string(kFileName) + "-shm");
    err = folder->RenameEntry(kFileName, *folder, kSetAsideName, true);
  }
  if (err != 0)
    return "The hash cache \"" + path_ + "\" is damaged and could not be set aside (" +
           ErrorText(err) + "); files are read without it.";
  return "The hash cache \"" + path_ + "\" was damaged; it was set aside as \"" + folder_ +
         kSetAsideName + "\" and a new one begun.";
}

HashCacheFile::~HashCacheFile() {
  {
    MutexLock guard(&mutex_);
    closing_ = true;
  }
  changed_.SignalAll();
  if (thread_.joinable()) thread_.join();
  Disconnect();
  bool damaged;
  {
    MutexLock guard(&mutex_);
    damaged = damaged_;
  }
  if (damaged) SetAside();
}

std::string HashCacheFile::Problem() const {
  MutexLock guard(&mutex_);
  return problem_;
}

void HashCacheFile::Fail(int code, const char* what) {
  MutexLock guard(&mutex_);
  if (off_) return;
  off_ = true;
  damaged_ = IsDamage(code);
  queue_.clear();
  if (damaged_)
    problem_ = "The hash cache \"" + path_ + "\" is damaged (" + what + ": " +
               sqlite3_errstr(code) + "); it will be set aside and files are read without it.";
  else
    problem_ = "The hash cache \"" + path_ + "\" cannot be used (" + what + ": " +
               sqlite3_errstr(code) + "); files are read without it.";
}

void HashCacheFile::Find(std::span<const HashCacheKey> keys, HashCacheHits& found) {
  found = {};
  if (keys.empty()) return;
  {
    MutexLock guard(&mutex_);
    if (off_) return;
  }
  uint64_t lowest = UINT64_MAX, highest = 0;
  for (const HashCacheKey& key : keys) {
    lowest = std::min(lowest, key.locator);
    highest = std::max(highest, key.locator);
  }
  int rc = Exec(reader_, "BEGIN");  // one snapshot for all lookups
  if (rc != SQLITE_OK) return Fail(rc, "read");
  // The first row at or after the lowest place. With none up to the highest (a tree scanned
  // for the first time), nothing is known and nothing more needs doing.
  sqlite3_bind_int64(find_, 1, RowOf(lowest));
  rc = sqlite3_step(find_);
  bool positioned = rc == SQLITE_ROW;  // find_ stands on a row
  int64_t row_id = positioned ? sqlite3_column_int64(find_, 0) : 0;
  if (rc == SQLITE_DONE || (positioned && row_id > RowOf(highest))) {
    sqlite3_reset(find_);
    Exec(reader_, "COMMIT");
    return;
  }
  found.spans.resize(keys.size());
  // Room for a block hash of every key at once: growing by steps would copy what was found.
  found.hashes.reserve(keys.size());
  // In place order, so that the keys of one row come together and the rows in table order.
  struct Asked {
    uint64_t locator;
    uint32_t key;
  };
  LargeVector<Asked> order(keys.size());
  for (uint32_t i = 0; i < keys.size(); ++i)
    order[i] = {keys[i].locator, i};
  SortByLocator(order);
  std::vector<int64_t> touched;
  std::vector<StoredEntry> row;
  // One pass through the table: rows are stepped over while the next one asked for is near,
  // and sought afresh when it is far.
  constexpr int kMaxSteps = 16;
  for (size_t first = 0, end = 0; positioned && first < order.size(); first = end) {
    const int64_t target = RowOf(order[first].locator);
    for (end = first + 1; end < order.size() && RowOf(order[end].locator) == target;)
      ++end;
    for (int steps = 0; positioned && row_id < target && steps < kMaxSteps; ++steps) {
      rc = sqlite3_step(find_);
      positioned = rc == SQLITE_ROW;
      if (positioned)
        row_id = sqlite3_column_int64(find_, 0);
      else if (rc != SQLITE_DONE)
        break;
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && rc != SQLITE_OK) break;
    if (!positioned || row_id < target) {
      sqlite3_reset(find_);
      sqlite3_bind_int64(find_, 1, target);
      rc = sqlite3_step(find_);
      positioned = rc == SQLITE_ROW;
      if (!positioned) break;  // no row at or after this one: the rest are unknown too
      row_id = sqlite3_column_int64(find_, 0);
    }
    if (row_id != target) continue;
    // A damaged row is not used (the next write to it replaces it).
    const void* entries = sqlite3_column_blob(find_, 2);
    const auto length = static_cast<size_t>(sqlite3_column_bytes(find_, 2));
    if (sqlite3_column_int64(find_, 3) != RowSum(entries, length) ||
        !ParseRow(row_id, entries, length, row))
      continue;
    // Both in place order; a key asked for twice (hard links) is found twice.
    bool used = false;
    for (size_t k = first, r = 0; k < end; ++k) {
      const uint32_t i = order[k].key;
      while (r < row.size() && row[r].key.locator < order[k].locator)
        ++r;
      if (r == row.size()) break;
      const StoredEntry& stored = row[r];
      // Another state of the file, or another file in the same place: not used.
      if (stored.key != keys[i]) continue;
      used = true;
      HashCacheHits::Span& span = found.spans[i];
      span.first = static_cast<uint32_t>(found.hashes.size());
      span.count = stored.count;
      span.has_fingerprint = stored.has_fingerprint;
      const unsigned char* hashes = stored.bytes + kEntryHead;
      for (uint32_t b = 0; b < stored.count + (stored.has_fingerprint ? 1 : 0); ++b, hashes += 16)
        found.hashes.push_back(GetHash(hashes));
    }
    if (used && sqlite3_column_int64(find_, 1) < limits_.today) touched.push_back(row_id);
  }
  sqlite3_reset(find_);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE && rc != SQLITE_OK) {
    Exec(reader_, "ROLLBACK");
    found = {};
    return Fail(rc, "read");
  }
  Exec(reader_, "COMMIT");
  if (!touched.empty()) {
    MutexLock guard(&mutex_);
    touched_.insert(touched_.end(), touched.begin(), touched.end());
  }
  changed_.SignalAll();
}

void HashCacheFile::Keep(HashCacheBatch batch) {
  bool enough;
  {
    MutexLock guard(&mutex_);
    if (off_) return;
    queued_entries_ += batch.entries.size();
    queue_.push_back(std::move(batch));
    enough = queued_entries_ >= kWriteBatch;
  }
  // The writer waits for a full batch (or a flush, or the end of the scan): waking it for less
  // would only cost a switch of threads per batch.
  if (enough) changed_.SignalAll();
}

void HashCacheFile::WriteNow() {
  {
    MutexLock guard(&mutex_);
    write_now_ = true;
  }
  changed_.SignalAll();
}

void HashCacheFile::ScanEnded() {
  {
    MutexLock guard(&mutex_);
    scan_ended_ = true;
  }
  changed_.SignalAll();
}

void HashCacheFile::Flush() {
  MutexLock guard(&mutex_);
  ++flushes_;
  changed_.SignalAll();
  while (!off_ && (writing_ || scan_ended_ || !queue_.empty() || !touched_.empty()))
    changed_.Wait(mutex_);
  --flushes_;
}

void HashCacheFile::WriteLoop() {
  for (;;) {
    std::vector<HashCacheBatch> batches;
    std::vector<int64_t> touched;
    bool checkpoint = false;
    {
      MutexLock guard(&mutex_);
      // Entries wait until there are many: every transaction rewrites each page it touches,
      // and one scan's entries, in the order the scan hands them over, are spread over the
      // whole table.
      while (!closing_ && !off_ && flushes_ == 0 && !write_now_ && !scan_ended_ &&
             queued_entries_ < kWriteBatch && touched_.size() < kWriteBatch)
        changed_.Wait(mutex_);
      write_now_ = false;
      if (off_ || (queue_.empty() && touched_.empty())) {
        if (off_ || closing_) {
          writing_ = false;
          changed_.SignalAll();
          return;
        }
        if (!scan_ended_) {
          changed_.SignalAll();
          changed_.Wait(mutex_);  // a flush with nothing to write: wait for news
          continue;
        }
        scan_ended_ = false;
        checkpoint = true;
      } else {
        while (!queue_.empty()) {
          batches.push_back(std::move(queue_.front()));
          queue_.pop_front();
        }
        queued_entries_ = 0;
        touched.swap(touched_);
      }
      writing_ = true;
    }
    if (checkpoint) {
      // Everything the scan kept is written. The log's pages go into the file now, while the
      // scan's results go out, rather than when the file is closed. Readers are not waited
      // for: what a reader still holds is copied at the close.
      sqlite3_wal_checkpoint_v2(writer_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else {
      WriteBatch(batches, touched);
    }
    {
      MutexLock guard(&mutex_);
      writing_ = false;
    }
    changed_.SignalAll();
  }
}

void HashCacheFile::WriteBatch(const std::vector<HashCacheBatch>& batches,
                               std::vector<int64_t>& touched) {
  // In place order, so that each row and each page is visited once; of two entries for one
  // place, the one handed over later stays.
  struct Ref {
    uint64_t locator;
    uint32_t batch, entry;
  };
  LargeVector<Ref> order;
  size_t total = 0;
  for (const HashCacheBatch& b : batches)
    total += b.entries.size();
  order.reserve(total);
  for (size_t b = 0; b < batches.size(); ++b)
    for (size_t e = 0; e < batches[b].entries.size(); ++e)
      order.push_back(
          {batches[b].entries[e].key.locator, static_cast<uint32_t>(b), static_cast<uint32_t>(e)});
  SortByLocator(order);  // keeps the order of hand-over among entries for one place
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  int rc = Exec(writer_, "BEGIN IMMEDIATE");
  if ((rc & 0xff) == SQLITE_BUSY) return;  // another program writes for long: this batch goes
  if (rc != SQLITE_OK) return Fail(rc, "write");
  Statement read(writer_, "SELECT entries, sum FROM hashes WHERE id = ?");
  Statement write(writer_,
                  "INSERT OR REPLACE INTO hashes(id, used, entries, sum) VALUES(?, ?, ?, ?)");
  Statement touch(writer_, "UPDATE hashes SET used = ? WHERE id = ? AND used < ?");
  rc = read.Code() != SQLITE_OK    ? read.Code()
       : write.Code() != SQLITE_OK ? write.Code()
                                   : touch.Code();
  std::vector<StoredEntry> old;
  std::string entries;
  constexpr size_t kAhead = 8;
  for (size_t first = 0, end = 0; rc == SQLITE_OK && first < order.size(); first = end) {
    const int64_t id = RowOf(order[first].locator);
    for (end = first + 1; end < order.size() && RowOf(order[end].locator) == id;)
      ++end;
    // The row's other entries stay; a damaged row is begun anew.
    sqlite3_stmt* r = read.Get();
    sqlite3_bind_int64(r, 1, id);
    rc = sqlite3_step(r);
    old.clear();
    if (rc == SQLITE_ROW) {
      const void* data = sqlite3_column_blob(r, 0);
      const auto length = static_cast<size_t>(sqlite3_column_bytes(r, 0));
      if (sqlite3_column_int64(r, 1) != RowSum(data, length) || !ParseRow(id, data, length, old))
        old.clear();
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      rc = SQLITE_OK;
    }
    entries.clear();
    size_t kept = 0;
    for (size_t k = first; k < end; ++k) {
      // The entries are taken in place order, far from the order in which they were handed
      // over: each one's memory is asked for a little ahead, its block hashes once it is there.
      if (k + 2 * kAhead < order.size()) {
        const Ref& next = order[k + 2 * kAhead];
        __builtin_prefetch(&batches[next.batch].entries[next.entry]);
      }
      if (k + kAhead < order.size()) {
        const Ref& next = order[k + kAhead];
        const HashCacheBatch& b = batches[next.batch];
        __builtin_prefetch(b.blocks.data() + b.entries[next.entry].first);
      }
      if (k + 1 < end && order[k + 1].locator == order[k].locator) continue;  // a later one
      for (; kept < old.size() && old[kept].key.locator < order[k].locator; ++kept)
        entries.append(reinterpret_cast<const char*>(old[kept].bytes), old[kept].length);
      if (kept < old.size() && old[kept].key.locator == order[k].locator) ++kept;
      const HashCacheBatch& batch = batches[order[k].batch];
      EncodeEntry(batch, batch.entries[order[k].entry], entries);
    }
    for (; kept < old.size(); ++kept)
      entries.append(reinterpret_cast<const char*>(old[kept].bytes), old[kept].length);
    sqlite3_reset(r);  // old's bytes were SQLite's until here
    if (rc != SQLITE_OK) break;
    sqlite3_stmt* w = write.Get();
    sqlite3_bind_int64(w, 1, id);
    sqlite3_bind_int64(w, 2, limits_.today);
    sqlite3_bind_blob(w, 3, entries.data(), static_cast<int>(entries.size()), SQLITE_STATIC);
    sqlite3_bind_int64(w, 4, RowSum(entries.data(), entries.size()));
    rc = sqlite3_step(w);
    sqlite3_reset(w);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  for (size_t i = 0; rc == SQLITE_OK && i < touched.size(); ++i) {
    sqlite3_stmt* s = touch.Get();
    sqlite3_bind_int64(s, 1, limits_.today);
    sqlite3_bind_int64(s, 2, touched[i]);
    sqlite3_bind_int64(s, 3, limits_.today);
    rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  if (rc == SQLITE_OK) rc = Exec(writer_, "COMMIT");
  if (rc != SQLITE_OK) {
    Exec(writer_, "ROLLBACK");
    if ((rc & 0xff) != SQLITE_BUSY) Fail(rc, "write");
    return;
  }
  KeepWithinLimit();
}

void HashCacheFile::KeepWithinLimit() {
  int64_t pages = 0, free_pages = 0, page_size = 0;
  if (QueryInteger(writer_, "PRAGMA page_count", pages) != SQLITE_ROW ||
      QueryInteger(writer_, "PRAGMA freelist_count", free_pages) != SQLITE_ROW ||
      QueryInteger(writer_, "PRAGMA page_size", page_size) != SQLITE_ROW)
    return;
  const int64_t used = (pages - free_pages) * page_size;
  if (used <= limits_.max_bytes) return;
  // Down to three quarters of the limit, so that this does not run again at the next batch.
  int64_t rows = 0;
  int rc = QueryInteger(writer_, "SELECT count(*) FROM hashes", rows);
  if (rc != SQLITE_ROW) return Fail(rc, "size");
  const double keep = 0.75 * static_cast<double>(limits_.max_bytes) / static_cast<double>(used);
  const auto drop =
      std::max<int64_t>(1, rows - static_cast<int64_t>(static_cast<double>(rows) * keep));
  Statement evict(writer_,
                  "DELETE FROM hashes WHERE id IN "
                  "(SELECT id FROM hashes ORDER BY used, id LIMIT ?)");
  rc = evict.Code();
  if (rc == SQLITE_OK) {
    sqlite3_bind_int64(evict.Get(), 1, drop);
    rc = sqlite3_step(evict.Get());
  }
  if (rc != SQLITE_DONE) {
    if ((rc & 0xff) != SQLITE_BUSY) Fail(rc, "size");
    return;
  }
  // The rows left are spread over the old pages; the file is rewritten compactly, so that its
  // size tells the truth again (this happens only when the cache has filled up).
  rc = Exec(writer_, "VACUUM");
  if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY) Fail(rc, "size");
}

}  // namespace quillane
