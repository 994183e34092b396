// The text forms shared by the project file and the exports.
#pragma once

#include <string>
#include <string_view>

namespace quillane {

// A 32-bit float widened to double in general format with 15 significant digits, "." as the
// decimal separator whatever the locale: 95, 95.5, 96.3000030517578, 0.970000028610229, 1.
std::string FormatFloatDot(float value);

// The double quote, ampersand, less-than and greater-than signs as entities; all else unchanged.
std::string EscapeXml(std::string_view text);

}  // namespace quillane
