/*
 * Checks the comparison by equal content in two ways: small hand-made trees with a known outcome,
 * and generated trees whose result must match a plain pairwise comparison written here. Scan()
 * runs a worker on the calling thread and turns the groups into text, so that two runs can be
 * compared as strings, order and similarities included. The fault environment records opens and
 * reads, and its hook changes or removes files just before they are opened. The pairwise hashes
 * live outside the scan, in a map that the preprocess step fills and the compare step reads.
 */
#include "engine/EqualContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "engine/ScanWorker.h"
#include "engine/SelfScan.h"
#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

using test::FaultEnv;
using test::SeededBytes;
using test::TempTree;

// The plain procedure the partitioning must reproduce: block 0 of every record hashed from the
// last record to the first (unreadable ones removed), then every record compared with every
// record of its size through SameContent, pairs joined with AddPair.
std::map<const FileRecord*, std::vector<Hash128>> pairwise_hashes;
void PairwisePreprocess(ScanContext& c) {
  // The keys are record addresses, which a later scan may reuse, so hashes left from the last scan
  // could be taken for those of a new record.
  pairwise_hashes.clear();
  int32_t n = 0;
  // Counting down lets RemoveFile take out record i without shifting the ones still to come.
  for (size_t i = c.results.files.size(); i-- > 0;) {
    c.counters.progress.store(++n);
    FileRecord* r = c.results.files[i].get();
    if (!EnsureBlockHash(c.env, *r, pairwise_hashes[r], *c.block_pool, 0)) {
      // The failed call has already created the map entry through operator[]; it goes before the
      // record its key points to.
      pairwise_hashes.erase(r);
      c.results.RemoveFile(r);
    }
  }
}
void PairwiseCompare(ScanContext& c) {
  ScanResult& f = c.results;
  c.counters.progress.store(1);
  for (size_t i = 0; i < f.files.size(); ++i) {
    FileRecord& a = *f.files[i];
    // Only the outer record is skipped once grouped; b is tried whatever its group, so a later a
    // can still meet members of an existing group.
    if (a.group != nullptr) continue;
    for (FileRecord* b : f.size_index.Bucket(a.size)) {
      if (b == &a) continue;
      if (c.options.same_extension_only && !b->SameExt(a)) continue;
      if (!MayCompare(a, *b)) continue;
      // std::map does not move its elements, so the first hash reference stays valid even if the
      // second lookup inserts.
      if (SameContent(c.env, a, pairwise_hashes[&a], *b, pairwise_hashes[b], *c.block_pool))
        f.AddPair(a, *b, 1.0f, false);
    }
  }
}
const MethodSteps kPairwise{PairwisePreprocess, PairwiseCompare};

class EqualContentTest : public ::testing::Test {
 protected:
  EqualContentTest() : walker_(env_) { options_.method = CompareMethod::EqualContent; }

  // Scans the folders (by default the tree) and returns the result as text: every group's
  // number, then its files (below the first folder) with their similarities, in order.
  std::string Scan(const MethodSteps* method = nullptr) {
    // Folders set by the test are kept; the whole tree is the fallback.
    if (results_.folders.empty()) results_.folders = {{tree_.Root(), {}}};
    // Paths are cut by the length of the first folder, so any other folder listed must lie below
    // it.
    const std::string root = results_.folders.front().path;
    ScanWorker worker(results_, options_, walker_, env_);
    worker.method_override = method;
    worker.Execute();
    std::string out;
    for (const auto& g : results_.groups) {
      out += "#" + std::to_string(g->number) + "\n";
      for (const FileRecord* r : g->items)
        out += r->FullPath().substr(root.size()) + " " + std::to_string(r->similarity) + "\n";
    }
    // Ungrouped records must be gone once a scan is over, and this is checked after each Scan().
    for (const auto& r : results_.files)
      EXPECT_NE(r->group, nullptr);
    return out;
  }

  TempTree tree_;
  FaultEnv env_;
  ScanOptions options_;
  ScanResult results_;
  FolderWalker walker_;
};

// Block 0 holds 32768 bytes and the later ones up to 1048576, so a file of 32769 bytes has two
// blocks and block 2 starts at 1081344.
TEST_F(EqualContentTest, BlockLayout) {
  EXPECT_EQ(BlockCount(0), 0u);
  EXPECT_EQ(BlockCount(1), 1u);
  EXPECT_EQ(BlockCount(32768), 1u);
  EXPECT_EQ(BlockCount(32769), 2u);
  EXPECT_EQ(BlockCount(32768 + 1048576), 2u);
  EXPECT_EQ(BlockCount(32768 + 1048576 + 1), 3u);
  EXPECT_EQ(BlockStart(2), 32768 + 1048576);
}

TEST_F(EqualContentTest, FilesDifferingInTheSecondBlockAreNotEqual) {
  std::string a = SeededBytes(40000, 1);
  std::string b = a;
  // Offset 35000 lies in block 1, so block 0 is the same in both files and cannot tell them apart.
  b[35000] ^= 1;
  tree_.Write("a", a);
  tree_.Write("b", b);
  EXPECT_EQ(Scan(), "");
  // Both were read as far as block 1, and no further than needed.
  auto reads = env_.Reads();
  EXPECT_EQ((reads[{tree_.Path("a"), 32768}]), 1);
  EXPECT_EQ((reads[{tree_.Path("b"), 32768}]), 1);
}

