#include "engine/LargeVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>

namespace quillane {
namespace {

// Storage below and above the size that comes from AllocateLarge, and across it while growing:
// every element must survive growing, copying, moving and shrinking, and each block must go
// back the way it came (a wrong size or way would crash or trip the sanitizers).
TEST(LargeVectorTest, KeepsItsElementsOnEitherSideOfTheLargeSize) {
  constexpr size_t kLarge = LargeAllocator<uint64_t>::kLargeBytes / sizeof(uint64_t);
  for (size_t count : {size_t{0}, size_t{1}, kLarge - 1, kLarge, kLarge + 1, 5 * kLarge + 7}) {
    SCOPED_TRACE(count);
    LargeVector<uint64_t> values(count);
    std::iota(values.begin(), values.end(), uint64_t{1000});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values.data()) % alignof(std::max_align_t), 0u);
    LargeVector<uint64_t> copy = values;
    LargeVector<uint64_t> moved = std::move(copy);
    for (size_t i = 0; i < 3 * kLarge; ++i)
      moved.push_back(i);
    ASSERT_EQ(moved.size(), count + 3 * kLarge);
    for (size_t i = 0; i < count; ++i)
      ASSERT_EQ(moved[i], 1000 + i);
    for (size_t i = 0; i < 3 * kLarge; ++i)
      ASSERT_EQ(moved[count + i], i);
    moved.resize(count);
    moved.shrink_to_fit();
    EXPECT_TRUE(std::equal(moved.begin(), moved.end(), values.begin(), values.end()));
  }
}

}  // namespace
}  // namespace quillane
