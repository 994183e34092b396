/*
 * Compares byte counts and floats with the exact texts expected for them, one table of cases per
 * formatter.
 */
#include "engine/NumberText.h"

#include <gtest/gtest.h>

namespace quillane {
namespace {

TEST(NumberTextTest, ByteSizeTexts) {
  struct Case {
    int64_t bytes;
    const char* text;
  };
  // From 1024 up, three digits are shown and the rest is cut, not rounded: 10239 / 1024 is 9.999
  // and gives 9.99. A quotient of 1000 moves on to the next unit, so 1024000 gives 0.97 MB.
  const Case cases[] = {
      {0, "0 bytes"},        {532, "532 bytes"},    {1023, "1023 bytes"},    {1024, "1.00 KB"},
      {1484, "1.44 KB"},     {10239, "9.99 KB"},    {10240, "10.0 KB"},      {102399, "99.9 KB"},
      {102400, "100 KB"},    {1023999, "999 KB"},   {1024000, "0.97 MB"},    {1048576, "1.00 MB"},
      {12897484, "12.2 MB"}, {128974848, "123 MB"}, {1073741824, "1.00 GB"}, {INT64_MAX, "7.99 EB"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatByteSize(c.bytes), c.text) << c.bytes;
}

TEST(NumberTextTest, FloatTextsUseADotWhateverTheLocale) {
  struct Case {
    float value;
    const char* text;
  };
  // The texts carry up to 15 significant digits of the float's exact value, so 96.3f shows its
  // binary rounding while 95.5f, which is exact, stays short.
  const Case cases[] = {{95.0f, "95"},
                        {95.5f, "95.5"},
                        {96.3f, "96.3000030517578"},
                        {0.97f, "0.970000028610229"},
                        {1.0f, "1"},
                        {0.0f, "0"},
                        {30.0f, "30"},
                        {99.9f, "99.9000015258789"}};
  for (const Case& c : cases)
    EXPECT_EQ(FormatFloatDot(c.value), c.text);
}

}  // namespace
}  // namespace quillane
