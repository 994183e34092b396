/*
 * Checks the comparison of files by similar content at three levels: the suffix array, the
 * similarity of one pair of files, and whole scans run through ScanWorker. Files are written to a
 * temporary tree and read through FaultEnv, which records opens and reads and lets a test step in
 * before a file is opened. That record is how the tests show work that was not done, such as
 * blocks never read after an early end. Contents come from fixed seeds, so each run compares the
 * same bytes.
 */
#include "engine/SimilarContent.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string_view>

#include "engine/ScanWorker.h"
#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

using test::FaultEnv;
using test::SeededBytes;
using test::TempTree;

class SimilarContentTest : public ::testing::Test {
 protected:
  SimilarContentTest() : walker_(env_) {
    options_.method = CompareMethod::SimilarContent;
    pools_ = {std::make_shared<ByteArrayPool>(2, 1048576),
              std::make_shared<ByteArrayPool>(4, 32769), std::make_shared<IntArrayPool>(4, 32769)};
  }
  // Takes the sizes from the written files and starts both without a fingerprint, so nothing
  // carries over from an earlier comparison. The low default threshold keeps moderately different
  // files from being cut short before their value is known.
  double Similarity(const std::string& a, const std::string& b, double threshold = 0.3) {
    SimilarFile fa{tree_.Path(a), static_cast<int64_t>(tree_.Read(a).size()), std::nullopt};
    SimilarFile fb{tree_.Path(b), static_cast<int64_t>(tree_.Read(b).size()), std::nullopt};
    SimilarityResult s = SimilarityTo(env_, fa, fb, pools_, threshold);
    EXPECT_TRUE(s.ok);
    return s.value;
  }
  // Scans the whole tree unless folders are given, and returns the groups as text, one line each,
  // such as "#1: a=1.000000 b=0.990000". An empty string therefore means that no group was formed.
  std::string Scan(std::vector<ScanFolder> folders = {}) {
    results_.folders = folders.empty() ? std::vector<ScanFolder>{{tree_.Root(), {}}} : folders;
    ScanWorker worker(results_, options_, walker_, env_);
    // Hooks in env_ reach the running worker through this pointer, so it must be set before
    // Execute() and is null again once the scan has ended.
    worker_ = &worker;
    worker.Execute();
    worker_ = nullptr;
    compared_pairs_ = worker.Counters().compared_pairs.load();
    std::string out;
    for (const auto& g : results_.groups) {
      out += "#" + std::to_string(g->number) + ":";
      for (const FileRecord* r : g->items)
        out += " " + std::string(r->Name()) + "=" + std::to_string(r->similarity);
      out += "\n";
    }
    return out;
  }
  TempTree tree_;
  FaultEnv env_;
  ScanOptions options_;
  ScanResult results_;
  FolderWalker walker_;
  SimilarPools pools_;
  ScanWorker* worker_ = nullptr;  // the worker of the running Scan()
  uint64_t compared_pairs_ = 0;   // as the latest Scan() counted them
};

TEST(SuffixArrayTest, SortsEverySuffixWithTheEmptyOneFirst) {
  std::mt19937 rng(5);
  // The last text holds zero bytes, so it needs its explicit length; it also has bytes above 127,
  // which must sort as unsigned.
  std::vector<std::string> texts = {
      "", "a", "banana", "aaaaaaaaaaaa", "abababababab", std::string("\xff\x00\xff\x00\x01", 5)};
  for (int i = 0; i < 20; ++i) {
    std::string t(rng() % 3000, '\0');
    // Alphabets run from 1 to 255 values. The small ones give long repeats, down to a text of
    // nothing but zero bytes, where suffixes differ only by length.
    int alphabet = 1 + static_cast<int>(rng() % 255);
    for (char& c : t)
      c = static_cast<char>(rng() % alphabet);
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    auto n = static_cast<int32_t>(t.size());
    // The result has one entry more than the text, for the empty suffix: "banana" gives 6, 5, 3,
    // 1, 0, 4, 2. The three work arrays are each given 257 entries beyond the text's length.
    std::vector<int32_t> sa(t.size() + 1), a(t.size() + 257), b(t.size() + 257), c(t.size() + 257);
    SuffixArray(reinterpret_cast<const uint8_t*>(t.data()), n, sa.data(), a.data(), b.data(),
                c.data());
    std::vector<int32_t> expected(t.size() + 1);
    std::iota(expected.begin(), expected.end(), 0);
    // string_view compares bytes as unsigned and puts a prefix before the longer text, which is
    // the order expected of the suffix array.
    std::sort(expected.begin(), expected.end(), [&](int32_t x, int32_t y) {
      return std::string_view(t).substr(static_cast<size_t>(x)) <
             std::string_view(t).substr(static_cast<size_t>(y));
    });
    EXPECT_EQ(sa, expected) << "length " << t.size();
  }
}

