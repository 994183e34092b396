// The hash cache decides which files are read, so only a cache of the user's own is used: a link
// in its place is never followed, a cache others may write to or another user's is left alone,
// each with one notice that says why; a new cache folder is the user's alone.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "persistence/HashCacheFile.h"
#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;
using test::FaultEnv;
using test::TempTree;

class HashCachePrivacyTest : public ::testing::Test {
 protected:
  std::unique_ptr<HashCacheFile> Open() {
    HashCacheFile::Limits limits;
    limits.today = 20000;
    return HashCacheFile::Open(env_, folder_, limits, notice_);
  }
  TempTree tree_;
  FaultEnv env_;
  std::string folder_ = tree_.Path("cache/quillane/");
  std::string notice_;
};

TEST_F(HashCachePrivacyTest, ANewFolderIsTheUsersAlone) {
  ASSERT_NE(Open(), nullptr) << notice_;
  struct stat info;
  ASSERT_EQ(stat(folder_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(HashCachePrivacyTest, ALinkInPlaceOfTheCacheIsNeverFollowed) {
  tree_.Folder("cache/quillane");
  // Another program's database, an empty file, and a link to nothing.
  const std::string foreign = tree_.Path("foreign.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const auto foreign_bytes = fs::file_size(foreign);
  tree_.Write("empty", "");
  for (const std::string& target : {foreign, tree_.Path("empty"), tree_.Path("nothing-here")}) {
    SCOPED_TRACE(target);
    fs::remove(folder_ + "hashes.db");
    fs::create_symlink(target, folder_ + "hashes.db");
    EXPECT_EQ(Open(), nullptr);
    EXPECT_NE(notice_.find("it is a symbolic link"), std::string::npos) << notice_;
  }
  EXPECT_EQ(fs::file_size(foreign), foreign_bytes);
  EXPECT_FALSE(fs::exists(foreign + "-wal"));
  EXPECT_EQ(fs::file_size(tree_.Path("empty")), 0u);
  EXPECT_FALSE(fs::exists(tree_.Path("nothing-here")));
}

TEST_F(HashCachePrivacyTest, ACacheOthersMayWriteOrAnotherUsersIsLeftAlone) {
  ASSERT_NE(Open(), nullptr) << notice_;
  ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);
  EXPECT_EQ(Open(), nullptr);
  EXPECT_NE(notice_.find("others may write to it"), std::string::npos) << notice_;
  ASSERT_EQ(chmod(folder_.c_str(), 0700), 0);
  ASSERT_NE(Open(), nullptr) << notice_;
  if (getuid() != 0) GTEST_SKIP() << "only root can give the cache to another user";
  ASSERT_EQ(chown((folder_ + "hashes.db").c_str(), 4242, 4242), 0);
  EXPECT_EQ(Open(), nullptr);
  EXPECT_NE(notice_.find("it belongs to another user"), std::string::npos) << notice_;
}

}  // namespace
}  // namespace quillane
