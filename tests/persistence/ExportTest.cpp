/*
 * Exercises the CSV and XML exports by writing a small scan result into a temporary folder and
 * reading the files back, mostly byte for byte. The fixture holds the result, the chosen date kind
 * and a fake environment whose fixed clock makes the date output repeatable. Tests fill the result
 * first, pick the date kind, then export. The later tests cover date tags in paths, the
 * semicolon-separated list of targets, and what happens to an existing file when a write fails.
 */
#include "persistence/Export.h"

#include <expat.h>
#include <gtest/gtest.h>

#include "engine/DosDateTime.h"
#include "persistence/XmlText.h"
#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

using test::FaultEnv;
using test::TempTree;

TEST(XmlTextTest, EscapesTheFourEntitiesOnly) {
  // The apostrophe passes through unchanged, which is enough because the export encloses attribute
  // values in double quotes.
  EXPECT_EQ(EscapeXml("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
  EXPECT_EQ(EscapeXml(""), "");
}

class ExportTest : public ::testing::Test {
 protected:
  ExportTest() { env_.now = 1464093000; }  // 2016-05-24 12:30:00 UTC, the local time here
  // Records are held through pointers, so a returned reference stays good when later calls grow
  // the vector. Build depends on this, as it holds four of them at once.
  FileRecord& Add(std::string_view folder, std::string_view name, int64_t size, int64_t modified) {
    FileInfo info;
    info.kind = EntryKind::File;
    info.size = size;
    info.created_utc = info.accessed_utc = 1464048000;  // 2016-05-24 00:00:00: midnight
    info.modified_utc = modified;
    results_.files.push_back(FileRecord::Make(test::SystemPath(folder), name, info));
    return *results_.files.back();
  }
  void Build() {
    FileRecord& a = Add("/data", "a,b.txt", 10, 1464093000);
    // One second later than its partner, yet both export as 12:30:00, because DOS times count in
    // steps of two seconds.
    FileRecord& b = Add("/data/sub", "say \"hi\".txt", 10, 1464093001);
    FileRecord& c = Add("/x", "<c>&.jpg", 20, 1464093000);
    FileRecord& d = Add("/y", "d.jpg", 20, 1464093000);
    // In the output the similarity given here appears on the second file of the pair, while the
    // first shows 1. The pairs share no file, so they form two groups, and groups[1] below is the
    // one of c and d.
    results_.AddPair(a, b, 1.0f, false);
    results_.AddPair(c, d, 0.97f, false);
    results_.groups[1]->number = 5;  // numbers keep their gaps
    // The exports write these marks as numbers: 2 for ByUser, 1 for ByRule and 0 for an unmarked
    // file.
    b.mark = Mark::ByUser;
    d.mark = Mark::ByRule;
  }
  TempTree tree_;
  FaultEnv env_;
  DateKind date_kind_ = DateKind::Created;  // the date the exports show
  ScanResult results_;
};

// Fields are quoted only where needed: the comma and the doubled quotes bring quoting, while
// <c>&.jpg stays bare. Line runs on across groups, from 1 to 4. The float 0.97f is not exactly
// 0.97, so its 15 significant digits read 0.970000028610229.
TEST_F(ExportTest, CsvByteForByte) {
  Build();
  date_kind_ = DateKind::Modified;
  ASSERT_TRUE(ExportCsv(results_, date_kind_, env_, tree_.Path("r.csv")).Ok());
  EXPECT_EQ(
      tree_.Read("r.csv"),
      test::SystemText("Checked, Line, FileName, Folder, FileSize, DateTime, Similarity, Group\r\n"
                       "0,1,\"a,b.txt\",/data/,10,05/24/16 12:30:00,1,1\r\n"
                       "2,2,\"say \"\"hi\"\".txt\",/data/sub/,10,05/24/16 12:30:00,1,1\r\n"
                       "0,3,<c>&.jpg,/x/,20,05/24/16 12:30:00,1,5\r\n"
                       "1,4,d.jpg,/y/,20,05/24/16 12:30:00,0.970000028610229,5\r\n"));
  date_kind_ = DateKind::Created;  // midnight: the date alone
  ASSERT_TRUE(ExportCsv(results_, date_kind_, env_, tree_.Path("r.csv")).Ok());
  EXPECT_NE(tree_.Read("r.csv").find(test::SystemText(",/data/,10,05/24/16,1,1\r\n")),
            std::string::npos);
}

// Unlike the CSV, FileName carries the whole path in one attribute, and no line break follows the
// closing tag.
TEST_F(ExportTest, XmlByteForByte) {
  Build();
  date_kind_ = DateKind::Modified;
  ASSERT_TRUE(ExportXml(results_, date_kind_, env_, tree_.Path("r.xml")).Ok());
  EXPECT_EQ(
      tree_.Read("r.xml"),
      test::SystemText(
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
          "</Project>"));
}

// Another program's XML reader sees the file name the file system has, tab and line breaks
// included.
TEST_F(ExportTest, XmlReadersSeeTheNamesAsTheyAre) {
  // An XML parser turns a raw tab or line break inside an attribute into a space, so this name
  // survives only if those characters are written as character references.
  const std::string odd = "tab\there\r\nline & \"q\".txt";
  FileRecord& a = Add("/data", odd, 10, 1464093000);
  FileRecord& b = Add("/data", "plain.txt", 10, 1464093000);
  results_.AddPair(a, b, 1.0f, false);
  ASSERT_TRUE(ExportXml(results_, date_kind_, env_, tree_.Path("r.xml")).Ok());
  const std::string text = tree_.Read("r.xml");
  std::vector<std::string> names;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &names);
  // Expat takes a plain function pointer, so the lambda can capture nothing and reaches names
  // through the user data. The attributes come as alternating names and values, ended by a null
  // pointer.
  XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char** attributes) {
    if (std::string(name) != "File") return;
    for (int i = 0; attributes[i] != nullptr; i += 2)
      if (std::string(attributes[i]) == "FileName")
        static_cast<std::vector<std::string>*>(data)->push_back(attributes[i + 1]);
  });
  // XML_TRUE marks this as the last piece of input, so a document left unclosed fails here too.
  ASSERT_EQ(XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE), XML_STATUS_OK);
  XML_ParserFree(parser);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], test::SystemPath("/data/") + odd);
}

