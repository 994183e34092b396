/*
 * Tests text against file masks and word lists. Both strings are decoded to code points first, so
 * "?" or a set takes one whole character and not one byte. One loop then walks the two arrays,
 * going back to the last "*" on a mismatch. The word tests look for the lowered word inside the
 * text and fall back to that mask match.
 */
#include "engine/Mask.h"

#include <cstdint>
#include <vector>

#include "engine/Text.h"

namespace quillane {
namespace {

// Code points, ASCII letters lowered; an invalid byte becomes 0x110000 + byte.
std::vector<uint32_t> Decode(std::string_view s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = 0;
    size_t n = DecodeUtf8(s, i, cp);
    if (n == 0) {
      // Values past 0x10FFFF, the last Unicode code point, so a stray byte never equals a real
      // character.
      out.push_back(0x110000u + static_cast<unsigned char>(s[i]));
      ++i;
      continue;
    }
    if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
    out.push_back(cp);
    i += n;
  }
  return out;
}

// Matches a set starting after "[" at mask[m]; sets m past "]". False with m unchanged when the
// set is not closed (the "[" is then a plain character).
bool SetMatches(const std::vector<uint32_t>& mask, size_t& m, uint32_t c, bool& closed) {
  size_t k = m;
  bool negate = k < mask.size() && (mask[k] == '!' || mask[k] == '^');
  if (negate) ++k;
  bool hit = false;
  bool first = true;
  // A "]" in first place is a member: "[]a]" holds "]" and "a".
  while (k < mask.size() && (first || mask[k] != ']')) {
    first = false;
    uint32_t lo = mask[k];
    // A "-" just before the "]" is a plain member: "[a-]" holds "a" and "-".
    if (k + 2 < mask.size() && mask[k + 1] == '-' && mask[k + 2] != ']') {
      uint32_t hi = mask[k + 2];
      if (lo <= c && c <= hi) hit = true;
      k += 3;
    } else {
      if (lo == c) hit = true;
      k += 1;
    }
  }
  closed = k < mask.size();
  if (!closed) return false;
  m = k + 1;
  return hit != negate;
}

}  // namespace

bool MatchesMask(std::string_view text_bytes, std::string_view mask_bytes) {
  std::vector<uint32_t> text = Decode(text_bytes), mask = Decode(mask_bytes);
  // Iterative matching with one backtrack point for the last "*".
  size_t t = 0, m = 0, star_t = 0, star_m = std::string_view::npos;
  while (t < text.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star_m = ++m;
      star_t = t;
      continue;
    }
    if (m < mask.size()) {
      if (mask[m] == '?') {
        ++m;
        ++t;
        continue;
      }
      if (mask[m] == '[') {
        size_t next = m + 1;
        bool closed = false;
        bool hit = SetMatches(mask, next, text[t], closed);
        if (closed) {
          if (hit) {
            m = next;
            ++t;
            continue;
          }
        } else if (text[t] == '[') {
          ++m;
          ++t;
          continue;
        }
      } else if (mask[m] == text[t]) {
        ++m;
        ++t;
        continue;
      }
    }
    if (star_m == std::string_view::npos) return false;
    // The last "*" takes one more character and the mask after it is tried again. For "aab" and
    // "*ab", the second "a" fails against "b"; the retry from text index 1 then matches.
    m = star_m;
    t = ++star_t;
  }
  while (m < mask.size() && mask[m] == '*')
    ++m;
  return m == mask.size();
}

bool MatchesWord(std::string_view lowered_text, std::string_view word) {
  std::string w = LowerAscii(word);
  // find would report an empty word at position 0, hence the test; such a word matches only an
  // empty text, through the mask.
  if (!w.empty() && lowered_text.find(w) != std::string_view::npos) return true;
  return MatchesMask(lowered_text, w);
}

bool MatchesAnyWord(std::string_view lowered_text, const std::vector<std::string>& words) {
  for (const std::string& word : words)
    if (MatchesWord(lowered_text, word)) return true;
  return false;
}

}  // namespace quillane
