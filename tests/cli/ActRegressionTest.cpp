// Ways the act command once lost files, each tried on a small tree the way a busy user or an
// attacker with write access to a scanned folder would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "cli/CliTestSupport.h"
#include "engine/DosDateTime.h"
#include "persistence/Project.h"
#include "persistence/SettingsStore.h"
#include "persistence/XmlText.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;
using test::TCliRun;

class ActRegressionTest : public test::TCliTest {
 protected:
  std::string P() { return tree.Path("p.qwpj"); }
  // Scans folder with the rule and saves the project p.qwpj.
  // The date rules compare last-write times here.
  void ScanAndSave(const std::string& rule, const std::string& folder) {
    TCliRun r = Run({"scan", "--autocheck", rule, "--date-type", "modified", "--export", P(),
                     tree.Path(folder)});
    ASSERT_EQ(r.Status, 0) << r.Err;
  }
  void Age(const std::string& relative, int hours) {
    fs::last_write_time(tree.Path(relative),
                        fs::file_time_type::clock::now() - std::chrono::hours(hours));
  }
  bool IsFile(const std::string& relative) {
    return fs::is_regular_file(fs::symlink_status(tree.Path(relative)));
  }
  // A file element as a scan would write it, its size and dates read from the file itself.
  std::string FileElement(const std::string& path, int mark, const std::string& sizeFrom = "") {
    TFileInfo info;
    std::string real = sizeFrom.empty() ? path : sizeFrom;
    if (env.Stat(real.substr(0, real.find('\0')), false, info) != 0) info = TFileInfo();
    return "<F FS=\"" + std::to_string(info.Size) + "\" FN=\"" + EscapeXml(EncodeXmlText(path)) +
           "\" C=\"" + std::to_string(mark) + "\" S=\"1\" CFD=\"" +
           std::to_string(DosDateTimeFromUtc(info.CreatedUtc)) + "\" FD=\"" +
           std::to_string(DosDateTimeFromUtc(info.ModifiedUtc)) + "\" AFD=\"" +
           std::to_string(DosDateTimeFromUtc(info.AccessedUtc)) + "\" />";
  }
  // Writes a project of the equal method with one group and one scanned folder.
  void WriteProject(const std::string& group, const std::string& folder) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Project><Mode>0</Mode><Similarity>95"
        "</Similarity><DoNotCompareExt>False</DoNotCompareExt><ScanEqualExtOnly>False"
        "</ScanEqualExtOnly><G ID=\"1\">" +
        group + "</G><Folders><Folder V=\"0\">" + EscapeXml(folder) +
        "</Folder></Folders></Project>";
    std::string body = ScrambleText(xml);
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
      bytes[static_cast<size_t>(i)] = static_cast<char>(body.size() >> (8 * i));
    tree.Write("p.qwpj", bytes + body);
  }
};

// Two copies saved twice with opposite rules: acting on both projects must leave one copy.
TEST_F(ActRegressionTest, TheFileToKeepIsCheckedBeforeActing) {
  tree.Write("d/old.txt", "same");
  tree.Write("d/new.txt", "same");
  Age("d/old.txt", 48);
  for (const char* rule : {"older", "newer"}) {
    std::string project = tree.Path(std::string("p-") + rule + ".qwpj");
    ASSERT_EQ(Run({"scan", "--autocheck", rule, "--date-type", "modified", "--export", project,
                   tree.Path("d")})
                  .Status,
              0);
  }
  EXPECT_EQ(Run({"act", tree.Path("p-older.qwpj"), "--action", "delete", "--yes"}).Status, 0);
  EXPECT_FALSE(IsFile("d/old.txt"));
  TCliRun second = Run({"act", tree.Path("p-newer.qwpj"), "--action", "delete", "--yes"});
  EXPECT_EQ(second.Status, 1);
  EXPECT_EQ(tree.Read("d/new.txt"), "same");

  // The same when the kept file is removed or rewritten after the scan.
  const std::function<void()> changes[] = {
      [&] { tree.Remove("d/new.txt"); },
      [&] { tree.Write("d/new.txt", "SAME"); },
  };
  for (const auto& change : changes) {
    tree.Remove("d");
    tree.Write("d/old.txt", "same");
    tree.Write("d/new.txt", "same");
    Age("d/old.txt", 48);
    ScanAndSave("older", "d");
    change();
    EXPECT_EQ(Run({"act", P(), "--action", "delete", "--yes"}).Status, 1);
    EXPECT_EQ(tree.Read("d/old.txt"), "same");
  }
}