TEST_F(EqualContentTest, ThreeEqualAndOneDifferent) {
  std::string same = SeededBytes(5000, 2);
  tree_.Write("A", same);
  tree_.Write("B", same);
  tree_.Write("C", same);
  tree_.Write("D", SeededBytes(5000, 3));
  std::string result = Scan();
  EXPECT_EQ(results_.groups.size(), 1u);
  EXPECT_EQ(results_.groups[0]->Count(), 3u);
  EXPECT_EQ(result.find("D "), std::string::npos);
  EXPECT_EQ(results_.files.size(), 3u);
}

TEST_F(EqualContentTest, SameExtensionRule) {
  for (const char* n : {"a.jpg", "b.JPG", "a.jpeg"})
    tree_.Write(n, "identical");
  EXPECT_EQ(results_.groups.size(), 0u);
  Scan();
  ASSERT_EQ(results_.groups.size(), 1u);
  EXPECT_EQ(results_.groups[0]->Count(), 3u);
  options_.same_extension_only = true;
  Scan();
  ASSERT_EQ(results_.groups.size(), 1u);
  ASSERT_EQ(results_.groups[0]->Count(), 2u);
  for (const FileRecord* r : results_.groups[0]->items)
    EXPECT_EQ(r->Ext(), ".jpg");
}

TEST_F(EqualContentTest, EmptyFilesOnlyWhenAsked) {
  tree_.Write("e1", "");
  tree_.Write("e2", "");
  EXPECT_EQ(Scan(), "");
  options_.skip_empty_files = false;
  Scan();
  ASSERT_EQ(results_.groups.size(), 1u);
  for (const FileRecord* r : results_.groups[0]->items)
    EXPECT_EQ(r->similarity, 1.0f);
  EXPECT_TRUE(env_.Opened().empty());  // nothing to read in an empty file
}

TEST_F(EqualContentTest, PoolHandsOutCountPlusOneBuffers) {
  ByteArrayPool pool(3, 16);
  std::vector<uint8_t*> taken;
  for (int i = 0; i < 4; ++i) {
    taken.push_back(pool.Acquire());
    ASSERT_NE(taken.back(), nullptr);
  }
  // An exhausted pool answers null; it neither waits nor grows.
  EXPECT_EQ(pool.Acquire(), nullptr);
  uint8_t foreign[16] = {};
  pool.Release(foreign);  // not the pool's: ignored
  EXPECT_EQ(pool.Acquire(), nullptr);
  pool.Release(taken[2]);
  // taken[2] is the one free buffer, so no other can come back.
  EXPECT_EQ(pool.Acquire(), taken[2]);
}

TEST_F(EqualContentTest, UniqueSizesAreNeverOpenedAndBlocksReadOnce) {
  std::string big = SeededBytes(32768 + 1048576 + 100, 4);
  tree_.Write("big1", big);
  tree_.Write("big2", big);
  tree_.Write("unique", SeededBytes(777, 5));
  tree_.Write("u1.txt", "same size, other ext");
  tree_.Write("u2.doc", "same size, other ext");
  options_.same_extension_only = true;
  Scan();
  EXPECT_EQ(results_.groups.size(), 1u);
  for (const std::string& p : env_.Opened()) {
    EXPECT_NE(p, tree_.Path("unique"));
    EXPECT_NE(p, tree_.Path("u1.txt"));
  }
  auto reads = env_.Reads();
  for (const auto& [key, count] : reads)
    EXPECT_EQ(count, 1) << key.first << " @" << key.second;
  // Equal files have to be read to the end, so all three block starts must appear; together with
  // the counts above that means exactly one read each.
  for (const char* name : {"big1", "big2"})
    for (int64_t block : {0, 32768, 32768 + 1048576})
      EXPECT_EQ((reads.count({tree_.Path(name), static_cast<uint64_t>(block)})), 1u) << block;
}

TEST_F(EqualContentTest, FilesThatVanishOrFailAreNeverGrouped) {
  // 40000 bytes reach into block 1, which d needs for its failure at offset 32768.
  std::string same = SeededBytes(40000, 6);
  for (const char* n : {"a", "b", "c", "d", "e"})
    tree_.Write(n, same);
  std::string gone = tree_.Path("b");
  // The hook acts after enumeration, so b was listed with a size and disappears before its content
  // is read.
  env_.before_open_for_reading = [&](const std::string& p) {
    if (p == gone) std::filesystem::remove(p);
  };
  env_.unopenable_files = {tree_.Path("c")};
  env_.fail_reads_from[tree_.Path("d")] = 32768;  // block 0 reads, block 1 fails
  Scan();
  ASSERT_EQ(results_.groups.size(), 1u);
  std::vector<std::string> members;
  for (const FileRecord* r : results_.groups[0]->items)
    members.push_back(r->FullPath());
  EXPECT_EQ(members.size(), 2u);
  EXPECT_NE(std::find(members.begin(), members.end(), tree_.Path("a")), members.end());
  EXPECT_NE(std::find(members.begin(), members.end(), tree_.Path("e")), members.end());
}

