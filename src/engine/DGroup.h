// TDGroup: an ordered list of records that were found alike, with the number shown to the user.
// A group references its records; the controller owns them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillane {

class TDImage;

class TDGroup {
 public:
  std::vector<TDImage*> Items;
  int32_t Number = 0;  // 1-based, fixed at creation; gaps appear when groups are removed

  size_t Count() const { return Items.size(); }
  TDImage* operator[](size_t i) const { return Items[i]; }
  auto begin() const { return Items.begin(); }
  auto end() const { return Items.end(); }
};

}  // namespace quillane
