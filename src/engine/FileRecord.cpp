/*
 * Builds, moves and frees the scan's file records, and derives from a file's state the keys that
 * recognise it later. A record and its name share one slot: Make sizes the slot, the constructor
 * fills the tail behind the fixed part, and operator delete recomputes the slot size from
 * name_size_, so that byte must never change after construction. The identity and cache digests
 * all hash one field layout, in which 0 is kept free. Partner choice inside a duplicate group sits
 * at the end.
 */
#include "engine/FileRecord.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/DosDateTime.h"
#include "engine/DuplicateGroup.h"
#include "engine/HashCache.h"
#include "engine/RecordMemory.h"
#include "platform/PathStyle.h"

namespace quillane {
namespace {

int16_t Length16(std::string_view text) {
  // A path deeper than 32767 UTF-16 units cannot be told exactly in 16 bits; it saturates.
  return static_cast<int16_t>(
      std::min<size_t>(Utf16Length(text), std::numeric_limits<int16_t>::max()));
}

}  // namespace

// A million records cost 8 MB more for every 8 bytes beyond this.
static_assert(sizeof(FileRecord) <= 56, "a record outgrows its 56 bytes");
static_assert(sizeof(FileRecord) % RecordMemory::kStep == 0 &&
              alignof(FileRecord) <= RecordMemory::kStep && alignof(SharedText) <= 8);

namespace {

// Seven 64-bit values leave no padding, so hashing the raw bytes depends on the field values
// alone. The order of the fields is part of every digest: swapping two of them changes all
// results.
struct StateFields {
  int64_t values[7];
};

StateFields StateOf(const FileInfo& info) {
  return {{static_cast<int64_t>(info.device), static_cast<int64_t>(info.inode), info.size,
           info.modified_utc, info.modified_nanoseconds, info.changed_utc,
           info.changed_nanoseconds}};
}

}  // namespace

uint64_t FileIdentity(const FileInfo& info) {
  const StateFields fields = StateOf(info);
  uint64_t h = HashBytes64(fields.values, sizeof fields.values);
  // 0 stands for an unknown identity in a record, so a hash that happens to be 0 is moved to 1.
  return h == 0 ? 1 : h;
}

bool OneFile(const FileInfo& a, const FileInfo& b) {
  if (a.inode != b.inode) return false;
  // Size and times are not looked at here: two states of one file taken before and after a write
  // still count as one file.
  if (a.device == b.device) return true;
  return a.size == b.size && a.modified_utc == b.modified_utc &&
         a.modified_nanoseconds == b.modified_nanoseconds && a.changed_utc == b.changed_utc &&
         a.changed_nanoseconds == b.changed_nanoseconds;
}

// The shift keeps the low 16 bits of the device hash as the top bits, above the low 48 bits of the
// inode: inode 5 gives those device bits followed by 5. Different files can share a locator, so it
// is not proof of identity.
uint64_t CacheLocator(const FileInfo& info) {
  uint64_t device = HashBytes64(&info.device, sizeof info.device);
  return (device << 48) | (info.inode & ((uint64_t{1} << 48) - 1));
}

void HashCacheBatch::Add(const HashCacheKey& key, std::span<const Hash128> block_hashes,
                         const std::optional<Hash128>& fingerprint) {
  Entry& e = entries.emplace_back();
  e.key = key;
  // Taken before the insert below, while the size is still the index of this file's first block.
  // With 3 hashes already stored, a file adding 2 gets first 3 and count 2.
  e.first = static_cast<uint32_t>(blocks.size());
  e.count = static_cast<uint32_t>(block_hashes.size());
  e.has_fingerprint = fingerprint.has_value();
  if (fingerprint) e.fingerprint = *fingerprint;
  blocks.insert(blocks.end(), block_hashes.begin(), block_hashes.end());
}

// The upper half of the 128-bit hash of the same fields: another function than the 64-bit one
// of FileIdentity, so the two together make a 128-bit key.
uint64_t CacheCheck(const FileInfo& info) {
  const StateFields fields = StateOf(info);
  uint64_t h = HashBytes(fields.values, sizeof fields.values).high;
  return h == 0 ? 1 : h;
}

std::unique_ptr<FileRecord> FileRecord::Make(const SharedText& folder, const WalkEntry& entry) {
  // A name of 255 bytes or less goes into the slot; for a longer one 0 is passed on, and the
  // constructor sees the mismatch with the real length and stores the name apart.
  const size_t within = entry.name.size() <= kLongestNameWithin ? entry.name.size() : 0;
  const size_t bytes = sizeof(FileRecord) + TailBytes(within);
  void* slot = RecordMemory::Allocate(bytes);
  try {
    return std::unique_ptr<FileRecord>(new (slot) FileRecord(folder, entry, within));
  } catch (...) {
    // The constructor may throw while it makes a text. No record exists then to free the slot, so
    // it is handed back here.
    RecordMemory::Release(slot, bytes);
    throw;
  }
}

std::unique_ptr<FileRecord> FileRecord::Make(std::string_view folder, std::string_view name,
                                             const FileInfo& info) {
  return Make(SharedText(WithTrailingSeparator(folder)), WalkEntry{std::string(name), info});
}

FileRecord::FileRecord(const SharedText& folder, const WalkEntry& entry, size_t name_within)
    : size(entry.info.size),
      identity(entry.info.inode != 0 ? FileIdentity(entry.info) : 0),
      created(DosDateTimeFromUtc(entry.info.created_utc)),
      modified(DosDateTimeFromUtc(entry.info.modified_utc)),
      accessed(DosDateTimeFromUtc(entry.info.accessed_utc)),
      name_size_(static_cast<uint8_t>(name_within)) {
  if (NativePathStyle().EndsWithSeparator(folder.View()))
    SetFolder(folder);
  else
    SetFolder(SharedText(WithTrailingSeparator(folder.View())));
  char* tail = reinterpret_cast<char*>(this + 1);
  if (name_within == entry.name.size()) {
    if (!entry.name.empty()) std::memcpy(tail, entry.name.data(), entry.name.size());
  } else {
    new (tail) SharedText(entry.name);
    name_apart_ = true;
  }
}

FileRecord::~FileRecord() {
  if (name_apart_) ApartName().~SharedText();
}

void FileRecord::operator delete(FileRecord* record, std::destroying_delete_t) {
  // The footprint must be read before the destructor runs, because it comes from a member of the
  // record.
  const size_t bytes = record->Footprint();
  record->~FileRecord();
  RecordMemory::Release(record, bytes);
}

// Rounds the name up to whole steps, but never below a SharedText, so that Relocate can put one
// there even when the first name was short. With a step of 8, a 13-byte name rounds to 16.
size_t FileRecord::TailBytes(size_t name_within) {
  const size_t step = RecordMemory::kStep;
  return std::max(sizeof(SharedText), (name_within + step - 1) / step * step);
}

size_t FileRecord::Footprint() const {
  return sizeof(FileRecord) + TailBytes(name_size_);
}

void FileRecord::SetFolder(SharedText folder) {
  folder_ = std::move(folder);
}

int16_t FileRecord::NameLength() const {
  return Length16(Name());
}

int16_t FileRecord::FolderLength() const {
  return Length16(Folder());
}

// Without a dot the result is the name's length, which makes the extension empty. "a.tar.gz" gives
// 5, and ".profile" gives 0, so that whole name is its extension.
size_t FileRecord::ExtStart() const {
  std::string_view name = Name();
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name.size() : dot;
}

std::string FileRecord::Ext() const {
  return LowerAscii(ExtView());
}

bool FileRecord::SameExt(const FileRecord& other) const {
  return EqualsIgnoringAsciiCase(ExtView(), other.ExtView());
}

std::string FileRecord::FullPath() const {
  std::string path;
  std::string_view name = Name();
  path.reserve(folder_.size() + name.size());
  path.append(Folder());
  path.append(name);
  return path;
}

void FileRecord::Relocate(std::string_view full_path) {
  size_t slash = NativePathStyle().LastSeparator(full_path);
  std::string_view name = slash == std::string_view::npos ? full_path : full_path.substr(slash + 1);
  std::string_view folder =
      slash == std::string_view::npos ? std::string_view() : full_path.substr(0, slash + 1);
  if (name_apart_) {
    ApartName() = SharedText(name);
  } else {
    // The slot keeps its size: the new name goes apart, whatever its length.
    SharedText text(name);
    // The text was built first, so a failure there leaves the old name intact. From here on the
    // tail holds an object that the destructor must destroy, which name_apart_ records.
    new (reinterpret_cast<char*>(this + 1)) SharedText(std::move(text));
    name_apart_ = true;
  }
  // A rename within the folder skips this and keeps the folder text shared with other records.
  if (folder != Folder()) SetFolder(SharedText(WithTrailingSeparator(folder)));
}

int32_t FileRecord::DateOf(DateKind kind) const {
  switch (kind) {
    case DateKind::Modified:
      return modified;
    case DateKind::Accessed:
      return accessed;
    case DateKind::Created:
      break;
  }
  return created;
}

}  // namespace quillane

namespace quillane {

// Prefers the first unmarked item other than shown and falls back to the first marked one. For A,
// B marked and C unmarked, A gets C; were C marked too, A would get B. A group with no other item
// gives null.
const FileRecord* DuplicateGroup::PartnerOf(const FileRecord* shown) const {
  const FileRecord* other = nullptr;
  for (const FileRecord* item : items) {
    if (item == shown) continue;
    if (!item->Marked()) return item;
    if (other == nullptr) other = item;
  }
  return other;
}

}  // namespace quillane
