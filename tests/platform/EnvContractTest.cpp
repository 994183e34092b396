// What every Env implementation must do, whatever the system: listing, reading, atomic writes,
// moves that never replace, the trash, links, paths beyond the system's limit and odd names. The
// suite runs against each implementation built here, with the names that implementation's file
// systems can hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "EnvImplementations.h"
#include "platform/Env.h"
#include "platform/PathStyle.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;
using test::TempTree;

// Runs once for each Implementation, which supplies the Env, the odd names to try, a way to read
// the trash and whether that trash takes long paths. Each test gets a new temporary tree.
class EnvContractTest : public ::testing::TestWithParam<Implementation> {
 protected:
  Env& env_ = GetParam().env();
  TempTree tree_;

  // Reads at most 1 MiB; a larger file fails the expectation with EFBIG.
  std::string Read(const std::string& path) {
    std::string content;
    EXPECT_EQ(env_.ReadWholeFile(path, 1 << 20, content), 0) << path;
    return content;
  }
  // The folder's entries, name -> kind.
  std::map<std::string, EntryKind> List(const std::string& folder) {
    std::unique_ptr<FolderListing> listing;
    std::map<std::string, EntryKind> out;
    EXPECT_EQ(env_.OpenFolder(folder, listing), 0) << folder;
    if (listing == nullptr) return out;
    DirEntry e;
    while (listing->Next(e)) {
      // A listing may leave the kind open. Stat is then asked not to follow links, so that a link
      // is still reported as Link and a dangling one does not fail.
      if (e.kind == EntryKind::Unknown) {
        FileInfo info;
        EXPECT_EQ(listing->Stat(e.name, false, info), 0);
        e.kind = info.kind;
      }
      // Checked before the insertion, since the map would silently merge a name listed twice.
      EXPECT_EQ(out.count(e.name), 0u) << "listed twice: " << e.name;
      out[e.name] = e.kind;
    }
    // Next returns false at the end and after an error alike; Error tells the two apart.
    EXPECT_EQ(listing->Error(), 0);
    return out;
  }
};

TEST_P(EnvContractTest, ListingGivesEveryEntryOnceWithItsKind) {
  QUILLANE_SKIP_WITHOUT_SYMLINKS();
  tree_.Write("file", "12345");
  tree_.Folder("folder");
  tree_.Symlink("link", tree_.Path("file"));
  tree_.Symlink("dangling", tree_.Path("none"));
  std::map<std::string, EntryKind> expected = {{"file", EntryKind::File},
                                               {"folder", EntryKind::Folder},
                                               {"link", EntryKind::Link},
                                               {"dangling", EntryKind::Link}};
  EXPECT_EQ(List(tree_.Root()), expected);

  std::unique_ptr<FolderListing> listing;
  // A missing folder and a file in a folder's place must give different codes.
  EXPECT_EQ(env_.OpenFolder(tree_.Path("none"), listing), ENOENT);
  EXPECT_EQ(env_.OpenFolder(tree_.Path("file"), listing), ENOTDIR);
  FileInfo info;
  ASSERT_EQ(env_.Stat(tree_.Path("file"), false, info), 0);
  EXPECT_EQ(info.kind, EntryKind::File);
  EXPECT_EQ(info.size, 5);
  EXPECT_EQ(env_.Stat(tree_.Path("none"), false, info), ENOENT);
}

