#include "actions/FileHelpers.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "actions/ActionChecks.h"
#include "support/FaultEnv.h"
#include "support/TempTree.h"
#include "FileHelpersTestSupport.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;
const KeptProof kProven = [](CheckedFile&) { return std::string(); };
using test::FaultEnv;
using test::SeededBytes;
using test::TempTree;

TEST(FileHelpersTest, TargetPaths) {
  std::unordered_set<std::string> used;
  const char* expected[] = {"/t/a.jpg", "/t/a(1).jpg", "/t/a(2).jpg"};
  for (int i = 0; i < 3; ++i) {
    TargetPath t =
        TargetPathFor("/src/" + std::to_string(i) + "/a.jpg", "/t/", false, used, kPosixPaths);
    EXPECT_EQ(t.path, expected[i]);
    EXPECT_EQ(t.renamed, i > 0);
  }
  EXPECT_EQ(TargetPathFor("/x/A.JPG", "/t", false, used, kPosixPaths).path,
            "/t/A.JPG");  // case counts
  EXPECT_EQ(TargetPathFor("/x/noext", "/t", false, used, kPosixPaths).path, "/t/noext");
  EXPECT_EQ(TargetPathFor("/y/noext", "/t", false, used, kPosixPaths).path, "/t/noext(1)");
  EXPECT_EQ(TargetPathFor("/Photos/2010/a.jpg", "/dups/", true, used, kPosixPaths).path,
            "/dups/Photos/2010/a.jpg");
  EXPECT_EQ(TargetPathFor("/a.jpg", "/", true, used, kPosixPaths).path,
            "/a.jpg");  // one leading "/"
}

TEST(FileHelpersTest, WindowsTargetPaths) {
  struct Case {
    const char* source;
    const char* target_folder;
    bool keep_structure;
    const char* path;
  };
  // Files from different drives with the same folders land in one place; a network target
  // keeps its two leading separators.
  const Case cases[] = {
      {"C:\\Photos\\2010\\a.jpg", "D:\\Dups\\", true, "D:\\Dups\\Photos\\2010\\a.jpg"},
      {"E:\\Photos\\2010\\b.jpg", "D:\\Dups", true, "D:\\Dups\\Photos\\2010\\b.jpg"},
      {"\\\\srv\\share\\Photos\\c.jpg", "D:\\Dups\\", true, "D:\\Dups\\Photos\\c.jpg"},
      {"C:\\d.jpg", "D:\\Dups\\", true, "D:\\Dups\\d.jpg"},
      {"C:\\Photos\\e.jpg", "\\\\nas\\dups\\", true, "\\\\nas\\dups\\Photos\\e.jpg"},
      {"C:\\Photos\\f.jpg", "\\\\nas\\dups", false, "\\\\nas\\dups\\f.jpg"},
      {"C:\\Other\\f.jpg", "\\\\nas\\dups\\\\", false, "\\\\nas\\dups\\f(1).jpg"},
  };
  std::unordered_set<std::string> used;
  for (const Case& c : cases)
    EXPECT_EQ(TargetPathFor(c.source, c.target_folder, c.keep_structure, used, kWindowsPaths).path,
              c.path)
        << c.source;
}

TEST(FileHelpersTest, TransfersNeverReplaceATarget) {
  TempTree tree;
  FaultEnv env;
  tree.Write("a", "source");
  tree.Write("b", "existing");
  auto root = Folder(env, tree.Root());
  CheckedFile a = Checked(env, tree.Path("a"));
  EXPECT_EQ(MoveCheckedFile(a, *root, "b"), EEXIST);
  EXPECT_EQ(CopyCheckedFile(a, *root, "b"), EEXIST);
  EXPECT_EQ(tree.Read("a"), "source");
  EXPECT_EQ(tree.Read("b"), "existing");
  // A target that appears while the copy runs is not replaced either.
  env.fail = [&](const std::string& op, const std::string& p) {
    if (op == "commit" && p == tree.Path("c")) tree.Write("c", "raced");
    return 0;
  };
  auto wrapped = Folder(env, tree.Root());
  EXPECT_EQ(CopyCheckedFile(a, *wrapped, "c"), EEXIST);
  EXPECT_EQ(tree.Read("c"), "raced");
  EXPECT_EQ(Entries(tree.Root()), 3u);
}

TEST(FileHelpersTest, AnInterruptedCopyLeavesNoFileUnderTheFinalName) {
  TempTree tree;
  FaultEnv env;
  tree.Write("a", SeededBytes(3 << 20, 2));
  CheckedFile a = Checked(env, tree.Path("a"));
  auto root = Folder(env, tree.Root());
  for (const char* failing : {"append", "commit"}) {
    env.fail = [&](const std::string& op, const std::string& p) {
      if (op == failing && p.starts_with(tree.Path("b"))) return failing[0] == 'a' ? ENOSPC : EIO;
      return 0;
    };
    EXPECT_NE(CopyCheckedFile(a, *root, "b"), 0);
    EXPECT_FALSE(Exists(tree.Path("b")));
    EXPECT_EQ(Entries(tree.Root()), 1u);  // nor a temporary one beside it
  }
}

