#include "persistence/HashCacheFile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

using test::FaultEnv;
using test::TempTree;

// A file state's key and hashes made up from a number.
HashCacheKey KeyOf(uint64_t n) {
  return {n + 1000, n * 0x9E3779B97F4A7C15ull + 1, n ^ 0xABCDEF};
}
std::vector<Hash128> BlocksOf(uint64_t n) {
  std::vector<Hash128> blocks;
  for (uint64_t k = 0; k <= n % 3; ++k)
    blocks.push_back({n * 7 + k, n * 13 + k});
  return blocks;
}
// Runs SQL on the cache file as another program would.
void RunSql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  sqlite3_close(db);
}

HashCacheBatch BatchOf(uint64_t first, uint64_t count) {
  HashCacheBatch batch;
  for (uint64_t n = first; n < first + count; ++n)
    batch.Add(KeyOf(n), BlocksOf(n),
              n % 2 == 0 ? std::optional<Hash128>(Hash128{n, ~n}) : std::nullopt);
  return batch;
}

class HashCacheFileTest : public ::testing::Test {
 protected:
  std::unique_ptr<HashCacheFile> Open(HashCacheFile::Limits limits = {}) {
    if (limits.today == 0) limits.today = 20000;
    notice_.clear();
    return HashCacheFile::Open(env_, folder_, limits, notice_);
  }
  // What the cache knows of the numbers first .. first + count - 1; every entry found must be
  // exactly what was kept under its key.
  size_t CountKnown(HashCacheFile& cache, uint64_t first, uint64_t count) {
    std::vector<HashCacheKey> keys;
    for (uint64_t n = first; n < first + count; ++n)
      keys.push_back(KeyOf(n));
    HashCacheHits found;
    cache.Find(keys, found);
    EXPECT_TRUE(found.spans.empty() || found.spans.size() == count);
    size_t known = 0;
    for (size_t k = 0; k < count; ++k) {
      if (!found.Knows(k)) continue;
      ++known;
      uint64_t n = first + k;
      std::span<const Hash128> blocks = found.BlocksOf(k);
      EXPECT_EQ(std::vector<Hash128>(blocks.begin(), blocks.end()), BlocksOf(n));
      EXPECT_EQ(found.FingerprintOf(k),
                n % 2 == 0 ? std::optional<Hash128>(Hash128{n, ~n}) : std::nullopt);
    }
    return known;
  }
  std::string DatabasePath() const { return folder_ + "hashes.db"; }
  bool SetAside() const { return std::filesystem::exists(folder_ + "hashes.db.damaged"); }

  TempTree tree_;
  FaultEnv env_;
  std::string folder_ = tree_.Path("cache/quillane/");
  std::string notice_;
};

TEST_F(HashCacheFileTest, KeepsEntriesUnderTheWholeKey) {
  {
    auto cache = Open();
    ASSERT_NE(cache, nullptr) << notice_;
    EXPECT_EQ(notice_, "");
    cache->Keep(BatchOf(0, 100));
    cache->Flush();
    EXPECT_EQ(CountKnown(*cache, 0, 100), 100u);
    // The same place with either half of the state's digest changed is another state: unknown.
    const HashCacheKey known = KeyOf(5);
    std::vector<HashCacheKey> others = {{known.locator, known.identity, known.check + 1},
                                        {known.locator, known.identity + 1, known.check}};
    HashCacheHits found;
    cache->Find(others, found);
    EXPECT_FALSE(found.Knows(0) || found.Knows(1));
  }
  // A later program finds what the last one kept before it ended.
  auto again = Open();
  ASSERT_NE(again, nullptr) << notice_;
  EXPECT_EQ(CountKnown(*again, 0, 150), 100u);
  EXPECT_EQ(again->Problem(), "");
}

