#include "marking/AutoCheck.h"

#include <gtest/gtest.h>

#include "engine/DosDateTime.h"
#include "support/FaultEnv.h"

namespace quillane {
namespace {

struct FaultReadableFile {
  std::string folder;
  std::string name;
  int64_t size;
  int32_t date;
};

class AutoCheckTest : public ::testing::Test {
 protected:
  DuplicateGroup& Group(const std::vector<FaultReadableFile>& files) {
    std::vector<FileRecord*> records;
    for (const FaultReadableFile& f : files) {
      FileInfo info;
      info.kind = EntryKind::File;
      info.size = f.size;
      finder_.files.push_back(std::make_unique<FileRecord>(f.folder, f.name, info));
      FileRecord& r = *finder_.files.back();
      r.created = r.modified = r.accessed = f.date;
      records.push_back(&r);
    }
    for (size_t i = 1; i < records.size(); ++i)
      finder_.AddPair(*records[0], *records[i], 1, false);
    return *finder_.groups.back();
  }
  std::string States(const DuplicateGroup& g) {
    std::string s;
    for (const FileRecord* r : g.items)
      s += static_cast<char>('0' + r->state);
    return s;
  }
  test::FaultEnv env_;
  Settings settings_{env_};
  ScanResult finder_;
};

const int32_t kDay1 = PackDosDateTime({2001, 1, 1, 0, 0, 0});
const int32_t kDay2 = PackDosDateTime({2002, 1, 1, 0, 0, 0});
const int32_t kDay3 = PackDosDateTime({2003, 1, 1, 0, 0, 0});

TEST_F(AutoCheckTest, EachRuleKeepsItsFile) {
  struct Case {
    int rule;
    std::vector<FaultReadableFile> files;
    const char* states;
  };
  const std::vector<Case> cases = {
      {acSmaller, {{"/a", "x", 20, kDay1}, {"/a", "y", 20, kDay1}, {"/a", "z", 10, kDay1}}, "101"},
      {acBigger, {{"/a", "x", 20, kDay1}, {"/a", "y", 10, kDay1}, {"/a", "z", 10, kDay1}}, "110"},
      {acOlder, {{"/a", "x", 1, kDay3}, {"/a", "y", 1, kDay1}, {"/a", "z", 1, kDay2}}, "011"},
      {acNewer, {{"/a", "x", 1, kDay3}, {"/a", "y", 1, kDay1}, {"/a", "z", 1, kDay2}}, "101"},
      {acShorterName, {{"/a", "long-name", 1, kDay1}, {"/a", "s", 1, kDay1}}, "01"},
      {acLongerName, {{"/a", "long-name", 1, kDay1}, {"/a", "s", 1, kDay1}}, "10"},
      {acShorterPath, {{"/a/b/c", "x", 1, kDay1}, {"/a", "x", 1, kDay1}}, "01"},
      {acLongerPath, {{"/a/b/c", "x", 1, kDay1}, {"/a", "x", 1, kDay1}}, "10"},
      // All keys equal: every file but the last in group order.
      {acOlder, {{"/a", "x", 1, kDay1}, {"/a", "y", 1, kDay1}, {"/a", "z", 1, kDay1}}, "110"},
      {acNewer, {{"/a", "x", 1, kDay1}, {"/a", "y", 1, kDay1}}, "10"},
      {acNone, {{"/a", "x", 1, kDay1}, {"/a", "y", 1, kDay1}}, "00"},
  };
  for (const Case& c : cases) {
    DuplicateGroup& g = Group(c.files);
    g.items[0]->state = 2;  // auto-check clears user marks too
    settings_.auto_check_type = static_cast<uint8_t>(c.rule);
    AutoCheckGroup(finder_, settings_, g);
    EXPECT_EQ(States(g), c.states) << "rule " << c.rule;
  }
}

TEST_F(AutoCheckTest, DatesFrom2044OnStillKeepAFile) {
  const int32_t y2050 = PackDosDateTime({2050, 1, 1, 0, 0, 0});
  const int32_t y2060 = PackDosDateTime({2060, 1, 1, 0, 0, 0});
  settings_.auto_check_type = acOlder;  // keeps the newest
  DuplicateGroup& mixed =
      Group({{"/a", "x", 1, y2060}, {"/a", "y", 1, y2050}, {"/a", "z", 1, kDay1}});
  AutoCheckGroup(finder_, settings_, mixed);
  EXPECT_EQ(States(mixed), "011");
  DuplicateGroup& late = Group({{"/a", "x", 1, y2050}, {"/a", "y", 1, y2050}});
  AutoCheckGroup(finder_, settings_, late);
  EXPECT_EQ(States(late), "10");        // never all marked
  settings_.auto_check_type = acNewer;  // keeps the oldest
  AutoCheckGroup(finder_, settings_, mixed);
  EXPECT_EQ(States(mixed), "110");
}

TEST_F(AutoCheckTest, ExcludedFilesStayAndEveryCandidateIsMarked) {
  finder_.folders = {{"/keep/", kExcludeFromAutoCheck}, {"/other/", 0}};
  settings_.auto_check_type = acSmaller;
  DuplicateGroup& g =
      Group({{"/other", "a", 5, kDay1}, {"/keep/sub", "b", 1, kDay1}, {"/other", "c", 9, kDay1}});
  AutoCheckGroup(finder_, settings_, g);
  EXPECT_EQ(States(g), "101");
  EXPECT_TRUE(g.items[1]->in_excluded_folder);
  settings_.SetExcludeExt("*.raw");
  DuplicateGroup& all = Group({{"/other", "a.raw", 5, kDay1}, {"/keep", "b", 1, kDay1}});
  AutoCheckGroup(finder_, settings_, all);
  EXPECT_EQ(States(all), "00");  // no candidate: nothing marked
  EXPECT_TRUE(all.items[0]->excluded_by_rule);
}

TEST_F(AutoCheckTest, PrechecksAndRuleChoice) {
  Group({{"/a", "x", 1, kDay1}, {"/a", "y", 1, kDay1}});
  finder_.folders = {{"/a/", kExcludeFromAutoCheck}, {"/a/b/", 0}};
  EXPECT_EQ(PrecheckAutoCheck(finder_, true).error, std::string(kNothingToSelect));
  EXPECT_FALSE(PrecheckAutoCheck(finder_, false).error.has_value());  // after a scan it goes on
  EXPECT_FALSE(PrecheckAutoCheck(finder_, false).question.has_value());
  finder_.files[0]->state = 2;
  EXPECT_EQ(PrecheckAutoCheck(finder_, false).question, std::string(kAutoCheckUserMarksQuestion));
  EXPECT_EQ(CheckAutoCheckRule(0, acSmaller), std::string(kNotApplicableInEqualMode));
  EXPECT_EQ(CheckAutoCheckRule(0, acBigger), std::string(kNotApplicableInEqualMode));
  EXPECT_FALSE(CheckAutoCheckRule(0, acLongerPath).has_value());
  EXPECT_FALSE(CheckAutoCheckRule(3, acSmaller).has_value());
}

TEST_F(AutoCheckTest, SingleFileGroupsAreDropped) {
  Group({{"/a", "x", 1, kDay1}, {"/a", "y", 1, kDay1}});
  DuplicateGroup& g = Group({{"/b", "x", 1, kDay1}, {"/b", "y", 1, kDay1}});
  FileRecord* gone = g.items[1];
  g.items.pop_back();
  finder_.RemoveFile(gone);
  EXPECT_EQ(DropSingleFileGroups(finder_), 1u);
  EXPECT_EQ(finder_.groups.size(), 1u);
  EXPECT_EQ(finder_.files.size(), 2u);
}

}  // namespace
}  // namespace quillane
