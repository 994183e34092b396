/*
 * Checks a file record from creation through renaming to release. Records are built by
 * FileRecord::Make from a folder, a name and a FileInfo, then read back through accessors that
 * derive the extension, lengths and dates. The later tests hold many records at once, release some
 * and relocate others, so that storage mixed up between neighbours or threads would show as a
 * wrong name.
 */
#include "engine/FileRecord.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/DosDateTime.h"
#include "engine/DuplicateGroup.h"

namespace quillane {
namespace {

// The three times lie an hour apart, so a record that mixed up its dates would fail the date
// checks.
FileInfo Info(int64_t size) {
  FileInfo i;
  i.kind = EntryKind::File;
  i.size = size;
  i.created_utc = 1464093000;  // 2016-05-24 12:30:00
  i.modified_utc = 1464093000 + 3600;
  i.accessed_utc = 1464093000 + 7200;
  return i;
}

TEST(FileRecordTest, ExtensionIsTheLowerCasedTextFromTheLastDot) {
  struct Case {
    const char* name;
    const char* ext;
  };
  // A leading dot counts like any other, so ".bashrc" is all extension, and a trailing dot gives
  // ".". In the last case X becomes x but the two bytes of the accented capital stay: lower-casing
  // covers ASCII letters alone.
  const Case cases[] = {{"README", ""},     {"Archive.TAR.GZ", ".gz"},
                        {"a.JpG", ".jpg"},  {".bashrc", ".bashrc"},
                        {"trailing.", "."}, {"caf\xC3\xA9.\xC3\x89X", ".\xC3\x89x"}};
  for (const Case& c : cases) {
    EXPECT_EQ(FileRecord::Make("/d", c.name, Info(1))->Ext(), c.ext) << c.name;
  }
  auto a = FileRecord::Make("/d", "a.jpg", Info(1)), b = FileRecord::Make("/e", "b.JPG", Info(1)),
       c = FileRecord::Make("/e", "a.jpeg", Info(1));
  EXPECT_TRUE(a->SameExt(*b));
  EXPECT_FALSE(a->SameExt(*c));
  std::string long_name(300, 'x');
  EXPECT_EQ(FileRecord::Make("/d", long_name + ".Raw", Info(1))->Ext(), ".raw");
}

TEST(FileRecordTest, ConstructorTakesTheEntry) {
  auto made = FileRecord::Make(SharedText("/data/photos/"), WalkEntry{"caf\xC3\xA9.jpg", Info(42)});
  const FileRecord& r = *made;
  EXPECT_EQ(r.Folder(), "/data/photos/");
  EXPECT_EQ(r.FullPath(), "/data/photos/caf\xC3\xA9.jpg");
  // The accented letter takes two bytes but counts once: 3 + 1 + 4 for ".jpg" is 8 characters in 9
  // bytes.
  EXPECT_EQ(r.NameLength(), 8);
  EXPECT_EQ(r.FolderLength(), 13);
  EXPECT_EQ(r.size, 42);
  // DOS packing of 2016-05-24 12:30:00: 36 years since 1980 << 25, month 5 << 21, day 24 << 16,
  // hour 12 << 11, minute 30 << 5, which add up to 1220043712.
  EXPECT_EQ(r.created, 1220043712);
  EXPECT_EQ(r.DateOf(DateKind::Created), r.created);
  EXPECT_EQ(r.DateOf(DateKind::Modified), r.modified);
  EXPECT_EQ(r.DateOf(DateKind::Accessed), r.accessed);
  EXPECT_EQ(r.DateOf(static_cast<DateKind>(7)), r.created);
  // Without this, equal dates would let the DateOf checks above pass whichever field was returned.
  EXPECT_NE(r.modified, r.created);
  EXPECT_EQ(r.mark, Mark::None);
  EXPECT_EQ(r.similarity, 0.0f);
  EXPECT_EQ(r.group, nullptr);
}

TEST(FileRecordTest, RecordsOfOneFolderShareItsText) {
  SharedText folder("/data/");
  auto a = FileRecord::Make(folder, WalkEntry{"a", Info(1)});
  auto b = FileRecord::Make(folder, WalkEntry{"b", Info(1)});
  // Compares the storage, not the characters: two equal copies of the folder text would not do.
  EXPECT_TRUE(a->FolderText().SameBlock(b->FolderText()));
}

TEST(FileRecordTest, RelocateTakesNameAndFolderFromTheNewPath) {
  auto made = FileRecord::Make("/old", "a.JPG", Info(5));
  FileRecord& r = *made;
  // Mark and similarity are set before the move because they must survive it, as the size must.
  r.mark = Mark::ByUser;
  r.similarity = 0.5f;
  r.Relocate("/new/place/b.txt");
  EXPECT_EQ(r.Name(), "b.txt");
  EXPECT_EQ(r.Folder(), "/new/place/");
  EXPECT_EQ(r.Ext(), ".txt");
  EXPECT_EQ(r.NameLength(), 5);
  EXPECT_EQ(r.FolderLength(), 11);
  EXPECT_EQ(r.size, 5);
  EXPECT_EQ(r.mark, Mark::ByUser);
  EXPECT_EQ(r.similarity, 0.5f);
}

TEST(FileRecordTest, SameGroupNeedsAGroup) {
  auto a = FileRecord::Make("/d", "a", Info(1)), b = FileRecord::Make("/d", "b", Info(1));
  // Both group pointers are null here; equal nulls must not count as a shared group.
  EXPECT_FALSE(a->SameGroup(*b));
  DuplicateGroup g;
  a->group = &g;
  EXPECT_FALSE(a->SameGroup(*b));
  b->group = &g;
  EXPECT_TRUE(a->SameGroup(*b));
}

// Names live in the record's own slot (long ones apart): records of every name length, made side
// by side, some released and their slots taken again, some renamed, must each keep their own name.
TEST(FileRecordTest, EveryRecordKeepsItsNameBesideItsNeighbours) {
  const size_t lengths[] = {0, 1, 7, 8, 9, 16, 17, 100, 255, 256, 300, 1000};
  auto name_of = [](size_t length, int round) {
    // The letter tells the round and the last digit the length: length 17 in round 1 gives sixteen
    // b's and a 7.
    std::string name(length, static_cast<char>('a' + round % 26));
    if (length > 0) name.back() = static_cast<char>('0' + length % 10);
    return name;
  };
  std::vector<std::unique_ptr<FileRecord>> records;
  std::vector<std::string> expected;
  for (int round = 0; round < 3; ++round) {
    for (size_t length : lengths) {
      records.push_back(FileRecord::Make("/d", name_of(length, round), Info(7)));
      expected.push_back(name_of(length, round));
    }
    // Every other record goes; the next round's records take their slots.
    for (size_t i = 0; i < records.size(); i += 2) {
      if (records[i] == nullptr) continue;
      records[i].reset();
      expected[i].clear();
    }
  }
  // Odd indexes were never released, so records[i] is not null. The new names differ in length
  // from the old ones: i = 33 gives "renamed 33" plus 231 r's.
  for (size_t i = 1; i < records.size(); i += 4) {
    const std::string renamed = "renamed " + std::to_string(i) + std::string(i * 7 % 300, 'r');
    records[i]->Relocate("/e/" + renamed);
    expected[i] = renamed;
  }
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i] == nullptr) continue;
    EXPECT_EQ(records[i]->Name(), expected[i]) << i;
    EXPECT_EQ(records[i]->size, 7) << i;
    EXPECT_EQ(records[i]->Folder().substr(0, 2), i % 4 == 1 ? "/e" : "/d") << i;
  }
}

// Threads make and release records at once (the scan's walk while the window drops results).
TEST(FileRecordTest, RecordsAreMadeAndReleasedOnSeveralThreads) {
  auto work = [](int id) {
    std::vector<std::unique_ptr<FileRecord>> kept;
    for (int i = 0; i < 2000; ++i) {
      kept.push_back(FileRecord::Make("/t", std::to_string(id) + "-" + std::to_string(i), Info(i)));
      // i / 2 is at most i, so the element exists; releases thus fall between the creations.
      if (i % 3 == 0) kept[static_cast<size_t>(i) / 2].reset();
    }
    for (size_t i = 0; i < kept.size(); ++i)
      if (kept[i] != nullptr && kept[i]->Name() != std::to_string(id) + "-" + std::to_string(i))
        return false;
    return true;
  };
  // launch::async forces a second thread; a deferred call would run inside get(), after work(0)
  // had ended.
  auto other = std::async(std::launch::async, work, 1);
  EXPECT_TRUE(work(0));
  EXPECT_TRUE(other.get());
}

}  // namespace
}  // namespace quillane
