/*
 * Checks the settings store kept in an XML file and the list of recent projects kept in a
 * StoreData. A read names a key, a value and a default, which comes back when the value is missing
 * or unreadable. A write has to join what the file holds at that moment and replace it whole,
 * since several stores may share one path and a write may fail.
 */
#include "persistence/SettingsStore.h"

#include <gtest/gtest.h>

#include <thread>

#include "persistence/RecentProjects.h"
#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

using test::FaultEnv;
using test::TempTree;

class SettingsStoreTest : public ::testing::Test {
 protected:
  SettingsStoreTest() : store_(env_, tree_.Path("config/quillane/settings.xml")) {}
  TempTree tree_;
  FaultEnv env_;
  // Declared last because its constructor uses env_ and tree_, and members are built in the order
  // of their declaration.
  SettingsStore store_;
};

TEST_F(SettingsStoreTest, DamagedStoreReadsAsDefaults) {
  tree_.Write("config/quillane/settings.xml", "<QuillaneSettings><Key Name=\"Settings\"><Val");
  EXPECT_EQ(store_.ReadInteger("Settings", "FindMode", 3), 3);
  // This text is well-formed XML, so the values themselves are judged: "x1" is no number and QWORD
  // is not a type ReadInteger accepts.
  tree_.Write("config/quillane/settings.xml",
              "<QuillaneSettings><Key Name=\"Settings\"><Value Name=\"FindMode\" Type=\"DWORD\">x1"
              "</Value><Value Name=\"Priority\" Type=\"QWORD\">1</Value></Key></QuillaneSettings>");
  EXPECT_EQ(store_.ReadInteger("Settings", "FindMode", 3), 3);
  EXPECT_EQ(store_.ReadInteger("Settings", "Priority", 2), 2);
  // Writing over a damaged file starts afresh.
  EXPECT_TRUE(store_.WriteInteger("Settings", "FindMode", 1).Ok());
  EXPECT_EQ(store_.ReadInteger("Settings", "FindMode", 3), 1);
}

TEST_F(SettingsStoreTest, TextsKeepEveryByte) {
  std::string odd = "/a\tb\nc\xFF\x01\xEE\x80\x80 & <x> \"q\"";
  ASSERT_TRUE(store_.WriteString("Settings", "LastFolder", odd).Ok());
  EXPECT_EQ(store_.ReadString("Settings", "LastFolder", ""), odd);
  ASSERT_TRUE(store_.ClearKey("Settings").Ok());
  EXPECT_EQ(store_.ReadString("Settings", "LastFolder", "gone"), "gone");
}

TEST_F(SettingsStoreTest, ConcurrentWritersLoseNothing) {
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&, w] {
      // The threads share no store object, just the file, so 80 writes overlap. Without a lock
      // around reading and replacing, one writer would overwrite another's value.
      SettingsStore own(env_, store_.Path());  // as if another program
      for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(own.WriteInteger("W" + std::to_string(w), std::to_string(i), i).Ok());
    });
  for (auto& t : writers)
    t.join();
  StoreData d = store_.Read();
  // The default of -1 is a value no writer stores, so a lost one stands out.
  for (int w = 0; w < 4; ++w)
    for (int i = 0; i < 20; ++i)
      EXPECT_EQ(d.ReadInteger("W" + std::to_string(w), std::to_string(i), -1), i);
}

TEST_F(SettingsStoreTest, AFailedWriteKeepsTheStore) {
  ASSERT_TRUE(store_.WriteInteger("Settings", "FindMode", 1).Ok());
  class FullDisk : public FaultEnv {
   public:
    // Creation succeeds and the failure comes with the first bytes, as on a disk that is full.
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
  EXPECT_EQ(failing.WriteInteger("Settings", "FindMode", 2).Code(), ENOSPC);
  EXPECT_EQ(store_.ReadInteger("Settings", "FindMode", 0), 1);
}

TEST(RecentProjectsTest, OrderLimitAndReadingStop) {
  RecentProjects recent;
  for (const char* p : {"/1", "/2", "/3", "/4", "/5", "/6"})
    recent.AddFile(p);
  // New files go to the front and five are kept, so "/1" drops out.
  EXPECT_EQ(recent.file_list, (std::vector<std::string>{"/6", "/5", "/4", "/3", "/2"}));
  recent.AddFile("/6");
  recent.AddFile("/3");
  // Adding a file already listed moves it: "/6" stays in front, then "/3" goes there from fourth
  // place, with no second entry.
  EXPECT_EQ(recent.file_list, (std::vector<std::string>{"/3", "/6", "/5", "/4", "/2"}));
  StoreData d;
  // With three files left, positions 4 and 5 are written as empty texts, so longer lists stored
  // earlier cannot show through.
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
