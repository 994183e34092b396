/*
 * Runs auto-check over small hand-made duplicate groups and compares the resulting marks, written
 * as one digit per file, with an expected string. The fixture's Group puts records and pairs into
 * results_, AutoCheckGroup marks that one group by the rule in options_, and Marks reads the
 * outcome back. Groups pile up in results_ during a test, so a later step may return to an earlier
 * group. The remaining tests cover the checks made before auto-check runs, the choice of rule for
 * a compare method, and the removal of groups left with one file.
 */
#include "marking/AutoCheck.h"

#include <gtest/gtest.h>

#include "engine/DosDateTime.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

// What a test states about one file; date is a packed DOS date, as PackDosDateTime returns it.
struct GroupFile {
  std::string folder;
  std::string name;
  int64_t size;
  int32_t date;
};

class AutoCheckTest : public ::testing::Test {
 protected:
  // Needs at least two files: the group comes into being through AddPair, so with fewer,
  // groups.back() would be an earlier group or, with no groups yet, undefined.
  DuplicateGroup& Group(const std::vector<GroupFile>& files) {
    std::vector<FileRecord*> records;
    for (const GroupFile& f : files) {
      FileInfo info;
      info.kind = EntryKind::File;
      info.size = f.size;
      results_.files.push_back(FileRecord::Make(test::SystemPath(f.folder), f.name, info));
      FileRecord& r = *results_.files.back();
      // All three dates are equal, so the outcome does not depend on which kind of date the
      // options compare.
      r.created = r.modified = r.accessed = f.date;
      records.push_back(&r);
    }
    // Pairing the first file with each other one joins them all into a single group: three files
    // give the pairs 0-1 and 0-2.
    for (size_t i = 1; i < records.size(); ++i)
      results_.AddPair(*records[0], *records[i], 1, false);
    return *results_.groups.back();
  }
  // The marks of a group's files as their stored numbers.
  std::string Marks(const DuplicateGroup& g) {
    std::string s;
    for (const FileRecord* r : g.items)
      s += static_cast<char>('0' + MarkNumber(r->mark));
    return s;
  }
  MarkingOptions options_;
  ScanResult results_;
};

const int32_t kDay1 = PackDosDateTime({2001, 1, 1, 0, 0, 0});
const int32_t kDay2 = PackDosDateTime({2002, 1, 1, 0, 0, 0});
const int32_t kDay3 = PackDosDateTime({2003, 1, 1, 0, 0, 0});

TEST_F(AutoCheckTest, EachRuleKeepsItsFile) {
  struct Case {
    AutoCheckRule rule;
    std::vector<GroupFile> files;
    const char* marks;
  };
  // A rule names the files that get marked, not the one kept. With sizes 20, 20, 10, Smaller marks
  // z, and of the two tied at 20 only the last, y, stays: "101".
  const std::vector<Case> cases = {
      {AutoCheckRule::Smaller,
       {{"/a", "x", 20, kDay1}, {"/a", "y", 20, kDay1}, {"/a", "z", 10, kDay1}},
       "101"},
      {AutoCheckRule::Bigger,
       {{"/a", "x", 20, kDay1}, {"/a", "y", 10, kDay1}, {"/a", "z", 10, kDay1}},
       "110"},
      {AutoCheckRule::Older,
       {{"/a", "x", 1, kDay3}, {"/a", "y", 1, kDay1}, {"/a", "z", 1, kDay2}},
       "011"},
      {AutoCheckRule::Newer,
       {{"/a", "x", 1, kDay3}, {"/a", "y", 1, kDay1}, {"/a", "z", 1, kDay2}},
       "101"},
      {AutoCheckRule::ShorterName, {{"/a", "long-name", 1, kDay1}, {"/a", "s", 1, kDay1}}, "01"},
      {AutoCheckRule::LongerName, {{"/a", "long-name", 1, kDay1}, {"/a", "s", 1, kDay1}}, "10"},
      {AutoCheckRule::ShorterPath, {{"/a/b/c", "x", 1, kDay1}, {"/a", "x", 1, kDay1}}, "01"},
      {AutoCheckRule::LongerPath, {{"/a/b/c", "x", 1, kDay1}, {"/a", "x", 1, kDay1}}, "10"},
      // All keys equal: every file but the last in group order.
      {AutoCheckRule::Older,
       {{"/a", "x", 1, kDay1}, {"/a", "y", 1, kDay1}, {"/a", "z", 1, kDay1}},
       "110"},
      {AutoCheckRule::Newer, {{"/a", "x", 1, kDay1}, {"/a", "y", 1, kDay1}}, "10"},
      {AutoCheckRule::None, {{"/a", "x", 1, kDay1}, {"/a", "y", 1, kDay1}}, "00"},
  };
  for (const Case& c : cases) {
    DuplicateGroup& g = Group(c.files);
    // The None row expects "00", so this mark must go even when no rule sets new ones.
    g.items[0]->mark = Mark::ByUser;  // auto-check clears user marks too
    options_.rule = c.rule;
    AutoCheckGroup(results_, options_, g);
    // Older and Newer each have two rows, so the rule number alone does not identify a failing
    // row; the expected marks do.
    EXPECT_EQ(Marks(g), c.marks) << "rule " << static_cast<int>(c.rule);
  }
}

