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

using test::TFaultEnv;
using test::TTempTree;

class SettingsStoreTest : public ::testing::Test {
 protected:
  SettingsStoreTest() : store(env, tree.Path("config/quillane/settings.xml")) {
    env.Now = 1464093000;  // 2016-05-24 12:30 UTC, local here
  }
  TStoredValue Raw(TValueType type, std::string text, uint32_t dword = 0) {
    TStoredValue v;
    v.Type = type;
    v.Text = std::move(text);
    v.Dword = dword;
    return v;
  }
  TTempTree tree;
  TFaultEnv env;
  TSettingsStore store;
};

TEST_F(SettingsStoreTest, FirstStartGivesEveryDefault) {
  TSettings s(env);
  LoadSettings(s, store, env);
  const int32_t today = PackDosDateTime({2016, 5, 24, 0, 0, 0});
  EXPECT_EQ(s.AutoCheckType, 3);
  EXPECT_EQ(s.Columns, 0x7FFFFFFFu);
  EXPECT_EQ(s.Similarity, 95.0f);
  EXPECT_TRUE(s.LoadLastProject && s.ShowUserCheckedColor && s.SkipZeroFiles && s.Recurse &&
              s.ProtectSysFiles && s.PreviewOfficeFiles && s.KeepFolderStructure &&
              s.PreserveGroupOrder);
  EXPECT_EQ(s.Priority, 2);
  EXPECT_EQ(s.OlderFilesDate, today);
  EXPECT_EQ(s.NewerFilesDate, today);
  EXPECT_EQ(s.QuickCheckOlderFilesDate, today);
  EXPECT_EQ(s.QuickCheckNewerFilesDate, today);
  EXPECT_EQ(s.Filter->FiltOlderFilesDate, today);
  EXPECT_TRUE(s.ShowMoveWarning && s.ShowProtectSysFilesMsg && s.ShowDelWholeGroupWarning);
  EXPECT_FALSE(s.Filter->EnableFilter);
}

TEST_F(SettingsStoreTest, ReadingRules) {
  struct Case {
    TStoredValue Value;
    float Similarity;
  };
  TStoredValue eight;
  TStoreData helper;
  helper.WriteFloat("Settings", "Similarity", 87.5);
  eight = *helper.Find("Settings", "Similarity");
  const Case cases[] = {
      {Raw(TValueType::Dword, "", 80), 95.0f},                 // a float stored as a DWORD
      {Raw(TValueType::Binary, std::string(4, '\1')), 95.0f},  // or as 4 bytes
      {Raw(TValueType::String, "80"), 95.0f},
      {eight, 87.5f},
  };
  for (const Case& c : cases) {
    TStoreData d;
    d.Keys["Settings"]["Similarity"] = c.Value;
    TSettings s(env);
    LoadSettings(s, d, env);
    EXPECT_EQ(s.Similarity, c.Similarity);
  }
  // Booleans and integers must be DWORDs.
  TStoreData d;
  d.Keys["Settings"]["Recurse"] = Raw(TValueType::String, "0");
  d.Keys["Settings"]["FindMode"] = Raw(TValueType::Dword, "", 2);
  d.Keys["Settings"]["SkipZeroFiles"] = Raw(TValueType::Dword, "", 7);  // any non-zero is true
  TSettings s(env);
  LoadSettings(s, d, env);
  EXPECT_TRUE(s.Recurse);
  EXPECT_EQ(s.FindMode, 2);
  EXPECT_TRUE(s.SkipZeroFiles);
}

// A value outside its range reads as its default, as a missing one does.
TEST_F(SettingsStoreTest, ValuesOutOfRangeGiveTheirDefaults) {
  TStoreData d;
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
  TSettings s(env), defaults(env);
  LoadSettings(s, d, env);
  LoadSettings(defaults, TStoreData(), env);
  EXPECT_EQ(s.AutoCheckType, defaults.AutoCheckType);
  EXPECT_EQ(s.PerformAction, defaults.PerformAction);
  EXPECT_EQ(s.FindMode, defaults.FindMode);
  EXPECT_EQ(s.Priority, defaults.Priority);
  EXPECT_EQ(s.AfterScan, defaults.AfterScan);
  EXPECT_EQ(s.SmallerFileSize, 0);
  EXPECT_EQ(s.SmallerFileSizeType, 0);
  EXPECT_EQ(s.CompareDateType, 0);
  EXPECT_EQ(s.Filter->FilterMode, 0);
  EXPECT_EQ(s.OlderFilesDate, defaults.OlderFilesDate);  // today
  EXPECT_EQ(s.Filter->FiltBiggerFileSize, 0);
  EXPECT_EQ(s.QuickDateNewerType, 0);
  EXPECT_EQ(s.Similarity, 95.0f);
}

