/*
 * Holds the line diff against a slow but simple reference: on random input, the lines DiffLines
 * leaves unmarked must be the same on both sides and as many as a plain table of common lengths
 * allows. Fixed cases pin the exact flags for line ends, empty text and one-sided lines, and the
 * last test covers the limit past which the diff gives up.
 */
#include "engine/LineDiff.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quillane {
namespace {

// The length of a longest common subsequence, by the plain table.
size_t PlainCommonLength(const std::vector<std::string_view>& a,
                         const std::vector<std::string_view>& b) {
  // t[i][j] is the common length of a from line i on and b from line j on. The extra row and
  // column stay 0, for a side with nothing left, and the loops run backwards because a cell reads
  // those at i + 1 and j + 1.
  std::vector<std::vector<size_t>> t(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
  for (size_t i = a.size(); i-- > 0;)
    for (size_t j = b.size(); j-- > 0;)
      t[i][j] = a[i] == b[j] ? t[i + 1][j + 1] + 1 : std::max(t[i + 1][j], t[i][j + 1]);
  return t[0][0];
}

std::vector<std::string_view> Kept(const std::vector<std::string_view>& lines,
                                   const std::vector<bool>& differs) {
  std::vector<std::string_view> kept;
  for (size_t i = 0; i < lines.size(); ++i)
    if (!differs[i]) kept.push_back(lines[i]);
  return kept;
}

// The lines left unmarked on both sides are the same lines in the same order, and as many as the
// longest common subsequence has: nothing shared is shown as differing.
void ExpectShortest(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  const LineDifferences d = DiffLines(a, b);
  ASSERT_FALSE(d.gave_up);
  // Sizes come first because Kept indexes the flags by line number.
  ASSERT_EQ(d.a.size(), a.size());
  ASSERT_EQ(d.b.size(), b.size());
  EXPECT_EQ(Kept(a, d.a), Kept(b, d.b));
  EXPECT_EQ(Kept(a, d.a).size(), PlainCommonLength(a, b));
}

TEST(LineDiffTest, MarksWhatEachSideHasAlone) {
  struct Case {
    const char* a;
    const char* b;
    std::vector<bool> a_differs, b_differs;
  };
  // A closing line break adds no empty last line, and \r\n counts as equal to \n.
  const Case cases[] = {
      {"", "", {}, {}},
      {"one\ntwo\n", "one\ntwo\n", {false, false}, {false, false}},
      {"one\ntwo\nthree", "one\n2\nthree", {false, true, false}, {false, true, false}},
      {"a\nb\n", "", {true, true}, {}},
      {"x\r\ny\r\n", "x\ny\nz\n", {false, false}, {false, false, true}},
      {"head\nmid\ntail\n", "mid\n", {true, false, true}, {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    const LineDifferences d = DiffLines(SplitLines(c.a), SplitLines(c.b));
    EXPECT_EQ(d.a, c.a_differs);
    EXPECT_EQ(d.b, c.b_differs);
  }
}

TEST(LineDiffTest, RandomEditsGiveAShortestScript) {
  std::mt19937 random(7);
  const std::string_view words[] = {"alpha", "beta", "gamma", "delta", ""};
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string_view> a, b;
    const int na = static_cast<int>(random() % 30), nb = static_cast<int>(random() % 30);
    for (int i = 0; i < na; ++i) a.push_back(words[random() % 5]);
    for (int i = 0; i < nb; ++i) b.push_back(words[random() % 5]);
    SCOPED_TRACE(round);
    ExpectShortest(a, b);
  }
}

TEST(LineDiffTest, GivesUpPastItsLimitButKeepsTheCommonEnds) {
  std::vector<std::string> storage;
  // Filled before a view is taken: growing the vector could move the strings and leave views
  // dangling.
  for (int i = 0; i < 100; ++i) storage.push_back(std::to_string(i));
  std::vector<std::string_view> a = {"same"}, b = {"same"};
  for (int i = 0; i < 50; ++i) a.push_back(storage[i]);
  for (int i = 50; i < 100; ++i) b.push_back(storage[i]);
  a.push_back("end");
  b.push_back("end");
  // The 50 middle lines of each side share nothing, so a full script takes 50 removals and 50
  // additions, far above the limit of 10.
  const LineDifferences d = DiffLines(a, b, 10);
  EXPECT_TRUE(d.gave_up);
  EXPECT_FALSE(d.a.front());
  EXPECT_FALSE(d.a.back());
  EXPECT_TRUE(d.a[1]);
  EXPECT_TRUE(d.b[50]);
  EXPECT_FALSE(DiffLines(a, b).gave_up);
}

}  // namespace
}  // namespace quillane