TEST_F(HashCacheFileTest, ANewStateReplacesTheOldOneAndLeavesItsNeighbours) {
  auto cache = Open();
  ASSERT_NE(cache, nullptr) << notice_;
  cache->Keep(BatchOf(0, 200));
  cache->Flush();
  // Files 5 and 70 change; file 70's first new state is replaced again in the same batch.
  HashCacheKey five = KeyOf(5), seventy = KeyOf(70);
  five.identity += 1;
  seventy.check += 1;
  HashCacheBatch changed;
  changed.Add(seventy, BlocksOf(1), std::nullopt);
  changed.Add(five, BlocksOf(2), std::nullopt);
  seventy.identity += 1;
  changed.Add(seventy, BlocksOf(3), Hash128{3, 4});
  cache->Keep(std::move(changed));
  cache->Flush();
  std::vector<HashCacheKey> keys;
  for (uint64_t n = 0; n < 200; ++n)
    keys.push_back(KeyOf(n));
  // Hard links: one file's state asked for twice.
  keys.insert(keys.begin() + 30, KeyOf(30));
  keys.push_back(five);
  keys.push_back(seventy);
  HashCacheHits found;
  cache->Find(keys, found);
  std::vector<uint32_t> tags;
  for (uint32_t k = 0; k < keys.size(); ++k)
    if (found.Knows(k)) tags.push_back(k);
  std::vector<uint32_t> expected;
  for (uint32_t t = 0; t < 201; ++t)
    if (t != 5 && t != 71) expected.push_back(t);  // file 70 sits at 71 after the added link
  expected.push_back(201);
  expected.push_back(202);
  EXPECT_EQ(tags, expected);
  auto blocks = [&](uint32_t k) {
    std::span<const Hash128> known = found.BlocksOf(k);
    return std::vector<Hash128>(known.begin(), known.end());
  };
  EXPECT_EQ(blocks(202), BlocksOf(3));
  EXPECT_EQ(found.FingerprintOf(202), (Hash128{3, 4}));
  EXPECT_EQ(blocks(201), BlocksOf(2));
  EXPECT_EQ(found.FingerprintOf(201), std::nullopt);
  EXPECT_EQ(blocks(30), BlocksOf(30));
  EXPECT_EQ(blocks(31), BlocksOf(30));
}

TEST_F(HashCacheFileTest, WriteNowWritesWithoutWaitingForMore) {
  // Far fewer entries than a transaction waits for: without WriteNow they would stay queued
  // until Flush or the end.
  auto cache = Open();
  auto other = Open();
  ASSERT_NE(cache, nullptr) << notice_;
  ASSERT_NE(other, nullptr) << notice_;
  cache->Keep(BatchOf(0, 50));
  cache->WriteNow();
  // Another program sees them once written; nobody calls Flush.
  size_t seen = 0;
  for (int tries = 0; tries < 2000 && seen < 50; ++tries) {
    seen = CountKnown(*other, 0, 50);
    if (seen < 50) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(seen, 50u);
}

TEST_F(HashCacheFileTest, AtTheEndOfAScanTheLogGoesIntoTheFile) {
  auto cache = Open();
  ASSERT_NE(cache, nullptr) << notice_;
  cache->Keep(BatchOf(0, 100));
  cache->ScanEnded();
  cache->Flush();
  // While the cache is still open, a copy of the file without its log holds the entries.
  const std::string copy = tree_.Path("copy.db");
  std::filesystem::copy_file(DatabasePath(), copy);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* rows = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM hashes", -1, &rows, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  ASSERT_EQ(sqlite3_step(rows), SQLITE_ROW);
  EXPECT_GT(sqlite3_column_int64(rows, 0), 0);
  sqlite3_finalize(rows);
  sqlite3_close(db);
  // The cache goes on as before.
  cache->Keep(BatchOf(100, 50));
  cache->Flush();
  EXPECT_EQ(CountKnown(*cache, 0, 150), 150u);
  EXPECT_EQ(cache->Problem(), "");
}

TEST_F(HashCacheFileTest, ADamagedOrForeignFileIsSetAsideAndANewOneBegun) {
  const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> damages = {
      {"garbage",
       [](const std::string& path) {
         std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(9000, '\x5a');
       }},
      {"another program's database",
       [](const std::string& path) {
         std::filesystem::remove(path);
         RunSql(path, "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('mine')");
       }},
      {"truncated",
       [](const std::string& path) {
         std::filesystem::resize_file(path, std::filesystem::file_size(path) / 3);
       }},
      {"a row changed behind our back",
       [](const std::string& path) {
         RunSql(path,
                "UPDATE hashes SET entries = zeroblob(56) WHERE rowid IN "
                "(SELECT rowid FROM hashes LIMIT 10)");
       }},
      {"another row's entries copied over, checksum and all",
       [](const std::string& path) {
         RunSql(path,
                "UPDATE hashes SET "
                "entries = (SELECT h.entries FROM hashes h WHERE h.id = hashes.id + 1),"
                "sum = (SELECT h.sum FROM hashes h WHERE h.id = hashes.id + 1) "
                "WHERE id IN (SELECT id FROM hashes ORDER BY id LIMIT 10)");
       }},
  };
  for (const auto& [name, damage] : damages) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(folder_);
    {
      auto cache = Open();
      ASSERT_NE(cache, nullptr) << notice_;
      cache->Keep(BatchOf(0, 5000));
    }
    damage(DatabasePath());
    {
      auto cache = Open();
      if (cache != nullptr) {
        // Whatever is still found is exactly what was kept (CountKnown checks each entry).
        size_t known = CountKnown(*cache, 0, 5000);
        EXPECT_LT(known, 5000u);
      }
    }
    // By now the damage was noticed and the file set aside, or the damage only made rows
    // unusable; either way a cache works again.
    auto cache = Open();
    ASSERT_NE(cache, nullptr) << notice_;
    cache->Keep(BatchOf(10000, 10));
    cache->Flush();
    EXPECT_EQ(CountKnown(*cache, 10000, 10), 10u);
    EXPECT_EQ(cache->Problem(), "");
    if (name == "garbage" || name == "another program's database" || name == "truncated") {
      EXPECT_TRUE(SetAside());
    }
  }
}