TEST_F(SettingsStoreTest, WarningFlagsAreTexts) {
  for (const char* text : {"1", "-1", "True"}) {
    TStoreData d;
    d.WriteString("Settings", "HideMoveWarningMsg", text);
    TSettings s(env);
    LoadSettings(s, d, env);
    EXPECT_FALSE(s.ShowMoveWarning) << text;
    SaveSettings(s, d);
    EXPECT_EQ(d.ReadString("Settings", "HideMoveWarningMsg", "?"), "-1");
  }
  TStoreData d;
  d.WriteString("Settings", "HideMoveWarningMsg", "0");
  TSettings s(env);
  LoadSettings(s, d, env);
  EXPECT_TRUE(s.ShowMoveWarning);
  SaveSettings(s, d);
  EXPECT_EQ(d.ReadString("Settings", "HideMoveWarningMsg", "?"), "0");
}

TEST_F(SettingsStoreTest, QuickCheckFoldersStopAtAGapAndSkipMissingFolders) {
  tree.Folder("a");
  tree.Folder("b");
  TStoreData d;
  d.WriteString("QuickCheckFolders", "0", tree.Path("a"));
  d.WriteString("QuickCheckFolders", "1", tree.Path("b"));
  d.WriteString("QuickCheckFolders", "3", tree.Path("a"));
  TSettings s(env);
  LoadSettings(s, d, env);
  EXPECT_EQ(s.QuickCheckFolders, (std::vector<std::string>{tree.Path("a/"), tree.Path("b/")}));

  d.WriteString("QuickCheckFolders", "0", tree.Path("gone"));
  LoadSettings(s, d, env);
  EXPECT_EQ(s.QuickCheckFolders, std::vector<std::string>{tree.Path("b/")});
  SaveSettings(s, d);
  EXPECT_EQ(d.ReadString("QuickCheckFolders", "0", ""), tree.Path("b/"));
  EXPECT_EQ(d.Find("QuickCheckFolders", "1"), nullptr);
}

TEST_F(SettingsStoreTest, ListTextsAreTrimmed) {
  TStoreData d;
  d.WriteString("Settings", "ExcludeExt", "  *.tmp|*.bak\t ");
  TSettings s(env);
  LoadSettings(s, d, env);
  EXPECT_EQ(s.ExcludeExt, "*.tmp|*.bak");
  EXPECT_EQ(s.ExcludeExtList, (std::vector<std::string>{"*.tmp", "*.bak"}));
}

