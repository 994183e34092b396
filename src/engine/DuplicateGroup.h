// DuplicateGroup: an ordered list of records that were found alike, with the number shown to the
// user. A group references its records; the controller owns them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillane {

class FileRecord;

class DuplicateGroup {
 public:
  std::vector<FileRecord*> items;
  int32_t number = 0;  // 1-based, fixed at creation; gaps appear when groups are removed

  size_t Count() const { return items.size(); }
  FileRecord* operator[](size_t i) const { return items[i]; }
  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }

  // The file to set beside `shown` when two copies are compared: the first file the group keeps
  // (unmarked) other than `shown`, else its first other file; nullptr when there is none.
  const FileRecord* PartnerOf(const FileRecord* shown) const;
};

}  // namespace quillane