TEST_P(EnvContractTest, ReadingAtOffsetsAndWholeFiles) {
  std::string content = test::SeededBytes(100000, 7);
  tree_.Write("data", content);
  std::unique_ptr<ReadableFile> file;
  ASSERT_EQ(env_.OpenForReading(tree_.Path("data"), file), 0);
  std::string part(1000, '\0');
  // 1000 bytes are asked for from 99500 on, but the file ends at 100000, so 500 come back.
  EXPECT_EQ(file->ReadAt(99500, part.data(), part.size()), 500);  // the end comes first
  EXPECT_EQ(part.substr(0, 500), content.substr(99500));
  // Reading at the very end gives 0, not an error.
  EXPECT_EQ(file->ReadAt(100000, part.data(), part.size()), 0);
  FileInfo info;
  ASSERT_EQ(file->Info(info), 0);
  EXPECT_EQ(info.size, 100000);
  EXPECT_EQ(Read(tree_.Path("data")), content);
  std::string small;
  // The limit is one byte below the size: the file is refused, not cut short.
  EXPECT_EQ(env_.ReadWholeFile(tree_.Path("data"), 99999, small), EFBIG);
  EXPECT_NE(env_.OpenForReading(tree_.Path("none"), file), 0);
}

// A batch reads what opening and reading each file on its own reads, each file into its own
// buffer, across several rounds of the system's batches and whatever the files are.
TEST_P(EnvContractTest, BatchReadsGiveWhatSingleReadsGive) {
  struct Ask {
    std::string path;
    uint64_t offset;
    size_t length;
  };
  std::vector<Ask> asks;
  // Sizes, offsets and lengths vary so that reads end before, at and after the end of the file.
  // File 0 is empty and read from offset 10; file 1 has 97 bytes and is asked for 300.
  for (int i = 0; i < 70; ++i) {
    const std::string name = "many/f" + std::to_string(i);
    tree_.Write(name,
                test::SeededBytes(static_cast<size_t>(i * 97 % 5000), static_cast<uint32_t>(i)));
    asks.push_back({tree_.Path(name), i % 3 == 0 ? 10u : 0u, i % 2 == 0 ? 4097u : 300u});
  }
  tree_.Write("empty", "");
  tree_.Folder("folder");
  // The checks at the end count on this order: after the 70 files come empty, none, folder and the
  // deep file, at 70 to 73.
  asks.push_back({tree_.Path("empty"), 0, 1});
  asks.push_back({tree_.Path("none"), 0, 10});
  asks.push_back({tree_.Path("folder"), 0, 10});
  asks.push_back({tree_.DeepFile("d", "deep content"), 0, 100});
  // Refused: a link in the file's place, and a FIFO, which must not wait for a writer.
  const size_t refused = asks.size();
  if (test::SymlinksWork()) {
    tree_.Symlink("link", tree_.Path("many/f1"));
    asks.push_back({tree_.Path("link"), 0, 10});
  }
  try {
    tree_.Fifo("fifo");
    asks.push_back({tree_.Path("fifo"), 0, 10});
  } catch (const std::runtime_error&) {
    // this system has none
  }

  std::vector<std::string> buffers(asks.size());
  std::vector<BatchRead> reads(asks.size());
  for (size_t i = 0; i < asks.size(); ++i) {
    buffers[i].assign(asks[i].length, '\xee');
    // The reads point into asks and buffers, so neither may grow from here on. 12345 is more than
    // the longest read, 4097, and not negative either, so a read that got no answer fails every
    // check below.
    reads[i] = {&asks[i].path, asks[i].offset, reinterpret_cast<uint8_t*>(buffers[i].data()),
                asks[i].length, 12345};
  }
  std::unique_ptr<BatchReader> reader = env_.NewBatchReader();
  reader->Read(reads);
  // The shorter second batch repeats the first three reads and must give the same results.
  reader->Read(std::span(reads).first(3));  // a reader serves batch after batch

  for (size_t i = 0; i < asks.size(); ++i) {
    SCOPED_TRACE(asks[i].path.substr(tree_.Root().size()));
    std::unique_ptr<ReadableFile> file;
    // Where opening the file alone fails, the batch must give a negative result for it and still
    // serve the others.
    if (env_.OpenForReading(asks[i].path, file) != 0) {
      EXPECT_LT(reads[i].result, 0);
      continue;
    }
    std::string single(asks[i].length, '\0');
    const int64_t n = file->ReadSome(asks[i].offset, single.data(), single.size());
    ASSERT_EQ(reads[i].result, n);
    if (n > 0) {
      EXPECT_EQ(buffers[i].substr(0, static_cast<size_t>(n)),
                single.substr(0, static_cast<size_t>(n)));
    }
  }
  EXPECT_EQ(reads[70].result, 0);   // empty
  EXPECT_LT(reads[71].result, 0);   // missing
  EXPECT_LT(reads[72].result, 0);   // a folder
  EXPECT_EQ(reads[73].result, 12);  // beyond the path limit
  EXPECT_EQ(buffers[73].substr(0, 12), "deep content");
  for (size_t i = refused; i < asks.size(); ++i)
    EXPECT_LT(reads[i].result, 0) << asks[i].path;
  // File 5 has 5 * 97 = 485 bytes and is read from offset 0 with a length of 300, so the result is
  // its first 300 bytes.
  EXPECT_EQ(reads[5].result, 300);
  EXPECT_EQ(buffers[5], test::SeededBytes(485, 5).substr(0, 300));
}

