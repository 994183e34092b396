/*
 * Checks how options are read from and written to the stored settings. Most tests fill a StoreData
 * by hand, load it into a Settings and look at single options; some save again and inspect the
 * entries or the formatted text. The fixture's store_ stands for the settings file on disk, so
 * loading before any save shows a first start and loading after one shows a full round trip. The
 * clock is fixed because several date options default to the current day.
 */
#include "session/Settings.h"

#include <gtest/gtest.h>

#include "engine/DosDateTime.h"
#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

using test::FaultEnv;
using test::TempTree;

// The members depend on their order: store_ is built from env_ and a path in tree_, so both must
// be declared before it. Each test gets a new fixture and so starts with no settings file.
class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() : store_(env_, tree_.Path("config/quillane/settings.xml")) {
    // A value of 0 would mean the real clock to FaultEnv, and the expected dates would then change
    // from day to day.
    env_.now = 1464093000;  // 2016-05-24 12:30 UTC, local here
  }
  // Builds a stored value of any type without the Write functions, so that a test can put a value
  // of the wrong type under a key.
  StoredValue Raw(ValueType type, std::string text, uint32_t dword = 0) {
    StoredValue v;
    v.type = type;
    v.text = std::move(text);
    v.dword = dword;
    return v;
  }
  TempTree tree_;
  FaultEnv env_;
  SettingsStore store_;
};

TEST_F(SettingsTest, FirstStartGivesEveryDefault) {
  Settings s(env_);
  LoadSettings(s, store_, env_);
  // The time of day is zero although the clock says 12:30: a default date is the start of the day.
  const int32_t today = PackDosDateTime({2016, 5, 24, 0, 0, 0});
  EXPECT_EQ(s.marking.rule, AutoCheckRule::Older);
  EXPECT_EQ(s.scan.similarity, 95.0f);
  EXPECT_TRUE(s.scan.skip_empty_files && s.scan.recurse && s.scan.protect_system &&
              s.actions.keep_folder_structure);
  EXPECT_EQ(s.scan.priority, 2);
  EXPECT_EQ(s.marking.exclusions.older.date, today);
  EXPECT_EQ(s.marking.exclusions.newer.date, today);
  EXPECT_EQ(s.marking.quick_check.older.date, today);
  EXPECT_EQ(s.marking.quick_check.newer.date, today);
  EXPECT_EQ(s.scan.filter.criteria.older.date, today);
  EXPECT_TRUE(s.actions.show_move_warning &&
              s.actions.show_whole_group_warning);
  EXPECT_FALSE(s.scan.filter.enabled);
}

// The defaults in the lists of stored settings are those the options start with: loading an
// empty store changes nothing.
TEST_F(SettingsTest, StoredDefaultsAreTheOptionsOwn) {
  // Both objects take their dates from the same fixed clock, so a difference can come only from
  // loading.
  Settings fresh(env_), loaded(env_);
  LoadSettings(loaded, StoreData(), env_);
  StoreData a, b;
  SaveSettings(fresh, a);
  SaveSettings(loaded, b);
  // Comparing the formatted stores covers all the values that saving writes, with no list of
  // options to keep up to date here.
  EXPECT_EQ(FormatStore(a), FormatStore(b));
}

TEST_F(SettingsTest, ReadingRules) {
  struct Case {
    StoredValue value;
    float similarity;
  };
  StoredValue eight;
  StoreData helper;
  // The store's own writer makes the valid float, so the test need not know how a float is
  // represented. 87.5 is exact in binary, which allows the comparison with EXPECT_EQ.
  helper.WriteFloat("Settings", "Similarity", 87.5);
  eight = *helper.Find("Settings", "Similarity");
  const Case cases[] = {
      {Raw(ValueType::Dword, "", 80), 95.0f},                 // a float stored as a DWORD
      {Raw(ValueType::Binary, std::string(4, '\1')), 95.0f},  // or as 4 bytes
      {Raw(ValueType::String, "80"), 95.0f},
      {eight, 87.5f},
  };
  for (const Case& c : cases) {
    StoreData d;
    // Goes straight into the key map because the value's type is what is tested. With 80 as a
    // DWORD the similarity stays 95: a value of the wrong type is not converted but gives way to
    // the default.
    d.keys["Settings"]["Similarity"] = c.value;
    Settings s(env_);
    LoadSettings(s, d, env_);
    EXPECT_EQ(s.scan.similarity, c.similarity);
  }
  // Booleans and integers must be DWORDs.
  StoreData d;
  // Were the text "0" converted, recurse would become false; it keeps its default, true.
  d.keys["Settings"]["Recurse"] = Raw(ValueType::String, "0");
  d.keys["Settings"]["FindMode"] = Raw(ValueType::Dword, "", 2);
  d.keys["Settings"]["SkipZeroFiles"] = Raw(ValueType::Dword, "", 7);  // any non-zero is true
  Settings s(env_);
  LoadSettings(s, d, env_);
  EXPECT_TRUE(s.scan.recurse);
  EXPECT_EQ(s.scan.method, CompareMethod::SimilarNames);
  EXPECT_TRUE(s.scan.skip_empty_files);
}

