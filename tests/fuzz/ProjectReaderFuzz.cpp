// libFuzzer target for the project reader: any bytes must give a project or an error message,
// never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/ScanOptions.h"
#include "engine/ScanResult.h"
#include "fuzz/FuzzInput.h"
#include "persistence/Project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillane;
  static ScanOptions options;
  ScanResult results;
  LoadProjectBytes(fuzz::ProjectBytes(std::string_view(reinterpret_cast<const char*>(data), size)),
                   results, options);
  return 0;
}