// A write replaces the old file only when it is whole: abandoned or failed, it leaves the old
// file and no temporary file behind.
TEST_P(EnvContractTest, AtomicWritesReplaceWholeOrNotAtAll) {
  tree_.Write("f", "old");
  std::unique_ptr<AtomicFile> file;
  ASSERT_EQ(env_.CreateAtomicFile(tree_.Path("f"), file), 0);
  ASSERT_EQ(file->Append("half"), 0);
  // Destroying the file without Commit must remove its temporary file, which the count of one
  // entry confirms.
  file.reset();  // abandoned
  EXPECT_EQ(Read(tree_.Path("f")), "old");
  EXPECT_EQ(List(tree_.Root()).size(), 1u);

  ASSERT_EQ(env_.CreateAtomicFile(tree_.Path("f"), file), 0);
  ASSERT_EQ(file->Append("new "), 0);
  ASSERT_EQ(file->Append("content"), 0);
  EXPECT_EQ(Read(tree_.Path("f")), "old");  // nothing shows before the commit
  ASSERT_EQ(file->Commit(), 0);
  // Destroying it after Commit must not undo the write.
  file.reset();
  EXPECT_EQ(Read(tree_.Path("f")), "new content");
  EXPECT_EQ(List(tree_.Root()).size(), 1u);

  EXPECT_EQ(env_.WriteFileAtomically(tree_.Path("g"), "fresh"), 0);
  EXPECT_EQ(Read(tree_.Path("g")), "fresh");
  // The folder is missing, and an atomic write does not create it.
  EXPECT_NE(env_.WriteFileAtomically(tree_.Path("none/g"), "x"), 0);
}

TEST_P(EnvContractTest, MovesNeverReplace) {
  tree_.Write("a", "a");
  tree_.Write("b", "b");
  // The target exists, so the move is refused and both files keep their contents.
  EXPECT_EQ(env_.RenameNoReplace(tree_.Path("a"), tree_.Path("b")), EEXIST);
  EXPECT_EQ(Read(tree_.Path("a")), "a");
  EXPECT_EQ(Read(tree_.Path("b")), "b");
  tree_.Folder("sub");
  EXPECT_EQ(env_.RenameNoReplace(tree_.Path("a"), tree_.Path("sub/a")), 0);
  EXPECT_EQ(Read(tree_.Path("sub/a")), "a");
  FileInfo info;
  EXPECT_EQ(env_.Stat(tree_.Path("a"), false, info), ENOENT);
  EXPECT_EQ(env_.RenameNoReplace(tree_.Path("a"), tree_.Path("c")), ENOENT);
}

