/*
 * Checks the in-memory model behind a scan: a finder that owns the file records, the groups they
 * are joined into, an index of records by size, and the folder list with its flags. Records are
 * built by hand instead of being read from a disk, entered in both the index and the file list,
 * then paired, marked or removed. The tests read the finder's public fields back after each step,
 * so list, index and groups must stay in agreement.
 */
#include "engine/DFinder.h"

#include <gtest/gtest.h>

namespace quillane {
namespace {

class DFinderTest : public ::testing::Test {
 protected:
  // The index stores a raw pointer while the file list takes ownership. The record itself stays
  // put on the heap when the list grows, so references returned earlier remain usable until that
  // record is removed or the finder is reset.
  TDImage& Add(const std::string& name, int64_t size = 10) {
    TFileInfo info;
    info.Kind = TEntryKind::File;
    info.Size = size;
    auto r = std::make_unique<TDImage>("/d", name, info);
    r->Ordinal = static_cast<uint32_t>(finder.Files.size());
    finder.SizeIndex.Add(r.get());
    finder.Files.push_back(std::move(r));
    return *finder.Files.back();
  }
  TDFinder finder;
};

TEST_F(DFinderTest, AddPairFormsAndGrowsGroupsWithoutEverMerging) {
  TDImage &a = Add("a"), &b = Add("b"), &c = Add("c"), &d = Add("d"), &e = Add("e");
  finder.AddPair(a, b, 0.9f, false);
  ASSERT_EQ(finder.Groups.size(), 1u);
  TDGroup* g1 = finder.Groups[0].get();
  EXPECT_EQ(g1->Number, 1);
  EXPECT_EQ(g1->Items, (std::vector<TDImage*>{&a, &b}));
  EXPECT_EQ(a.Similarity, 1.0f);
  EXPECT_EQ(b.Similarity, 0.9f);

  finder.AddPair(c, a, 0.8f, false);  // c joins a's group through b's side of the rule
  finder.AddPair(b, d, 0.7f, true);   // d joins through a's side
  EXPECT_EQ(g1->Items, (std::vector<TDImage*>{&a, &b, &c, &d}));
  EXPECT_EQ(c.Similarity, 0.8f);
  EXPECT_EQ(d.Similarity, 0.7f);

  TDImage& f = Add("f");
  finder.AddPair(e, f, 0.6f, false);
  ASSERT_EQ(finder.Groups.size(), 2u);
  EXPECT_EQ(finder.Groups[1]->Number, 2);
  // Each file already has a group, so the pair is dropped: e keeps the 1.0 it got as first of its
  // own pair, not 0.5.
  finder.AddPair(a, e, 0.5f, false);  // two groups: nothing changes
  EXPECT_EQ(g1->Count(), 4u);
  EXPECT_EQ(finder.Groups[1]->Count(), 2u);
  EXPECT_EQ(e.Similarity, 1.0f);
  EXPECT_EQ(e.Group, finder.Groups[1].get());
}

TEST_F(DFinderTest, FolderHasFlagMatchesEntriesWithTheBitAsPrefixes) {
  // The closing slash makes the prefix end at a folder boundary, which is why "/photos2/a.jpg"
  // does not match "/photos/".
  finder.Folders = {{"/photos/", kExcludeFromAutoCheck}, {"/music/", kNoSelfScan}};
  EXPECT_TRUE(finder.FolderHasFlag("/photos/2019/a.jpg", kExcludeFromAutoCheck));
  EXPECT_FALSE(finder.FolderHasFlag("/photos2/a.jpg", kExcludeFromAutoCheck));
  EXPECT_FALSE(finder.FolderHasFlag("/Photos/a.jpg", kExcludeFromAutoCheck));  // case counts
  EXPECT_FALSE(finder.FolderHasFlag("/music/a.mp3", kExcludeFromAutoCheck));
  EXPECT_TRUE(finder.FolderHasFlag("/music/a.mp3", kNoSelfScan));
}

TEST_F(DFinderTest, MarkedGroupsTotalsAndCounts) {
  TDImage &a = Add("a", 100), &b = Add("b", 100), &c = Add("c", 7), &d = Add("d", 7);
  EXPECT_EQ(finder.FullyMarkedGroups(), "");
  EXPECT_FALSE(finder.AnyUserMarked());
  finder.AddPair(a, b, 1, false);
  finder.AddPair(c, d, 1, false);
  // With no unmarked file in it, a careless check would report group 3 as fully marked.
  finder.Groups.push_back(std::make_unique<TDGroup>());  // an empty group is skipped
  finder.Groups.back()->Number = 3;
  a.State = 1;
  b.State = 2;
  c.State = 1;
  EXPECT_EQ(finder.FullyMarkedGroups(), "1");
  d.State = 1;
  EXPECT_EQ(finder.FullyMarkedGroups(), "1,2");
  EXPECT_TRUE(finder.AnyUserMarked());
  d.State = 0;
  // Marked are a, b and c: 100 + 100 + 7 = 207; d adds 7 to the total only.
  TTotals t = finder.GetTotals();
  EXPECT_EQ(t.MarkedCount, 3);
  EXPECT_EQ(t.MarkedSize, 207);
  EXPECT_EQ(t.TotalCount, 4);
  EXPECT_EQ(t.TotalSize, 214);
  EXPECT_EQ(finder.GroupedFileCount(), 4u);
}

TEST_F(DFinderTest, RemoveFileLeavesTheSizeIndex) {
  TDImage& a = Add("a", 5);
  TDImage& b = Add("b", 5);
  Add("c", 6);
  finder.RemoveFile(&a);
  ASSERT_EQ(finder.Files.size(), 2u);
  auto bucket = finder.SizeIndex.Bucket(5);
  ASSERT_EQ(bucket.size(), 1u);
  EXPECT_EQ(bucket[0], &b);
  finder.RemoveFiles([](const TDImage& r) { return r.Size == 6; });
  EXPECT_EQ(finder.Files.size(), 1u);
  EXPECT_TRUE(finder.SizeIndex.Bucket(6).empty());
}

TEST_F(DFinderTest, SizeIndexKeepsTheOrderOfEachSize) {
  TDImage& a = Add("a", 9);
  TDImage& b = Add("b", 3);
  TDImage& c = Add("c", 9);
  TDImage& d = Add("d", 3);
  // Sizes were added alternately as 9, 3, 9, 3, so each bucket must keep insertion order.
  auto nine = finder.SizeIndex.Bucket(9);
  EXPECT_EQ(std::vector<TDImage*>(nine.begin(), nine.end()), (std::vector<TDImage*>{&a, &c}));
  auto three = finder.SizeIndex.Bucket(3);
  EXPECT_EQ(std::vector<TDImage*>(three.begin(), three.end()), (std::vector<TDImage*>{&b, &d}));
  EXPECT_TRUE(finder.SizeIndex.Bucket(4).empty());
}

TEST_F(DFinderTest, ResetKeepsFoldersOnlyWhenAsked) {
  finder.AddFolder("/a", kNoSelfScan);
  EXPECT_EQ(finder.AddFolder("/a/", kExcludeFromAutoCheck), 0);  // listed once, flags joined
  EXPECT_EQ(finder.Folders[0].Flags, kNoSelfScan | kExcludeFromAutoCheck);
  TDImage &a = Add("a"), &b = Add("b");
  finder.AddPair(a, b, 1, false);
  // The index holds unowned pointers, so it has to be emptied along with the files; a and b are
  // not to be used after this.
  finder.Reset(true);
  EXPECT_TRUE(finder.Files.empty());
  EXPECT_TRUE(finder.Groups.empty());
  EXPECT_EQ(finder.SizeIndex.Count(), 0u);
  EXPECT_EQ(finder.Folders.size(), 1u);
  finder.Reset(false);
  EXPECT_TRUE(finder.Folders.empty());
}

}  // namespace
}  // namespace quillane
