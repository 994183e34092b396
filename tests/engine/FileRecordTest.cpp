#include "engine/FileRecord.h"

#include <gtest/gtest.h>

#include "engine/DosDateTime.h"
#include "engine/DuplicateGroup.h"

namespace quillane {
namespace {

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
  const Case cases[] = {{"README", ""},     {"Archive.TAR.GZ", ".gz"},
                        {"a.JpG", ".jpg"},  {".bashrc", ".bashrc"},
                        {"trailing.", "."}, {"caf\xC3\xA9.\xC3\x89X", ".\xC3\x89x"}};
  for (const Case& c : cases) {
    FileRecord r("/d", c.name, Info(1));
    EXPECT_EQ(r.Ext(), c.ext) << c.name;
  }
  FileRecord a("/d", "a.jpg", Info(1)), b("/e", "b.JPG", Info(1)), c("/e", "a.jpeg", Info(1));
  EXPECT_TRUE(a.SameExt(b));
  EXPECT_FALSE(a.SameExt(c));
  std::string long_name(300, 'x');
  FileRecord l("/d", long_name + ".Raw", Info(1));
  EXPECT_EQ(l.Ext(), ".raw");
}

TEST(FileRecordTest, ConstructorTakesTheEntry) {
  FileRecord r(SharedText("/data/photos/"), WalkEntry{"caf\xC3\xA9.jpg", Info(42)});
  EXPECT_EQ(r.Folder(), "/data/photos/");
  EXPECT_EQ(r.FullPath(), "/data/photos/caf\xC3\xA9.jpg");
  EXPECT_EQ(r.NameLength(), 8);
  EXPECT_EQ(r.FolderLength(), 13);
  EXPECT_EQ(r.size, 42);
  EXPECT_EQ(r.created, 1220043712);
  EXPECT_EQ(r.DateOf(DateKind::Created), r.created);
  EXPECT_EQ(r.DateOf(DateKind::Modified), r.modified);
  EXPECT_EQ(r.DateOf(DateKind::Accessed), r.accessed);
  EXPECT_EQ(r.DateOf(static_cast<DateKind>(7)), r.created);
  EXPECT_NE(r.modified, r.created);
  EXPECT_EQ(r.mark, Mark::None);
  EXPECT_EQ(r.similarity, 0.0f);
  EXPECT_EQ(r.group, nullptr);
}

TEST(FileRecordTest, RecordsOfOneFolderShareItsText) {
  SharedText folder("/data/");
  FileRecord a(folder, WalkEntry{"a", Info(1)});
  FileRecord b(folder, WalkEntry{"b", Info(1)});
  EXPECT_TRUE(a.FolderText().SameBlock(b.FolderText()));
}

TEST(FileRecordTest, RelocateTakesNameAndFolderFromTheNewPath) {
  FileRecord r("/old", "a.JPG", Info(5));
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
  FileRecord a("/d", "a", Info(1)), b("/d", "b", Info(1));
  EXPECT_FALSE(a.SameGroup(b));
  DuplicateGroup g;
  a.group = &g;
  EXPECT_FALSE(a.SameGroup(b));
  b.group = &g;
  EXPECT_TRUE(a.SameGroup(b));
}

}  // namespace
}  // namespace quillane