// tree/a/x.jpg marked, tree/bb/x.jpg kept; after the scan tree/a becomes a link.
TEST_F(ActRegressionTest, AFolderSwappedForALinkIsNotFollowed) {
  tree.Write("tree/a/x.jpg", "photo");
  tree.Write("tree/bb/x.jpg", "photo");
  ScanAndSave("shorter-path", "tree");
  ASSERT_TRUE(Has(Run({"open", P()}).Out, "*" + tree.Path("tree/a/x.jpg")));
  tree.Remove("tree/a");
  tree.Symlink("tree/a", tree.Path("tree/bb"));
  EXPECT_EQ(Run({"act", P(), "--action", "delete", "--yes"}).Status, 1);
  EXPECT_EQ(tree.Read("tree/bb/x.jpg"), "photo");

  // A link outside the tree, at another file of the same size and time.
  for (const char* action : {"trash", "move", "link"}) {
    SCOPED_TRACE(action);
    tree.Remove("tree");
    tree.Remove("outside");
    tree.Write("tree/a/x.jpg", "photo");
    tree.Write("tree/bb/x.jpg", "photo");
    ScanAndSave("shorter-path", "tree");
    tree.Write("outside/x.jpg", "PHOTO");
    fs::last_write_time(tree.Path("outside/x.jpg"), fs::last_write_time(tree.Path("tree/a/x.jpg")));
    tree.Remove("tree/a");
    tree.Symlink("tree/a", tree.Path("outside"));
    TCliRun r = Run({"act", P(), "--action", action, "--target", tree.Path("target"), "--yes"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(IsFile("outside/x.jpg"));
    EXPECT_EQ(tree.Read("outside/x.jpg"), "PHOTO");
  }
}

// The file to keep was rewritten (same size) after the scan: no link may point at it.
TEST_F(ActRegressionTest, ALinkNeedsTheKeptFileUnchanged) {
  tree.Write("d/keep.txt", "same");
  tree.Write("d/sub/copy.txt", "same");
  ScanAndSave("longer-path", "d");
  tree.Write("d/keep.txt", "SAME");
  EXPECT_EQ(Run({"act", P(), "--action", "link", "--yes"}).Status, 1);
  EXPECT_TRUE(IsFile("d/sub/copy.txt"));
  EXPECT_EQ(tree.Read("d/sub/copy.txt"), "same");
}

// Edited right after the scan, at the same size and within the same two seconds.
TEST_F(ActRegressionTest, AnEditKeepingSizeAndTimeIsNoticed) {
  tree.Write("d/keep.txt", "same");
  tree.Write("d/sub/copy.txt", "same");
  ScanAndSave("longer-path", "d");
  auto time = fs::last_write_time(tree.Path("d/sub/copy.txt"));
  tree.Write("d/sub/copy.txt", "edit");
  fs::last_write_time(tree.Path("d/sub/copy.txt"), time);
  EXPECT_EQ(Run({"act", P(), "--action", "delete", "--yes"}).Status, 1);
  EXPECT_EQ(tree.Read("d/sub/copy.txt"), "edit");
}

// A move to another file system: the source changes while it is copied.
TEST_F(ActRegressionTest, AMoveAcrossFileSystemsKeepsASourceThatChangedDuringTheCopy) {
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm here";
  test::TTempTree other("/dev/shm");
  tree.Write("d/keep.txt", "same content");
  tree.Write("d/sub/copy.txt", "same content");
  ScanAndSave("longer-path", "d");
  env.Fail = [&](const std::string& op, const std::string& path) {
    if (op == "append" && path.starts_with(other.Root()))
      tree.Write("d/sub/copy.txt", "changed content");
    return 0;
  };
  TCliRun r = Run({"act", P(), "--action", "move", "--target", other.Root(), "--yes"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(tree.Read("d/sub/copy.txt"), "changed content");
  EXPECT_FALSE(fs::exists(other.Root() + tree.Path("d/sub/copy.txt").substr(1)));
}

// A folder link inside a scanned folder that leads into the user's config folder, and one that
// leads out of every scanned folder.
TEST_F(ActRegressionTest, FolderLinksLeadNowhereProtectedNorOutside) {
  tree.Write("config/app/settings.xml", "value");
  tree.Write("scan/settings-copy.xml", "value");
  tree.Symlink("scan/cfg", tree.Path("config"));
  TCliRun r = Run({"scan", "--autocheck", "longer-path", "--export", P(), tree.Path("scan")});
  EXPECT_FALSE(Has(r.Out, tree.Path("scan/cfg/"))) << r.Out;
  Run({"act", P(), "--action", "delete", "--yes"});
  EXPECT_EQ(tree.Read("config/app/settings.xml"), "value");

  tree.Write("scan/keep.txt", "same");
  tree.Write("outside/sub/m.txt", "same");
  tree.Symlink("scan/ext", tree.Path("outside"));
  ScanAndSave("longer-path", "scan");
  Run({"act", P(), "--action", "delete", "--delete-empty-folders", "--yes"});
  EXPECT_TRUE(fs::is_directory(tree.Path("outside/sub")));
}

TEST_F(ActRegressionTest, ExclusionFoldersGivenThroughALinkCount) {
  tree.Write("pics/x.jpg", "same");
  tree.Write("other/y.jpg", "same");
  Age("pics/x.jpg", 48);
  tree.Symlink("piclink", tree.Path("pics"));
  TCliRun r = Run({"scan", "--autocheck", "older", "--date-type", "modified",
                   "--exclude-from-autocheck", tree.Path("piclink"), tree.Path("other")});
  ASSERT_TRUE(Has(r.Out, tree.Path("pics/x.jpg"))) << r.Out;
  EXPECT_FALSE(Has(r.Out, "*" + tree.Path("pics/x.jpg"))) << r.Out;
}

// A folder that can no longer be read is a failure, not a file found missing.
TEST_F(ActRegressionTest, AnUnreachableFileIsAFailureNotAMissingFile) {
  tree.Write("d/keep.txt", "same");
  tree.Write("d/sub/copy.txt", "same");
  ScanAndSave("longer-path", "d");
  env.LockedFolders = {tree.Path("d/sub/")};
  TCliRun r = Run({"act", P(), "--action", "delete", "--yes"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_TRUE(Has(r.Err, "Permission denied")) << r.Out << r.Err;
  env.LockedFolders.clear();
  EXPECT_EQ(tree.Read("d/sub/copy.txt"), "same");
  EXPECT_TRUE(Has(Run({"open", P()}).Out, "*" + tree.Path("d/sub/copy.txt")));
}

// A project is no free-form delete list.
TEST_F(ActRegressionTest, AProjectCannotAimTheActionAnywhere) {
  tree.Write("scan/keep.txt", "same");
  tree.Write("victim.txt", "same");
  tree.Write("scan/victim.txt", "same");
  tree.Write("scan/long.txt", "a longer text");
  const std::string folder = tree.Path("scan/");
  struct Case {
    const char* Name;
    std::string Group;
    std::string Victim;
  };
  const Case cases[] = {
      {"outside every folder",
       FileElement(tree.Path("scan/keep.txt"), 0) + FileElement(tree.Path("victim.txt"), 1),
       "victim.txt"},
      {"sizes differ in an equal group",
       FileElement(tree.Path("scan/keep.txt"), 0) + FileElement(tree.Path("scan/long.txt"), 1),
       "scan/long.txt"},
      {"the kept file never existed",
       FileElement(tree.Path("scan/ghost.txt"), 0, tree.Path("scan/keep.txt")) +
           FileElement(tree.Path("scan/victim.txt"), 1),
       "scan/victim.txt"},
      {"a NUL cuts the path",
       FileElement(tree.Path("scan/keep.txt"), 0) +
           FileElement(tree.Path("scan/victim.txt") + std::string(1, '\0') + ".bak", 1),
       "scan/victim.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteProject(c.Group, folder);
    TCliRun r = Run({"act", P(), "--action", "delete", "--yes"});
    EXPECT_NE(r.Status, 0);
    EXPECT_TRUE(IsFile(c.Victim));
  }
}

// Stored settings out of range give their defaults, so a scan never writes a project that open
// refuses.
TEST_F(ActRegressionTest, StoredSettingsOutOfRangeGiveTheirDefaults) {
  tree.Write("d/a", "same");
  tree.Write("d/b", "same");
  const std::function<void(TSettingsStore&)> values[] = {
      [](TSettingsStore& s) { s.WriteRegInteger("Settings", "FindMode", 4); },
      [](TSettingsStore& s) { s.WriteRegFloat("Settings", "Similarity", std::nan("")); },
      [](TSettingsStore& s) { s.WriteRegFloat("Settings", "Similarity", 0); },
      [](TSettingsStore& s) { s.WriteRegFloat("Settings", "Similarity", -100); },
  };
  for (const auto& value : values) {
    tree.Remove("config");
    TSettingsStore store(env, TSettingsStore::DefaultPath(env));
    value(store);
    TCliRun scan = Run({"scan", "--settings", "--export", P(), tree.Path("d")});
    EXPECT_EQ(scan.Status, 0) << scan.Err;
    TCliRun open = Run({"open", P()});
    EXPECT_EQ(open.Status, 0) << open.Err;
    EXPECT_TRUE(Has(open.Out, tree.Path("d/a"))) << open.Out;
  }
}

}  // namespace
}  // namespace quillane