// A value outside its range reads as its default, as a missing one does.
TEST_F(SettingsTest, ValuesOutOfRangeGiveTheirDefaults) {
  StoreData d;
  // The bad values lie on both sides of the ranges: FindMode is -1, for example, and FilterMode is
  // 2. Each must fall back alone, without making the load fail.
  for (const auto& [name, value] :
       std::vector<std::pair<const char*, int32_t>>{{"AutoCheckType", 9},
                                                    {"PerformAction", 7},
                                                    {"FindMode", -1},
                                                    {"Priority", 7},
                                                    {"SmallerFileSize", -1},
                                                    {"SmallerFileSizeType", 3},
                                                    {"CompareDateType", 3},
                                                    {"FilterMode", 2},
                                                    {"OlderFilesDate", 0},
                                                    {"FiltBiggerFileSize", -5},
                                                    {"QuickDateNewerType", -1}})
    d.WriteInteger("Settings", name, value);
  // Just above 100 percent. The result is the default 95, not a value cut down to 100.
  d.WriteFloat("Settings", "Similarity", 100.5);
  // The second object supplies the expected values where a default is not written out below, among
  // them today's date for the stored date 0.
  Settings s(env_), defaults(env_);
  LoadSettings(s, d, env_);
  LoadSettings(defaults, StoreData(), env_);
  EXPECT_EQ(s.marking.rule, defaults.marking.rule);
  EXPECT_EQ(s.actions.action, defaults.actions.action);
  EXPECT_EQ(s.scan.method, defaults.scan.method);
  EXPECT_EQ(s.scan.priority, defaults.scan.priority);
  EXPECT_EQ(s.marking.exclusions.smaller.value, 0);
  EXPECT_EQ(s.marking.exclusions.smaller.unit, SizeUnit::Bytes);
  EXPECT_EQ(s.marking.date_kind, DateKind::Created);
  EXPECT_EQ(s.scan.filter.mode, FilterMode::ExcludeMatches);
  EXPECT_EQ(s.marking.exclusions.older.date, defaults.marking.exclusions.older.date);  // today
  EXPECT_EQ(s.scan.filter.criteria.bigger.value, 0);
  EXPECT_EQ(s.marking.quick_check.newer.kind, DateKind::Created);
  EXPECT_EQ(s.scan.similarity, 95.0f);
}

// The stored flag says "hide" and the option says "show", so each load and save inverts it. Any of
// the three texts in the loop hides the warning.
TEST_F(SettingsTest, WarningFlagsAreTexts) {
  for (const char* text : {"1", "-1", "True"}) {
    StoreData d;
    d.WriteString("Settings", "HideMoveWarningMsg", text);
    Settings s(env_);
    LoadSettings(s, d, env_);
    EXPECT_FALSE(s.actions.show_move_warning) << text;
    // Saves over the entry just read, so "1" and "True" are both replaced by "-1", the one
    // spelling that saving uses for a hidden warning.
    SaveSettings(s, d);
    EXPECT_EQ(d.ReadString("Settings", "HideMoveWarningMsg", "?"), "-1");
  }
  StoreData d;
  d.WriteString("Settings", "HideMoveWarningMsg", "0");
  Settings s(env_);
  LoadSettings(s, d, env_);
  EXPECT_TRUE(s.actions.show_move_warning);
  SaveSettings(s, d);
  EXPECT_EQ(d.ReadString("Settings", "HideMoveWarningMsg", "?"), "0");
}

TEST_F(SettingsTest, QuickCheckFoldersStopAtAGapAndSkipMissingFolders) {
  tree_.Folder("a");
  tree_.Folder("b");
  StoreData d;
  d.WriteString("QuickCheckFolders", "0", tree_.Path("a"));
  d.WriteString("QuickCheckFolders", "1", tree_.Path("b"));
  // There is no entry "2", so reading ends after "1" and this one is not seen. If the gap were
  // skipped, the folder a would appear a second time in the list.
  d.WriteString("QuickCheckFolders", "3", tree_.Path("a"));
  Settings s(env_);
  LoadSettings(s, d, env_);
  // The entries were stored without a final separator; loading adds it.
  EXPECT_EQ(s.marking.quick_check.folders,
            (std::vector<std::string>{tree_.Path("a/"), tree_.Path("b/")}));

  // This folder was never created. A missing folder is passed over but does not end the list as a
  // gap does, so entry "1" is still read. Loading into the same object replaces the earlier list.
  d.WriteString("QuickCheckFolders", "0", tree_.Path("gone"));
  LoadSettings(s, d, env_);
  EXPECT_EQ(s.marking.quick_check.folders, std::vector<std::string>{tree_.Path("b/")});
  // Saving numbers the remaining folders from 0 again, so b moves from "1" to "0". The old "1" has
  // to go, or the next load would read it as a second folder.
  SaveSettings(s, d);
  EXPECT_EQ(d.ReadString("QuickCheckFolders", "0", ""), tree_.Path("b/"));
  EXPECT_EQ(d.Find("QuickCheckFolders", "1"), nullptr);
}

