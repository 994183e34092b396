#include "marking/Exclusions.h"

#include <gtest/gtest.h>

#include "engine/DosDateTime.h"
#include "support/FaultEnv.h"

namespace quillane {
namespace {

TEST(ExclusionsTest, Rules) {
  test::FaultEnv env;
  struct Case {
    const char* path;
    int64_t size;
    std::function<void(Settings&)> set;
    bool excluded;
  };
  auto ext = [](const char* t) { return [t](Settings& s) { s.SetExcludeExt(t); }; };
  auto words = [](const char* t, bool full_path) {
    return [t, full_path](Settings& s) {
      s.do_not_mark_file_names = true;
      s.do_not_mark_folders = full_path;
      s.SetExcludeFileNameWords(t);
    };
  };
  auto smaller = [](int64_t v, uint8_t unit) {
    return [v, unit](Settings& s) {
      s.do_not_mark_smaller_file_size = true;
      s.smaller_file_size = v;
      s.smaller_file_size_type = unit;
    };
  };
  auto bigger = [](int64_t v, uint8_t unit) {
    return [v, unit](Settings& s) {
      s.do_not_mark_bigger_file_size = true;
      s.bigger_file_size = v;
      s.bigger_file_size_type = unit;
    };
  };
  const std::vector<Case> cases = {
      {"/d/a.jpg", 1, ext("*.JPG"), true},
      {"/d/b.JpG", 1, ext("*.JPG"), true},
      {"/d/README", 1, ext("*.JPG"), false},
      {"/d/README", 1, ext("*"), true},
      {"/d/DSC0001.jpg", 1, words("dsc*", false), true},
      {"/d/holiday - Copy (2).png", 1, words("copy", false), true},
      {"/d/a.jpg", 1, words("jpg", false), false},  // the extension is never seen
      {"/d/img_42.png", 1, words("IMG_[0-9]*", false), true},
      {"/d/img_x.png", 1, words("IMG_[0-9]*", false), false},
      {"/photos/a.jpg", 1, words("photos", false), false},
      {"/photos/a.jpg", 1, words("photos", true), true},  // "Match full path"
      {"/d/a.jpg", 1, words("", false), false},
      {"/d/a", 100, smaller(0, 0), false},
      {"/d/a", 10239, smaller(10, 1), true},
      {"/d/a", 10240, smaller(10, 1), false},
      {"/d/a", 10240, smaller(10, 7), false},  // an unknown unit excludes nothing
      {"/d/a", 1048577, bigger(1, 2), true},
      {"/d/a", 1048576, bigger(1, 2), false},
  };
  for (const Case& c : cases) {
    Settings s(env);
    c.set(s);
    std::string path = c.path;
    size_t slash = path.rfind('/');
    FileInfo info;
    info.kind = EntryKind::File;
    info.size = c.size;
    FileRecord r(path.substr(0, slash), path.substr(slash + 1), info);
    EXPECT_EQ(IsExcludedFromAutoCheck(s, r), c.excluded) << c.path << " size " << c.size;
  }
}

TEST(ExclusionsTest, DatesWithTheirKindsAndTheUnsignedOrder) {
  test::FaultEnv env;
  Settings s(env);
  FileInfo info;
  info.kind = EntryKind::File;
  FileRecord r("/d", "a", info);
  r.created = PackDosDateTime({2001, 1, 1, 0, 0, 0});
  r.modified = PackDosDateTime({2050, 1, 1, 0, 0, 0});
  s.do_not_mark_older_files = true;
  s.older_files_date = PackDosDateTime({2010, 1, 1, 0, 0, 0});
  EXPECT_TRUE(IsExcludedFromAutoCheck(s, r));  // created before 2010
  s.exclude_date_older_type = dtModified;
  EXPECT_FALSE(IsExcludedFromAutoCheck(s, r));  // modified in 2050 is not before 2010
  s.do_not_mark_older_files = false;
  s.do_not_mark_newer_files = true;
  s.newer_files_date = PackDosDateTime({2040, 1, 1, 0, 0, 0});
  s.exclude_date_newer_type = dtModified;
  EXPECT_TRUE(IsExcludedFromAutoCheck(s, r));  // 2050 is after 2040
}

}  // namespace
}  // namespace quillane
