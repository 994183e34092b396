#include "engine/EqualContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/DFinderThread.h"
#include "engine/SelfScan.h"
#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

using test::SeededBytes;
using test::TFaultEnv;
using test::TTempTree;

// The plain procedure the partitioning must reproduce: block 0 of every record hashed from the
// last record to the first (unreadable ones removed), then every record compared with every
// record of its size through SameContent, pairs joined with AddPair.
void PairwisePreprocess(TScanContext& c) {
  int32_t n = 0;
  for (size_t i = c.Finder.Files.size(); i-- > 0;) {
    c.Finder.Progress.store(++n);
    TDImage* r = c.Finder.Files[i].get();
    if (!EnsureBlockHash(c.Env, *r, *c.BlockPool, 0)) c.Finder.RemoveFile(r);
  }
}
void PairwiseCompare(TScanContext& c) {
  TDFinder& f = c.Finder;
  f.Progress.store(1);
  f.Phase.store(2);
  for (size_t i = 0; i < f.Files.size(); ++i) {
    TDImage& a = *f.Files[i];
    if (a.Group != nullptr) continue;
    for (TDImage* b : f.SizeIndex.Bucket(a.Size)) {
      if (b == &a) continue;
      if (c.Settings.ScanEqualExtOnly && !b->SameExt(a)) continue;
      if (!MayCompare(a, *b)) continue;
      if (SameContent(c.Env, a, *b, *c.BlockPool)) f.AddPair(a, *b, 1.0f, false);
    }
  }
  f.Phase.store(3);
}
const TCompareMethod kPairwise{PairwisePreprocess, PairwiseCompare};

class EqualContentTest : public ::testing::Test {
 protected:
  EqualContentTest() : walker(env) { settings.FindMode = 0; }

  // Scans the folders (by default the tree) and returns the result as text: every group's
  // number, then its files (below the first folder) with their similarities, in order.
  std::string Scan(const TCompareMethod* method = nullptr) {
    if (finder.Folders.empty()) finder.Folders = {{tree.Root(), 0}};
    const std::string root = finder.Folders.front().Path;
    TDFinderThread worker(finder, settings, walker, env);
    worker.MethodOverride = method;
    worker.Execute();
    std::string out;
    for (const auto& g : finder.Groups) {
      out += "#" + std::to_string(g->Number) + "\n";
      for (const TDImage* r : g->Items)
        out += r->FullPath().substr(root.size()) + " " + std::to_string(r->Similarity) + "\n";
    }
    for (const auto& r : finder.Files)
      EXPECT_NE(r->Group, nullptr);
    return out;
  }

  TTempTree tree;
  TFaultEnv env;
  TSettings settings{env};
  TDFinder finder;
  TFindFile walker;
};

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
  b[35000] ^= 1;
  tree.Write("a", a);
  tree.Write("b", b);
  EXPECT_EQ(Scan(), "");
  // Both were read as far as block 1, and no further than needed.
  auto reads = env.Reads();
  EXPECT_EQ((reads[{tree.Path("a"), 32768}]), 1);
  EXPECT_EQ((reads[{tree.Path("b"), 32768}]), 1);
}

TEST_F(EqualContentTest, ThreeEqualAndOneDifferent) {
  std::string same = SeededBytes(5000, 2);
  tree.Write("A", same);
  tree.Write("B", same);
  tree.Write("C", same);
  tree.Write("D", SeededBytes(5000, 3));
  std::string result = Scan();
  EXPECT_EQ(finder.Groups.size(), 1u);
  EXPECT_EQ(finder.Groups[0]->Count(), 3u);
  EXPECT_EQ(result.find("D "), std::string::npos);
  EXPECT_EQ(finder.Files.size(), 3u);
}

TEST_F(EqualContentTest, SameExtensionRule) {
  for (const char* n : {"a.jpg", "b.JPG", "a.jpeg"})
    tree.Write(n, "identical");
  EXPECT_EQ(finder.Groups.size(), 0u);
  Scan();
  ASSERT_EQ(finder.Groups.size(), 1u);
  EXPECT_EQ(finder.Groups[0]->Count(), 3u);
  settings.ScanEqualExtOnly = true;
  Scan();
  ASSERT_EQ(finder.Groups.size(), 1u);
  ASSERT_EQ(finder.Groups[0]->Count(), 2u);
  for (const TDImage* r : finder.Groups[0]->Items)
    EXPECT_EQ(r->Ext(), ".jpg");
}

TEST_F(EqualContentTest, EmptyFilesOnlyWhenAsked) {
  tree.Write("e1", "");
  tree.Write("e2", "");
  EXPECT_EQ(Scan(), "");
  settings.SkipZeroFiles = false;
  Scan();
  ASSERT_EQ(finder.Groups.size(), 1u);
  for (const TDImage* r : finder.Groups[0]->Items)
    EXPECT_EQ(r->Similarity, 1.0f);
  EXPECT_TRUE(env.Opened().empty());  // nothing to read in an empty file
}

TEST_F(EqualContentTest, PoolHandsOutCountPlusOneBuffers) {
  TByteArrayPool pool(3, 16);
  std::vector<uint8_t*> taken;
  for (int i = 0; i < 4; ++i) {
    taken.push_back(pool.Acquire());
    ASSERT_NE(taken.back(), nullptr);
  }
  EXPECT_EQ(pool.Acquire(), nullptr);
  uint8_t foreign[16] = {};
  pool.Release(foreign);  // not the pool's: ignored
  EXPECT_EQ(pool.Acquire(), nullptr);
  pool.Release(taken[2]);
  EXPECT_EQ(pool.Acquire(), taken[2]);
}

