#include "marking/Exclusions.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/DosDateTime.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

std::unique_ptr<FileRecord> File(const std::string& folder, const std::string& name, int64_t size) {
  FileInfo info;
  info.kind = EntryKind::File;
  info.size = size;
  return FileRecord::Make(test::SystemPath(folder), name, info);
}

// How each criterion reads a file is FileCriteria's; these are the exclusions' own rules.
TEST(ExclusionsTest, AnyCriterionMetExcludesAndAnUpperBoundOfZeroIsNone) {
  MarkingOptions o;
  auto made = File("/photos", "DSC0001.jpg", 10239);
  FileRecord& r = *made;
  EXPECT_FALSE(IsExcludedFromAutoCheck(o, r));  // nothing active
  o.exclusions.extensions.Set("*.png");
  EXPECT_FALSE(IsExcludedFromAutoCheck(o, r));
  o.exclusions.smaller = {true, 10, SizeUnit::KiB};
  EXPECT_TRUE(IsExcludedFromAutoCheck(o, r));  // one of two met
  o.exclusions.smaller = {true, 0, SizeUnit::Bytes};
  EXPECT_FALSE(IsExcludedFromAutoCheck(o, *File("/d", "a", 0)));
  o.exclusions.bigger = {true, 0, SizeUnit::Bytes};
  EXPECT_FALSE(IsExcludedFromAutoCheck(o, r));  // not "bigger than 0 bytes"
  o.exclusions.bigger = {true, 1, SizeUnit::MiB};
  EXPECT_TRUE(IsExcludedFromAutoCheck(o, *File("/d", "a", 1048577)));
  EXPECT_FALSE(IsExcludedFromAutoCheck(o, *File("/d", "a", 1048576)));

  // "Match full path": the name words see the folders too.
  MarkingOptions w;
  w.exclusions.name_words_on = true;
  w.exclusions.name_words.Set("photos");
  EXPECT_FALSE(IsExcludedFromAutoCheck(w, r));
  w.exclusions.name_words_see_full_path = true;
  EXPECT_TRUE(IsExcludedFromAutoCheck(w, r));
}

TEST(ExclusionsTest, DatesWithTheirKindsAndTheUnsignedOrder) {
  MarkingOptions o;
  auto made = File("/d", "a", 0);
  FileRecord& r = *made;
  r.created = PackDosDateTime({2001, 1, 1, 0, 0, 0});
  r.modified = PackDosDateTime({2050, 1, 1, 0, 0, 0});
  o.exclusions.older = {true, PackDosDateTime({2010, 1, 1, 0, 0, 0}), DateKind::Created};
  EXPECT_TRUE(IsExcludedFromAutoCheck(o, r));  // created before 2010
  o.exclusions.older.kind = DateKind::Modified;
  EXPECT_FALSE(IsExcludedFromAutoCheck(o, r));  // modified in 2050 is not before 2010
  o.exclusions.older.on = false;
  o.exclusions.newer = {true, PackDosDateTime({2040, 1, 1, 0, 0, 0}), DateKind::Modified};
  EXPECT_TRUE(IsExcludedFromAutoCheck(o, r));  // 2050 is after 2040
}

}  // namespace
}  // namespace quillane