TEST_F(SettingsStoreTest, EverySettingSurvivesSaveAndLoad) {
  tree.Folder("q");
  tree.Folder("f");
  TSettings a(env);
  a.AutoCheckType = 7;
  a.SetExcludeExt("*.raw|*.psd");
  a.SetExcludeFileNameWords("copy|backup");
  a.SetQuickCheckExt("*.jpg");
  a.SetQuickCheckFileNameWords("x");
  a.PerformAction = 4;
  a.Columns = 0x15;
  a.Similarity = 96.3f;
  a.FindMode = 2;
  a.ScanEqualExtOnly = a.MinimizeToTray = a.ShowUserCheckedBold = a.EnableLog = true;
  a.RemoveSingleFileGroups = a.DoNotMarkSmallerFileSize = a.DoNotMarkBiggerFileSize = true;
  a.LoadLastProject = a.ShowUserCheckedColor = a.SkipZeroFiles = a.Recurse = false;
  a.Priority = 5;
  a.MoveToFolder = "/target/";
  a.LastFolder = "/last/";
  a.SmallerFileSize = 10;
  a.SmallerFileSizeType = 1;
  a.BiggerFileSize = 3;
  a.BiggerFileSizeType = 2;
  a.DoNotMarkOlderFiles = a.DoNotMarkNewerFiles = a.DoNotMarkFileNames = a.DoNotMarkFolders = true;
  a.OlderFilesDate = 1220043712;
  a.NewerFilesDate = 1220043714;
  a.ProtectSysFiles = false;
  a.DeleteEmptyFolders = true;
  a.AfterScan = 1;
  a.QuickCheckFolders = {tree.Path("q/")};
  a.QuickCheckSmallerFiles = a.QuickCheckBiggerFiles = a.QuickCheckOlderFiles = true;
  a.QuickCheckNewerFiles = a.QuickCheckFileNamesBool = a.QuickMatchFullPath = true;
  a.QuickCheckSmallerFileSize = 11;
  a.QuickCheckSmallerFileSizeType = 2;
  a.QuickCheckBiggerFileSize = 12;
  a.QuickCheckBiggerFileSizeType = 1;
  a.QuickCheckOlderFilesDate = 1220043716;
  a.QuickCheckNewerFilesDate = 1220043718;
  a.ShowMoveWarning = a.ShowProtectSysFilesMsg = a.ShowDelWholeGroupWarning = false;
  a.DoNotCompareExt = true;
  a.PreviewOfficeFiles = a.KeepFolderStructure = a.PreserveGroupOrder = false;
  a.CompareDateType = 1;
  a.QuickDateOlderType = 2;
  a.QuickDateNewerType = 1;
  a.ExcludeDateOlderType = 2;
  a.ExcludeDateNewerType = 1;
  TFilter& f = *a.Filter;
  f.Folders = {tree.Path("f/")};
  f.FilterMode = 1;
  f.EnableFilter = true;
  f.SetExcludeExt("*.tmp");
  f.SetExcludeFileNameWords("draft");
  f.SetExcludeFolderNameWords("cache|temp");
  f.FiltDoNotMarkSmallerFileSize = f.FiltDoNotMarkBiggerFileSize = f.FiltDoNotMarkOlderFiles = true;
  f.FiltDoNotMarkNewerFiles = f.FiltDoNotMarkFileNames = f.FiltDoNotMarkFolderNames = true;
  f.FiltSmallerFileSize = 5;
  f.FiltSmallerFileSizeType = 1;
  f.FiltBiggerFileSize = 6;
  f.FiltBiggerFileSizeType = 2;
  f.FiltOlderFilesDate = 1220043720;
  f.FiltNewerFilesDate = 1220043722;
  f.FilterDateOlderType = 1;
  f.FilterDateNewerType = 2;
  ASSERT_EQ(SaveSettings(a, store), 0);

  TSettings b(env);
  LoadSettings(b, store, env);
  TStoreData da, db;
  SaveSettings(a, da);
  SaveSettings(b, db);
  EXPECT_EQ(FormatStore(db), FormatStore(da));  // every stored value came back
  EXPECT_EQ(b.ExcludeExtList, a.ExcludeExtList);
  EXPECT_EQ(b.Filter->FolderNameWordList, a.Filter->FolderNameWordList);
  EXPECT_EQ(b.Similarity, 96.3f);
}

TEST_F(SettingsStoreTest, DamagedStoreReadsAsDefaults) {
  tree.Write("config/quillane/settings.xml", "<QuillaneSettings><Key Name=\"Settings\"><Val");
  EXPECT_EQ(store.ReadRegInteger("Settings", "FindMode", 3), 3);
  tree.Write("config/quillane/settings.xml",
             "<QuillaneSettings><Key Name=\"Settings\"><Value Name=\"FindMode\" Type=\"DWORD\">x1"
             "</Value><Value Name=\"Priority\" Type=\"QWORD\">1</Value></Key></QuillaneSettings>");
  EXPECT_EQ(store.ReadRegInteger("Settings", "FindMode", 3), 3);
  EXPECT_EQ(store.ReadRegInteger("Settings", "Priority", 2), 2);
  // Writing over a damaged file starts afresh.
  EXPECT_EQ(store.WriteRegInteger("Settings", "FindMode", 1), 0);
  EXPECT_EQ(store.ReadRegInteger("Settings", "FindMode", 3), 1);
}

