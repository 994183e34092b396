/*
 * Checks the rules that decide whether a file meets a set of criteria, and when a scan filter
 * built on them would let no file through. Files here are plain facts, a folder, a name, a size
 * and three dates, so nothing is read from disk. A table runs single criteria under both ways of
 * combining them, smaller tests cover several criteria at once and a bound of zero, and the last
 * test holds LeavesOutEverything against a trial of many sizes and dates around the bounds.
 */
#include "engine/FileCriteria.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/DosDateTime.h"
#include "engine/ScanOptions.h"

namespace quillane {
namespace {

const int32_t k2001 = PackDosDateTime({2001, 1, 1, 0, 0, 0});
// 2050 sets the sign bit of the packed value, so a plain signed comparison would put it before
// 2001; the date cases below make use of this.
const int32_t k2050 = PackDosDateTime({2050, 1, 1, 0, 0, 0});

// A file of /data/skip/cache/ unless the path says otherwise; created in 2001, modified in 2050.
struct File {
  std::string folder = "/data/skip/cache/";
  std::string name = "a";
  int64_t size = 1;
  FileFacts Facts() const { return {folder, name, size, {k2001, k2050, k2001}}; }
};

File Named(const std::string& name, int64_t size = 1) {
  File f;
  f.name = name;
  f.size = size;
  return f;
}

// One active criterion at a time: the file meets it or not.
TEST(FileCriteriaTest, EachCriterion) {
  struct Case {
    const char* what;
    std::function<void(FileCriteria&)> set;
    File file;
    bool meets;
  };
  // The helpers return a setter that is run later, in the loop, so it captures its arguments by
  // value.
  auto ext = [](const char* t) { return [t](FileCriteria& c) { c.extensions.Set(t); }; };
  auto words = [](const char* t, bool full_path) {
    return [t, full_path](FileCriteria& c) {
      c.name_words_on = true;
      c.name_words_see_full_path = full_path;
      c.name_words.Set(t);
    };
  };
  auto smaller = [](int64_t v, SizeUnit unit) {
    return [v, unit](FileCriteria& c) { c.smaller = {true, v, unit}; };
  };
  auto bigger = [](int64_t v, SizeUnit unit) {
    return [v, unit](FileCriteria& c) { c.bigger = {true, v, unit}; };
  };
  auto folder_words = [](const char* t) {
    return [t](FileCriteria& c) {
      c.folder_words_on = true;
      c.folder_words.Set(t);
    };
  };
  // Size bounds are strict and units count in 1024s: 2 KiB is 2048, which 2047 is below and 2048
  // is not; 1 MiB is 1048576, so 1048577 is the smallest size above it. Items in a pattern list
  // are separated by a bar, one matching item is enough, and case is ignored.
  const std::vector<Case> cases = {
      {"extension, any case", ext("*.tmp|*.log"), Named("a.LOG"), true},
      {"another extension", ext("*.tmp|*.log"), Named("a.txt"), false},
      {"no extension", ext("*.JPG"), Named("README"), false},
      {"the item for no extension", ext("*"), Named("README"), true},
      {"a mask", words("DSC*|0001", false), Named("DSC0001.jpg"), true},
      {"a word", words("copy", false), Named("holiday - Copy (2).png"), true},
      {"words are off", [](FileCriteria& c) { c.name_words.Set("DSC*"); }, Named("DSC0001.jpg"),
       false},
      {"the extension is never seen", words("jpg", false), Named("a.jpg"), false},
      {"a set in a mask", words("IMG_[0-9]*", false), Named("img_42.png"), true},
      {"outside the set", words("IMG_[0-9]*", false), Named("img_x.png"), false},
      {"the folder unseen", words("skip", false), Named("a.jpg"), false},
      {"the full path", words("skip", true), Named("a.jpg"), true},
      {"an empty word", words("", false), Named("a.jpg"), false},
      {"below 2 KiB", smaller(2, SizeUnit::KiB), Named("a", 2047), true},
      {"not below 2 KiB", smaller(2, SizeUnit::KiB), Named("a", 2048), false},
      {"a lower bound of 0", smaller(0, SizeUnit::Bytes), Named("a", 0), false},
      {"above 1 MiB", bigger(1, SizeUnit::MiB), Named("a", 1048577), true},
      {"not above 1 MiB", bigger(1, SizeUnit::MiB), Named("a", 1048576), false},
      {"created before 2010",
       [](FileCriteria& c) {
         c.older = {true, PackDosDateTime({2010, 1, 1, 0, 0, 0}), DateKind::Created};
       },
       File(), true},
      {"modified in 2050 is not before 2010",
       [](FileCriteria& c) {
         c.older = {true, PackDosDateTime({2010, 1, 1, 0, 0, 0}), DateKind::Modified};
       },
       File(), false},
      {"after 2040 despite the sign bit",
       [](FileCriteria& c) {
         c.newer = {true, PackDosDateTime({2040, 1, 1, 0, 0, 0}), DateKind::Modified};
       },
       File(), true},
      {"in a folder", [](FileCriteria& c) { c.folders = {"/data/skip/"}; }, File(), true},
      {"not in a folder", [](FileCriteria& c) { c.folders = {"/data/keep/"}; }, File(), false},
      {"a word in the folder", folder_words("CACHE"), File(), true},
      {"a mask on the folder", folder_words("/data/s?ip/*"), File(), true},
      {"folder words are off", [](FileCriteria& c) { c.folder_words.Set("cache"); }, File(), false},
  };
  // With a single criterion active, any-of and all-of have to agree, so one expected value serves
  // for both.
  for (Combine combine : {Combine::AnyOf, Combine::AllOf}) {
    for (const Case& c : cases) {
      FileCriteria criteria;
      c.set(criteria);
      CriteriaRules rules;
      rules.combine = combine;
      // With the criterion off (words set but not switched on) AllOf has nothing active.
      bool expected = c.meets;
      if (combine == Combine::AllOf && (std::string(c.what).ends_with("are off"))) expected = false;
      EXPECT_EQ(criteria.Matches(c.file.Facts(), rules), expected) << c.what;
    }
  }
}

TEST(FileCriteriaTest, AllOfNeedsEveryActiveCriterion) {
  FileCriteria c;
  CriteriaRules rules;
  rules.combine = Combine::AllOf;
  rules.nothing_active_meets = true;
  EXPECT_TRUE(c.Matches(Named("anything").Facts(), rules));
  rules.nothing_active_meets = false;
  EXPECT_FALSE(c.Matches(Named("anything").Facts(), rules));
  c.extensions.Set("*.jpg");
  EXPECT_TRUE(c.Matches(Named("a.jpg").Facts(), rules));
  EXPECT_FALSE(c.Matches(Named("a.png").Facts(), rules));
  c.smaller.on = true;  // active with a bound of 0: never met
  EXPECT_FALSE(c.Matches(Named("a.jpg").Facts(), rules));
  // Switched off again, since under all-of it would fail the files below whatever their folder.
  c.smaller.on = false;
  // The folder list and the folder words count as one criterion: either one meets it.
  c.folders = {"/photos/"};
  c.folder_words_on = true;
  c.folder_words.Set("camera");
  File photo = Named("a.jpg");
  // A folder below a listed one counts as in it; the word "camera" does not occur here, so the
  // list alone meets the criterion.
  photo.folder = "/photos/2019/";
  EXPECT_TRUE(c.Matches(photo.Facts(), rules));
  photo.folder = "/home/camera/";
  EXPECT_TRUE(c.Matches(photo.Facts(), rules));
  // The extension still matches, so the failure comes from the folder criterion.
  photo.folder = "/home/docs/";
  EXPECT_FALSE(c.Matches(photo.Facts(), rules));
}

// An upper bound of 0: "bigger than 0 bytes" for the scan filter and the quick check, no
// criterion at all for the exclusions.
TEST(FileCriteriaTest, AnUpperBoundOfZero) {
  FileCriteria c;
  c.bigger = {true, 0, SizeUnit::Bytes};
  CriteriaRules rules;
  rules.zero_upper_bound_counts = true;
  // One byte is more than 0 and an empty file is not, so the bound still separates files.
  EXPECT_TRUE(c.Matches(Named("a", 1).Facts(), rules));
  EXPECT_FALSE(c.Matches(Named("a", 0).Facts(), rules));
  rules.zero_upper_bound_counts = false;
  EXPECT_FALSE(c.Matches(Named("a", 1).Facts(), rules));
}

// A filter is refused as leaving out every file exactly when no file of many sizes and dates
// around its bounds would be scanned.
TEST(FileCriteriaTest, AFilterThatLeavesOutEveryFileIsToldApart) {
  const int32_t k2002 = PackDosDateTime({2002, 1, 1, 0, 0, 0});
  struct Case {
    FilterMode mode;
    SizeLimit smaller, bigger;
    DateLimit older, newer;
    bool leaves_out_everything;
  };
  const SizeLimit off{};
  const DateLimit no_date{};
  auto kib = [](int64_t n) { return SizeLimit{true, n, SizeUnit::KiB}; };
  auto bytes = [](int64_t n) { return SizeLimit{true, n, SizeUnit::Bytes}; };
  auto modified = [](int32_t d) { return DateLimit{true, d, DateKind::Modified}; };
  const FilterMode include = FilterMode::IncludeOnlyMatches, exclude = FilterMode::ExcludeMatches;
  // When including, a file must meet all limits: smaller than 11 and bigger than 10 leaves no
  // whole number, while 12 and 10 leave 11. When excluding, meeting one limit is enough to lose
  // the file: below 20 KiB or above 10 KiB covers all sizes, while below 10 KiB or above 20 KiB
  // spares 10240 to 20480. Limits on different dates, created and modified, can hold together for
  // one file.
  const Case cases[] = {
      {include, bytes(0), off, no_date, no_date, true},
      {include, kib(10), kib(20), no_date, no_date, true},
      {include, kib(20), kib(10), no_date, no_date, false},
      {include, bytes(11), bytes(10), no_date, no_date, true},
      {include, bytes(12), bytes(10), no_date, no_date, false},
      {include, off, off, modified(k2001), modified(k2050), true},
      {include, off, off, modified(k2002), modified(k2001), false},
      {include, off, off, DateLimit{true, k2001, DateKind::Created}, modified(k2050), false},
      {exclude, kib(20), kib(10), no_date, no_date, true},
      {exclude, kib(10), kib(20), no_date, no_date, false},
      {exclude, bytes(0), bytes(10), no_date, no_date, false},
      {exclude, off, off, modified(k2050), modified(k2001), true},
      {exclude, off, off, modified(k2001), modified(k2050), false},
  };
  std::vector<int64_t> sizes;
  // Strict comparisons change their answer right at a bound, so the sizes just below, at and just
  // above it are tried; -1 is left out as no file size.
  for (int64_t bound : {int64_t{0}, int64_t{10}, int64_t{11}, int64_t{12}, int64_t{10240},
                        int64_t{20480}})
    for (int64_t near : {bound - 1, bound, bound + 1})
      if (near >= 0) sizes.push_back(near);
  sizes.push_back(int64_t{1} << 40);
  std::vector<int32_t> dates = {PackDosDateTime({1980, 1, 1, 0, 0, 0}),
                                PackDosDateTime({2100, 1, 1, 0, 0, 0})};
  for (int32_t bound : {k2001, k2002, k2050}) {
    CalendarTime t;
    UnpackDosDateTime(bound, t);
    // Packed times advance in steps of two seconds, so these are the bound and its direct
    // neighbours.
    for (int seconds : {-2, 0, 2}) {
      CalendarTime near = t;
      near.second += seconds;
      // The bounds are midnight on 1 January, so two seconds earlier is the last packable moment
      // of the year before: 2001 gives 2000-12-31 23:59:58.
      if (near.second < 0) near = {t.year - 1, 12, 31, 23, 59, 58};
      dates.push_back(PackDosDateTime(near));
    }
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    ScanFilterOptions filter;
    filter.enabled = true;
    filter.mode = c.mode;
    filter.criteria.smaller = c.smaller;
    filter.criteria.bigger = c.bigger;
    filter.criteria.older = c.older;
    filter.criteria.newer = c.newer;
    bool some_file_scanned = false;
    // Created and modified dates vary independently: 18 sizes by 11 by 11 dates make 2178 files
    // for each case, among them files that satisfy limits on two different dates.
    for (int64_t size : sizes)
      for (int32_t created : dates)
        for (int32_t written : dates) {
          const FileFacts file{"/data/", "a.txt", size, {created, written, written}};
          // When including, a match is scanned; when excluding, a file without a match is.
          if (filter.Matches(file) == (c.mode == include)) some_file_scanned = true;
        }
    const std::string told = filter.LeavesOutEverything();
    // The table, the method and the trial must all agree, so a wrong table entry shows up as well.
    EXPECT_EQ(!told.empty(), c.leaves_out_everything) << "case " << i << ": " << told;
    EXPECT_EQ(some_file_scanned, !c.leaves_out_everything) << "case " << i;
  }
  ScanFilterOptions off_filter;
  off_filter.criteria.smaller = bytes(0);
  off_filter.mode = include;
  EXPECT_EQ(off_filter.LeavesOutEverything(), "");  // a filter switched off leaves out nothing
}

}  // namespace
}  // namespace quillane
