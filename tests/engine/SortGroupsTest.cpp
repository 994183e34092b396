#include <gtest/gtest.h>

#include "engine/DFinder.h"
#include "engine/DosDateTime.h"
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
      const char* Folder;
      const char* Name;
      int64_t Size;
      int Year;
    };
    const Row rows[] = {{"/z", "b.txt", 10, 2003}, {"/y", "a.txt", 10, 2001},
                        {"/x", "C.txt", 30, 2050}, {"/w", "d.txt", 30, 2002},
                        {"/v", "e.txt", 20, 2004}, {"/u", "F.txt", 20, 2000}};
    for (const Row& r : rows) {
      TFileInfo info;
      info.Kind = TEntryKind::File;
      info.Size = r.Size;
      finder.Files.push_back(std::make_unique<TDImage>(r.Folder, r.Name, info));
      TDImage& rec = *finder.Files.back();
      rec.Created = rec.Modified = rec.Accessed = PackDosDateTime({r.Year, 1, 1, 0, 0, 0});
    }
    auto& f = finder.Files;
    finder.AddPair(*f[0], *f[1], 0.951f, false);
    finder.AddPair(*f[2], *f[3], 0.955f, false);
    finder.AddPair(*f[4], *f[5], 0.5f, false);
  }
  std::string Order() {
    std::string s;
    for (const auto& g : finder.Groups) {
      s += std::to_string(g->Number) + ":";
      for (const TDImage* r : g->Items)
        s += std::string(r->Name(), 0, 1);
      s += " ";
    }
    return s;
  }
  test::TFaultEnv env;
  TDFinder finder;
};

TEST_F(SortGroupsTest, EveryColumnInBothDirections) {
  struct Case {
    int Column;
    bool Descending;
    const char* Order;
  };
  const Case cases[] = {
      {1, false, "1:ab 2:Cd 3:eF "}, {1, true, "3:Fe 2:dC 1:ba "},  // case does not matter
      {2, false, "3:Fe 2:dC 1:ab "}, {2, true, "1:ba 2:Cd 3:eF "},
      {3, false, "1:ba 3:eF 2:Cd "}, {3, true, "2:Cd 3:eF 1:ba "},  // equal sizes keep order
      {4, false, "3:Fe 1:ab 2:dC "}, {4, true, "2:Cd 3:eF 1:ba "},  // 2050 is the latest
      {5, false, "3:Fe 1:ab 2:dC "}, {6, true, "2:Cd 3:eF 1:ba "},
      {8, true, "3:eF 2:Cd 1:ba "},  {8, false, "1:ba 2:Cd 3:eF "},
  };
  for (const Case& c : cases) {
    finder.SortGroups(c.Column, c.Descending, env);
    EXPECT_EQ(Order(), c.Order) << "column " << c.Column << (c.Descending ? " desc" : "");
    EXPECT_EQ(finder.SortDescending, c.Descending);
    for (const auto& g : finder.Groups)  // groups never lose or swap members
      for (const TDImage* r : g->Items)
        EXPECT_EQ(r->Group, g.get());
  }
}

TEST_F(SortGroupsTest, SimilarityInWholePoints) {
  finder.SortGroups(8, false, env);
  finder.SortGroups(7, true, env);
  // 0.955 and 0.951 are within one point of each other; the first records (1.0) stay on top.
  EXPECT_EQ(Order(), "1:ba 2:Cd 3:eF ");
  finder.SortGroups(7, false, env);
  // Ascending, each group starts with its least similar file; 0.5 comes first.
  EXPECT_EQ(Order(), "3:Fe 1:ab 2:dC ");
}

TEST_F(SortGroupsTest, EmptyGroupsGoLast) {
  finder.Groups.insert(finder.Groups.begin(), std::make_unique<TDGroup>());
  finder.Groups.front()->Number = 9;
  finder.SortGroups(3, false, env);
  EXPECT_EQ(finder.Groups.back()->Number, 9);
  EXPECT_EQ(finder.Groups.back()->Count(), 0u);
}

}  // namespace
}  // namespace quillane
