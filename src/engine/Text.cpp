/*
 * Holds the reference-counted text block and the byte-level helpers for names and paths. The UTF-8
 * functions all rest on DecodeUtf8, whose return of 0 marks a bad byte; the callers here then step
 * one byte and go on, so malformed names never stop a loop. Case folding touches ASCII only, which
 * leaves multi-byte sequences intact.
 */
#include "engine/Text.h"

#include <cstring>
#include <new>

#include "platform/PathStyle.h"

namespace quillane {

SharedText::SharedText(std::string_view text) {
  // One allocation holds the header, the bytes and a closing NUL, since Data() expects the text
  // right behind the block.
  void* memory = ::operator new(sizeof(Block) + text.size() + 1);
  block_ = new (memory) Block{{1}, static_cast<uint32_t>(text.size())};
  char* data = reinterpret_cast<char*>(block_ + 1);
  // An empty view may carry a null pointer, which memcpy must not be given.
  if (!text.empty()) std::memcpy(data, text.data(), text.size());
  data[text.size()] = '\0';
}

SharedText& SharedText::operator=(const SharedText& other) noexcept {
  if (block_ != other.block_) {
    other.AddRef();
    Release();
    block_ = other.block_;
  }
  return *this;
}

SharedText& SharedText::operator=(SharedText&& other) noexcept {
  if (this != &other) {
    // If both objects share a block, its count falls from 2 to 1 here and the remaining reference
    // moves over.
    Release();
    block_ = other.block_;
    other.block_ = nullptr;
  }
  return *this;
}

void SharedText::Release() {
  // Acquire-release ordering lets the last owner see the other threads' finished use before it
  // frees the block.
  if (block_ != nullptr && block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    block_->~Block();
    ::operator delete(block_);
  }
  block_ = nullptr;
}

size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  unsigned char c = b(0);
  size_t n;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start overlong forms, and
    // 0xF5 upwards would pass U+10FFFF.
    return 0;
  }
  // Must precede the loop, which reads up to s[i + n - 1].
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    // For E2 82 AC, cp goes from 0x02 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  // Overlong forms, surrogates and values above U+10FFFF are not valid.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t Utf16Length(std::string_view utf8) {
  size_t units = 0;
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp;
    size_t n = DecodeUtf8(utf8, i, cp);
    if (n == 0) {
      units += 1;
      i += 1;
    } else {
      // Code points from U+10000 need a surrogate pair.
      units += cp >= 0x10000 ? 2 : 1;
      i += n;
    }
  }
  return units;
}

std::string ToDisplayText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    uint32_t cp;
    size_t n = DecodeUtf8(bytes, i, cp);
    if (n == 0) {
      // Three bytes replace one, so the result can outgrow the reservation.
      out += "\xEF\xBF\xBD";
      i += 1;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::vector<std::string> SplitBar(std::string_view text) {
  std::vector<std::string> items;
  if (text.empty()) return items;
  size_t start = 0;
  for (;;) {
    size_t bar = text.find('|', start);
    // A count of npos takes the rest, so "a||b" gives "a", "", "b" and "a|" gives "a", "".
    items.emplace_back(text.substr(start, bar == std::string_view::npos ? bar : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return items;
}

std::string TrimBlanks(std::string_view text) {
  // Without the cast, bytes from 0x80 would be negative where char is signed and count as blanks.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t b = 0, e = text.size();
  while (b < e && blank(text[b]))
    ++b;
  while (e > b && blank(text[e - 1]))
    --e;
  return std::string(text.substr(b, e - b));
}

std::string WithTrailingSeparator(std::string_view path) {
  const PathStyle& style = NativePathStyle();
  std::string out(path);
  if (!style.EndsWithSeparator(out)) out += style.Separator();
  return out;
}

}  // namespace quillane
