// The hash cache's store, SQLite (HashCacheFile, as scans use it) next to LMDB holding the same
// rows: a million entries written in batches of 4096 as a scan hands them over, then all found
// again in key order as a rescan asks for them, and the size on disk.
//   cache_store_bench FOLDER [ENTRIES]
#include <lmdb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "persistence/HashCacheFile.h"

using namespace quillane;

namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Files of one tree: inodes near each other, as a file system hands them out.
HashCacheKey KeyOf(uint64_t n) {
  // The last value multiplies n by an odd constant modulo 2^64, so different n never collide
  // there, and neighbouring n land far apart. The | 1 keeps the second value from being zero. For
  // n = 0 the first value is 1000000 and the last is 7.
  return {1000000 + n, HashBytes64(&n, sizeof n) | 1, n * 0x9E3779B97F4A7C15ull + 7};
}

// Counts the regular files directly in the folder; subfolders are not entered.
uint64_t FolderBytes(const std::string& folder) {
  uint64_t bytes = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file()) bytes += e.file_size();
  return bytes;
}

// Both stores take the same batches: 1000000 entries make 245 of them, 244 full ones and a last
// one of 576.
constexpr size_t kBatch = 4096;

void Report(const char* store, size_t n, double write, double find, size_t found,
            uint64_t bytes) {
  std::printf("%-7s write %6.2f s (%5.2f us/entry)  find %5.2f s (%4.2f us/entry)  found %zu  "
              "on disk %6.1f MiB (%3.0f B/entry)\n",
              store, write, write * 1e6 / static_cast<double>(n), find,
              find * 1e6 / static_cast<double>(n), found,
              static_cast<double>(bytes) / 1048576.0,
              static_cast<double>(bytes) / static_cast<double>(n));
}

void BenchSqlite(const std::string& folder, const std::vector<HashCacheKey>& keys) {
  std::filesystem::remove_all(folder);
  std::string notice;
  HashCacheFile::Limits limits;
  limits.max_bytes = int64_t{4} << 30;
  // Declared outside the block below because that block's end destroys the first cache object, so
  // that the search runs on a newly opened one.
  double write;
  {
    auto cache = HashCacheFile::Open(Env::Default(), folder, limits, notice);
    if (cache == nullptr) {
      std::printf("sqlite: %s\n", notice.c_str());
      return;
    }
    auto t = Clock::now();
    for (size_t first = 0; first < keys.size(); first += kBatch) {
      HashCacheBatch batch;
      for (size_t i = first; i < std::min(keys.size(), first + kBatch); ++i) {
        Hash128 h{i, ~i};
        batch.Add(keys[i], std::span<const Hash128>(&h, 1), std::nullopt);
      }
      cache->Keep(std::move(batch));
    }
    // Flushed before the clock is read, so that rows still held back count as writing time.
    cache->Flush();
    write = Since(t);
  }
  auto cache = HashCacheFile::Open(Env::Default(), folder, limits, notice);
  HashCacheHits found;
  auto t = Clock::now();
  cache->Find(keys, found);  // sorts the keys itself
  double find = Since(t);
  size_t known = 0;
  // Knows takes a position in keys as passed in, not in sorted order. Counting happens after the
  // clock has stopped.
  for (size_t k = 0; k < keys.size(); ++k)
    known += found.Knows(k) ? 1 : 0;
  Report("sqlite", keys.size(), write, find, known, FolderBytes(folder));
}

void BenchLmdb(const std::string& folder, const std::vector<HashCacheKey>& keys) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  MDB_env* env = nullptr;
  mdb_env_create(&env);
  // The map size is LMDB's upper limit for the database, set to the same 4 GiB as the SQLite limit
  // above.
  mdb_env_set_mapsize(env, size_t{4} << 30);
  // With MDB_NOSYNC a commit does not wait for the disk; the single mdb_env_sync after the last
  // batch does, inside the measured time.
  if (int rc = mdb_env_open(env, folder.c_str(), MDB_NOSYNC, 0644); rc != 0) {
    std::printf("lmdb: %s\n", mdb_strerror(rc));
    return;
  }
  MDB_dbi dbi;
  // The same row as SQLite's: identity, check, day of use, one block hash, checksum.
  struct Row {
    uint64_t identity;
    uint64_t check;
    int64_t used;
    Hash128 block;
    uint64_t sum;
  };
  auto t = Clock::now();
  for (size_t first = 0; first < keys.size(); first += kBatch) {
    MDB_txn* txn = nullptr;
    mdb_txn_begin(env, nullptr, 0, &txn);
    // The null name selects the environment's main database. MDB_INTEGERKEY orders keys as native
    // integers, which needs every key to have the same size. The handle outlives its transaction
    // once that commits, so the search below uses it again.
    mdb_dbi_open(txn, nullptr, MDB_INTEGERKEY, &dbi);
    for (size_t i = first; i < std::min(keys.size(), first + kBatch); ++i) {
      Row row{keys[i].identity, keys[i].check, 20000, {i, ~i}, 0};
      // The checksum is taken while sum is still 0, so a reader must put 0 back before hashing the
      // row again.
      row.sum = HashBytes64(&row, sizeof row);
      uint64_t id = keys[i].locator;
      MDB_val k{sizeof id, &id}, v{sizeof row, &row};
      mdb_put(txn, dbi, &k, &v, 0);
    }
    mdb_txn_commit(txn);
  }
  // The 1 forces the flush; with 0 an environment opened with MDB_NOSYNC would skip it.
  mdb_env_sync(env, 1);
  double write = Since(t);
  t = Clock::now();
  // Copying and sorting run after the clock starts, so they count as search time here too.
  std::vector<HashCacheKey> sorted_keys = keys;  // in the table's order, as SQLite's Find does
  std::sort(sorted_keys.begin(), sorted_keys.end(),
            [](const HashCacheKey& a, const HashCacheKey& b) { return a.locator < b.locator; });
  size_t found = 0;
  {
    MDB_txn* txn = nullptr;
    mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn);
    for (const HashCacheKey& key : sorted_keys) {
      uint64_t id = key.locator;
      MDB_val k{sizeof id, &id}, v;
      if (mdb_get(txn, dbi, &k, &v) == 0 && v.mv_size == sizeof(Row)) {
        Row row;
        // The value points into LMDB's read-only map and is valid only during the transaction, so
        // the row is copied out before its sum is cleared.
        std::memcpy(&row, v.mv_data, sizeof row);
        uint64_t sum = row.sum;
        row.sum = 0;
        if (row.identity == key.identity && row.check == key.check &&
            HashBytes64(&row, sizeof row) == sum)
          ++found;
      }
    }
    // A read-only transaction has nothing to commit; aborting releases its snapshot, which must
    // happen before the environment is closed.
    mdb_txn_abort(txn);
  }
  double find = Since(t);
  mdb_env_close(env);
  Report("lmdb", keys.size(), write, find, found, FolderBytes(folder));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: cache_store_bench FOLDER [ENTRIES]\n");
    return 2;
  }
  std::string folder = argv[1];
  if (folder.back() != '/') folder += '/';
  size_t n = argc > 2 ? std::stoul(argv[2]) : 1000000;
  std::vector<HashCacheKey> keys;
  for (uint64_t i = 0; i < n; ++i)
    keys.push_back(KeyOf(i));
  BenchSqlite(folder + "sqlite/", keys);
  BenchLmdb(folder + "lmdb/", keys);
  // Removes the two store folders only; FOLDER itself stays.
  std::filesystem::remove_all(folder + "sqlite/");
  std::filesystem::remove_all(folder + "lmdb/");
  return 0;
}
