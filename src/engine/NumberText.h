// Numbers as the program shows and stores them: byte sizes for people, floats for files.
#pragma once

#include <cstdint>
#include <string>

namespace quillane {

// A short byte-size text: below 1024 bytes "N bytes"; otherwise the value in KB, MB, GB, TB, PB
// or EB (units of 1024), in the largest unit that keeps it below 1000 where possible, with three
// significant digits, cut (not rounded): 1023 bytes, 1.00 KB, 9.99 KB, 10.0 KB, 999 KB,
// 0.97 MB, 1.00 MB.
std::string FormatByteSize(int64_t bytes);

// A 32-bit float widened to double in general format with 15 significant digits, "." as the
// decimal separator whatever the locale: 95, 95.5, 96.3000030517578, 0.970000028610229, 1.
std::string FormatFloatDot(float value);

}  // namespace quillane
