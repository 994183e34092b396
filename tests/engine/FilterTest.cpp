/*
 * Checks the mask matcher and the filter criteria built on it. Each filter test fills a
 * FilterSettings and asks Matches about a folder path and a walk entry. With filter_mode left as
 * constructed, one met criterion is enough for a hit; with filter_mode 1, the active criteria must
 * be met together. The tables pin the edges: equal sizes, a bound of 0, dates beyond the signed
 * 32-bit range and criteria whose flag is off.
 */
#include "engine/Filter.h"

#include <gtest/gtest.h>

#include "engine/DosDateTime.h"
#include "engine/FileRecord.h"
#include "engine/Mask.h"

namespace quillane {
namespace {

// One time fills all three date fields, so the date cases hold whichever of them the filter reads.
WalkEntry Entry(const std::string& name, int64_t size, int64_t created_utc = 1000000000) {
  WalkEntry e;
  e.name = name;
  e.info.kind = EntryKind::File;
  e.info.size = size;
  e.info.created_utc = e.info.modified_utc = e.info.accessed_utc = created_utc;
  return e;
}

TEST(MaskTest, Masks) {
  struct Case {
    const char* text;
    const char* mask;
    bool matches;
  };
  // Matching ignores case and covers the whole text, so "dsc01" is too short for four question
  // marks. A bracket that is never closed stands for itself, and an invalid UTF-8 byte counts as
  // one character.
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
  // A word may stand anywhere in the text, unlike a mask. An empty word matches nothing, though an
  // empty mask matches empty text.
  EXPECT_TRUE(MatchesWord("holiday - copy (2)", "Copy"));
  EXPECT_FALSE(MatchesWord("holiday", ""));
}

TEST(FilterTest, ExcludeModeAnyCriterion) {
  struct Case {
    std::function<void(FilterSettings&)> set;
    WalkEntry entry;
    bool hit;
  };
  const std::vector<Case> cases = {
      {[](FilterSettings& f) { f.SetExcludeExt("*.tmp|*.log"); }, Entry("a.LOG", 1), true},
      {[](FilterSettings& f) { f.SetExcludeExt("*.tmp|*.log"); }, Entry("a.txt", 1), false},
      {[](FilterSettings& f) {
         // The word list counts only while this flag is on: the next case sets words without it
         // and expects no hit. The extension list above needs no flag.
         f.filt_do_not_mark_file_names = true;
         f.SetExcludeFileNameWords("DSC*|0001");
       },
       Entry("DSC0001.jpg", 1), true},
      {[](FilterSettings& f) { f.SetExcludeFileNameWords("DSC*"); }, Entry("DSC0001.jpg", 1),
       false},
      {[](FilterSettings& f) {
         f.filt_do_not_mark_smaller_file_size = true;
         f.filt_smaller_file_size = 2;
         // Type 1 multiplies the bound by 1024, so 2 means 2048 bytes. The comparison is strict:
         // 2047 is a hit, 2048 is not.
         f.filt_smaller_file_size_type = 1;
       },
       Entry("a", 2047), true},
      {[](FilterSettings& f) {
         f.filt_do_not_mark_smaller_file_size = true;
         f.filt_smaller_file_size = 2;
         f.filt_smaller_file_size_type = 1;
       },
       Entry("a", 2048), false},
      {[](FilterSettings& f) {
         f.filt_do_not_mark_bigger_file_size = true;
         f.filt_bigger_file_size = 0;
       },
       Entry("a", 1), true},  // a bound of 0 counts
      {[](FilterSettings& f) {
         f.filt_do_not_mark_bigger_file_size = true;
         f.filt_bigger_file_size = 1;
         // Type 2 multiplies by 1048576; a file of exactly that size is not bigger.
         f.filt_bigger_file_size_type = 2;
       },
       Entry("a", 1048576), false},
      {[](FilterSettings& f) {
         f.filt_do_not_mark_older_files = true;
         f.filt_older_files_date = PackDosDateTime({2010, 1, 1, 0, 0, 0});
       },
       Entry("a", 1, 1000000000), true},  // 2001
      {[](FilterSettings& f) {
         f.filt_do_not_mark_newer_files = true;
         // The year field counts from 1980 at bit 25: 2040 packs to 60 << 25 = 2013265920, but
         // 2050 to 70 << 25 = 2348810240, which is negative as a signed 32-bit number. The
         // comparison must therefore be unsigned.
         f.filt_newer_files_date = PackDosDateTime({2040, 1, 1, 0, 0, 0});
       },
       Entry("a", 1, 2524608000), true},  // 2050: after 2040 despite the sign bit
      {[](FilterSettings& f) { f.folders = {"/data/skip/"}; }, Entry("a", 1), true},
      {[](FilterSettings& f) {
         f.filt_do_not_mark_folder_names = true;
         f.SetExcludeFolderNameWords("CACHE");
       },
       Entry("a", 1), true},
      {[](FilterSettings& f) {
         f.filt_do_not_mark_folder_names = true;
         // A folder word may also be a mask over the whole path, where "CACHE" above matched just
         // a part of it.
         f.SetExcludeFolderNameWords("/data/s?ip/*");
       },
       Entry("a", 1), true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // Fresh settings for each case, so no criterion carries over to the next.
    FilterSettings f;
    cases[i].set(f);
    EXPECT_EQ(f.Matches("/data/skip/cache/", cases[i].entry), cases[i].hit) << "case " << i;
  }
}

TEST(FilterTest, IncludeModeNeedsEveryActiveCriterion) {
  FilterSettings f;
  f.filter_mode = 1;
  EXPECT_TRUE(f.Matches("/d/", Entry("anything", 1)));  // nothing active: every file takes part
  f.SetExcludeExt("*.jpg");
  EXPECT_TRUE(f.Matches("/d/", Entry("a.jpg", 1)));
  EXPECT_FALSE(f.Matches("/d/", Entry("a.png", 1)));
  // No size is below 0, so this criterion fails the file even though its extension matches.
  f.filt_do_not_mark_smaller_file_size = true;  // active with a bound of 0: never met
  EXPECT_FALSE(f.Matches("/d/", Entry("a.jpg", 1)));
  f.filt_do_not_mark_smaller_file_size = false;
  // The folder list and the folder words count as one criterion: either one meets it.
  f.folders = {"/photos/"};
  // The extension criterion is still active and a.jpg meets it, so the three results below depend
  // on the folder alone.
  f.filt_do_not_mark_folder_names = true;
  f.SetExcludeFolderNameWords("camera");
  EXPECT_TRUE(f.Matches("/photos/2019/", Entry("a.jpg", 1)));
  EXPECT_TRUE(f.Matches("/home/camera/", Entry("a.jpg", 1)));
  EXPECT_FALSE(f.Matches("/home/docs/", Entry("a.jpg", 1)));
}

}  // namespace
}  // namespace quillane