TEST_F(EqualContentTest, FilesThatChangeSizeMeanwhile) {
  std::string same = SeededBytes(1000, 7);
  for (const char* n : {"grows", "shrinks", "stays1", "stays2"})
    tree_.Write(n, same);
  env_.before_open_for_reading = [&](const std::string& p) {
    // The first 1000 bytes of the grown file still equal the others', so the change of size itself
    // has to rule it out.
    if (p == tree_.Path("grows")) std::ofstream(p, std::ios::app) << "more";
    if (p == tree_.Path("shrinks")) std::filesystem::resize_file(p, 10);
  };
  Scan();
  ASSERT_EQ(results_.groups.size(), 1u);
  ASSERT_EQ(results_.groups[0]->Count(), 2u);
  for (const FileRecord* r : results_.groups[0]->items)
    EXPECT_TRUE(r->Name().starts_with("stays"));
}

TEST_F(EqualContentTest, DeepPathsAreRead) {
  std::string p1 = tree_.DeepFile("x", "deep content");
  std::string p2 = tree_.DeepFile("y", "deep content");
  Scan();
  ASSERT_EQ(results_.groups.size(), 1u);
  EXPECT_EQ(results_.groups[0]->items[0]->FullPath(), p1);
  EXPECT_EQ(results_.groups[0]->items[1]->FullPath(), p2);
}

// Generated trees: families of files of sizes around the block edges, each with copies that are
// identical or differ at one byte near an edge, under names whose extensions make the
// same-extension rule split classes, in folders one of which may not be compared with itself.
void MakeTree(const TempTree& tree, uint32_t seed) {
  // The seed fixes the random sequence, so a seed named in a failure can be run again.
  std::mt19937 rng(seed);
  const int64_t sizes[] = {
      0, 1, 2, 100, 4096, 32767, 32768, 32769, 40000, 65536, 32768 + 1048576 + 7};
  const int64_t edges[] = {0, 1, 4095, 32767, 32768, 32769, 39999, 32768 + 1048576};
  const char* exts[] = {".jpg", ".JPG", ".jpeg", ".png", ""};
  const char* folders[] = {"", "d1/", "d2/", "d2/sub/", "self/", "self/in/"};
  int file = 0;
  for (int family = 0; family < 24; ++family) {
    int64_t size = sizes[rng() % std::size(sizes)];
    if (size > 100000 && rng() % 3 != 0) size = 65536;  // keep the trees small
    // Family numbers stay below 100, so no two families share a content seed, within a tree or
    // between trees.
    std::string base = SeededBytes(static_cast<size_t>(size), seed * 100 + family);
    int copies = 1 + static_cast<int>(rng() % 5);
    for (int c = 0; c < copies; ++c) {
      std::string content = base;
      if (size > 0 && rng() % 3 == 0) {
        int64_t at = edges[rng() % std::size(edges)];
        // An edge past the end falls on the last byte: for 100 bytes, edge 4095 becomes 99.
        if (at >= size) at = size - 1;
        // XOR with a nonzero mask always changes the byte. Two copies changed at the same place
        // stay equal to each other, though not to the base.
        content[static_cast<size_t>(at)] ^= 0x5A;
      }
      std::string name = std::string(folders[rng() % std::size(folders)]) + "f" +
                         std::to_string(file++) + exts[rng() % std::size(exts)];
      tree.Write(name, content);
    }
  }
}

TEST_F(EqualContentTest, PartitioningGivesThePairwiseResult) {
  options_.skip_empty_files = false;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    TempTree generated;
    MakeTree(generated, seed);
    for (bool same_ext : {false, true}) {
      for (bool self_scan : {false, true}) {
        options_.same_extension_only = same_ext;
        results_.folders = {{generated.Root(), {}}};
        // The flagged folder is added after the root, because Scan() cuts paths by the first
        // entry.
        if (self_scan) results_.folders.push_back({generated.Path("self/"), kNoSelfScan});
        std::string expected = Scan(&kPairwise);
        std::string actual = Scan(nullptr);
        EXPECT_EQ(actual, expected)
            << "seed " << seed << " sameExt " << same_ext << " selfScan " << self_scan;
        // Two empty results would agree without showing anything.
        EXPECT_FALSE(expected.empty());
      }
    }
  }
}

TEST_F(EqualContentTest, SameResultWhateverTheThreadCount) {
  MakeTree(tree_, 99);
  std::string reference;
  for (unsigned threads : {1u, 2u, 3u, 8u}) {
    // The first run, with one thread, sets the reference for the others.
    env_.processors = threads;
    std::string result = Scan();
    if (reference.empty()) reference = result;
    EXPECT_EQ(result, reference) << threads << " threads";
  }
  EXPECT_FALSE(reference.empty());
}

}  // namespace
}  // namespace quillane