TEST_F(AutoCheckTest, DatesFrom2044OnStillKeepAFile) {
  // A packed DOS date holds the year minus 1980 in its top seven bits. 2050 gives 70, and from 64
  // on the sign bit of an int32_t is set, so a signed comparison would put 2050 before 2001.
  const int32_t y2050 = PackDosDateTime({2050, 1, 1, 0, 0, 0});
  const int32_t y2060 = PackDosDateTime({2060, 1, 1, 0, 0, 0});
  options_.rule = AutoCheckRule::Older;  // keeps the newest
  DuplicateGroup& mixed =
      Group({{"/a", "x", 1, y2060}, {"/a", "y", 1, y2050}, {"/a", "z", 1, kDay1}});
  AutoCheckGroup(results_, options_, mixed);
  EXPECT_EQ(Marks(mixed), "011");
  // The reference mixed stays usable after this call, since results_.groups holds pointers to the
  // groups and not the groups themselves.
  DuplicateGroup& late = Group({{"/a", "x", 1, y2050}, {"/a", "y", 1, y2050}});
  AutoCheckGroup(results_, options_, late);
  EXPECT_EQ(Marks(late), "10");          // never all marked
  options_.rule = AutoCheckRule::Newer;  // keeps the oldest
  AutoCheckGroup(results_, options_, mixed);
  EXPECT_EQ(Marks(mixed), "110");
}

TEST_F(AutoCheckTest, ExcludedFilesStayAndEveryCandidateIsMarked) {
  // /keep/sub is not listed itself; its file is excluded because it lies below /keep/.
  results_.folders = {{test::SystemPath("/keep/"), kExcludeFromAutoCheck},
                      {test::SystemPath("/other/"), {}}};
  options_.rule = AutoCheckRule::Smaller;
  DuplicateGroup& g =
      Group({{"/other", "a", 5, kDay1}, {"/keep/sub", "b", 1, kDay1}, {"/other", "c", 9, kDay1}});
  // The excluded b already stays, so no candidate has to be kept: even c, the biggest, is marked.
  AutoCheckGroup(results_, options_, g);
  EXPECT_EQ(Marks(g), "101");
  EXPECT_TRUE(g.items[1]->in_excluded_folder);
  options_.exclusions.extensions.Set("*.raw");
  // Each file is excluded in its own way, a.raw by its extension and b by its folder.
  DuplicateGroup& all = Group({{"/other", "a.raw", 5, kDay1}, {"/keep", "b", 1, kDay1}});
  AutoCheckGroup(results_, options_, all);
  EXPECT_EQ(Marks(all), "00");  // no candidate: nothing marked
  EXPECT_TRUE(all.items[0]->excluded_by_rule);
}

TEST_F(AutoCheckTest, PrechecksAndRuleChoice) {
  Group({{"/a", "x", 1, kDay1}, {"/a", "y", 1, kDay1}});
  // Both files lie in the flagged /a/. The unflagged /a/b/ is below it and does not make anything
  // selectable.
  results_.folders = {{test::SystemPath("/a/"), kExcludeFromAutoCheck},
                      {test::SystemPath("/a/b/"), {}}};
  EXPECT_EQ(PrecheckAutoCheck(results_, true).error.Message(), kNothingToSelect);
  EXPECT_TRUE(PrecheckAutoCheck(results_, false).error.Ok());  // after a scan it goes on
  EXPECT_FALSE(PrecheckAutoCheck(results_, false).question.has_value());
  // A single user mark is enough to bring up the question.
  results_.files[0]->mark = Mark::ByUser;
  EXPECT_EQ(PrecheckAutoCheck(results_, false).question, std::string(kAutoCheckUserMarksQuestion));
  // Files of equal content have equal sizes, so a rule that compares sizes could not tell them
  // apart.
  const CompareMethod equal = CompareMethod::EqualContent;
  EXPECT_EQ(CheckAutoCheckRule(equal, AutoCheckRule::Smaller).Message(), kNotApplicableInEqualMode);
  EXPECT_EQ(CheckAutoCheckRule(equal, AutoCheckRule::Bigger).Message(), kNotApplicableInEqualMode);
  EXPECT_TRUE(CheckAutoCheckRule(equal, AutoCheckRule::LongerPath).Ok());
  EXPECT_TRUE(CheckAutoCheckRule(CompareMethod::EqualSize, AutoCheckRule::Smaller).Ok());
  // Switching to identical content keeps "Longer paths" and turns "Bigger file sizes" into
  // "Older file dates".
  EXPECT_EQ(RuleForMethod(equal, AutoCheckRule::LongerPath), AutoCheckRule::LongerPath);
  EXPECT_EQ(RuleForMethod(equal, AutoCheckRule::Bigger), AutoCheckRule::Older);
  EXPECT_EQ(RuleForMethod(CompareMethod::SimilarNames, AutoCheckRule::Bigger), AutoCheckRule::Bigger);
}

TEST_F(AutoCheckTest, SingleFileGroupsAreDropped) {
  Group({{"/a", "x", 1, kDay1}, {"/a", "y", 1, kDay1}});
  DuplicateGroup& g = Group({{"/b", "x", 1, kDay1}, {"/b", "y", 1, kDay1}});
  // The pointer is taken before pop_back, and the record leaves the group before it leaves
  // results_, so the group never refers to a removed record.
  FileRecord* gone = g.items[1];
  g.items.pop_back();
  results_.RemoveFile(gone);
  EXPECT_EQ(DropSingleFileGroups(results_), 1u);
  EXPECT_EQ(results_.groups.size(), 1u);
  // Four files were added; one was removed by hand and x in /b went with its group, which leaves
  // two.
  EXPECT_EQ(results_.files.size(), 2u);
}

}  // namespace
}  // namespace quillane
