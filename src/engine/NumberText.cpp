/*
 * Turns numbers into text: byte sizes through integer arithmetic that cuts instead of rounding,
 * floats through the C library with the locale's separator replaced afterwards.
 */
#include "engine/NumberText.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace quillane {

namespace {
// bytes * 100 does not fit 64 bits for the largest sizes.
__extension__ typedef unsigned __int128 Wide;
}  // namespace

std::string FormatByteSize(int64_t bytes) {
  // Negative values leave here too, so the casts to the unsigned Wide see only 1024 and up.
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  // Exact arithmetic in hundredths of the unit, so that the cut is exact.
  int unit = 0;
  Wide scale = 1024;
  while (unit + 1 < 6 && static_cast<Wide>(bytes) >= scale * 1024) {
    scale *= 1024;
    ++unit;
  }
  Wide hundredths = static_cast<Wide>(bytes) * 100 / scale;
  // 1024000 bytes are 100000 hundredths of a KB, so the value is taken again as 97 hundredths of a
  // MB: "0.97 MB".
  if (hundredths >= 100000 && unit + 1 < 6) {  // 1000 or more: the next unit, below 1
    scale *= 1024;
    ++unit;
    hundredths = static_cast<Wide>(bytes) * 100 / scale;
  }
  auto h = static_cast<uint64_t>(hundredths);
  char text[48];
  // The size of h sets the decimals: 150 gives "1.50", 1000 gives "10.0", 10000 gives "100".
  if (h < 1000)
    std::snprintf(text, sizeof text, "%llu.%02llu %s", static_cast<unsigned long long>(h / 100),
                  static_cast<unsigned long long>(h % 100), kUnits[unit]);
  else if (h < 10000)
    std::snprintf(text, sizeof text, "%llu.%llu %s", static_cast<unsigned long long>(h / 100),
                  static_cast<unsigned long long>(h % 100 / 10), kUnits[unit]);
  else
    std::snprintf(text, sizeof text, "%llu %s", static_cast<unsigned long long>(h / 100),
                  kUnits[unit]);
  return text;
}

std::string FormatFloatDot(float value) {
  char buffer[64];
  int n = std::snprintf(buffer, sizeof buffer, "%.15g", static_cast<double>(value));
  std::string text(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  // The C library writes the locale's decimal separator; the file formats want ".".
  const char* point = std::localeconv()->decimal_point;
  // The separator may be longer than one byte, hence strlen; a text without one, such as "95",
  // stays as it is.
  if (point != nullptr && std::string_view(point) != ".") {
    size_t at = text.find(point);
    if (at != std::string::npos)
      text = text.substr(0, at) + "." + text.substr(at + std::strlen(point));
  }
  return text;
}

}  // namespace quillane
