/*
 * Checks the name distance, its limited form and the name keys on tables and random keys, then
 * holds the similar-name and equal-size methods to plain double loops. For those comparisons two
 * harnesses are filled with the same files in the same order; one runs the loop, the other the
 * engine's method, and the texts of their groups must be equal. The candidate search is also
 * tested by itself, against the scores of all pairs. The random generators have fixed seeds, so a
 * failing case comes back on the next run.
 */
#include "engine/SimilarNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/SelfScan.h"
#include "support/MethodHarness.h"

namespace quillane {
namespace {

using test::MethodHarness;

// Gives the key with its extension kept and ASCII letters lowered, so the tests count edits
// between keys, not between raw bytes.
std::u16string U(const char* s) {
  return NameKey(s, false);
}

TEST(SimilarNamesTest, NameDistance) {
  struct Case {
    const char* p;
    const char* q;
    int32_t distance;
  };
  const Case cases[] = {
      {"abcd.txt", "abdc.txt", 1},  // one transposition
      {"aba", "bab", 1},            // the recurrence's own answer; the textbook gives 2
      {"", "", 0},
      {"abc", "", 3},
      {"", "xy", 2},
      {"kitten", "sitting", 3},
      {"same", "same", 0},
      {"photo", "photo (1)", 4},
      {"ab", "ba", 1},
      {"abcdef", "azcdef", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameDistance(U(c.p), U(c.q)), c.distance) << c.p << " / " << c.q;
    EXPECT_EQ(NameDistance(U(c.q), U(c.p)), c.distance) << c.q << " / " << c.p;
  }
  // One edit in eight units gives 1 - 1/8 = 0.875, which a double holds exactly.
  EXPECT_DOUBLE_EQ(NameSimilarity(U("abcd.txt"), U("abdc.txt")), 0.875);
  // Two empty keys have no length to divide by; they must count as equal.
  EXPECT_DOUBLE_EQ(NameSimilarity(U(""), U("")), 1.0);
}

// Up to its limit the banded form must give the true distance, and past it exactly limit + 1: a
// distance of 5 gives 3 under limit 2, and 5 under limit 6.
TEST(SimilarNamesTest, BandedDistanceAgreesWithinItsLimit) {
  // Few letters make many transpositions and alternating runs; letters past Latin-1 and keys
  // longer than 64 units take the other ways of counting.
  const std::u16string alphabets[] = {u"ab", u"abc", std::u16string{u'a', 0x4E00, 0xDC80},
                                      u"0123456789-_ ."};
  std::mt19937 rng(9);
  for (const std::u16string& letters : alphabets) {
    // Lengths are drawn below these bounds, so p has 0 to 13 units or 0 to 89, and empty keys are
    // tried too.
    for (size_t longest : {14u, 90u}) {
      for (int i = 0; i < 1500; ++i) {
        std::u16string p, q;
        for (size_t k = rng() % longest; k > 0; --k)
          p.push_back(letters[rng() % letters.size()]);
        // Half the time q is p with a few edits, so that distances fall near the limits.
        if (rng() % 2) {
          q = p;
          // An erase can empty q, and the loop must then stop, since rng() % q.size() would divide
          // by zero.
          for (size_t e = rng() % 4; e > 0 && !q.empty(); --e) {
            size_t at = rng() % q.size();
            switch (rng() % 4) {
              case 0:
                q[at] = letters[rng() % letters.size()];
                break;
              case 1:
                q.erase(at, 1);
                break;
              case 2:
                q.insert(at, 1, letters[rng() % letters.size()]);
                break;
              default:
                if (at + 1 < q.size()) std::swap(q[at], q[at + 1]);
                break;
            }
          }
        } else {
          for (size_t k = rng() % longest; k > 0; --k)
            q.push_back(letters[rng() % letters.size()]);
        }
        int32_t d = NameDistance(p, q);
        // No key exceeds 92 units (89 and three inserts), so limit 100 asks for the full distance.
        for (int32_t limit : {0, 1, 2, 4, 6, 20, 100})
          ASSERT_EQ(NameDistanceWithin(p, q, limit), std::min(d, limit + 1))
              << "keys of " << p.size() << " and " << q.size() << " units, case " << i;
      }
    }
  }
}

TEST(SimilarNamesTest, KeysAreLowerCasedUtf16) {
  EXPECT_EQ(NameKey("IMG_0001.JPG", false), NameKey("img_0001.jpg", false));
  EXPECT_EQ(NameKey("report.doc", true), u"report");
  // The only dot comes first, so the whole name is taken as the extension and an empty key is
  // left. This is why .profile and .bashrc group in the next test.
  EXPECT_EQ(NameKey(".profile", true), u"");
  EXPECT_EQ(NameKey("\xC3\x89t\xC3\xA9", false), u"\u00C9t\u00E9");  // only ASCII is lowered
  EXPECT_EQ(NameKey("\xF0\x9F\x98\x80", false).size(), 2u);          // a surrogate pair
  EXPECT_NE(NameKey("a\xFF", false), NameKey("a\xFE", false));       // invalid bytes stay apart
}

TEST(SimilarNamesTest, GroupsByNames) {
  struct Case {
    float similarity;
    bool ignore_ext;
    const char* a;
    const char* b;
    bool grouped;
  };
  // The threshold is inclusive: abcd.txt and abdc.txt score 0.875, so they group at 87.5 and no
  // longer at 87.6.
  const Case cases[] = {
      {100, false, "IMG_0001.jpg", "img_0001.JPG", true},
      {30, false, "IMG_0001.jpg", "img_0001.JPG", true},
      {99, true, "report.doc", "report.pdf", true},
      {100, true, "report.doc", "report.pdf", true},
      {100, false, "report.doc", "report.pdf", false},
      {99, true, ".profile", ".bashrc", true},
      {87.5, false, "abcd.txt", "abdc.txt", true},
      {87.6, false, "abcd.txt", "abdc.txt", false},
  };
  for (const Case& c : cases) {
    MethodHarness h;
    h.options.similarity = c.similarity;
    h.options.ignore_extensions = c.ignore_ext;
    h.Add("/d", c.a, 1);
    h.Add("/e", c.b, 1);
    h.Run(CompareSimilarNames);
    EXPECT_EQ(h.results.groups.size(), c.grouped ? 1u : 0u)
        << c.a << " " << c.b << " " << c.similarity;
  }
}

// Each unit of difference in length costs at least one edit, so shorter / longer is the highest
// score a pair can reach. The pair counter shows whether the method stopped there.
TEST(SimilarNamesTest, LengthTestSkipsPairsWithoutScoringThem) {
  for (size_t longer : {11u, 21u}) {
    MethodHarness h;
    h.options.similarity = 95;
    h.Add("/d", std::string(longer - 1, 'a'), 1);
    h.Add("/d", std::string(longer, 'a'), 1);
    h.Run(CompareSimilarNames);
    // 10 / 11 = 0.909 is skipped before any distance; 20 / 21 = 0.952 is compared.
    EXPECT_EQ(h.counters().compared_pairs.load(), longer == 11 ? 0u : 1u);
    EXPECT_EQ(h.results.groups.size(), longer == 11 ? 0u : 1u);
  }
}

// The plain double loop the index must reproduce.
void PairwiseNames(ScanContext& c) {
  ScanResult& f = c.results;
  const double t = static_cast<double>(c.options.similarity) / 100.0;
  std::vector<std::u16string> keys;
  for (const auto& r : f.files)
    keys.push_back(NameKey(r->Name(), c.options.ignore_extensions));
  for (size_t i = 0; i < f.files.size(); ++i) {
    for (size_t j = i + 1; j < f.files.size(); ++j) {
      FileRecord &a = *f.files[i], &b = *f.files[j];
      size_t s = std::min(keys[i].size(), keys[j].size()),
             l = std::max(keys[i].size(), keys[j].size());
      // Two empty keys have no ratio; they pass over this test and go on to score 1.0.
      if (l > 0 && t > static_cast<double>(s) / static_cast<double>(l)) continue;
      if (c.options.same_extension_only && !a.SameExt(b)) continue;
      // A pair with both files already grouped is passed over, even across two groups, so the
      // outcome depends on the order of pairs. The method under test must act as if it took them
      // by rising i, then rising j.
      if (a.group != nullptr && b.group != nullptr) continue;
      if (!MayCompare(a, b)) continue;
      double sim = c.options.similarity == 100.0f ? (keys[i] == keys[j] ? 1.0 : 0.0)
                                                  : NameSimilarity(keys[i], keys[j]);
      if (sim >= t) {
        a.similarity = b.similarity = static_cast<float>(sim);
        f.AddPair(a, b, static_cast<float>(sim), false);
      }
    }
  }
}

// Draws 160 names from 13 stems, so that close and equal names are common. The stems include an
// empty one, an alternating one, a non-ASCII one and one with an invalid byte. Edits come before
// the extension is added, so they leave it whole.
std::vector<std::string> GeneratedNames(uint32_t seed) {
  std::mt19937 rng(seed);
  const char* stems[] = {"IMG_00",     "Report final", "holiday", "track",          "notes", "a",
                         "",           "abab",         "DSC",     "Copy of budget", "x\xFF", "y",
                         "caf\xC3\xA9"};
  const char* exts[] = {".jpg", ".JPG", ".docx", ".txt", "", ".tar.gz"};
  std::vector<std::string> names;
  for (int i = 0; i < 160; ++i) {
    std::string n = stems[rng() % std::size(stems)];
    if (rng() % 2) n += std::to_string(rng() % 40);
    // Edits: a typo, a swap of neighbours, a case change, a copy suffix.
    switch (rng() % 6) {
      case 0:
        // This works on bytes, so it can overwrite half of the two-byte é and leave invalid UTF-8
        // for the keys to cope with.
        if (!n.empty()) n[rng() % n.size()] = static_cast<char>('a' + rng() % 26);
        break;
      case 1:
        if (n.size() >= 2) {
          size_t p = rng() % (n.size() - 1);
          std::swap(n[p], n[p + 1]);
        }
        break;
      case 2:
        for (char& ch : n)
          if (ch >= 'a' && ch <= 'z' && rng() % 2) ch = static_cast<char>(ch - 'a' + 'A');
        break;
      case 3:
        n += " (1)";
        break;
      default:
        break;
    }
    names.push_back(n + exts[rng() % std::size(exts)]);
  }
  return names;
}

TEST(SimilarNamesTest, IndexGivesThePlainLoopsResult) {
  size_t scored = 0, all = 0;
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    std::vector<std::string> names = GeneratedNames(seed);
    for (float similarity : {30.0f, 55.5f, 80.0f, 90.0f, 95.0f, 99.9f, 100.0f}) {
      for (int variant = 0; variant < 3; ++variant) {
        MethodHarness expected, actual;
        for (MethodHarness* h : {&expected, &actual}) {
          h->options.similarity = similarity;
          h->options.ignore_extensions = variant == 1;
          h->options.same_extension_only = variant == 2;
          for (size_t i = 0; i < names.size(); ++i)
            h->Add("/f" + std::to_string(i % 3), names[i], 1, i % 3 == 0 ? 1 : 0);
        }
        expected.Run(PairwiseNames);
        actual.Run(CompareSimilarNames);
        EXPECT_EQ(actual.Groups(), expected.Groups())
            << "seed " << seed << " similarity " << similarity << " variant " << variant;
        scored += actual.counters().compared_pairs.load();
        all += names.size() * (names.size() - 1) / 2;
      }
    }
  }
  // A run has 160 * 159 / 2 = 12720 pairs. The sum over the runs must show that the method scores
  // fewer; a single run may still score them all.
  EXPECT_LT(scored, all);
}

// A search may offer pairs that later score too low, but must not miss one that reaches the
// threshold.
TEST(SimilarNamesTest, EverySearchFindsEveryPairThatReaches) {
  // The generated names, and keys over more letters than the sketches have buckets for (so
  // that some letters share one) with runs of one letter past a bucket's count of 15: there the
  // candidates are held to the letter test itself.
  std::vector<std::vector<std::u16string>> corpora;
  for (uint32_t seed : {1u, 2u}) {
    std::vector<std::u16string>& keys = corpora.emplace_back();
    for (const std::string& name : GeneratedNames(seed))
      keys.push_back(NameKey(name, false));
  }
  std::mt19937 rng(4);
  std::vector<std::u16string>& wide = corpora.emplace_back();
  for (int i = 0; i < 120; ++i) {
    std::u16string key(rng() % 5 == 0 ? 18 : 0, u'q');
    for (size_t k = 4 + rng() % 20; k > 0; --k)
      key.push_back(static_cast<char16_t>(rng() % 3 == 0 ? 0x4E00 + rng() % 60 : 'a' + rng() % 26));
    wide.push_back(key);
    // This makes a near copy: one changed unit in a key of 25 scores 1 - 1/25 = 0.96, enough for
    // the highest threshold. The key has at least four units by now, so the modulus is not zero.
    key[rng() % key.size()] = static_cast<char16_t>(0x4E00 + rng() % 60);
    wide.push_back(key);
  }
  size_t candidates = 0, pairs = 0;
  for (const auto& keys : corpora) {
    for (double threshold : {0.3, 0.8, 0.95}) {
      for (auto search : {NameCandidates::Search::kCheaper, NameCandidates::Search::kIndex,
                          NameCandidates::Search::kScan}) {
        NameCandidates index(keys, threshold, search);
        NameCandidates::Scratch scratch = index.NewScratch();
        for (uint32_t i = 0; i < keys.size(); ++i) {
          const std::vector<uint32_t>& found = index.For(i, scratch);
          // The binary search below needs rising order, and a repeated candidate would offer the
          // same pair twice.
          ASSERT_TRUE(std::is_sorted(found.begin(), found.end()));
          ASSERT_TRUE(std::adjacent_find(found.begin(), found.end()) == found.end());
          for (uint32_t j : found) {
            // Later keys alone are offered, so a pair comes up once, from its lower index.
            ASSERT_GT(j, i);
            ASSERT_TRUE(index.MayReach(i, j));
          }
          for (uint32_t j = i + 1; j < keys.size(); ++j) {
            if (NameSimilarity(keys[i], keys[j]) >= threshold) {
              ASSERT_TRUE(std::binary_search(found.begin(), found.end(), j))
                  << "pair " << i << ", " << j << " at " << threshold << " lost by search "
                  << static_cast<int>(search);
            }
          }
          candidates += found.size();
          pairs += keys.size() - 1 - i;
        }
      }
    }
  }
  // Offering every later key would lose no pair, so this asks that the runs together leave out
  // more than three quarters.
  EXPECT_LT(candidates, pairs / 4);
}

TEST(SimilarNamesTest, EqualSizes) {
  MethodHarness h;
  h.options.skip_empty_files = false;
  // The name takes the number of files added so far, so f0 has 100 bytes, and f7, the one file of
  // 7 bytes, stays ungrouped.
  for (int64_t size : {100, 200, 0, 100, 200, 0, 0, 7})
    h.Add("/d/", "f" + std::to_string(h.results.files.size()), size);
  h.Run(CompareEqualSize);
  EXPECT_EQ(h.Groups(),
            "#1: /d/f0=1.000000 /d/f3=1.000000\n"
            "#2: /d/f1=1.000000 /d/f4=1.000000\n"
            "#3: /d/f2=1.000000 /d/f5=1.000000 /d/f6=1.000000\n");
}

// The plain loop of the equal-size method.
void PairwiseSizes(ScanContext& c) {
  ScanResult& f = c.results;
  for (size_t i = 0; i < f.files.size(); ++i)
    for (size_t j = i + 1; j < f.files.size(); ++j) {
      FileRecord &a = *f.files[i], &b = *f.files[j];
      // MayCompare can refuse a pair of equal size, so files of one size need not end in one
      // group, and grouping by size alone could give another result.
      if ((a.group == nullptr || b.group == nullptr) && a.size == b.size && MayCompare(a, b))
        f.AddPair(a, b, 1.0f, false);
    }
}

TEST(SimilarNamesTest, EqualSizesGiveThePlainLoopsResultWithSelfScanFolders) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    MethodHarness expected, actual;
    for (int i = 0; i < 120; ++i) {
      // Six sizes over 120 files make large sets of equal size; about a quarter of the files get
      // entry 0, the rest 1 to 3. The values are drawn before the inner loop, so both harnesses
      // hold the same files.
      int64_t size = rng() % 6;
      auto entry = static_cast<uint16_t>(rng() % 4 == 0 ? 0 : rng() % 3 + 1);
      for (MethodHarness* h : {&expected, &actual})
        h->Add("/e" + std::to_string(entry), "f" + std::to_string(i), size, entry);
    }
    expected.Run(PairwiseSizes);
    actual.Run(CompareEqualSize);
    EXPECT_EQ(actual.Groups(), expected.Groups()) << "seed " << seed;
  }
}

}  // namespace
}  // namespace quillane
