// Test fixtures on the real file system: a temporary folder tree that removes itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillane::test {

class TempTree {
 public:
  TempTree();
  // A tree in the folder parent (for example on another file system).
  explicit TempTree(const std::string& parent);
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // The tree's root folder, ending with the system's separator.
  const std::string& Root() const { return root_; }
  // A path in the tree; relative names its folders with "/", which becomes the system's
  // separator.
  std::string Path(std::string_view relative) const;

  // Creates the file (and its folders) with this content.
  void Write(std::string_view relative, std::string_view content) const;
  // Creates a file of size bytes whose content is determined by seed.
  void WriteSized(std::string_view relative, size_t size, uint32_t seed) const;
  void Folder(std::string_view relative) const;
  void Symlink(std::string_view relative, std::string_view target) const;
  void HardLink(std::string_view relative, std::string_view existing_relative) const;
  void Fifo(std::string_view relative) const;
  void Remove(std::string_view relative) const;
  std::string Read(std::string_view relative) const;
  // Creates nested folders with names of 250 bytes, deep enough to reach beyond the system's
  // path limit (PathLimit()), holding a file with this content; returns the file's full path.
  std::string DeepFile(std::string_view relative, std::string_view content) const;

 private:
  std::string root_;
};

// A path of the tests (UTF-8 or raw bytes) as the standard library's file functions take it here.
std::filesystem::path NativePath(const std::string& path);

// Names that are hard for programs but valid on this system's file systems: quotes, shell
// characters, leading dashes and blanks, long names; on POSIX also newlines, tabs and bytes that
// are not UTF-8.
std::vector<std::string> OddNames();

// The contents of the files that the system's trash took from the test tree whose home trash
// (Env::MoveToTrash's home_trash, the tree's "data/Trash/") is given, sorted; a file whose
// record of origin is missing shows as "no .trashinfo for NAME".
std::vector<std::string> TrashContents(const std::string& home_trash);
// Whether the trash takes a file whose path is beyond the system's limit; where it does not, such
// a file stays where it is and the trash says why.
bool TrashTakesLongPaths();

// An absolute path of the tests' data, written the POSIX way ("/data/a.txt"), as this system
// spells it ("C:\\data\\a.txt" on Windows).
std::string SystemPath(std::string_view posix_path);
// A text (an expected export, a project's XML) with every such path in it, one that starts
// after a comma, a quote or a ">", as this system spells it.
std::string SystemText(const std::string& text);

// Deterministic pseudo-random bytes.
std::string SeededBytes(size_t size, uint32_t seed);

// The longest path the system's plain calls take (PATH_MAX; MAX_PATH on Windows).
size_t PathLimit();

// True when the process may read anything regardless of permissions (root).
bool RunningAsRoot();

// Whether this system makes symbolic links (Wine's CreateSymbolicLinkW reports success and makes
// nothing).
bool SymlinksWork();

}  // namespace quillane::test

// Skips a test that needs symbolic links where the system makes none.
#define QUILLANE_SKIP_WITHOUT_SYMLINKS()                                                    \
  if (!::quillane::test::SymlinksWork())                                                    \
  GTEST_SKIP() << "this system makes no symbolic links (Wine's CreateSymbolicLinkW does nothing)"