TEST_F(SimilarContentTest, IdenticalFilesAreEqualByTheirFingerprints) {
  std::string data = SeededBytes(300000, 1);
  tree_.Write("a", data);
  tree_.Write("b", data);
  SimilarFile fa{tree_.Path("a"), 300000, std::nullopt}, fb{tree_.Path("b"), 300000, std::nullopt};
  // The fingerprints are stored back into fa and fb, and the computed flags tell which of them
  // this call had to make.
  SimilarityResult s = SimilarityTo(env_, fa, fb, pools_, 0.95);
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.value, 1.0f);
  EXPECT_TRUE(s.computed[0] && s.computed[1]);
  EXPECT_EQ(*fa.fingerprint, *fb.fingerprint);
  // No diff ran: the byte buffers were never taken.
  EXPECT_EQ(env_.Reads().count({tree_.Path("a"), 0}), 1u);
}

TEST_F(SimilarContentTest, ScatteredChangesOfOnePercent) {
  std::string data = SeededBytes(65536, 2), changed = data;
  std::mt19937 rng(3);
  // 655 of 65536 bytes is about 1 percent. A place drawn twice is flipped back, so slightly fewer
  // bytes may differ, which the bounds around 0.99 allow for.
  for (int i = 0; i < 655; ++i) {
    size_t at = rng() % changed.size();
    changed[at] = static_cast<char>(changed[at] ^ 0x55);
  }
  tree_.Write("original.bin", data);
  tree_.Write("changed.bin", changed);
  double s = Similarity("original.bin", "changed.bin");
  EXPECT_GT(s, 0.985);
  EXPECT_LT(s, 0.995);
  // The option is a percentage, while SimilarityTo takes a fraction. At about 99 percent the pair
  // passes 95 and fails 99.5.
  options_.similarity = 95;
  EXPECT_FALSE(Scan().empty());
  options_.similarity = 99.5f;
  EXPECT_TRUE(Scan().empty());
}

TEST_F(SimilarContentTest, InsertedBytesCountAboutTheirNumber) {
  std::string data = SeededBytes(20000, 4);
  std::string inserted = data.substr(0, 100) + "ABCDEFGHIJ" + data.substr(100);
  tree_.Write("small", data);
  tree_.Write("inserted", inserted);
  // Turns the similarity back into a number of differing bytes: 0.9995 would be 0.0005 * 20000 =
  // 10, the length of the insertion.
  double count = (1.0 - Similarity("small", "inserted")) * 20000;
  EXPECT_GE(count, 9.5);
  EXPECT_LE(count, 12.5);
}

TEST_F(SimilarContentTest, SizesTooFarApartNeverPair) {
  tree_.Write("a", std::string(100, 'x'));
  tree_.Write("b", std::string(200, 'x'));
  // Sizes of 100 and 200 allow at most half of the larger file to match, below the 60 percent
  // asked for, so the pair is ruled out without opening either file.
  options_.similarity = 60;
  EXPECT_EQ(Scan(), "");
  EXPECT_EQ(compared_pairs_, 0u);
  EXPECT_TRUE(env_.Opened().empty());
}

TEST_F(SimilarContentTest, DifferentFilesStopEarly) {
  tree_.Write("a", SeededBytes(327680, 5));
  tree_.Write("b", SeededBytes(327680, 6));
  SimilarFile fa{tree_.Path("a"), 327680, std::nullopt}, fb{tree_.Path("b"), 327680, std::nullopt};
  // Giving up early is still a valid result: ok stays true and the value is 0, unlike a stopped
  // comparison, where ok is false.
  SimilarityResult s = SimilarityTo(env_, fa, fb, pools_, 0.95);
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.value, 0.0f);
  // Past the fingerprints, only the first 32 KiB block of each was diffed.
  EXPECT_EQ(env_.Reads().count({tree_.Path("a"), 32768}), 0u);
}

