#include "platform/PathStyle.h"

#include <cstdint>

namespace quillane {
namespace {

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The code point at text[i] (advancing i); a byte that starts no valid sequence stands for itself.
uint32_t NextCodePoint(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b = byte(i);
  size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (n <= 1 || i + n > text.size()) {
    ++i;
    return b;
  }
  uint32_t cp = b & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return b;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  i += n;
  return cp;
}

// Windows file systems compare names after mapping letters to one case through a table of the
// whole of Unicode; this covers the scripts names are mostly written in (Latin, Greek,
// Cyrillic and the full-width Latin letters). Each pair is as long in UTF-8 in either case.
uint32_t FoldCase(uint32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c == 0x130 || c == 0x131) return c;  // the dotted and dotless i have no plain pair
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
  if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
  if (c == 0x178) return 0xFF;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
  return c;
}

bool EqualFolded(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    uint32_t x = NextCodePoint(a, i), y = NextCodePoint(b, j);
    if (x == '/') x = '\\';
    if (y == '/') y = '\\';
    if (x != y && FoldCase(x) != FoldCase(y)) return false;
  }
  return i == a.size() && j == b.size();
}

}  // namespace

size_t PathStyle::RootLength(std::string_view path) const {
  if (kind_ == Kind::Posix) return !path.empty() && path[0] == '/' ? 1 : 0;
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':')
    return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  if (path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2])) {
    // "\\server\share\": the server and the share name make the root.
    size_t server_end = 2;
    while (server_end < path.size() && !IsSeparator(path[server_end]))
      ++server_end;
    if (server_end + 1 >= path.size()) return 0;
    size_t share_end = server_end + 1;
    while (share_end < path.size() && !IsSeparator(path[share_end]))
      ++share_end;
    if (share_end == server_end + 1) return 0;
    return share_end < path.size() ? share_end + 1 : share_end;
  }
  return 0;
}

size_t PathStyle::LastSeparator(std::string_view path) const {
  return kind_ == Kind::Windows ? path.find_last_of("/\\") : path.rfind('/');
}

bool PathStyle::Equal(std::string_view a, std::string_view b) const {
  if (kind_ == Kind::Posix) return a == b;
  return EqualFolded(a, b);
}

bool PathStyle::StartsWith(std::string_view path, std::string_view prefix) const {
  if (kind_ == Kind::Posix) return path.substr(0, prefix.size()) == prefix;
  // Folded letters are as long as the letters they stand for, so the prefix is as long as
  // the part of path it matches, unless it ends inside a character of path.
  if (path.size() < prefix.size()) return false;
  if (path.size() > prefix.size() &&
      (static_cast<unsigned char>(path[prefix.size()]) & 0xC0) == 0x80)
    return false;
  return EqualFolded(path.substr(0, prefix.size()), prefix);
}

}  // namespace quillane
