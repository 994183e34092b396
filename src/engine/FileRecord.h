// FileRecord: one record per scanned file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ContentHash.h"
#include "engine/Text.h"
#include "platform/Env.h"

namespace quillane {

class DuplicateGroup;

// Which of a file's dates a rule or a column uses, in the order of every "Created" /
// "Modified" / "Accessed" choice (the order stored settings use).
enum class DateKind : uint8_t { Created, Modified, Accessed };

// A file's mark: the files marked are those the action will handle. A rule's mark and the
// user's are told apart because commands that could undo the user's marks ask first. Projects
// store them as 0, 1 and 2.
enum class Mark : uint8_t { None, ByRule, ByUser };
// The number a mark is stored as.
inline int MarkNumber(Mark mark) {
  return static_cast<int>(mark);
}

// A directory entry as the walker delivers it.
struct WalkEntry {
  std::string name;
  FileInfo info;
};

// The lazily computed content hashes of a record; allocated only for records whose content is
// read, so that a record of a file never opened stays small.
struct ContentHashes {
  std::vector<Hash128> blocks;   // hashes of content blocks 0, 1, 2 ... as far as computed
  bool has_fingerprint = false;  // the similar-content method's hash of the whole content
  Hash128 fingerprint;
};

// A digest of what tells one file's state from any other: device, inode, size, and the last
// write and change times to the nanosecond. A file rewritten, replaced, renamed over or touched
// gets another value; 0 is never a digest.
uint64_t FileIdentity(const FileInfo& info);

class FileRecord {
 public:
  // folder ends with a separator; the record shares the folder text with every record of that
  // folder.
  FileRecord(const SharedText& folder, const WalkEntry& entry);
  // Convenience for callers without a shared folder text (tests, project loading).
  FileRecord(std::string_view folder, std::string_view name, const FileInfo& info);
  FileRecord(const FileRecord&) = delete;
  FileRecord& operator=(const FileRecord&) = delete;

  std::string_view Name() const { return name_.View(); }
  std::string_view Folder() const { return folder_.View(); }
  const SharedText& FolderText() const { return folder_; }
  // Extension from the last dot, dot included, ASCII letters lowered; "" without a dot.
  std::string Ext() const;
  // Ext() == other.Ext(), without building the texts.
  bool SameExt(const FileRecord& other) const;
  // The extension as the name spells it (letter case kept).
  std::string_view ExtView() const { return Name().substr(ExtStart()); }
  std::string FullPath() const;

  // After a rename: name, folder, extension and lengths from the new path; everything else kept.
  void Relocate(std::string_view full_path);
  int32_t DateOf(DateKind kind) const;
  bool Marked() const { return mark != Mark::None; }
  bool SameGroup(const FileRecord& other) const { return group != nullptr && group == other.group; }

  // UTF-16 code units of the name, and of the folder with its trailing separator (saturating at
  // 32767); computed when asked, which only the length rules of auto-check do.
  int16_t NameLength() const;
  int16_t FolderLength() const;

  // Members ordered for a small record (72 bytes on 64-bit systems, so that with the
  // allocator's header it fits an 80-byte block).
  int64_t size = 0;
  // FileIdentity of the file when the scan listed it; 0 when unknown (a record read from a
  // project). The file actions compare it with the file just before they touch it.
  uint64_t identity = 0;
  DuplicateGroup* group = nullptr;
  std::unique_ptr<ContentHashes> block_hashes;

 private:
  SharedText name_;
  SharedText folder_;

 public:
  int32_t created = 0;  // packed DOS date-times, from UTC
  int32_t modified = 0;
  int32_t accessed = 0;
  float similarity = 0;  // fraction; 0 until the record joins a group
  // Position of the record in the order the scan found the files; set by the scan worker.
  uint32_t ordinal = 0;
  // 1 + index of the outermost folder-list entry with "Disable self-scan" set that holds this
  // file; 0 when no such entry holds it. Two records with the same non-zero value are never
  // compared with each other.
  uint16_t self_scan_entry = 0;
  Mark mark : 2 = Mark::None;
  bool excluded_by_rule : 1 = false;
  bool in_excluded_folder : 1 = false;

 private:
  void SetName(std::string_view name);
  void SetFolder(SharedText folder);

  uint8_t ext_pos_ = 0;  // offset of the extension's dot in the name; 255: look it up
  size_t ExtStart() const;
};

}  // namespace quillane