TEST_F(SettingsTest, ListTextsAreTrimmed) {
  StoreData d;
  // The blanks and the tab are at the ends only. They must be gone from the text and from the
  // first and last item, which are split at "|".
  d.WriteString("Settings", "ExcludeExt", "  *.tmp|*.bak\t ");
  Settings s(env_);
  LoadSettings(s, d, env_);
  EXPECT_EQ(s.marking.exclusions.extensions.text, "*.tmp|*.bak");
  EXPECT_EQ(s.marking.exclusions.extensions.items, (std::vector<std::string>{"*.tmp", "*.bak"}));
}

TEST_F(SettingsTest, EverySettingSurvivesSaveAndLoad) {
  // Both folders must really exist, since loading drops folders that are missing and the lists
  // would come back empty.
  tree_.Folder("q");
  tree_.Folder("f");
  Settings a(env_);
  ScanOptions& scan = a.scan;
  MarkingOptions& marking = a.marking;
  FileCriteria& x = marking.exclusions;
  FileCriteria& q = marking.quick_check;
  ActionOptions& actions = a.actions;
  marking.rule = AutoCheckRule::ShorterPath;
  x.extensions.Set("*.raw|*.psd");
  x.name_words.Set("copy|backup");
  q.extensions.Set("*.jpg");
  q.name_words.Set("x");
  actions.action = ActionKind::Link;
  // 96.3 has no exact binary form, so the exact comparison at the end holds only if the store
  // keeps the full precision of a float.
  scan.similarity = 96.3f;
  scan.method = CompareMethod::SimilarNames;
  scan.same_extension_only = scan.write_log = true;
  marking.drop_single_file_groups = x.smaller.on = x.bigger.on = true;
  scan.skip_empty_files = scan.recurse = false;
  scan.priority = 5;
  actions.target_folder = "/target/";
  x.smaller.value = 10;
  x.smaller.unit = SizeUnit::KiB;
  x.bigger.value = 3;
  x.bigger.unit = SizeUnit::MiB;
  x.older.on = x.newer.on = x.name_words_on = x.name_words_see_full_path = true;
  // The six dates of the three criteria sets all differ, as do the six sizes, so two settings that
  // share or swap a key show up in the comparison.
  x.older.date = 1220043712;
  x.newer.date = 1220043714;
  scan.protect_system = false;
  actions.delete_empty_folders = true;
  // Written with the final separator because loading adds one; without it the two saved texts
  // would differ.
  q.folders = {tree_.Path("q/")};
  q.smaller.on = q.bigger.on = q.older.on = true;
  q.newer.on = q.name_words_on = q.name_words_see_full_path = true;
  q.smaller.value = 11;
  q.smaller.unit = SizeUnit::MiB;
  q.bigger.value = 12;
  q.bigger.unit = SizeUnit::KiB;
  q.older.date = 1220043716;
  q.newer.date = 1220043718;
  actions.show_move_warning = actions.show_whole_group_warning = false;
  scan.ignore_extensions = true;
  actions.keep_folder_structure = false;
  marking.date_kind = DateKind::Modified;
  q.older.kind = DateKind::Accessed;
  q.newer.kind = DateKind::Modified;
  x.older.kind = DateKind::Accessed;
  x.newer.kind = DateKind::Modified;
  ScanFilterOptions& filter = scan.filter;
  FileCriteria& f = filter.criteria;
  f.folders = {tree_.Path("f/")};
  filter.mode = FilterMode::IncludeOnlyMatches;
  filter.enabled = true;
  f.extensions.Set("*.tmp");
  f.name_words.Set("draft");
  f.folder_words.Set("cache|temp");
  f.smaller.on = f.bigger.on = f.older.on = true;
  f.newer.on = f.name_words_on = f.folder_words_on = true;
  f.smaller.value = 5;
  f.smaller.unit = SizeUnit::KiB;
  f.bigger.value = 6;
  f.bigger.unit = SizeUnit::MiB;
  f.older.date = 1220043720;
  f.newer.date = 1220043722;
  f.older.kind = DateKind::Modified;
  f.newer.kind = DateKind::Accessed;
  // An ASSERT, since the load below means nothing if the file was not written.
  ASSERT_TRUE(SaveSettings(a, store_).Ok());

  // Starts from the defaults, so whatever equals a's changed options must have come from the file.
  Settings b(env_);
  LoadSettings(b, store_, env_);
  StoreData da, db;
  SaveSettings(a, da);
  SaveSettings(b, db);
  EXPECT_EQ(FormatStore(db), FormatStore(da));  // every stored value came back
  // The split items are compared as well: loading has to fill them along with the text they come
  // from.
  EXPECT_EQ(b.marking.exclusions.extensions.items, x.extensions.items);
  EXPECT_EQ(b.scan.filter.criteria.folder_words.items, f.folder_words.items);
  EXPECT_EQ(b.scan.similarity, 96.3f);
}

}  // namespace
}  // namespace quillane
