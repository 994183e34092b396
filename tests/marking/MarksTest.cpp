/*
 * Exercises the commands that set, clear and invert marks on a fixed result of five files in two
 * groups. Set writes a starting pattern of marks, a command runs on picked rows or on the whole
 * result, and Marks returns the new pattern to compare. The questions asked before user marks
 * would be lost are tested beside the commands they belong to. Several steps start from the marks
 * the previous one left, so their order matters.
 */
#include "marking/Marks.h"

#include <gtest/gtest.h>

#include "engine/DosDateTime.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

class MarksTest : public ::testing::Test {
 protected:
  // Two groups: /a/x.jpg, /a/y.txt, /b/z.jpg | /b/w.raw, /c/v.jpg
  MarksTest() {
    const char* files[][2] = {
        {"/a", "x.jpg"}, {"/a", "y.txt"}, {"/b", "z.jpg"}, {"/b", "w.raw"}, {"/c", "v.jpg"}};
    // Rows 3 and 4 are both 50 bytes but differ in extension, which lets a size limit and an
    // extension be tested together.
    int64_t sizes[] = {100, 2000, 100, 50, 50};
    for (int i = 0; i < 5; ++i) {
      FileInfo info;
      info.kind = EntryKind::File;
      info.size = sizes[i];
      results_.files.push_back(FileRecord::Make(test::SystemPath(files[i][0]), files[i][1], info));
      // Each file is created a year after the one before, from 2000 for x.jpg to 2004 for v.jpg.
      results_.files.back()->created = PackDosDateTime({2000 + i, 1, 1, 0, 0, 0});
    }
    auto& f = results_.files;
    // The two pairs that share f[0] form one group; f[3] and f[4] share no file with it and form
    // the second.
    results_.AddPair(*f[0], *f[1], 1, false);
    results_.AddPair(*f[0], *f[2], 1, false);
    results_.AddPair(*f[3], *f[4], 1, false);
  }
  // Sets and reads every record's mark as its stored number: 0 none, 1 by rule, 2 by the user.
  void Set(const std::string& marks) {
    // marks needs one digit for each record, in the order of AllRecords.
    Selection all = AllRecords(results_);
    for (size_t i = 0; i < all.size(); ++i)
      all[i]->mark = static_cast<Mark>(marks[i] - '0');
  }
  std::string Marks() {
    std::string s;
    for (const FileRecord* r : AllRecords(results_))
      s += static_cast<char>('0' + MarkNumber(r->mark));
    return s;
  }
  // Rows count from 0 across both groups, so row 3 is w.raw, the first file of the second group.
  Selection Pick(std::initializer_list<int> rows) {
    Selection all = AllRecords(results_), out;
    for (int r : rows)
      out.push_back(all[static_cast<size_t>(r)]);
    return out;
  }
  MarkingOptions options_;
  ScanResult results_;
};

TEST_F(MarksTest, ManualCommands) {
  Set("10000");
  EXPECT_TRUE(CheckSelected(Pick({0, 2})));
  EXPECT_EQ(Marks(), "20200");  // a rule mark becomes a user mark

  Set("10000");
  // Row 0 holds only a rule mark, which may be lost without asking; the same question about row 1
  // below finds a user mark.
  EXPECT_FALSE(InvertSelectedQuestion(Pick({0})).has_value());
  InvertSelected(Pick({0, 1}));
  EXPECT_EQ(Marks(), "02000");  // 1 clears, 0 becomes 2
  EXPECT_TRUE(InvertSelectedQuestion(Pick({1})).has_value());
  InvertSelected(Pick({0}));
  EXPECT_EQ(Marks(), "22000");

  // Rows 2 and 3 carry no marks, so there is nothing to ask about.
  EXPECT_FALSE(UncheckSelectedQuestion(Pick({2, 3})).has_value());
  auto question = UncheckSelectedQuestion(Pick({1, 2}));
  ASSERT_TRUE(question.has_value());
  EXPECT_EQ(*question,
            "You have checked some files manually.\r\nThis operation may uncheck some of them.\r\n"
            "\r\nAre you sure that you want to uncheck the selected files?");
  EXPECT_TRUE(UncheckSelected(Pick({1, 2})));
  EXPECT_EQ(Marks(), "20000");

  Set("11100");
  EXPECT_FALSE(UncheckAllQuestion(results_).has_value());  // only rule marks: no question
  Set("11200");
  EXPECT_EQ(
      *UncheckAllQuestion(results_),
      "You have checked some files manually.\r\nAre you sure that you want to uncheck all files?");
  UncheckAll(results_);
  EXPECT_EQ(Marks(), "00000");

  // Rows 2 and 3 start with rule marks to show both effects: row 2 becomes a user mark, while row
  // 3 is first in its group and is cleared.
  Set("00110");
  CheckAllExceptFirst(results_);
  EXPECT_EQ(Marks(), "02202");
}

TEST_F(MarksTest, CheckAllExceptExcluded) {
  results_.folders = {{test::SystemPath("/b/"), kExcludeFromAutoCheck}};
  options_.exclusions.extensions.Set("*.txt");
  // The user mark on row 0 is there to bring up the question, and it is still set afterwards.
  Set("20000");
  EXPECT_TRUE(CheckAllExceptExcludedQuestion(Pick({0})).has_value());
  CheckAllExceptExcluded(results_, options_);
  EXPECT_EQ(Marks(), "20002");  // y.txt excluded by rule, /b/ flagged
}

TEST_F(MarksTest, QuickCheckNeedsEveryActiveCriterion) {
  EXPECT_FALSE(QuickCheck(results_, options_, true));  // no criterion: nothing meets them
  // The pattern is in capitals and the files end in .jpg, so the match ignores case.
  options_.quick_check.extensions.Set("*.JPG");
  QuickCheck(results_, options_, true);
  EXPECT_EQ(Marks(), "20202");
  options_.quick_check.folders = {test::SystemPath("/b/")};  // the folder or below
  // The last argument chooses between marking (true) and unmarking (false). Only z.jpg is both a
  // .jpg and under /b/, so it alone loses its mark; w.raw had none.
  QuickCheck(results_, options_, false);
  EXPECT_EQ(Marks(), "20002");
  options_.quick_check.folders.clear();
  options_.quick_check.smaller = {true, 60, SizeUnit::Bytes};
  QuickCheck(results_, options_, false);
  EXPECT_EQ(Marks(), "20000");  // .jpg and below 60 bytes: v.jpg
  options_.quick_check.smaller.on = false;
  // Created in 2000, x.jpg is before the limit; z.jpg (2002) and v.jpg (2004) are not.
  options_.quick_check.older = {true, PackDosDateTime({2001, 6, 1, 0, 0, 0}), DateKind::Created};
  Set("00000");
  QuickCheck(results_, options_, true);
  EXPECT_EQ(Marks(), "20000");  // .jpg created before mid-2001: x.jpg
  options_.quick_check.older.on = false;
  options_.quick_check.extensions.Set("");
  options_.quick_check.name_words_on = true;
  options_.quick_check.name_words.Set("b");
  Set("00000");
  QuickCheck(results_, options_, true);
  EXPECT_EQ(Marks(), "00000");  // the names alone hold no b
  options_.quick_check.name_words_see_full_path = true;
  QuickCheck(results_, options_, true);
  EXPECT_EQ(Marks(), "00220");  // the paths under /b do
}

}  // namespace
}  // namespace quillane
