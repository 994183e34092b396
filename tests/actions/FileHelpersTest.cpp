#include "actions/FileHelpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;
using test::SeededBytes;
using test::TFaultEnv;
using test::TTempTree;

// A second folder on another file system (tmpfs), when the machine has one.
struct TOtherDevice {
  TOtherDevice() {
    std::string pattern = "/dev/shm/quillane-test-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) Root = pattern + "/";
  }
  ~TOtherDevice() {
    std::error_code ec;
    if (!Root.empty()) fs::remove_all(Root, ec);
    fs::remove_all("/dev/shm/.Trash-" + std::to_string(getuid()) + "/files/moved-to-trash", ec);
    fs::remove_all("/dev/shm/.Trash-" + std::to_string(getuid()) + "/info/moved-to-trash.trashinfo",
                   ec);
  }
  std::string Root;
};

bool Exists(const std::string& p) {
  return fs::exists(fs::symlink_status(p));
}

TEST(FileHelpersTest, ByteSizeTexts) {
  struct Case {
    int64_t Bytes;
    const char* Text;
  };
  const Case cases[] = {
      {0, "0 bytes"},        {532, "532 bytes"},    {1023, "1023 bytes"},    {1024, "1.00 KB"},
      {1484, "1.44 KB"},     {10239, "9.99 KB"},    {10240, "10.0 KB"},      {102399, "99.9 KB"},
      {102400, "100 KB"},    {1023999, "999 KB"},   {1024000, "0.97 MB"},    {1048576, "1.00 MB"},
      {12897484, "12.2 MB"}, {128974848, "123 MB"}, {1073741824, "1.00 GB"}, {INT64_MAX, "7.99 EB"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatByteSize(c.Bytes), c.Text) << c.Bytes;
}

TEST(FileHelpersTest, TargetPaths) {
  std::unordered_set<std::string> used;
  const char* expected[] = {"/t/a.jpg", "/t/a(1).jpg", "/t/a(2).jpg"};
  for (int i = 0; i < 3; ++i) {
    TTargetPath t = TargetPathFor("/src/" + std::to_string(i) + "/a.jpg", "/t/", false, used);
    EXPECT_EQ(t.Path, expected[i]);
    EXPECT_EQ(t.Renamed, i > 0);
  }
  EXPECT_EQ(TargetPathFor("/x/A.JPG", "/t", false, used).Path, "/t/A.JPG");  // case counts
  EXPECT_EQ(TargetPathFor("/x/noext", "/t", false, used).Path, "/t/noext");
  EXPECT_EQ(TargetPathFor("/y/noext", "/t", false, used).Path, "/t/noext(1)");
  EXPECT_EQ(TargetPathFor("/Photos/2010/a.jpg", "/dups/", true, used).Path,
            "/dups/Photos/2010/a.jpg");
  EXPECT_EQ(TargetPathFor("/a.jpg", "/", true, used).Path, "/a.jpg");  // one leading "/"
}

TEST(FileHelpersTest, MovesAndCopiesNeverReplaceATarget) {
  TTempTree tree;
  TFaultEnv env;
  tree.Write("a", "source");
  tree.Write("b", "existing");
  EXPECT_EQ(MoveFileTo(env, tree.Path("a"), tree.Path("b")), EEXIST);
  EXPECT_EQ(CopyFileTo(env, tree.Path("a"), tree.Path("b")), EEXIST);
  EXPECT_EQ(tree.Read("a"), "source");
  EXPECT_EQ(tree.Read("b"), "existing");
  // A target that appears while the copy runs is not replaced either.
  env.Fail = [&](const std::string& op, const std::string& p) {
    if (op == "commit" && p == tree.Path("c")) tree.Write("c", "raced");
    return 0;
  };
  EXPECT_EQ(CopyFileTo(env, tree.Path("a"), tree.Path("c")), EEXIST);
  EXPECT_EQ(tree.Read("c"), "raced");
  EXPECT_EQ(std::distance(fs::directory_iterator(tree.Root()), fs::directory_iterator()), 3);
}

TEST(FileHelpersTest, CopiesKeepTimesAndPermissions) {
  TTempTree tree;
  TFaultEnv env;
  tree.Write("a", SeededBytes(3 << 20, 1));
  chmod(tree.Path("a").c_str(), 0640);
  fs::last_write_time(tree.Path("a"), fs::file_time_type::clock::now() - std::chrono::hours(1000));
  ASSERT_EQ(CopyFileTo(env, tree.Path("a"), tree.Path("b")), 0);
  EXPECT_EQ(tree.Read("b"), tree.Read("a"));
  EXPECT_EQ(fs::status(tree.Path("b")).permissions(), fs::status(tree.Path("a")).permissions());
  EXPECT_EQ(fs::last_write_time(tree.Path("b")), fs::last_write_time(tree.Path("a")));
}

TEST(FileHelpersTest, AnInterruptedCopyLeavesNoFileUnderTheFinalName) {
  TTempTree tree;
  TFaultEnv env;
  tree.Write("a", SeededBytes(3 << 20, 2));
  for (const char* failing : {"append", "commit"}) {
    env.Fail = [&](const std::string& op, const std::string& p) {
      if (op == failing && p.starts_with(tree.Path("b"))) return failing[0] == 'a' ? ENOSPC : EIO;
      return 0;
    };
    EXPECT_NE(CopyFileTo(env, tree.Path("a"), tree.Path("b")), 0);
    EXPECT_FALSE(Exists(tree.Path("b")));
    // Nor a temporary one beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(tree.Root()), fs::directory_iterator()), 1);
  }
}

TEST(FileHelpersTest, MovesAcrossFileSystemsKeepTheSourceUntilTheCopyIsComplete) {
  TOtherDevice other;
  if (other.Root.empty()) GTEST_SKIP() << "no /dev/shm here";
  TTempTree tree;
  TFaultEnv env;
  std::string data = SeededBytes(2 << 20, 3);
  tree.Write("a", data);
  env.Fail = [&](const std::string& op, const std::string&) { return op == "commit" ? EIO : 0; };
  EXPECT_EQ(MoveFileTo(env, tree.Path("a"), other.Root + "a"), EIO);
  EXPECT_EQ(tree.Read("a"), data);  // the source is still there
  EXPECT_FALSE(Exists(other.Root + "a"));
  env.Fail = nullptr;
  ASSERT_EQ(MoveFileTo(env, tree.Path("a"), other.Root + "a"), 0);
  EXPECT_FALSE(Exists(tree.Path("a")));
  std::string moved;
  ASSERT_EQ(env.ReadWholeFile(other.Root + "a", 1 << 30, moved), 0);
  EXPECT_EQ(moved, data);
}

TEST(FileHelpersTest, LinksReplaceTheFileInOneStep) {
  TTempTree tree;
  TFaultEnv env;
  tree.Write("kept", "same");
  tree.Write("copy", "same");
  env.Fail = [&](const std::string& op, const std::string&) {
    return op == "rename-replace" ? EIO : 0;
  };
  EXPECT_EQ(CreateFileLink(env, tree.Path("copy"), tree.Path("kept")), EIO);
  EXPECT_FALSE(fs::is_symlink(tree.Path("copy")));  // the file is as it was
  EXPECT_EQ(tree.Read("copy"), "same");
  EXPECT_EQ(std::distance(fs::directory_iterator(tree.Root()), fs::directory_iterator()), 2);
  env.Fail = nullptr;
  ASSERT_EQ(CreateFileLink(env, tree.Path("copy"), tree.Path("kept")), 0);
  EXPECT_TRUE(fs::is_symlink(tree.Path("copy")));
  EXPECT_EQ(fs::read_symlink(tree.Path("copy")), tree.Path("kept"));
}

TEST(FileHelpersTest, TheTrashKeepsFilesAndTheirInfo) {
  TTempTree tree;
  TFaultEnv env;
  env.DataHome = tree.Path("data/");
  tree.Write("docs/a b.txt", "one");
  tree.Write("other/a b.txt", "two");
  ASSERT_EQ(DiscardFile(env, tree.Path("docs/a b.txt"), true), 0);
  ASSERT_EQ(DiscardFile(env, tree.Path("other/a b.txt"), true), 0);
  EXPECT_FALSE(Exists(tree.Path("docs/a b.txt")));
  EXPECT_EQ(tree.Read("data/Trash/files/a b.txt"), "one");
  EXPECT_EQ(tree.Read("data/Trash/files/a b.txt.2"), "two");  // names never collide
  std::string info = tree.Read("data/Trash/info/a b.txt.trashinfo");
  EXPECT_TRUE(
      info.starts_with("[Trash Info]\nPath=" + tree.Path("docs/a%20b.txt") + "\nDeletionDate="))
      << info;
  EXPECT_NE(tree.Read("data/Trash/info/a b.txt.2.trashinfo").find("other/a%20b.txt"),
            std::string::npos);
  // No trash can take it: the file stays, never deleted for good.
  tree.Write("c", "x");
  env.Fail = [](const std::string& op, const std::string&) { return op == "trash" ? EXDEV : 0; };
  EXPECT_EQ(DiscardFile(env, tree.Path("c"), true), EXDEV);
  EXPECT_EQ(tree.Read("c"), "x");
  env.Fail = nullptr;
  EXPECT_EQ(DiscardFile(env, tree.Path("c"), false), 0);
  EXPECT_FALSE(Exists(tree.Path("c")));
}

TEST(FileHelpersTest, FilesOnAnotherFileSystemGoToItsOwnTrash) {
  TOtherDevice other;
  if (other.Root.empty()) GTEST_SKIP() << "no /dev/shm here";
  TTempTree tree;
  TFaultEnv env;
  env.DataHome = tree.Path("data/");
  std::string file = other.Root + "moved-to-trash";
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("content", f);
  std::fclose(f);
  ASSERT_EQ(DiscardFile(env, file, true), 0);
  std::string trash = "/dev/shm/.Trash-" + std::to_string(getuid()) + "/";
  EXPECT_TRUE(Exists(trash + "files/moved-to-trash"));
  std::string info;
  ASSERT_EQ(env.ReadWholeFile(trash + "info/moved-to-trash.trashinfo", 4096, info), 0);
  // Relative to the file system's top folder.
  EXPECT_NE(info.find("Path=" + file.substr(std::string("/dev/shm/").size()) + "\n"),
            std::string::npos)
      << info;
}

TEST(FileHelpersTest, SplitPathNeedsAnExistingFolder) {
  TTempTree tree;
  TFaultEnv env;
  tree.Write("d/a.txt", "x");
  auto split = SplitPath(env, tree.Path("d/a.txt"));
  ASSERT_TRUE(split.has_value());
  EXPECT_EQ(split->Folder, tree.Path("d"));
  EXPECT_EQ(split->Name, "a.txt");
  EXPECT_FALSE(SplitPath(env, tree.Path("none/a.txt")).has_value());
}

}  // namespace
}  // namespace quillane
