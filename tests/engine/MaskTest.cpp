/*
 * Runs mask matching over a table of text and mask pairs, then word matching over two fixed names.
 */
#include "engine/Mask.h"

#include <gtest/gtest.h>

namespace quillane {
namespace {

TEST(MaskTest, Masks) {
  struct Case {
    const char* text;
    const char* mask;
    bool matches;
  };
  const Case cases[] = {
      {"dsc0001", "dsc????", true},
      {"dsc0001", "DSC*", true},
      {"dsc01", "dsc????", false},
      {"abc", "a*c", true},
      {"ac", "a*c", true},
      {"abd", "a*c", false},
      {"img_4", "img_[0-9]", true},
      {"img_x", "img_[0-9]", false},
      {"img_x", "img_[!0-9]", true},
      {"a[b", "a[b", true},
      {"", "*", true},
      {"", "", true},
      {"\xC3\xA9t\xC3\xA9", "?t?", true},  // a character, not a byte
      {"x\xFFy", "x?y", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesMask(c.text, c.mask), c.matches) << c.text << " ~ " << c.mask;
  // A word is found inside the text whatever its letter case; an empty word matches nothing,
  // whereas the table above lets an empty mask match an empty text.
  EXPECT_TRUE(MatchesWord("holiday - copy (2)", "Copy"));
  EXPECT_FALSE(MatchesWord("holiday", ""));
}

}  // namespace
}  // namespace quillane