TEST_F(SimilarContentTest, AComparisonUnderWayEndsWhenStopIsRequested) {
  // Equal sizes stop in the fingerprint, unequal ones in the diff; neither reads a byte after.
  for (size_t second_size : {327680u, 300000u}) {
    tree_.Write("a", SeededBytes(327680, 5));
    tree_.Write("b", SeededBytes(second_size, 6));
    // A new environment for each size starts with an empty record of reads, and keeps the stopping
    // hook away from env_.
    FaultEnv env;
    std::stop_source stop;
    env.before_open_for_reading = [&](const std::string&) { stop.request_stop(); };
    SimilarFile fa{tree_.Path("a"), 327680, std::nullopt};
    SimilarFile fb{tree_.Path("b"), static_cast<int64_t>(second_size), std::nullopt};
    // The threshold must stay below 300000 / 327680, about 0.92, or the unequal pair could be
    // turned down by size before any file is opened.
    SimilarityResult s = SimilarityTo(env, fa, fb, pools_, 0.5, stop.get_token());
    EXPECT_FALSE(s.ok) << second_size;
    EXPECT_TRUE(env.Reads().empty()) << second_size;
  }
}

TEST_F(SimilarContentTest, UnreadableFilesGiveNoResult) {
  std::string data = SeededBytes(5000, 7);
  tree_.Write("a", data);
  // One byte in 5000 differs, so the files are near-copies and only the failed open accounts for
  // the empty result.
  data[10] ^= 1;
  tree_.Write("b", data);
  env_.unopenable_files = {tree_.Path("b")};
  EXPECT_EQ(Scan(), "");
}

// Near-copies: edits, insertions and truncations of a few originals.
void MakeNearCopies(const TempTree& tree, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int family = 0; family < 6; ++family) {
    // Each family has its own seed, so files of different families share no content by design; the
    // lengths run from 20000 to 79999 bytes.
    std::string base = SeededBytes(20000 + rng() % 60000, seed * 10 + family);
    for (int copy = 0; copy < 4; ++copy) {
      std::string c = base;
      switch (rng() % 4) {
        case 0:
          for (int k = 0; k < 50; ++k)
            c[rng() % c.size()] ^= 0x21;
          break;
        case 1:
          c.insert(rng() % c.size(), std::string(30, 'Z'));
          break;
        case 2:
          // Cuts off 2 percent, the largest change made here: 50000 bytes become 49000, still
          // above the 96 percent the scan below asks for.
          c.resize(c.size() - c.size() / 50);
          break;
        default:
          break;
      }
      // Odd and even copies go to different folders, so every family is spread over both.
      tree.Write((copy % 2 ? "x/" : "y/") + std::to_string(family) + "_" + std::to_string(copy), c);
    }
  }
}

TEST_F(SimilarContentTest, OneWorkerAndManyGiveTheSameResult) {
  MakeNearCopies(tree_, 11);
  options_.similarity = 96;
  std::string reference;
  for (unsigned workers : {1u, 2u, 5u}) {
    env_.processors = workers;
    // The text holds group numbers, member order and similarities, so equality also demands that
    // the order in which comparisons finish leaves no trace.
    std::string result = Scan();
    if (reference.empty()) reference = result;
    EXPECT_EQ(result, reference) << workers << " workers";
  }
  // Guards against runs that agree only because none of them found anything.
  EXPECT_FALSE(reference.empty());
}

TEST_F(SimilarContentTest, SelfScanFoldersCompareOnlyWithOtherFolders) {
  std::string data = SeededBytes(8000, 8), near = data;
  near[4000] ^= 1;
  tree_.Write("flagged/a", data);
  tree_.Write("flagged/b", near);
  // Both files lie in the flagged folder, so they are not paired although they differ in a single
  // bit.
  EXPECT_EQ(Scan({{tree_.Root(), {}}, {tree_.Path("flagged/"), kNoSelfScan}}), "");
  tree_.Write("other/c", data);
  // The new file has the same bytes as a, so its similarity is 1 whether it opens the group or
  // joins it.
  std::string groups = Scan({{tree_.Root(), {}}, {tree_.Path("flagged/"), kNoSelfScan}});
  EXPECT_NE(groups.find("c=1.000000"), std::string::npos) << groups;
  EXPECT_EQ(results_.groups.size(), 1u);
  EXPECT_EQ(results_.groups[0]->Count(), 3u);  // a and b each joined through c
}

TEST_F(SimilarContentTest, StoppingEndsQueuedComparisonsAtOnce) {
  // Three contents are repeated four times at one size, so size rules out none of the 12 * 11 / 2
  // = 66 possible pairs.
  for (int i = 0; i < 12; ++i)
    tree_.Write("f" + std::to_string(i), SeededBytes(30000, 20 + i % 3));
  // The stop is requested before the first file is opened, while comparisons may already be
  // waiting their turn.
  env_.before_open_for_reading = [this](const std::string&) { worker_->RequestStop(); };
  options_.similarity = 30;
  Scan();
  EXPECT_LE(env_.Opened().size(), 8u);  // a few comparisons were under way; the rest never ran
}

}  // namespace
}  // namespace quillane
