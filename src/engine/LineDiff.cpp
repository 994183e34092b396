/*
 * Cuts texts into lines and finds the lines two texts do not share. The lines are views into the
 * caller's text, which must outlive them. DiffLines sets the common start and end aside, searches
 * the middle forward round by round, then walks the kept rounds backwards to mark lines.
 */
#include "engine/LineDiff.h"

#include <algorithm>
#include <cstdint>

namespace quillane {

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    // Also drops a '\r' that ends the text without '\n': "a\r\nb\r" gives "a" and "b".
    if (end > start && text[end - 1] == '\r') --end;
    lines.push_back(text.substr(start, end - start));
    start = next;
  }
  return lines;
}

LineDifferences DiffLines(const std::vector<std::string_view>& a,
                          const std::vector<std::string_view>& b, size_t max_edits) {
  LineDifferences out;
  out.a.assign(a.size(), false);
  out.b.assign(b.size(), false);
  // The common start and end need no search.
  size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  // Bounded by what head left, so no line counts twice: {p} against {p, p} gives head 1, tail 0,
  // and b[1] is marked.
  size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head &&
         a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
    ++tail;
  const int64_t n = static_cast<int64_t>(a.size() - head - tail);
  const int64_t m = static_cast<int64_t>(b.size() - head - tail);
  auto line_a = [&](int64_t x) { return a[head + static_cast<size_t>(x)]; };
  auto line_b = [&](int64_t y) { return b[head + static_cast<size_t>(y)]; };
  auto mark_a = [&](int64_t x) { out.a[head + static_cast<size_t>(x)] = true; };
  auto mark_b = [&](int64_t y) { out.b[head + static_cast<size_t>(y)] = true; };
  if (n == 0 || m == 0) {
    for (int64_t x = 0; x < n; ++x) mark_a(x);
    for (int64_t y = 0; y < m; ++y) mark_b(y);
    return out;
  }

  // v[k + offset]: the furthest x reached on diagonal k = x - y. trace[d] keeps v's diagonals
  // -d..d after d edits, which is all the way back needs.
  const int64_t limit = std::min<int64_t>(n + m, static_cast<int64_t>(max_edits));
  // The spare slot lets round 0 read v[1 + offset] even when limit is 0; its 0 starts the search
  // at x = 0.
  const int64_t offset = limit + 1;
  std::vector<int64_t> v(static_cast<size_t>(2 * offset + 1), 0);
  std::vector<std::vector<int64_t>> trace;
  int64_t found = -1;
  for (int64_t d = 0; d <= limit && found < 0; ++d) {
    // d edits reach only diagonals of d's parity, so both neighbours still hold round d - 1.
    for (int64_t k = -d; k <= d; k += 2) {
      int64_t x = (k == -d || (k != d && v[k - 1 + offset] < v[k + 1 + offset]))
                      ? v[k + 1 + offset]
                      : v[k - 1 + offset] + 1;
      int64_t y = x - k;
      while (x < n && y < m && line_a(x) == line_b(y)) ++x, ++y;
      v[k + offset] = x;
      if (x >= n && y >= m) found = d;
    }
    trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
  }
  // Reached only when max_edits is below n + m, as that many edits always suffice.
  if (found < 0) {
    out.gave_up = true;
    for (int64_t x = 0; x < n; ++x) mark_a(x);
    for (int64_t y = 0; y < m; ++y) mark_b(y);
    return out;
  }
  // Back from the end: every step down is a line of b alone, every step right one of a alone.
  int64_t x = n, y = m;
  // For {p, q} against {q, r}, found is 2: d = 2 steps down and marks b[1], d = 1 steps right and
  // marks a[0].
  for (int64_t d = found; d > 0; --d) {
    const std::vector<int64_t>& before = trace[static_cast<size_t>(d - 1)];
    auto at = [&](int64_t k) { return before[static_cast<size_t>(k + d - 1)]; };
    const int64_t k = x - y;
    // Must make the forward search's choice, ties included, to retrace its path.
    const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
    const int64_t prev_k = down ? k + 1 : k - 1;
    const int64_t prev_x = at(prev_k);
    const int64_t prev_y = prev_x - prev_k;
    if (down) {
      mark_b(prev_y);
    } else {
      mark_a(prev_x);
    }
    x = prev_x;
    y = prev_y;
  }
  return out;
}

}  // namespace quillane
