#include "marking/AutoCheck.h"

#include <gtest/gtest.h>

#include "engine/DosDateTime.h"
#include "support/FaultEnv.h"

namespace quillane {
namespace {

struct TFile {
  std::string Folder;
  std::string Name;
  int64_t Size;
  int32_t Date;
};

class AutoCheckTest : public ::testing::Test {
 protected:
  TDGroup& Group(const std::vector<TFile>& files) {
    std::vector<TDImage*> records;
    for (const TFile& f : files) {
      TFileInfo info;
      info.Kind = TEntryKind::File;
      info.Size = f.Size;
      finder.Files.push_back(std::make_unique<TDImage>(f.Folder, f.Name, info));
      TDImage& r = *finder.Files.back();
      r.Created = r.Modified = r.Accessed = f.Date;
      records.push_back(&r);
    }
    for (size_t i = 1; i < records.size(); ++i)
      finder.AddPair(*records[0], *records[i], 1, false);
    return *finder.Groups.back();
  }
  std::string States(const TDGroup& g) {
    std::string s;
    for (const TDImage* r : g.Items)
      s += static_cast<char>('0' + r->State);
    return s;
  }
  test::TFaultEnv env;
  TSettings settings{env};
  TDFinder finder;
};

const int32_t kDay1 = PackDosDateTime({2001, 1, 1, 0, 0, 0});
const int32_t kDay2 = PackDosDateTime({2002, 1, 1, 0, 0, 0});
const int32_t kDay3 = PackDosDateTime({2003, 1, 1, 0, 0, 0});

TEST_F(AutoCheckTest, EachRuleKeepsItsFile) {
  struct Case {
    int Rule;
    std::vector<TFile> Files;
    const char* States;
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
    TDGroup& g = Group(c.Files);
    g.Items[0]->State = 2;  // auto-check clears user marks too
    settings.AutoCheckType = static_cast<uint8_t>(c.Rule);
    AutoCheckGroup(finder, settings, g);
    EXPECT_EQ(States(g), c.States) << "rule " << c.Rule;
  }
}

TEST_F(AutoCheckTest, DatesFrom2044OnStillKeepAFile) {
  const int32_t y2050 = PackDosDateTime({2050, 1, 1, 0, 0, 0});
  const int32_t y2060 = PackDosDateTime({2060, 1, 1, 0, 0, 0});
  settings.AutoCheckType = acOlder;  // keeps the newest
  TDGroup& mixed = Group({{"/a", "x", 1, y2060}, {"/a", "y", 1, y2050}, {"/a", "z", 1, kDay1}});
  AutoCheckGroup(finder, settings, mixed);
  EXPECT_EQ(States(mixed), "011");
  TDGroup& late = Group({{"/a", "x", 1, y2050}, {"/a", "y", 1, y2050}});
  AutoCheckGroup(finder, settings, late);
  EXPECT_EQ(States(late), "10");     // never all marked
  settings.AutoCheckType = acNewer;  // keeps the oldest
  AutoCheckGroup(finder, settings, mixed);
  EXPECT_EQ(States(mixed), "110");
}

TEST_F(AutoCheckTest, ExcludedFilesStayAndEveryCandidateIsMarked) {
  finder.Folders = {{"/keep/", kExcludeFromAutoCheck}, {"/other/", 0}};
  settings.AutoCheckType = acSmaller;
  TDGroup& g =
      Group({{"/other", "a", 5, kDay1}, {"/keep/sub", "b", 1, kDay1}, {"/other", "c", 9, kDay1}});
  AutoCheckGroup(finder, settings, g);
  EXPECT_EQ(States(g), "101");
  EXPECT_TRUE(g.Items[1]->InExcludedFolder);
  settings.SetExcludeExt("*.raw");
  TDGroup& all = Group({{"/other", "a.raw", 5, kDay1}, {"/keep", "b", 1, kDay1}});
  AutoCheckGroup(finder, settings, all);
  EXPECT_EQ(States(all), "00");  // no candidate: nothing marked
  EXPECT_TRUE(all.Items[0]->ExcludedByRule);
}

TEST_F(AutoCheckTest, PrechecksAndRuleChoice) {
  Group({{"/a", "x", 1, kDay1}, {"/a", "y", 1, kDay1}});
  finder.Folders = {{"/a/", kExcludeFromAutoCheck}, {"/a/b/", 0}};
  EXPECT_EQ(PrecheckAutoCheck(finder, true).Error, std::string(kNothingToSelect));
  EXPECT_FALSE(PrecheckAutoCheck(finder, false).Error.has_value());  // after a scan it goes on
  EXPECT_FALSE(PrecheckAutoCheck(finder, false).Question.has_value());
  finder.Files[0]->State = 2;
  EXPECT_EQ(PrecheckAutoCheck(finder, false).Question, std::string(kAutoCheckUserMarksQuestion));
  EXPECT_EQ(CheckAutoCheckRule(0, acSmaller), std::string(kNotApplicableInEqualMode));
  EXPECT_EQ(CheckAutoCheckRule(0, acBigger), std::string(kNotApplicableInEqualMode));
  EXPECT_FALSE(CheckAutoCheckRule(0, acLongerPath).has_value());
  EXPECT_FALSE(CheckAutoCheckRule(3, acSmaller).has_value());
}

TEST_F(AutoCheckTest, SingleFileGroupsAreDropped) {
  Group({{"/a", "x", 1, kDay1}, {"/a", "y", 1, kDay1}});
  TDGroup& g = Group({{"/b", "x", 1, kDay1}, {"/b", "y", 1, kDay1}});
  TDImage* gone = g.Items[1];
  g.Items.pop_back();
  finder.RemoveFile(gone);
  EXPECT_EQ(DropSingleFileGroups(finder), 1u);
  EXPECT_EQ(finder.Groups.size(), 1u);
  EXPECT_EQ(finder.Files.size(), 2u);
}

}  // namespace
}  // namespace quillane
