// Whether the after-scan choice can be carried out before a scan starts with it.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "engine/Status.h"
#include "gui/common/DesktopServices.h"
#include "gui/settings/Preferences.h"
#include "platform/Env.h"

namespace quillane {

// Nothing when it can, otherwise the message to show. Displaying, saving and closing need
// nothing; logging off, stand-by, hibernation and shutting down need the desktop's leave.
Status CheckAfterScanChoice(AfterScan choice, DesktopServices& desktop);

// What the system is asked for after the countdown of a choice; none for the others.
std::optional<DesktopServices::PowerAction> PowerActionOf(AfterScan choice);

// The countdown's message for a choice that counts down (its %1: the seconds left).
QString CountdownMessage(AfterScan choice);

// Where a finished scan's project is saved by itself: "QWPJ_AutoSave.qwpj" in the user's
// documents folder.
std::string AutoSavePath(Env& env);

}  // namespace quillane
