#include "persistence/SettingsStore.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/DosDateTime.h"
#include "persistence/RecentProjects.h"
#include "persistence/SettingsIo.h"
#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

using test::FaultEnv;
using test::TempTree;

class SettingsStoreTest : public ::testing::Test {
 protected:
  SettingsStoreTest() : store_(env_, tree_.Path("config/quillane/settings.xml")) {
    env_.now = 1464093000;  // 2016-05-24 12:30 UTC, local here
  }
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

TEST_F(SettingsStoreTest, FirstStartGivesEveryDefault) {
  Settings s(env_);
  LoadSettings(s, store_, env_);
  const int32_t today = PackDosDateTime({2016, 5, 24, 0, 0, 0});
  EXPECT_EQ(s.auto_check_type, 3);
  EXPECT_EQ(s.columns, 0x7FFFFFFFu);
  EXPECT_EQ(s.similarity, 95.0f);
  EXPECT_TRUE(s.load_last_project && s.show_user_checked_color && s.skip_zero_files && s.recurse &&
              s.protect_sys_files && s.preview_office_files && s.keep_folder_structure &&
              s.preserve_group_order);
  EXPECT_EQ(s.priority, 2);
  EXPECT_EQ(s.older_files_date, today);
  EXPECT_EQ(s.newer_files_date, today);
  EXPECT_EQ(s.quick_check_older_files_date, today);
  EXPECT_EQ(s.quick_check_newer_files_date, today);
  EXPECT_EQ(s.filter->filt_older_files_date, today);
  EXPECT_TRUE(s.show_move_warning && s.show_protect_sys_files_msg &&
              s.show_del_whole_group_warning);
  EXPECT_FALSE(s.filter->enable_filter);
}

TEST_F(SettingsStoreTest, ReadingRules) {
  struct Case {
    StoredValue value;
    float similarity;
  };
  StoredValue eight;
  StoreData helper;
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
    d.keys["Settings"]["Similarity"] = c.value;
    Settings s(env_);
    LoadSettings(s, d, env_);
    EXPECT_EQ(s.similarity, c.similarity);
  }
  // Booleans and integers must be DWORDs.
  StoreData d;
  d.keys["Settings"]["Recurse"] = Raw(ValueType::String, "0");
  d.keys["Settings"]["FindMode"] = Raw(ValueType::Dword, "", 2);
  d.keys["Settings"]["SkipZeroFiles"] = Raw(ValueType::Dword, "", 7);  // any non-zero is true
  Settings s(env_);
  LoadSettings(s, d, env_);
  EXPECT_TRUE(s.recurse);
  EXPECT_EQ(s.find_mode, 2);
  EXPECT_TRUE(s.skip_zero_files);
}

// A value outside its range reads as its default, as a missing one does.
TEST_F(SettingsStoreTest, ValuesOutOfRangeGiveTheirDefaults) {
  StoreData d;
  for (const auto& [name, value] :
       std::vector<std::pair<const char*, int32_t>>{{"AutoCheckType", 9},
                                                    {"PerformAction", 5},
                                                    {"FindMode", -1},
                                                    {"Priority", 7},
                                                    {"AfterScan", 7},
                                                    {"SmallerFileSize", -1},
                                                    {"SmallerFileSizeType", 3},
                                                    {"CompareDateType", 3},
                                                    {"FilterMode", 2},
                                                    {"OlderFilesDate", 0},
                                                    {"FiltBiggerFileSize", -5},
                                                    {"QuickDateNewerType", -1}})
    d.WriteInteger("Settings", name, value);
  d.WriteFloat("Settings", "Similarity", 100.5);
  Settings s(env_), defaults(env_);
  LoadSettings(s, d, env_);
  LoadSettings(defaults, StoreData(), env_);
  EXPECT_EQ(s.auto_check_type, defaults.auto_check_type);
  EXPECT_EQ(s.perform_action, defaults.perform_action);
  EXPECT_EQ(s.find_mode, defaults.find_mode);
  EXPECT_EQ(s.priority, defaults.priority);
  EXPECT_EQ(s.after_scan, defaults.after_scan);
  EXPECT_EQ(s.smaller_file_size, 0);
  EXPECT_EQ(s.smaller_file_size_type, 0);
  EXPECT_EQ(s.compare_date_type, 0);
  EXPECT_EQ(s.filter->filter_mode, 0);
  EXPECT_EQ(s.older_files_date, defaults.older_files_date);  // today
  EXPECT_EQ(s.filter->filt_bigger_file_size, 0);
  EXPECT_EQ(s.quick_date_newer_type, 0);
  EXPECT_EQ(s.similarity, 95.0f);
}