TEST_P(EnvContractTest, TheTrashTakesFilesAndDeletesNothing) {
  const std::string home_trash = tree_.Path("data/Trash/");
  tree_.Write("docs/report", "first");
  ASSERT_EQ(env_.MoveToTrash(tree_.Path("docs/report"), home_trash), 0);
  // The first report is already in the trash under this name, so the second must get another one
  // there instead of replacing it.
  tree_.Write("docs/report", "second");  // the same name again
  ASSERT_EQ(env_.MoveToTrash(tree_.Path("docs/report"), home_trash), 0);
  FileInfo info;
  EXPECT_EQ(env_.Stat(tree_.Path("docs/report"), false, info), ENOENT);
  EXPECT_EQ(GetParam().trash_contents(home_trash), (std::vector<std::string>{"first", "second"}));
  EXPECT_NE(env_.MoveToTrash(tree_.Path("docs/none"), home_trash), 0);
  EXPECT_FALSE(env_.TrashName().empty());
}

TEST_P(EnvContractTest, LinksResolveOnlyWhenAsked) {
  QUILLANE_SKIP_WITHOUT_SYMLINKS();
  tree_.Write("real/file", "xyz");
  tree_.Symlink("to-folder", tree_.Path("real"));
  tree_.Symlink("to-file", tree_.Path("real/file"));
  FileInfo info;
  // With false Stat describes the link itself, with true the file it leads to.
  ASSERT_EQ(env_.Stat(tree_.Path("to-file"), false, info), 0);
  EXPECT_EQ(info.kind, EntryKind::Link);
  ASSERT_EQ(env_.Stat(tree_.Path("to-file"), true, info), 0);
  EXPECT_EQ(info.kind, EntryKind::File);
  EXPECT_EQ(info.size, 3);
  std::string canonical, real;
  ASSERT_EQ(env_.CanonicalPath(tree_.Path("to-folder/file"), canonical), 0);
  // Compared with another canonical path and not with the tree's own, because the temporary folder
  // may itself lie behind a link.
  ASSERT_EQ(env_.CanonicalPath(tree_.Path("real/file"), real), 0);
  EXPECT_EQ(canonical, real);
  EXPECT_EQ(Read(tree_.Path("to-folder/file")), "xyz");

  std::unique_ptr<FolderHandle> folder;
  ASSERT_EQ(env_.OpenFolderHandle(tree_.Root(), folder), 0);
  ASSERT_EQ(folder->CreateSymlink("made", tree_.Path("real/file")), 0);
  // Like a move, creating a link does not replace what is there.
  EXPECT_EQ(folder->CreateSymlink("made", tree_.Path("real/file")), EEXIST);
  ASSERT_EQ(env_.Stat(tree_.Path("made"), false, info), 0);
  EXPECT_EQ(info.kind, EntryKind::Link);
  EXPECT_EQ(Read(tree_.Path("made")), "xyz");
}

// Paths beyond the system's path limit work like any other.
TEST_P(EnvContractTest, PathsBeyondTheLimit) {
  const std::string deep = tree_.DeepFile("d", "deep content");
  ASSERT_GT(deep.size(), test::PathLimit());
  // Keeps the separator at the end, so names can be appended directly.
  const std::string folder = deep.substr(0, NativePathStyle().LastSeparator(deep) + 1);
  FileInfo info;
  ASSERT_EQ(env_.Stat(deep, false, info), 0);
  EXPECT_EQ(info.size, 12);
  EXPECT_EQ(Read(deep), "deep content");
  EXPECT_EQ(List(folder), (std::map<std::string, EntryKind>{{"deep.bin", EntryKind::File}}));
  // Neither x nor y exists yet; both are created by the one call.
  EXPECT_EQ(env_.CreateFolders(folder + "x/y"), 0);
  EXPECT_EQ(env_.WriteFileAtomically(folder + "x/y/new", "written"), 0);
  EXPECT_EQ(Read(folder + "x/y/new"), "written");
  EXPECT_EQ(env_.RenameNoReplace(folder + "x/y/new", deep), EEXIST);
  EXPECT_EQ(env_.RenameNoReplace(folder + "x/y/new", folder + "moved"), 0);
  EXPECT_EQ(Read(folder + "moved"), "written");
  std::unique_ptr<FolderHandle> handle;
  ASSERT_EQ(env_.OpenFolderHandle(folder, handle), 0);
  std::unique_ptr<ReadableFile> file;
  ASSERT_EQ(handle->OpenEntryForReading("deep.bin", file), 0);
  const std::string home_trash = tree_.Path("data/Trash/");
  // A trash that cannot take such a path must say so and leave the file in place, not delete it.
  if (!GetParam().trash_takes_long_paths) {
    EXPECT_EQ(env_.MoveToTrash(deep, home_trash), ENAMETOOLONG);
    EXPECT_EQ(Read(deep), "deep content");
    return;
  }
  ASSERT_EQ(env_.MoveToTrash(deep, home_trash), 0);
  EXPECT_EQ(GetParam().trash_contents(home_trash), std::vector<std::string>{"deep content"});
}

