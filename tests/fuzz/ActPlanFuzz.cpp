// libFuzzer target for the act command's dry run: a project (any bytes, or with a leading "X"
// the XML text itself) is read and, when it is sound, planned for every action and printed as
// the dry run prints it. Nothing may crash, hang or leak, whatever the project holds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "actions/ActionOptions.h"
#include "actions/ActionPlan.h"
#include "cli/Listing.h"
#include "engine/ScanOptions.h"
#include "engine/ScanResult.h"
#include "fuzz/FuzzInput.h"
#include "persistence/Project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quillane;
  ScanOptions scan;
  ScanResult results;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!LoadProjectBytes(fuzz::ProjectBytes(input), results, scan).Ok()) return 0;
  size_t printed = 0;
  for (ActionKind action : {ActionKind::Trash, ActionKind::Delete, ActionKind::Move,
                            ActionKind::Copy, ActionKind::Link}) {
    ActionOptions options;
    options.action = action;
    options.target_folder = "/target";
    options.keep_folder_structure = action != ActionKind::Delete && action != ActionKind::Copy;
    ActionPlan plan = PlanAction(results, options, scan);
    for (const ActionStep& step : plan.steps)
      printed += EscapeControl(DescribeStep(step)).size();
  }
  return printed == static_cast<size_t>(-1);
}