TEST_F(SettingsStoreTest, WarningFlagsAreTexts) {
  for (const char* text : {"1", "-1", "True"}) {
    StoreData d;
    d.WriteString("Settings", "HideMoveWarningMsg", text);
    Settings s(env_);
    LoadSettings(s, d, env_);
    EXPECT_FALSE(s.show_move_warning) << text;
    SaveSettings(s, d);
    EXPECT_EQ(d.ReadString("Settings", "HideMoveWarningMsg", "?"), "-1");
  }
  StoreData d;
  d.WriteString("Settings", "HideMoveWarningMsg", "0");
  Settings s(env_);
  LoadSettings(s, d, env_);
  EXPECT_TRUE(s.show_move_warning);
  SaveSettings(s, d);
  EXPECT_EQ(d.ReadString("Settings", "HideMoveWarningMsg", "?"), "0");
}

TEST_F(SettingsStoreTest, QuickCheckFoldersStopAtAGapAndSkipMissingFolders) {
  tree_.Folder("a");
  tree_.Folder("b");
  StoreData d;
  d.WriteString("QuickCheckFolders", "0", tree_.Path("a"));
  d.WriteString("QuickCheckFolders", "1", tree_.Path("b"));
  d.WriteString("QuickCheckFolders", "3", tree_.Path("a"));
  Settings s(env_);
  LoadSettings(s, d, env_);
  EXPECT_EQ(s.quick_check_folders, (std::vector<std::string>{tree_.Path("a/"), tree_.Path("b/")}));

  d.WriteString("QuickCheckFolders", "0", tree_.Path("gone"));
  LoadSettings(s, d, env_);
  EXPECT_EQ(s.quick_check_folders, std::vector<std::string>{tree_.Path("b/")});
  SaveSettings(s, d);
  EXPECT_EQ(d.ReadString("QuickCheckFolders", "0", ""), tree_.Path("b/"));
  EXPECT_EQ(d.Find("QuickCheckFolders", "1"), nullptr);
}

TEST_F(SettingsStoreTest, ListTextsAreTrimmed) {
  StoreData d;
  d.WriteString("Settings", "ExcludeExt", "  *.tmp|*.bak\t ");
  Settings s(env_);
  LoadSettings(s, d, env_);
  EXPECT_EQ(s.exclude_ext, "*.tmp|*.bak");
  EXPECT_EQ(s.exclude_ext_list, (std::vector<std::string>{"*.tmp", "*.bak"}));
}