TEST_F(HashCacheFileTest, AFileOfAnOlderFormatIsBegunAnewInPlace) {
  // The first format's table: a row per file.
  std::filesystem::create_directories(folder_);
  RunSql(DatabasePath(),
         "CREATE TABLE hashes(id INTEGER PRIMARY KEY, ident INTEGER NOT NULL,"
         "chk INTEGER NOT NULL, used INTEGER NOT NULL, blocks BLOB NOT NULL,"
         "fp BLOB, sum INTEGER NOT NULL);"
         "INSERT INTO hashes VALUES(1000, 1, 2, 3, zeroblob(16), NULL, 4);"
         "PRAGMA application_id=1363690289; PRAGMA user_version=1");
  {
    auto cache = Open();
    ASSERT_NE(cache, nullptr) << notice_;
    EXPECT_EQ(notice_, "");
    EXPECT_EQ(CountKnown(*cache, 0, 10), 0u);
    cache->Keep(BatchOf(0, 10));
    cache->Flush();
    EXPECT_EQ(cache->Problem(), "");
  }
  EXPECT_FALSE(SetAside());
  auto cache = Open();
  ASSERT_NE(cache, nullptr) << notice_;
  EXPECT_EQ(notice_, "");
  EXPECT_EQ(CountKnown(*cache, 0, 10), 10u);
}

TEST_F(HashCacheFileTest, AFileOfAnotherProgramIsNeverDeleted) {
  std::filesystem::create_directories(folder_);
  std::ofstream(DatabasePath(), std::ios::binary) << "someone's notes";
  auto cache = Open();
  ASSERT_NE(cache, nullptr) << notice_;
  EXPECT_NE(notice_.find("set aside"), std::string::npos) << notice_;
  std::ifstream kept(folder_ + "hashes.db.damaged", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "someone's notes");
}

TEST_F(HashCacheFileTest, StaysUnderItsSizeDroppingTheLeastRecentlyUsed) {
  HashCacheFile::Limits limits;
  limits.today = 100;
  {
    auto cache = Open(limits);
    ASSERT_NE(cache, nullptr) << notice_;
    cache->Keep(BatchOf(0, 1500));
  }
  // Room for half as much again: the next day's 1500 entries do not fit beside the old ones.
  limits.max_bytes = static_cast<int64_t>(std::filesystem::file_size(DatabasePath())) * 3 / 2;
  limits.today = 101;
  {
    auto cache = Open(limits);
    ASSERT_NE(cache, nullptr) << notice_;
    EXPECT_EQ(CountKnown(*cache, 0, 50), 50u);  // used again today
    for (uint64_t first = 100000; first < 101500; first += 500)
      cache->Keep(BatchOf(first, 500));
  }
  auto cache = Open(limits);
  ASSERT_NE(cache, nullptr) << notice_;
  EXPECT_EQ(CountKnown(*cache, 0, 50), 50u);
  EXPECT_EQ(CountKnown(*cache, 100000, 1500), 1500u);
  EXPECT_LT(CountKnown(*cache, 50, 1450), 1000u);  // the entries not used since went
}

TEST_F(HashCacheFileTest, TwoProgramsUseOneFileAtOnce) {
  auto first = Open();
  auto second = Open();
  ASSERT_NE(first, nullptr) << notice_;
  ASSERT_NE(second, nullptr) << notice_;
  auto work = [this](HashCacheFile& cache, uint64_t base) {
    for (uint64_t round = 0; round < 20; ++round) {
      cache.Keep(BatchOf(base + round * 100, 100));
      CountKnown(cache, base, round * 100);
    }
    cache.Flush();
  };
  std::thread a([&] { work(*first, 0); });
  std::thread b([&] { work(*second, 1000000); });
  a.join();
  b.join();
  EXPECT_EQ(first->Problem(), "");
  EXPECT_EQ(second->Problem(), "");
  first.reset();
  second.reset();
  auto third = Open();
  ASSERT_NE(third, nullptr) << notice_;
  EXPECT_EQ(CountKnown(*third, 0, 2000), 2000u);
  EXPECT_EQ(CountKnown(*third, 1000000, 2000), 2000u);
}

TEST_F(HashCacheFileTest, AnUnusableFolderMeansNoCacheAndSaysWhy) {
  // A file where the folder should be: no program can create the cache there.
  tree_.Write("cache/quillane", "a file");
  auto cache = Open();
  EXPECT_EQ(cache, nullptr);
  EXPECT_NE(notice_.find("cannot be used"), std::string::npos) << notice_;
  EXPECT_NE(notice_.find(DatabasePath()), std::string::npos) << notice_;
}

}  // namespace
}  // namespace quillane