// Each odd name is listed, read, written, moved and trashed byte for byte.
TEST_P(EnvContractTest, OddNames) {
  const std::string home_trash = tree_.Path("data/Trash/");
  std::vector<std::string> trashed;
  for (const std::string& name : GetParam().odd_names) {
    SCOPED_TRACE(::testing::PrintToString(name));
    // Each round starts with a new folder, because the listing is compared as a whole and must
    // show nothing from the round before.
    tree_.Remove("odd");
    tree_.Folder("odd");
    tree_.Folder("odd/moved");
    const std::string path = tree_.Path("odd/") + name;
    const std::string moved = tree_.Path("odd/moved/") + name;
    // The name is also the file's content. trash_contents returns contents, so this shows which
    // files arrived even if the trash renamed them.
    ASSERT_EQ(env_.WriteFileAtomically(path, name), 0);
    EXPECT_EQ(
        List(tree_.Path("odd/")),
        (std::map<std::string, EntryKind>{{name, EntryKind::File}, {"moved", EntryKind::Folder}}));
    EXPECT_EQ(Read(path), name);
    ASSERT_EQ(env_.RenameNoReplace(path, moved), 0);
    ASSERT_EQ(env_.MoveToTrash(moved, home_trash), 0);
    trashed.push_back(name);
  }
  // The expected list is sorted because trash_contents returns its texts in sorted order.
  std::sort(trashed.begin(), trashed.end());
  EXPECT_EQ(GetParam().trash_contents(home_trash), trashed);
}

// A lock is held by one at a time; the file goes with it, also when another waited for it.
TEST_P(EnvContractTest, LocksTakeTurnsAndLeaveNoFile) {
  const std::string path = tree_.Path("run.lock");
  std::unique_ptr<FileLock> first, second;
  ASSERT_EQ(env_.TryLockFile(path, first), 0);
  EXPECT_TRUE(fs::exists(test::NativePath(path)));
  // The lock holds within one process as well: a second attempt is turned away while first lives.
  EXPECT_EQ(env_.TryLockFile(path, second), EWOULDBLOCK);
  std::thread waiter([&] { EXPECT_EQ(env_.LockFile(path, second), 0); });
  // Gives the waiter time to block in LockFile. Should it start later, it takes the free lock and
  // the test still passes, just without the contest.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  first.reset();
  waiter.join();
  // The waiter holds a lock that a newcomer must respect.
  std::unique_ptr<FileLock> third;
  // If releasing first had removed the file the waiter now holds, a newcomer could create a new
  // one and lock that, and two would hold the lock at once.
  EXPECT_EQ(env_.TryLockFile(path, third), EWOULDBLOCK);
  second.reset();
  // Nobody waits any more, so this release must remove the file; the lock can then be taken
  // afresh.
  EXPECT_FALSE(fs::exists(test::NativePath(path)));
  ASSERT_EQ(env_.TryLockFile(path, third), 0);
  third.reset();
  EXPECT_FALSE(fs::exists(test::NativePath(path)));
}

// The implementation's name becomes part of the test's name, so it must be unique and made of
// characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Env, EnvContractTest, ::testing::ValuesIn(SystemImplementations()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace quillane
