// The project bytes a fuzz input stands for: the input itself, or, when it starts with "X", the
// rest taken as the XML text, scrambled and prefixed as a project file holds it (so that the
// fuzzer reaches the XML parsing and checks without learning the scrambling).
#pragma once

#include <string>
#include <string_view>

#include "persistence/Project.h"

namespace quillane::fuzz {

inline std::string ProjectBytes(std::string_view input) {
  if (input.empty() || input[0] != 'X') return std::string(input);
  std::string body = ScrambleText(input.substr(1));
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i)
    bytes[static_cast<size_t>(i)] = static_cast<char>(body.size() >> (8 * i));
  return bytes + body;
}

}  // namespace quillane::fuzz