TEST_F(ExportTest, EmptyResult) {
  ASSERT_TRUE(ExportCsv(results_, date_kind_, env_, tree_.Path("e.csv")).Ok());
  EXPECT_EQ(tree_.Read("e.csv"),
            "Checked, Line, FileName, Folder, FileSize, DateTime, Similarity, Group\r\n");
  ASSERT_TRUE(ExportXml(results_, date_kind_, env_, tree_.Path("e.xml")).Ok());
  EXPECT_EQ(tree_.Read("e.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Project>\r\n</Project>");
}

TEST_F(ExportTest, InvalidDatesShowTheCurrentTime) {
  FileRecord& a = Add("/d", "a", 1, 0);
  FileRecord& b = Add("/d", "b", 1, 0);
  // Zero has month 0 and day 0, which is no calendar date, so the expected text is the fake
  // clock's 12:30:00.
  a.modified = b.modified = 0;  // no date at all
  results_.AddPair(a, b, 1, false);
  date_kind_ = DateKind::Modified;
  ASSERT_TRUE(ExportCsv(results_, date_kind_, env_, tree_.Path("d.csv")).Ok());
  EXPECT_NE(tree_.Read("d.csv").find(",1,05/24/16 12:30:00,1,1\r\n"), std::string::npos);
}

TEST_F(ExportTest, DateAndTimeTags) {
  // Dashes replace the slashes and colons of the exported dates, since a slash would split the
  // path.
  EXPECT_EQ(ExpandDateTimeTags(env_, "/r/report {DATE} {TIME}.csv"),
            "/r/report 05-24-16 12-30-00.csv");
  EXPECT_EQ(ExpandDateTimeTags(env_, "{date}.csv"), "{date}.csv");  // found, but not replaced
  EXPECT_EQ(ExpandDateTimeTags(env_, "{DATE}{DATE}"), "05-24-1605-24-16");
}

TEST_F(ExportTest, ExportListChoosesByExtensionWithCase) {
  Build();
  std::vector<std::string> projects;
  // Lowercase .csv and .xml are written here, and .qwpj goes to the callback. C.CSV, x.txt and the
  // blank last entry produce nothing, yet the status stays Ok.
  Status status =
      ExportFiles(results_, date_kind_, env_,
                  tree_.Path("a.csv") + ";" + tree_.Path("b.xml") + ";" + tree_.Path("C.CSV") +
                      ";" + tree_.Path("p.qwpj") + ";" + tree_.Path("x.txt") + "; ",
                  [&](const std::string& path) {
                    projects.push_back(path);
                    return Status();
                  });
  EXPECT_TRUE(status.Ok());
  EXPECT_FALSE(tree_.Read("a.csv").empty());
  EXPECT_FALSE(tree_.Read("b.xml").empty());
  EXPECT_TRUE(tree_.Read("C.CSV").empty());
  EXPECT_TRUE(tree_.Read("x.txt").empty());
  EXPECT_EQ(projects, std::vector<std::string>{tree_.Path("p.qwpj")});
}

TEST_F(ExportTest, AFailedExportStopsTheListAndKeepsTheOldFile) {
  Build();
  tree_.Write("old.csv", "previous");
  // The bad path comes first, so an untouched old.csv shows that the list ended there. The missing
  // folder is reported as ENOENT, not created.
  Status status = ExportFiles(results_, date_kind_, env_,
                              tree_.Path("missing/x.csv") + ";" + tree_.Path("old.csv"));
  EXPECT_EQ(status.Code(), ENOENT);
  EXPECT_EQ(status.Message(),
            "cannot write \"" + tree_.Path("missing/x.csv") + "\": No such file or directory");
  EXPECT_EQ(tree_.Read("old.csv"), "previous");  // not reached
  // A write that fails half-way leaves the earlier file whole.
  class FullDisk : public FaultEnv {
   public:
    int CreateAtomicFile(const std::string& p, std::unique_ptr<AtomicFile>& f) override {
      class Failing : public AtomicFile {
       public:
        int Append(std::string_view) override { return ENOSPC; }
        int Commit() override { return ENOSPC; }
      };
      (void)p;
      f = std::make_unique<Failing>();
      return 0;
    }
  } full;
  EXPECT_EQ(ExportCsv(results_, date_kind_, full, tree_.Path("old.csv")).Code(), ENOSPC);
  EXPECT_EQ(tree_.Read("old.csv"), "previous");
}

}  // namespace
}  // namespace quillane
