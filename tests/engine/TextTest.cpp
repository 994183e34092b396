/*
 * Checks the helpers that count, display, split and share text, each test standing alone.
 */
#include "engine/Text.h"

#include <gtest/gtest.h>

namespace quillane {
namespace {

TEST(TextTest, CountsUtf16CodeUnits) {
  EXPECT_EQ(Utf16Length(""), 0u);
  EXPECT_EQ(Utf16Length("abc"), 3u);
  EXPECT_EQ(Utf16Length("caf\xC3\xA9"), 4u);        // é is one unit
  EXPECT_EQ(Utf16Length("\xF0\x9F\x98\x80x"), 3u);  // an emoji takes a surrogate pair
  // The literal is split because b is a hex digit and would be read as part of the \xFE escape.
  EXPECT_EQ(Utf16Length("a\xFF\xFE"
                        "b"),
            4u);                           // invalid bytes count one each
  EXPECT_EQ(Utf16Length("\xC0\xAF"), 2u);  // an overlong form is invalid
}

TEST(TextTest, ShowsInvalidBytesAsReplacementCharacters) {
  EXPECT_EQ(ToDisplayText("a\xFF"
                          "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(ToDisplayText("caf\xC3\xA9"), "caf\xC3\xA9");
}

TEST(TextTest, SplitsAtBarsOnly) {
  EXPECT_TRUE(SplitBar("").empty());
  EXPECT_EQ(SplitBar("*.tmp|*.bak"), (std::vector<std::string>{"*.tmp", "*.bak"}));
  // Spaces are kept and a closing bar adds an empty last item, whereas empty text gives no items.
  EXPECT_EQ(SplitBar(" a b |c|"), (std::vector<std::string>{" a b ", "c", ""}));
}

TEST(TextTest, SharedTextKeepsOneCopy) {
  SharedText a("folder/");
  SharedText b = a;
  EXPECT_TRUE(a.SameBlock(b));
  EXPECT_EQ(b.View(), "folder/");
  SharedText c(std::move(b));
  // The move leaves b empty; c keeps the text even when a, which shared it, is given another.
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(c.View(), "folder/");
  a = SharedText("other");
  EXPECT_EQ(c.View(), "folder/");
}

}  // namespace
}  // namespace quillane