TEST_F(SettingsStoreTest, EverySettingSurvivesSaveAndLoad) {
  tree_.Folder("q");
  tree_.Folder("f");
  Settings a(env_);
  a.auto_check_type = 7;
  a.SetExcludeExt("*.raw|*.psd");
  a.SetExcludeFileNameWords("copy|backup");
  a.SetQuickCheckExt("*.jpg");
  a.SetQuickCheckFileNameWords("x");
  a.perform_action = 4;
  a.columns = 0x15;
  a.similarity = 96.3f;
  a.find_mode = 2;
  a.scan_equal_ext_only = a.minimize_to_tray = a.show_user_checked_bold = a.enable_log = true;
  a.remove_single_file_groups = a.do_not_mark_smaller_file_size = a.do_not_mark_bigger_file_size =
      true;
  a.load_last_project = a.show_user_checked_color = a.skip_zero_files = a.recurse = false;
  a.priority = 5;
  a.move_to_folder = "/target/";
  a.last_folder = "/last/";
  a.smaller_file_size = 10;
  a.smaller_file_size_type = 1;
  a.bigger_file_size = 3;
  a.bigger_file_size_type = 2;
  a.do_not_mark_older_files = a.do_not_mark_newer_files = a.do_not_mark_file_names =
      a.do_not_mark_folders = true;
  a.older_files_date = 1220043712;
  a.newer_files_date = 1220043714;
  a.protect_sys_files = false;
  a.delete_empty_folders = true;
  a.after_scan = 1;
  a.quick_check_folders = {tree_.Path("q/")};
  a.quick_check_smaller_files = a.quick_check_bigger_files = a.quick_check_older_files = true;
  a.quick_check_newer_files = a.quick_check_file_names_bool = a.quick_match_full_path = true;
  a.quick_check_smaller_file_size = 11;
  a.quick_check_smaller_file_size_type = 2;
  a.quick_check_bigger_file_size = 12;
  a.quick_check_bigger_file_size_type = 1;
  a.quick_check_older_files_date = 1220043716;
  a.quick_check_newer_files_date = 1220043718;
  a.show_move_warning = a.show_protect_sys_files_msg = a.show_del_whole_group_warning = false;
  a.do_not_compare_ext = true;
  a.preview_office_files = a.keep_folder_structure = a.preserve_group_order = false;
  a.compare_date_type = 1;
  a.quick_date_older_type = 2;
  a.quick_date_newer_type = 1;
  a.exclude_date_older_type = 2;
  a.exclude_date_newer_type = 1;
  FilterSettings& f = *a.filter;
  f.folders = {tree_.Path("f/")};
  f.filter_mode = 1;
  f.enable_filter = true;
  f.SetExcludeExt("*.tmp");
  f.SetExcludeFileNameWords("draft");
  f.SetExcludeFolderNameWords("cache|temp");
  f.filt_do_not_mark_smaller_file_size = f.filt_do_not_mark_bigger_file_size =
      f.filt_do_not_mark_older_files = true;
  f.filt_do_not_mark_newer_files = f.filt_do_not_mark_file_names = f.filt_do_not_mark_folder_names =
      true;
  f.filt_smaller_file_size = 5;
  f.filt_smaller_file_size_type = 1;
  f.filt_bigger_file_size = 6;
  f.filt_bigger_file_size_type = 2;
  f.filt_older_files_date = 1220043720;
  f.filt_newer_files_date = 1220043722;
  f.filter_date_older_type = 1;
  f.filter_date_newer_type = 2;
  ASSERT_EQ(SaveSettings(a, store_), 0);

  Settings b(env_);
  LoadSettings(b, store_, env_);
  StoreData da, db;
  SaveSettings(a, da);
  SaveSettings(b, db);
  EXPECT_EQ(FormatStore(db), FormatStore(da));  // every stored value came back
  EXPECT_EQ(b.exclude_ext_list, a.exclude_ext_list);
  EXPECT_EQ(b.filter->folder_name_word_list, a.filter->folder_name_word_list);
  EXPECT_EQ(b.similarity, 96.3f);
}

TEST_F(SettingsStoreTest, DamagedStoreReadsAsDefaults) {
  tree_.Write("config/quillane/settings.xml", "<QuillaneSettings><Key Name=\"Settings\"><Val");
  EXPECT_EQ(store_.ReadRegInteger("Settings", "FindMode", 3), 3);
  tree_.Write("config/quillane/settings.xml",
              "<QuillaneSettings><Key Name=\"Settings\"><Value Name=\"FindMode\" Type=\"DWORD\">x1"
              "</Value><Value Name=\"Priority\" Type=\"QWORD\">1</Value></Key></QuillaneSettings>");
  EXPECT_EQ(store_.ReadRegInteger("Settings", "FindMode", 3), 3);
  EXPECT_EQ(store_.ReadRegInteger("Settings", "Priority", 2), 2);
  // Writing over a damaged file starts afresh.
  EXPECT_EQ(store_.WriteRegInteger("Settings", "FindMode", 1), 0);
  EXPECT_EQ(store_.ReadRegInteger("Settings", "FindMode", 3), 1);
}

