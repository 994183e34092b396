#include "persistence/XmlText.h"

#include <clocale>
#include <cstdio>
#include <cstring>

namespace quillane {

std::string FormatFloatDot(float value) {
  char buffer[64];
  int n = std::snprintf(buffer, sizeof buffer, "%.15g", static_cast<double>(value));
  std::string text(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  // The C library writes the locale's decimal separator; the file formats want ".".
  const char* point = std::localeconv()->decimal_point;
  if (point != nullptr && std::string_view(point) != ".") {
    size_t at = text.find(point);
    if (at != std::string::npos)
      text = text.substr(0, at) + "." + text.substr(at + std::strlen(point));
  }
  return text;
}

std::string EscapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '"':
        out += "&quot;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

constexpr uint32_t kEscape = 0xE000;
constexpr uint32_t kByteBase = 0xE100;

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

}  // namespace

size_t DecodeUtf8At(std::string_view s, size_t i, uint32_t& cp) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  unsigned char c = b(0);
  size_t n = c < 0x80                   ? 1
             : (c >= 0xC2 && c <= 0xDF) ? 2
             : (c >= 0xE0 && c <= 0xEF) ? 3
             : (c >= 0xF0 && c <= 0xF4) ? 4
                                        : 0;
  if (n == 0 || i + n > s.size()) return 0;
  cp = n == 1 ? c : n == 2 ? (c & 0x1Fu) : n == 3 ? (c & 0x0Fu) : (c & 0x07u);
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3Fu);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

void AppendCodePoint(std::string& out, uint32_t cp) {
  AppendUtf8(out, cp);
}

std::string EncodeXmlText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    uint32_t cp = 0;
    size_t n = DecodeUtf8At(bytes, i, cp);
    bool allowed = n > 0 && cp >= 0x20 && cp != 0xFFFE && cp != 0xFFFF;
    if (allowed && cp == kEscape) {
      AppendUtf8(out, kEscape);
      AppendUtf8(out, kEscape);
    } else if (allowed) {
      out.append(bytes.substr(i, n));
    } else {
      size_t count = n == 0 ? 1 : n;
      for (size_t k = 0; k < count; ++k) {
        AppendUtf8(out, kEscape);
        AppendUtf8(out, kByteBase + static_cast<unsigned char>(bytes[i + k]));
      }
      i += count;
      continue;
    }
    i += n;
  }
  return out;
}

std::string DecodeXmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    size_t n = DecodeUtf8At(text, i, cp);
    if (n == 0) {  // not produced by EncodeXmlText; kept as it is
      out += text[i++];
      continue;
    }
    if (cp == kEscape && i + n < text.size()) {
      uint32_t next = 0;
      size_t m = DecodeUtf8At(text, i + n, next);
      if (m > 0 && next == kEscape) {
        AppendUtf8(out, kEscape);
        i += n + m;
        continue;
      }
      if (m > 0 && next >= kByteBase && next < kByteBase + 256) {
        out += static_cast<char>(next - kByteBase);
        i += n + m;
        continue;
      }
    }
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace quillane
