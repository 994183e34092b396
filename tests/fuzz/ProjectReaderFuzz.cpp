// libFuzzer target for the project reader: any bytes must give a project or an error message,
// never a crash, a hang or a leak. An input that starts with "X" is taken as the XML text
// itself, scrambled and prefixed here, so that the fuzzer reaches the XML parsing and checks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ScanResult.h"
#include "engine/Settings.h"
#include "persistence/Project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillane;
  static Settings settings;
  ScanResult finder;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!input.empty() && input[0] == 'X') {
    std::string body = ScrambleText(input.substr(1));
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
      bytes[static_cast<size_t>(i)] = static_cast<char>(body.size() >> (8 * i));
    bytes += body;
    LoadProjectBytes(bytes, finder, settings);
  } else {
    LoadProjectBytes(input, finder, settings);
  }
  return 0;
}