TEST_F(SettingsStoreTest, TextsKeepEveryByte) {
  std::string odd = "/a\tb\nc\xFF\x01\xEE\x80\x80 & <x> \"q\"";
  ASSERT_EQ(store_.WriteRegString("Settings", "LastFolder", odd), 0);
  EXPECT_EQ(store_.ReadRegString("Settings", "LastFolder", ""), odd);
  ASSERT_EQ(store_.ClearRegKey("Settings"), 0);
  EXPECT_EQ(store_.ReadRegString("Settings", "LastFolder", "gone"), "gone");
}

TEST_F(SettingsStoreTest, ConcurrentWritersLoseNothing) {
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&, w] {
      SettingsStore own(env_, store_.Path());  // as if another program
      for (int i = 0; i < 20; ++i)
        ASSERT_EQ(own.WriteRegInteger("W" + std::to_string(w), std::to_string(i), i), 0);
    });
  for (auto& t : writers)
    t.join();
  StoreData d = store_.Read();
  for (int w = 0; w < 4; ++w)
    for (int i = 0; i < 20; ++i)
      EXPECT_EQ(d.ReadInteger("W" + std::to_string(w), std::to_string(i), -1), i);
}

TEST_F(SettingsStoreTest, AFailedWriteKeepsTheStore) {
  ASSERT_EQ(store_.WriteRegInteger("Settings", "FindMode", 1), 0);
  class FullDisk : public FaultEnv {
   public:
    int CreateAtomicFile(const std::string&, std::unique_ptr<AtomicFile>& f) override {
      class Failing : public AtomicFile {
       public:
        int Append(std::string_view) override { return ENOSPC; }
        int Commit() override { return ENOSPC; }
      };
      f = std::make_unique<Failing>();
      return 0;
    }
  } full;
  SettingsStore failing(full, store_.Path());
  EXPECT_EQ(failing.WriteRegInteger("Settings", "FindMode", 2), ENOSPC);
  EXPECT_EQ(store_.ReadRegInteger("Settings", "FindMode", 0), 1);
}

TEST_F(SettingsStoreTest, AfterScanActions) {
  Settings s(env_);
  for (uint8_t v : {0, 1, 2}) {
    s.after_scan = v;
    EXPECT_FALSE(CheckAfterScanAction(s).has_value());
  }
  s.after_scan = 4;
  EXPECT_EQ(*CheckAfterScanAction(s),
            "Stand-by is not supported on this system!\r\nPlease change the after scan setting.");
  for (uint8_t v : {3, 5, 6}) {
    s.after_scan = v;
    EXPECT_TRUE(CheckAfterScanAction(s).has_value());
  }
}

TEST(RecentProjectsTest, OrderLimitAndReadingStop) {
  RecentProjects recent;
  for (const char* p : {"/1", "/2", "/3", "/4", "/5", "/6"})
    recent.AddFile(p);
  EXPECT_EQ(recent.file_list, (std::vector<std::string>{"/6", "/5", "/4", "/3", "/2"}));
  recent.AddFile("/6");
  recent.AddFile("/3");
  EXPECT_EQ(recent.file_list, (std::vector<std::string>{"/3", "/6", "/5", "/4", "/2"}));
  StoreData d;
  recent.file_list.resize(3);
  recent.Write(d);
  EXPECT_EQ(d.ReadString("", "MRU5", "?"), "");  // every position written
  RecentProjects back;
  back.Read(d);
  EXPECT_EQ(back.file_list, (std::vector<std::string>{"/3", "/6", "/5"}));
  // Reading stops at the first missing value; blank ones are skipped.
  StoreData gap;
  gap.WriteString("", "MRU1", "/a");
  gap.WriteString("", "MRU3", "/c");
  back.Read(gap);
  EXPECT_EQ(back.file_list, std::vector<std::string>{"/a"});
  gap.WriteString("", "MRU2", "  ");
  back.Read(gap);
  EXPECT_EQ(back.file_list, (std::vector<std::string>{"/a", "/c"}));
}

}  // namespace
}  // namespace quillane
