#include "persistence/Export.h"

#include <gtest/gtest.h>

#include "engine/DosDateTime.h"
#include "persistence/XmlText.h"
#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

using test::TFaultEnv;
using test::TTempTree;

TEST(XmlTextTest, FloatTexts) {
  struct Case {
    float Value;
    const char* Text;
  };
  const Case cases[] = {{95.0f, "95"},
                        {95.5f, "95.5"},
                        {96.3f, "96.3000030517578"},
                        {0.97f, "0.970000028610229"},
                        {1.0f, "1"},
                        {0.0f, "0"},
                        {30.0f, "30"},
                        {99.9f, "99.9000015258789"}};
  for (const Case& c : cases)
    EXPECT_EQ(FormatFloatDot(c.Value), c.Text);
}

TEST(XmlTextTest, EscapesTheFourEntitiesOnly) {
  EXPECT_EQ(EscapeXml("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
  EXPECT_EQ(EscapeXml(""), "");
}

class ExportTest : public ::testing::Test {
 protected:
  ExportTest() { env.Now = 1464093000; }  // 2016-05-24 12:30:00 UTC, the local time here
  TDImage& Add(std::string_view folder, std::string_view name, int64_t size, int64_t modified) {
    TFileInfo info;
    info.Kind = TEntryKind::File;
    info.Size = size;
    info.CreatedUtc = info.AccessedUtc = 1464048000;  // 2016-05-24 00:00:00: midnight
    info.ModifiedUtc = modified;
    finder.Files.push_back(std::make_unique<TDImage>(folder, name, info));
    return *finder.Files.back();
  }
  void Build() {
    TDImage& a = Add("/data", "a,b.txt", 10, 1464093000);
    TDImage& b = Add("/data/sub", "say \"hi\".txt", 10, 1464093001);
    TDImage& c = Add("/x", "<c>&.jpg", 20, 1464093000);
    TDImage& d = Add("/y", "d.jpg", 20, 1464093000);
    finder.AddPair(a, b, 1.0f, false);
    finder.AddPair(c, d, 0.97f, false);
    finder.Groups[1]->Number = 5;  // numbers keep their gaps
    b.State = 2;
    d.State = 1;
  }
  TTempTree tree;
  TFaultEnv env;
  TSettings settings{env};
  TDFinder finder;
};

TEST_F(ExportTest, CsvByteForByte) {
  Build();
  settings.CompareDateType = dtModified;
  ASSERT_EQ(ExportCsv(finder, settings, env, tree.Path("r.csv")), 0);
  EXPECT_EQ(tree.Read("r.csv"),
            "Checked, Line, FileName, Folder, FileSize, DateTime, Similarity, Group\r\n"
            "0,1,\"a,b.txt\",/data/,10,05/24/16 12:30:00,1,1\r\n"
            "2,2,\"say \"\"hi\"\".txt\",/data/sub/,10,05/24/16 12:30:00,1,1\r\n"
            "0,3,<c>&.jpg,/x/,20,05/24/16 12:30:00,1,5\r\n"
            "1,4,d.jpg,/y/,20,05/24/16 12:30:00,0.970000028610229,5\r\n");
  settings.CompareDateType = dtCreated;  // midnight: the date alone
  ASSERT_EQ(ExportCsv(finder, settings, env, tree.Path("r.csv")), 0);
  EXPECT_NE(tree.Read("r.csv").find(",/data/,10,05/24/16,1,1\r\n"), std::string::npos);
}

TEST_F(ExportTest, XmlByteForByte) {
  Build();
  settings.CompareDateType = dtModified;
  ASSERT_EQ(ExportXml(finder, settings, env, tree.Path("r.xml")), 0);
  EXPECT_EQ(tree.Read("r.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Project>\r\n"
            "\t<G Number=\"1\">\r\n"
            "\t\t<File FileName=\"/data/a,b.txt\" FileSize=\"10\" FileDate=\"05/24/16 12:30:00\" "
            "Similarity=\"1\" Checked=\"0\" />\r\n"
            "\t\t<File FileName=\"/data/sub/say &quot;hi&quot;.txt\" FileSize=\"10\" "
            "FileDate=\"05/24/16 12:30:00\" Similarity=\"1\" Checked=\"2\" />\r\n"
            "\t</G>\r\n"
            "\t<G Number=\"5\">\r\n"
            "\t\t<File FileName=\"/x/&lt;c&gt;&amp;.jpg\" FileSize=\"20\" "
            "FileDate=\"05/24/16 12:30:00\" Similarity=\"1\" Checked=\"0\" />\r\n"
            "\t\t<File FileName=\"/y/d.jpg\" FileSize=\"20\" FileDate=\"05/24/16 12:30:00\" "
            "Similarity=\"0.970000028610229\" Checked=\"1\" />\r\n"
            "\t</G>\r\n"
            "</Project>");
}

TEST_F(ExportTest, EmptyResult) {
  ASSERT_EQ(ExportCsv(finder, settings, env, tree.Path("e.csv")), 0);
  EXPECT_EQ(tree.Read("e.csv"),
            "Checked, Line, FileName, Folder, FileSize, DateTime, Similarity, Group\r\n");
  ASSERT_EQ(ExportXml(finder, settings, env, tree.Path("e.xml")), 0);
  EXPECT_EQ(tree.Read("e.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Project>\r\n</Project>");
}

TEST_F(ExportTest, InvalidDatesShowTheCurrentTime) {
  TDImage& a = Add("/d", "a", 1, 0);
  TDImage& b = Add("/d", "b", 1, 0);
  a.Modified = b.Modified = 0;  // no date at all
  finder.AddPair(a, b, 1, false);
  settings.CompareDateType = dtModified;
  ASSERT_EQ(ExportCsv(finder, settings, env, tree.Path("d.csv")), 0);
  EXPECT_NE(tree.Read("d.csv").find(",1,05/24/16 12:30:00,1,1\r\n"), std::string::npos);
}

TEST_F(ExportTest, DateAndTimeTags) {
  EXPECT_EQ(ExpandDateTimeTags(env, "/r/report {DATE} {TIME}.csv"),
            "/r/report 05-24-16 12-30-00.csv");
  EXPECT_EQ(ExpandDateTimeTags(env, "{date}.csv"), "{date}.csv");  // found, but not replaced
  EXPECT_EQ(ExpandDateTimeTags(env, "{DATE}{DATE}"), "05-24-1605-24-16");
}

TEST_F(ExportTest, ExportListChoosesByExtensionWithCase) {
  Build();
  std::vector<std::string> projects;
  TExportError e =
      ExportFiles(finder, settings, env,
                  tree.Path("a.csv") + ";" + tree.Path("b.xml") + ";" + tree.Path("C.CSV") + ";" +
                      tree.Path("p.qwpj") + ";" + tree.Path("x.txt") + "; ",
                  [&](const std::string& path) {
                    projects.push_back(path);
                    return 0;
                  });
  EXPECT_EQ(e.Code, 0);
  EXPECT_FALSE(tree.Read("a.csv").empty());
  EXPECT_FALSE(tree.Read("b.xml").empty());
  EXPECT_TRUE(tree.Read("C.CSV").empty());
  EXPECT_TRUE(tree.Read("x.txt").empty());
  EXPECT_EQ(projects, std::vector<std::string>{tree.Path("p.qwpj")});
}

TEST_F(ExportTest, AFailedExportStopsTheListAndKeepsTheOldFile) {
  Build();
  tree.Write("old.csv", "previous");
  TExportError e =
      ExportFiles(finder, settings, env, tree.Path("missing/x.csv") + ";" + tree.Path("old.csv"));
  EXPECT_EQ(e.Code, ENOENT);
  EXPECT_EQ(e.Path, tree.Path("missing/x.csv"));
  EXPECT_EQ(tree.Read("old.csv"), "previous");  // not reached
  // A write that fails half-way leaves the earlier file whole.
  class FullDisk : public TFaultEnv {
   public:
    int CreateAtomicFile(const std::string& p, std::unique_ptr<TAtomicFile>& f) override {
      class Failing : public TAtomicFile {
       public:
        int Append(std::string_view) override { return ENOSPC; }
        int Commit() override { return ENOSPC; }
      };
      (void)p;
      f = std::make_unique<Failing>();
      return 0;
    }
  } full;
  EXPECT_EQ(ExportCsv(finder, settings, full, tree.Path("old.csv")), ENOSPC);
  EXPECT_EQ(tree.Read("old.csv"), "previous");
}

}  // namespace
}  // namespace quillane
