/*
 * Exercises the scan's result store without a real scan: records are made in memory, put into the
 * file list and the size index together, then paired into groups and marked by hand. The tests
 * check that these views of the same records stay in step when files are paired, removed or reset,
 * and that marks and folder flags give the right totals, partners and exclusions.
 */
#include "engine/ScanResult.h"

#include <gtest/gtest.h>

#include "platform/PathStyle.h"

namespace quillane {
namespace {

class ScanResultTest : public ::testing::Test {
 protected:
  // The returned reference stays good while later files are added, since the list holds pointers
  // and its growth does not move the records themselves.
  FileRecord& Add(const std::string& name, int64_t size = 10) {
    FileInfo info;
    info.kind = EntryKind::File;
    info.size = size;
    auto r = FileRecord::Make("/d", name, info);
    // Read before the push, so the ordinal equals the record's position in files: 0 for the first
    // one.
    r->ordinal = static_cast<uint32_t>(results_.files.size());
    // The index must get the raw pointer before the move on the next line empties r.
    results_.size_index.Add(r.get());
    results_.files.push_back(std::move(r));
    return *results_.files.back();
  }
  ScanResult results_;
};

TEST_F(ScanResultTest, AddPairFormsAndGrowsGroupsWithoutEverMerging) {
  FileRecord &a = Add("a"), &b = Add("b"), &c = Add("c"), &d = Add("d"), &e = Add("e");
  // A new group takes the first file as its reference, with similarity 1, and gives the pair's
  // value to the second.
  results_.AddPair(a, b, 0.9f, false);
  ASSERT_EQ(results_.groups.size(), 1u);
  DuplicateGroup* g1 = results_.groups[0].get();
  EXPECT_EQ(g1->number, 1);
  EXPECT_EQ(g1->items, (std::vector<FileRecord*>{&a, &b}));
  EXPECT_EQ(a.similarity, 1.0f);
  EXPECT_EQ(b.similarity, 0.9f);

  results_.AddPair(c, a, 0.8f, false);  // c joins a's group through b's side of the rule
  results_.AddPair(b, d, 0.7f, true);   // d joins through a's side
  EXPECT_EQ(g1->items, (std::vector<FileRecord*>{&a, &b, &c, &d}));
  EXPECT_EQ(c.similarity, 0.8f);
  EXPECT_EQ(d.similarity, 0.7f);

  FileRecord& f = Add("f");
  results_.AddPair(e, f, 0.6f, false);
  ASSERT_EQ(results_.groups.size(), 2u);
  EXPECT_EQ(results_.groups[1]->number, 2);
  // Both files already have a group, so e keeps the 1.0 it got as first file of its own pair and
  // does not take 0.5.
  results_.AddPair(a, e, 0.5f, false);  // two groups: nothing changes
  EXPECT_EQ(g1->Count(), 4u);
  EXPECT_EQ(results_.groups[1]->Count(), 2u);
  EXPECT_EQ(e.similarity, 1.0f);
  EXPECT_EQ(e.group, results_.groups[1].get());
}

TEST_F(ScanResultTest, ExcludedFromAutoCheckMatchesEntriesWithTheFlagAsPrefixes) {
  // The closing slash keeps "/photos2/" from matching "/photos/", and the music entry carries only
  // the other flag, which must not count here.
  results_.folders = {{"/photos/", kExcludeFromAutoCheck}, {"/music/", kNoSelfScan}};
  EXPECT_TRUE(results_.InFolderExcludedFromAutoCheck("/photos/2019/a.jpg"));
  EXPECT_FALSE(results_.InFolderExcludedFromAutoCheck("/photos2/a.jpg"));
  // Letter case tells folders apart where the system's paths do.
  EXPECT_EQ(results_.InFolderExcludedFromAutoCheck("/Photos/a.jpg"),
            NativePathStyle().IgnoresCase());
  EXPECT_FALSE(results_.InFolderExcludedFromAutoCheck("/music/a.mp3"));
}

// The copy set beside a file to compare: the first file the group keeps other than it, else its
// first other file.
TEST_F(ScanResultTest, APartnerIsTheFirstKeptFileBesideTheShownOne) {
  FileRecord& a = Add("a");
  FileRecord& b = Add("b");
  FileRecord& c = Add("c");
  DuplicateGroup group;
  group.items = {&a, &b, &c};
  a.mark = Mark::ByRule;
  // The shown file's own mark plays no part: b is the first unmarked file other than a. For b, the
  // marked a is passed over and c is next.
  EXPECT_EQ(group.PartnerOf(&a), &b);
  EXPECT_EQ(group.PartnerOf(&b), &c);
  b.mark = Mark::ByUser;
  EXPECT_EQ(group.PartnerOf(&a), &c);
  EXPECT_EQ(group.PartnerOf(&c), &a);  // every other file is marked: the first of them
  group.items = {&a};
  EXPECT_EQ(group.PartnerOf(&a), nullptr);
}

TEST(FolderFlagsTest, StoredBitsRoundTrip) {
  // 0 to 3 are all the combinations of the two flags.
  for (int32_t bits = 0; bits < 4; ++bits)
    EXPECT_EQ(FolderFlags::FromBits(bits).Bits(), bits);
  EXPECT_EQ(FolderFlags::FromBits(7).Bits(), 3);  // unknown bits are dropped
  EXPECT_EQ((kExcludeFromAutoCheck | kNoSelfScan).Bits(), 3);
}

TEST_F(ScanResultTest, MarkedGroupsTotalsAndCounts) {
  FileRecord &a = Add("a", 100), &b = Add("b", 100), &c = Add("c", 7), &d = Add("d", 7);
  EXPECT_EQ(results_.FullyMarkedGroups(), "");
  EXPECT_FALSE(results_.AnyUserMarked());
  results_.AddPair(a, b, 1, false);
  results_.AddPair(c, d, 1, false);
  results_.groups.push_back(std::make_unique<DuplicateGroup>());  // an empty group is skipped
  results_.groups.back()->number = 3;
  a.mark = Mark::ByRule;
  b.mark = Mark::ByUser;
  c.mark = Mark::ByRule;
  // Group 2 is left out while d is unmarked; one kept file is enough for that.
  EXPECT_EQ(results_.FullyMarkedGroups(), "1");
  d.mark = Mark::ByRule;
  EXPECT_EQ(results_.FullyMarkedGroups(), "1,2");
  EXPECT_TRUE(results_.AnyUserMarked());
  d.mark = Mark::None;
  // Marks by rule and by user count alike: 100 + 100 + 7 = 207 marked, and the unmarked d brings
  // the total to 214.
  Totals t = results_.GetTotals();
  EXPECT_EQ(t.marked_count, 3);
  EXPECT_EQ(t.marked_size, 207);
  EXPECT_EQ(t.total_count, 4);
  EXPECT_EQ(t.total_size, 214);
  EXPECT_EQ(results_.GroupedFileCount(), 4u);
}

TEST_F(ScanResultTest, RemoveFileLeavesTheSizeIndex) {
  FileRecord& a = Add("a", 5);
  FileRecord& b = Add("b", 5);
  Add("c", 6);
  results_.RemoveFile(&a);
  ASSERT_EQ(results_.files.size(), 2u);
  // The list and the index are separate, so a removal has to reach both; b, of the same size, must
  // stay in the bucket.
  auto bucket = results_.size_index.Bucket(5);
  ASSERT_EQ(bucket.size(), 1u);
  EXPECT_EQ(bucket[0], &b);
  results_.RemoveFiles([](const FileRecord& r) { return r.size == 6; });
  EXPECT_EQ(results_.files.size(), 1u);
  EXPECT_TRUE(results_.size_index.Bucket(6).empty());
}

TEST_F(ScanResultTest, SizeIndexKeepsTheOrderOfEachSize) {
  // The two sizes are added in turn, so a bucket that mixed sizes or lost the order of adding
  // would show.
  FileRecord& a = Add("a", 9);
  FileRecord& b = Add("b", 3);
  FileRecord& c = Add("c", 9);
  FileRecord& d = Add("d", 3);
  auto nine = results_.size_index.Bucket(9);
  EXPECT_EQ(std::vector<FileRecord*>(nine.begin(), nine.end()), (std::vector<FileRecord*>{&a, &c}));
  auto three = results_.size_index.Bucket(3);
  EXPECT_EQ(std::vector<FileRecord*>(three.begin(), three.end()),
            (std::vector<FileRecord*>{&b, &d}));
  EXPECT_TRUE(results_.size_index.Bucket(4).empty());
}

TEST_F(ScanResultTest, ResetKeepsFoldersOnlyWhenAsked) {
  results_.AddFolder("/a", kNoSelfScan);
  EXPECT_EQ(results_.AddFolder("/a/", kExcludeFromAutoCheck), 0);  // listed once, flags joined
  EXPECT_EQ(results_.folders[0].flags, kNoSelfScan | kExcludeFromAutoCheck);
  FileRecord &a = Add("a"), &b = Add("b");
  results_.AddPair(a, b, 1, false);
  results_.Reset(true);
  EXPECT_TRUE(results_.files.empty());
  EXPECT_TRUE(results_.groups.empty());
  // The index holds plain pointers to the records, so it has to be emptied along with the files
  // even when the folders stay.
  EXPECT_EQ(results_.size_index.Count(), 0u);
  EXPECT_EQ(results_.folders.size(), 1u);
  results_.Reset(false);
  EXPECT_TRUE(results_.folders.empty());
}

}  // namespace
}  // namespace quillane
