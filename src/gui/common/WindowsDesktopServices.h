// The desktop services of Windows: the shell's calls (platform/win32/WinShell.h).
#pragma once

#include <memory>

#include "gui/common/DesktopServices.h"

namespace quillane {

class WinShell;

// Files, folders and addresses through ShellExecuteExW and the Explorer, the task bar button of
// the program's main window through ITaskbarList3, the power actions through ExitWindowsEx and
// SetSuspendState. Tests give a shell of their own.
std::unique_ptr<DesktopServices> MakeWindowsServices();
std::unique_ptr<DesktopServices> MakeWindowsServices(WinShell& shell);

}  // namespace quillane