// Between the checks and the action the file was edited: every action leaves it alone.
TEST(FileHelpersTest, AFileChangedAfterItsCheckIsLeftAlone) {
  TempTree tree;
  FaultEnv env;
  env.data_home = tree.Path("data/");
  tree.Write("kept", "same");
  auto root = Folder(env, tree.Root());
  std::string refusal;
  const std::function<int(CheckedFile&)> actions[] = {
      [&](CheckedFile& f) { return TrashCheckedFile(env, f); },
      [&](CheckedFile& f) { return DeleteCheckedFile(f, kProven, refusal); },
      [&](CheckedFile& f) { return MoveCheckedFile(f, *root, "moved"); },
      [&](CheckedFile& f) { return LinkCheckedFile(f, tree.Path("kept"), kProven, refusal); },
  };
  for (const auto& action : actions) {
    tree.Write("f", "old!");
    CheckedFile f = Checked(env, tree.Path("f"));
    tree.Write("f", "new!");
    EXPECT_EQ(action(f), kFileChanged);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(tree.Path("f"))));
    EXPECT_EQ(tree.Read("f"), "new!");
  }
  EXPECT_FALSE(Exists(tree.Path("moved")));
}

// A delete and a link set the file aside, prove, then finish; whatever fails on the way puts the
// file back under its name, and no temporary name is left behind.
TEST(FileHelpersTest, SetAsideProveThenFinish) {
  const bool links = test::SymlinksWork();
  TempTree tree;
  FaultEnv env;
  tree.Write("kept", "same");
  struct Case {
    const char* action;
    const char* failing;  // the operation that fails with EIO, or ""
    bool proven;
    int code;
  };
  const Case cases[] = {
      {"delete", "", true, 0},         {"delete", "", false, kKeptNotProven},
      {"delete", "delete", true, EIO}, {"link", "", true, 0},
      {"link", "symlink", true, EIO},  {"link", "", false, kKeptNotProven},
  };
  for (const Case& c : cases) {
    const bool link = std::string(c.action) == "link";
    if (link && !links) continue;
    SCOPED_TRACE(std::string(c.action) + " " + c.failing + (c.proven ? " proven" : " not proven"));
    tree.Write("copy", "same");
    env.fail = [&](const std::string& op, const std::string&) {
      return op == c.failing ? EIO : 0;
    };
    CheckedFile copy = Checked(env, tree.Path("copy"));
    std::string seen_aside, refusal;
    const KeptProof prove = [&](CheckedFile& aside) {
      seen_aside = aside.name;
      // While proven, the file is under its temporary name, its own name free.
      EXPECT_FALSE(Exists(tree.Path("copy")));
      return c.proven ? std::string() : std::string("not proven");
    };
    const int code = link ? LinkCheckedFile(copy, tree.Path("kept"), prove, refusal)
                          : DeleteCheckedFile(copy, prove, refusal);
    EXPECT_EQ(code, c.code);
    EXPECT_FALSE(seen_aside.empty());
    EXPECT_FALSE(Exists(tree.Path(seen_aside)));  // no temporary name left
    if (c.code != 0) {
      EXPECT_EQ(tree.Read("copy"), "same");  // back under its name
    } else if (link) {
      EXPECT_EQ(fs::read_symlink(tree.Path("copy")), tree.Path("kept"));
    } else {
      EXPECT_FALSE(Exists(tree.Path("copy")));
    }
    EXPECT_EQ(refusal, c.proven ? "" : "not proven");
  }
  env.fail = nullptr;
  EXPECT_EQ(tree.Read("kept"), "same");
}

TEST(FileHelpersTest, SplitPathNeedsAnExistingFolder) {
  TempTree tree;
  FaultEnv env;
  tree.Write("d/a.txt", "x");
  auto split = SplitPath(env, tree.Path("d/a.txt"));
  ASSERT_TRUE(split.has_value());
  // The folder part leaves out the drive ("C:") or share; "/" is the POSIX root and stays.
  const std::string folder = tree.Path("d");
  EXPECT_EQ(split->folder, folder.substr(NativePathStyle().RootLength(folder) - 1));
  EXPECT_EQ(split->name, "a.txt");
  EXPECT_FALSE(SplitPath(env, tree.Path("none/a.txt")).has_value());
}

}  // namespace
}  // namespace quillane
