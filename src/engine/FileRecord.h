// FileRecord: one record per scanned file.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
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

// A digest of what tells one file's state from any other: device, inode, size, and the last
// write and change times to the nanosecond. A file rewritten, replaced, renamed over or touched
// gets another value; 0 is never a digest.
uint64_t FileIdentity(const FileInfo& info);

// Whether two states are of one file: the same device and inode, or, through two mounts (an
// overlay and its lower folder, a mirror that passes inode numbers on), other device numbers
// with the same inode number, size and times to the nanosecond, the change time included.
bool OneFile(const FileInfo& a, const FileInfo& b);

// A record is made by Make and lives behind a std::unique_ptr: its name follows its fixed part in
// one slot of RecordMemory.
class FileRecord {
 public:
  // folder ends with a separator; the record shares the folder text with every record of that
  // folder.
  static std::unique_ptr<FileRecord> Make(const SharedText& folder, const WalkEntry& entry);
  // Convenience for callers without a shared folder text (tests, project loading).
  static std::unique_ptr<FileRecord> Make(std::string_view folder, std::string_view name,
                                          const FileInfo& info);
  FileRecord(const FileRecord&) = delete;
  FileRecord& operator=(const FileRecord&) = delete;
  ~FileRecord();
  // `delete record` destroys it and hands its slot back.
  static void operator delete(FileRecord* record, std::destroying_delete_t);

  std::string_view Name() const {
    if (name_apart_) return ApartName().View();
    return {reinterpret_cast<const char*>(this + 1), name_size_};
  }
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

  // Members ordered for a small record: 56 bytes on 64-bit systems, the name right after them.
  int64_t size = 0;
  // FileIdentity of the file when the scan listed it; 0 when unknown (a record read from a
  // project). The file actions compare it with the file just before they touch it.
  uint64_t identity = 0;
  DuplicateGroup* group = nullptr;

 private:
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
  // Identical content: a block hash of the file came from the hash cache, not from its bytes.
  bool hashed_from_cache : 1 = false;
  // Identical content: its bytes lie on the very blocks of an earlier member of its group's, so
  // removing it frees nothing.
  bool shares_blocks : 1 = false;

 private:
  // Names up to this length follow the fixed part; a longer one, and every name after a
  // Relocate, is kept apart in a SharedText that sits there instead.
  static constexpr size_t kLongestNameWithin = 255;

  FileRecord(const SharedText& folder, const WalkEntry& entry, size_t name_within);
  // Bytes after the fixed part for a name of this length kept within (room for a SharedText).
  static size_t TailBytes(size_t name_within);
  size_t Footprint() const;
  const SharedText& ApartName() const {
    return *std::launder(reinterpret_cast<const SharedText*>(this + 1));
  }
  SharedText& ApartName() { return *std::launder(reinterpret_cast<SharedText*>(this + 1)); }
  void SetFolder(SharedText folder);
  size_t ExtStart() const;

  bool name_apart_ : 1 = false;
  // Length of the name made within; kept when the name moves apart, as the slot's size follows
  // from it. (A plain byte: bit fields of another type would start a unit of their own in the
  // Windows layout.)
  uint8_t name_size_ = 0;
};

}  // namespace quillane
