// Whether the after-scan choice can be carried out before a scan starts with it.
#pragma once

#include "engine/Status.h"
#include "gui/common/DesktopServices.h"
#include "gui/settings/Preferences.h"

namespace quillane {

// Nothing when it can, otherwise the message to show. Displaying, saving and closing need
// nothing; logging off, stand-by, hibernation and shutting down need the desktop's leave.
Status CheckAfterScanChoice(AfterScan choice, DesktopServices& desktop);

}  // namespace quillane