TEST_F(SettingsStoreTest, TextsKeepEveryByte) {
  std::string odd = "/a\tb\nc\xFF\x01\xEE\x80\x80 & <x> \"q\"";
  ASSERT_EQ(store.WriteRegString("Settings", "LastFolder", odd), 0);
  EXPECT_EQ(store.ReadRegString("Settings", "LastFolder", ""), odd);
  ASSERT_EQ(store.ClearRegKey("Settings"), 0);
  EXPECT_EQ(store.ReadRegString("Settings", "LastFolder", "gone"), "gone");
}

TEST_F(SettingsStoreTest, ConcurrentWritersLoseNothing) {
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&, w] {
      TSettingsStore own(env, store.Path());  // as if another program
      for (int i = 0; i < 20; ++i)
        ASSERT_EQ(own.WriteRegInteger("W" + std::to_string(w), std::to_string(i), i), 0);
    });
  for (auto& t : writers)
    t.join();
  TStoreData d = store.Read();
  for (int w = 0; w < 4; ++w)
    for (int i = 0; i < 20; ++i)
      EXPECT_EQ(d.ReadInteger("W" + std::to_string(w), std::to_string(i), -1), i);
}

TEST_F(SettingsStoreTest, AFailedWriteKeepsTheStore) {
  ASSERT_EQ(store.WriteRegInteger("Settings", "FindMode", 1), 0);
  class FullDisk : public TFaultEnv {
   public:
    int CreateAtomicFile(const std::string&, std::unique_ptr<TAtomicFile>& f) override {
      class Failing : public TAtomicFile {
       public:
        int Append(std::string_view) override { return ENOSPC; }
        int Commit() override { return ENOSPC; }
      };
      f = std::make_unique<Failing>();
      return 0;
    }
  } full;
  TSettingsStore failing(full, store.Path());
  EXPECT_EQ(failing.WriteRegInteger("Settings", "FindMode", 2), ENOSPC);
  EXPECT_EQ(store.ReadRegInteger("Settings", "FindMode", 0), 1);
}

TEST_F(SettingsStoreTest, AfterScanActions) {
  TSettings s(env);
  for (uint8_t v : {0, 1, 2}) {
    s.AfterScan = v;
    EXPECT_FALSE(CheckAfterScanAction(s).has_value());
  }
  s.AfterScan = 4;
  EXPECT_EQ(*CheckAfterScanAction(s),
            "Stand-by is not supported on this system!\r\nPlease change the after scan setting.");
  for (uint8_t v : {3, 5, 6}) {
    s.AfterScan = v;
    EXPECT_TRUE(CheckAfterScanAction(s).has_value());
  }
}

TEST(RecentProjectsTest, OrderLimitAndReadingStop) {
  TRecentProjects recent;
  for (const char* p : {"/1", "/2", "/3", "/4", "/5", "/6"})
    recent.AddFile(p);
  EXPECT_EQ(recent.FileList, (std::vector<std::string>{"/6", "/5", "/4", "/3", "/2"}));
  recent.AddFile("/6");
  recent.AddFile("/3");
  EXPECT_EQ(recent.FileList, (std::vector<std::string>{"/3", "/6", "/5", "/4", "/2"}));
  TStoreData d;
  recent.FileList.resize(3);
  recent.Write(d);
  EXPECT_EQ(d.ReadString("", "MRU5", "?"), "");  // every position written
  TRecentProjects back;
  back.Read(d);
  EXPECT_EQ(back.FileList, (std::vector<std::string>{"/3", "/6", "/5"}));
  // Reading stops at the first missing value; blank ones are skipped.
  TStoreData gap;
  gap.WriteString("", "MRU1", "/a");
  gap.WriteString("", "MRU3", "/c");
  back.Read(gap);
  EXPECT_EQ(back.FileList, std::vector<std::string>{"/a"});
  gap.WriteString("", "MRU2", "  ");
  back.Read(gap);
  EXPECT_EQ(back.FileList, (std::vector<std::string>{"/a", "/c"}));
}

}  // namespace
}  // namespace quillane
