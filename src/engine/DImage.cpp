/*
 * Implements the record of one scanned file: its name, folder, size, packed dates and a hash that
 * identifies its current state on disk. Records are kept small because a scan holds very many of
 * them, so folder texts are shared and the extension is stored as a one-byte offset into the name.
 * Whatever changes the name goes through SetName, which keeps that offset in step.
 */
#include "engine/DImage.h"

#include <algorithm>
#include <limits>

#include "engine/DGroup.h"
#include "engine/DosDateTime.h"

namespace quillane {
namespace {

int16_t Length16(std::string_view text) {
  // A path deeper than 32767 UTF-16 units cannot be told exactly in 16 bits; it saturates.
  return static_cast<int16_t>(
      std::min<size_t>(Utf16Length(text), std::numeric_limits<int16_t>::max()));
}

}  // namespace

// A million records cost 16 MB more for every 16 bytes beyond this (the allocator's blocks).
static_assert(sizeof(TDImage) <= 72, "a record outgrows its 80-byte block");

// Mixes size and times with device and inode, so a changed file gets a new identity even under the
// same inode. The array holds only 64-bit values and thus has no padding bytes to disturb the
// hash. 0 is reserved for "no identity", so a hash of 0 becomes 1.
uint64_t FileIdentity(const TFileInfo& info) {
  const int64_t fields[] = {static_cast<int64_t>(info.Device),
                            static_cast<int64_t>(info.Inode),
                            info.Size,
                            info.ModifiedUtc,
                            info.ModifiedNanoseconds,
                            info.ChangedUtc,
                            info.ChangedNanoseconds};
  uint64_t h = HashBytes64(fields, sizeof fields);
  return h == 0 ? 1 : h;
}

TDImage::TDImage(const TSharedText& folder, const TSearchRec& entry)
    : Size(entry.Info.Size),
      Identity(entry.Info.Inode != 0 ? FileIdentity(entry.Info) : 0),
      Created(DosDateTimeFromUtc(entry.Info.CreatedUtc)),
      Modified(DosDateTimeFromUtc(entry.Info.ModifiedUtc)),
      Accessed(DosDateTimeFromUtc(entry.Info.AccessedUtc)) {
  SetName(entry.Name);
  // A folder text that already ends in a slash is taken over as it is, so that the files of one
  // folder share it; otherwise this record gets a text of its own.
  if (!folder.empty() && folder.View().back() == '/')
    SetFolder(folder);
  else
    SetFolder(TSharedText(WithTrailingSlash(folder.View())));
}

TDImage::TDImage(std::string_view folder, std::string_view name, const TFileInfo& info)
    : TDImage(TSharedText(WithTrailingSlash(folder)), TSearchRec{std::string(name), info}) {}

void TDImage::SetName(std::string_view name) {
  name_ = TSharedText(name);
  // The last dot counts: "archive.tar.gz" gives 11, ".profile" gives 0, and a name without a dot
  // gives its length. Offsets from 255 up are stored as 255, which tells ExtStart to search again.
  size_t dot = name.rfind('.');
  size_t pos = dot == std::string_view::npos ? name.size() : dot;
  extPos_ = static_cast<uint8_t>(std::min<size_t>(pos, 255));
}

// The text is stored unchanged and must end in a slash, because FullPath puts no separator between
// folder and name.
void TDImage::SetFolder(TSharedText folder) {
  folder_ = std::move(folder);
}

int16_t TDImage::NameLength() const {
  return Length16(Name());
}

int16_t TDImage::FolderLength() const {
  return Length16(Folder());
}

size_t TDImage::ExtStart() const {
  std::string_view name = Name();
  if (extPos_ < 255) return std::min<size_t>(extPos_, name.size());
  // Names of 255 bytes or more keep their extension's offset here.
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name.size() : dot;
}

std::string TDImage::Ext() const {
  return LowerAscii(ExtView());
}

bool TDImage::SameExt(const TDImage& other) const {
  return EqualsIgnoringAsciiCase(ExtView(), other.ExtView());
}

std::string TDImage::FullPath() const {
  std::string path;
  path.reserve(folder_.size() + name_.size());
  path.append(Folder());
  path.append(Name());
  return path;
}

// "/a/b/c.txt" becomes folder "/a/b/" and name "c.txt". Size, dates and identity stay as they
// were.
void TDImage::Relocate(std::string_view fullPath) {
  size_t slash = fullPath.rfind('/');
  std::string_view name = slash == std::string_view::npos ? fullPath : fullPath.substr(slash + 1);
  std::string_view folder =
      slash == std::string_view::npos ? std::string_view() : fullPath.substr(0, slash + 1);
  SetName(name);
  // An unchanged folder keeps its shared text instead of getting a private copy.
  if (folder != Folder()) SetFolder(TSharedText(WithTrailingSlash(folder)));
}

int32_t TDImage::DateOf(int dateType) const {
  switch (dateType) {
    case dtModified:
      return Modified;
    case dtAccessed:
      return Accessed;
    default:
      return Created;
  }
}

}  // namespace quillane
