// libFuzzer target for the act command's dry run: a project (any bytes, or with a leading "X"
// the XML text itself) is read and, when it is sound, planned for every action and printed as
// the dry run prints it. Nothing may crash, hang or leak, whatever the project holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "actions/ActionPlan.h"
#include "cli/Listing.h"
#include "engine/ScanResult.h"
#include "engine/Settings.h"
#include "persistence/Project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillane;
  static Settings settings;
  ScanResult finder;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string bytes(input);
  if (!input.empty() && input[0] == 'X') {
    std::string body = ScrambleText(input.substr(1));
    bytes.assign(4, '\0');
    for (int i = 0; i < 4; ++i)
      bytes[static_cast<size_t>(i)] = static_cast<char>(body.size() >> (8 * i));
    bytes += body;
  }
  if (!LoadProjectBytes(bytes, finder, settings).empty()) return 0;
  size_t printed = 0;
  for (uint8_t action = 0; action <= 4; ++action) {
    settings.perform_action = action;
    settings.move_to_folder = "/target";
    settings.keep_folder_structure = action % 2 == 0;
    ActionPlan plan = PlanAction(finder, settings);
    for (const ActionStep& step : plan.steps)
      printed += EscapeControl(DescribeStep(step)).size();
  }
  return printed == static_cast<size_t>(-1);
}
