/*
 * Sorts three groups of two files by the different columns and reads the resulting order as a
 * short text. The fixture builds the groups, SortGroups reorders both the files in a group and the
 * groups themselves, and Order() prints the outcome. Sorts follow one another on the same results,
 * and ties keep the order they had before, so the expected texts depend on the order of the calls.
 */
#include <gtest/gtest.h>

#include "engine/DosDateTime.h"
#include "engine/ScanResult.h"
#include "support/FaultEnv.h"

namespace quillane {
namespace {

class SortGroupsTest : public ::testing::Test {
 protected:
  // Group 1: b.txt (/z/, 10, 2003, 1.0), a.txt (/y/, 10, 2001, 0.951)
  // Group 2: C.txt (/x/, 30, 2050, 1.0), d.txt (/w/, 30, 2002, 0.955)
  // Group 3: e.txt (/v/, 20, 2004, 1.0), F.txt (/u/, 20, 2000, 0.5)
  SortGroupsTest() {
    struct Row {
      const char* folder;
      const char* name;
      int64_t size;
      int year;
    };
    const Row rows[] = {{"/z", "b.txt", 10, 2003}, {"/y", "a.txt", 10, 2001},
                        {"/x", "C.txt", 30, 2050}, {"/w", "d.txt", 30, 2002},
                        {"/v", "e.txt", 20, 2004}, {"/u", "F.txt", 20, 2000}};
    for (const Row& r : rows) {
      FileInfo info;
      info.kind = EntryKind::File;
      info.size = r.size;
      results_.files.push_back(FileRecord::Make(r.folder, r.name, info));
      FileRecord& rec = *results_.files.back();
      // All three times are equal, so the created, modified and accessed columns expect the same
      // orders. A DOS date counts years from 1980 in seven bits; 2050 is 70 there and sets the
      // highest of them.
      rec.created = rec.modified = rec.accessed = PackDosDateTime({r.year, 1, 1, 0, 0, 0});
    }
    auto& f = results_.files;
    results_.AddPair(*f[0], *f[1], 0.951f, false);
    results_.AddPair(*f[2], *f[3], 0.955f, false);
    results_.AddPair(*f[4], *f[5], 0.5f, false);
  }
  // Prints group numbers and first letters, such as "1:ba 2:Cd 3:eF ". The letters differ, so they
  // identify the files, and a space follows the last group too.
  std::string Order() {
    std::string s;
    for (const auto& g : results_.groups) {
      s += std::to_string(g->number) + ":";
      for (const FileRecord* r : g->items)
        s += std::string(r->Name(), 0, 1);
      s += " ";
    }
    return s;
  }
  test::FaultEnv env_;
  ScanResult results_;
};

TEST_F(SortGroupsTest, EveryColumnInBothDirections) {
  struct Case {
    SortColumn column;
    bool descending;
    const char* order;
  };
  // The groups follow their first file after the sort: by folder, /y before /z gives ab, and the
  // leading folders /u, /w, /y give groups 3, 2, 1.
  const Case cases[] = {
      {SortColumn::Name, false, "1:ab 2:Cd 3:eF "},
      {SortColumn::Name, true, "3:Fe 2:dC 1:ba "},  // case does not matter
      {SortColumn::Folder, false, "3:Fe 2:dC 1:ab "},
      {SortColumn::Folder, true, "1:ba 2:Cd 3:eF "},
      {SortColumn::Size, false, "1:ba 3:eF 2:Cd "},
      {SortColumn::Size, true, "2:Cd 3:eF 1:ba "},  // equal sizes keep order
      {SortColumn::Created, false, "3:Fe 1:ab 2:dC "},
      {SortColumn::Created, true, "2:Cd 3:eF 1:ba "},  // 2050 is the latest
      {SortColumn::Modified, false, "3:Fe 1:ab 2:dC "},
      {SortColumn::Accessed, true, "2:Cd 3:eF 1:ba "},
      {SortColumn::Group, true, "3:eF 2:Cd 1:ba "},
      {SortColumn::Group, false, "1:ba 2:Cd 3:eF "},
  };
  for (const Case& c : cases) {
    results_.SortGroups(c.column, c.descending, env_);
    EXPECT_EQ(Order(), c.order) << "column " << static_cast<int>(c.column)
                                << (c.descending ? " desc" : "");
    EXPECT_EQ(results_.sort_descending, c.descending);
    for (const auto& g : results_.groups)  // groups never lose or swap members
      for (const FileRecord* r : g->items)
        EXPECT_EQ(r->group, g.get());
  }
}

TEST_F(SortGroupsTest, SimilarityInWholePoints) {
  // Fixes the group order first, since the sorts that follow leave ties as they find them.
  results_.SortGroups(SortColumn::Group, false, env_);
  results_.SortGroups(SortColumn::Similarity, true, env_);
  // 0.955 and 0.951 are within one point of each other; the first records (1.0) stay on top.
  EXPECT_EQ(Order(), "1:ba 2:Cd 3:eF ");
  results_.SortGroups(SortColumn::Similarity, false, env_);
  // Ascending, each group starts with its least similar file; 0.5 comes first.
  EXPECT_EQ(Order(), "3:Fe 1:ab 2:dC ");
}

TEST_F(SortGroupsTest, EmptyGroupsGoLast) {
  // An empty group has no first file to compare by; it starts at the front so that the sort has to
  // move it.
  results_.groups.insert(results_.groups.begin(), std::make_unique<DuplicateGroup>());
  results_.groups.front()->number = 9;
  results_.SortGroups(SortColumn::Size, false, env_);
  EXPECT_EQ(results_.groups.back()->number, 9);
  EXPECT_EQ(results_.groups.back()->Count(), 0u);
}

}  // namespace
}  // namespace quillane
