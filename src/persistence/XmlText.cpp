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

}  // namespace quillane
