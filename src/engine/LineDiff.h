// LineDiff: which lines two texts do not share, for showing two copies of a file side by side.
// The lines left over by a shortest edit script (the Myers difference algorithm) are the ones
// that differ; a line moved elsewhere shows as differing in both places.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quillane {

struct LineDifferences {
  std::vector<bool> a;  // a[i]: line i of the first text has no partner in the second
  std::vector<bool> b;
  // The texts differ in more lines than the search went through (max_edits): the lines between
  // their common start and end are all shown as differing.
  bool gave_up = false;
};

// Lines are compared byte for byte. The work grows with the number of differing lines d as
// (a.size() + b.size()) * d, and the memory as d * d; past max_edits the search stops.
LineDifferences DiffLines(const std::vector<std::string_view>& a,
                          const std::vector<std::string_view>& b, size_t max_edits = 2000);

// The lines of text, each without its line break ("\n", "\r\n"); a last line without a break
// counts, an empty text has none.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace quillane