TEST_F(EqualContentTest, UniqueSizesAreNeverOpenedAndBlocksReadOnce) {
  std::string big = SeededBytes(32768 + 1048576 + 100, 4);
  tree.Write("big1", big);
  tree.Write("big2", big);
  tree.Write("unique", SeededBytes(777, 5));
  tree.Write("u1.txt", "same size, other ext");
  tree.Write("u2.doc", "same size, other ext");
  settings.ScanEqualExtOnly = true;
  Scan();
  EXPECT_EQ(finder.Groups.size(), 1u);
  for (const std::string& p : env.Opened()) {
    EXPECT_NE(p, tree.Path("unique"));
    EXPECT_NE(p, tree.Path("u1.txt"));
  }
  auto reads = env.Reads();
  for (const auto& [key, count] : reads)
    EXPECT_EQ(count, 1) << key.first << " @" << key.second;
  for (const char* name : {"big1", "big2"})
    for (int64_t block : {0, 32768, 32768 + 1048576})
      EXPECT_EQ((reads.count({tree.Path(name), static_cast<uint64_t>(block)})), 1u) << block;
}

TEST_F(EqualContentTest, FilesThatVanishOrFailAreNeverGrouped) {
  std::string same = SeededBytes(40000, 6);
  for (const char* n : {"a", "b", "c", "d", "e"})
    tree.Write(n, same);
  std::string gone = tree.Path("b");
  env.BeforeOpenForReading = [&](const std::string& p) {
    if (p == gone) std::filesystem::remove(p);
  };
  env.UnopenableFiles = {tree.Path("c")};
  env.FailReadsFrom[tree.Path("d")] = 32768;  // block 0 reads, block 1 fails
  Scan();
  ASSERT_EQ(finder.Groups.size(), 1u);
  std::vector<std::string> members;
  for (const TDImage* r : finder.Groups[0]->Items)
    members.push_back(r->FullPath());
  EXPECT_EQ(members.size(), 2u);
  EXPECT_NE(std::find(members.begin(), members.end(), tree.Path("a")), members.end());
  EXPECT_NE(std::find(members.begin(), members.end(), tree.Path("e")), members.end());
}

TEST_F(EqualContentTest, FilesThatChangeSizeMeanwhile) {
  std::string same = SeededBytes(1000, 7);
  for (const char* n : {"grows", "shrinks", "stays1", "stays2"})
    tree.Write(n, same);
  env.BeforeOpenForReading = [&](const std::string& p) {
    if (p == tree.Path("grows")) std::ofstream(p, std::ios::app) << "more";
    if (p == tree.Path("shrinks")) std::filesystem::resize_file(p, 10);
  };
  Scan();
  ASSERT_EQ(finder.Groups.size(), 1u);
  ASSERT_EQ(finder.Groups[0]->Count(), 2u);
  for (const TDImage* r : finder.Groups[0]->Items)
    EXPECT_TRUE(r->Name().starts_with("stays"));
}

TEST_F(EqualContentTest, DeepPathsAreRead) {
  std::string p1 = tree.DeepFile("x", 25, 200, "deep content");
  std::string p2 = tree.DeepFile("y", 25, 200, "deep content");
  Scan();
  ASSERT_EQ(finder.Groups.size(), 1u);
  EXPECT_EQ(finder.Groups[0]->Items[0]->FullPath(), p1);
  EXPECT_EQ(finder.Groups[0]->Items[1]->FullPath(), p2);
}

// Generated trees: families of files of sizes around the block edges, each with copies that are
// identical or differ at one byte near an edge, under names whose extensions make the
// same-extension rule split classes, in folders one of which may not be compared with itself.
void MakeTree(const TTempTree& tree, uint32_t seed) {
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
    std::string base = SeededBytes(static_cast<size_t>(size), seed * 100 + family);
    int copies = 1 + static_cast<int>(rng() % 5);
    for (int c = 0; c < copies; ++c) {
      std::string content = base;
      if (size > 0 && rng() % 3 == 0) {
        int64_t at = edges[rng() % std::size(edges)];
        if (at >= size) at = size - 1;
        content[static_cast<size_t>(at)] ^= 0x5A;
      }
      std::string name = std::string(folders[rng() % std::size(folders)]) + "f" +
                         std::to_string(file++) + exts[rng() % std::size(exts)];
      tree.Write(name, content);
    }
  }
}

TEST_F(EqualContentTest, PartitioningGivesThePairwiseResult) {
  settings.SkipZeroFiles = false;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    TTempTree generated;
    MakeTree(generated, seed);
    for (bool sameExt : {false, true}) {
      for (bool selfScan : {false, true}) {
        settings.ScanEqualExtOnly = sameExt;
        finder.Folders = {{generated.Root(), 0}};
        if (selfScan) finder.Folders.push_back({generated.Path("self/"), kNoSelfScan});
        std::string expected = Scan(&kPairwise);
        std::string actual = Scan(nullptr);
        EXPECT_EQ(actual, expected)
            << "seed " << seed << " sameExt " << sameExt << " selfScan " << selfScan;
        EXPECT_FALSE(expected.empty());
      }
    }
  }
}

TEST_F(EqualContentTest, SameResultWhateverTheThreadCount) {
  MakeTree(tree, 99);
  std::string reference;
  for (unsigned threads : {1u, 2u, 3u, 8u}) {
    env.Processors = threads;
    std::string result = Scan();
    if (reference.empty()) reference = result;
    EXPECT_EQ(result, reference) << threads << " threads";
  }
  EXPECT_FALSE(reference.empty());
}

}  // namespace
}  // namespace quillane
