/*
 * Pins the packed 32-bit date and time format by fixed values: packing, clamping to 1980 through
 * 2107, reading back, and an order that holds past the sign bit.
 */
#include "engine/DosDateTime.h"

#include <gtest/gtest.h>

namespace quillane {
namespace {

TEST(DosDateTimeTest, PacksCalendarTimesInTheFatLayout) {
  struct Case {
    CalendarTime time;
    int32_t packed;
  };
  // Year since 1980, month and day fill the high 16 bits; hour, minute and halved seconds the low
  // 16. 2016-05-24 gives 18616, 12:30:00 gives 25536, and 18616 * 65536 + 25536 is 1220043712.
  const Case cases[] = {
      {{2016, 5, 24, 12, 30, 0}, 1220043712},
      {{1980, 1, 1, 0, 0, 0}, 0x00210000},
      {{1980, 1, 1, 0, 0, 59}, 0x0021001D},  // seconds are stored halved
      {{2107, 12, 31, 23, 59, 58}, static_cast<int32_t>(0xFF9FBF7Du)},
      {{1970, 6, 1, 10, 0, 0}, 0x00210000},  // before 1980: the first packable time
      {{2200, 1, 1, 0, 0, 0}, static_cast<int32_t>(0xFF9FBF7Du)},  // after 2107: the last
  };
  for (const Case& c : cases)
    EXPECT_EQ(PackDosDateTime(c.time), c.packed) << c.time.year;
}

TEST(DosDateTimeTest, TakesUtcTimeStampsAsTheyAre) {
  // 2016-05-24 12:30:00 UTC.
  EXPECT_EQ(DosDateTimeFromUtc(1464093000), 1220043712);
  CalendarTime t;
  ASSERT_TRUE(UnpackDosDateTime(DosDateTimeFromUtc(951782400 + 86399), t));  // 2000-02-29 23:59:59
  EXPECT_EQ(t.year, 2000);
  EXPECT_EQ(t.month, 2);
  EXPECT_EQ(t.day, 29);
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.second, 58);
  EXPECT_EQ(DosDateTimeFromUtc(-1), 0x00210000);  // 1969: clamped to 1980
}

TEST(DosDateTimeTest, RejectsValuesThatAreNoDate) {
  CalendarTime t;
  EXPECT_FALSE(UnpackDosDateTime(0, t));  // month 0
  // Packing does not check the day against the month; unpacking does.
  EXPECT_FALSE(UnpackDosDateTime(PackDosDateTime({2021, 4, 31, 0, 0, 0}), t));
  EXPECT_FALSE(UnpackDosDateTime(PackDosDateTime({2021, 2, 29, 0, 0, 0}), t));
  EXPECT_TRUE(UnpackDosDateTime(PackDosDateTime({2024, 2, 29, 0, 0, 0}), t));
}

TEST(DosDateTimeTest, DatesFrom2044OnStillCompareAfterEarlierOnes) {
  int32_t y2043 = PackDosDateTime({2043, 12, 31, 0, 0, 0});
  int32_t y2044 = PackDosDateTime({2044, 1, 1, 0, 0, 0});
  // 2044 is year 64 of the format, which needs the top bit of the field.
  EXPECT_LT(y2044, 0);  // the sign bit is set
  EXPECT_TRUE(DosDateBefore(y2043, y2044));
  EXPECT_FALSE(DosDateBefore(y2044, y2043));
}

}  // namespace
}  // namespace quillane
