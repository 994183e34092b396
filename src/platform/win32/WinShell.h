// The Windows shell as the window uses it: opening files and addresses with the programs the
// user chose, the Explorer's folder and properties views, the task bar button's progress, the
// power actions. Kept apart from Env: only the window needs them, and the command line links
// none of the shell's COM interfaces. No Windows header here, so that the window's code and
// its tests include this without the system's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillane {

class WinShell {
 public:
  virtual ~WinShell() = default;
  // ShellExecuteExW: the verb ("open", "properties") on a file or an address. No command line
  // is ever made: the shell gets the name as it is.
  virtual bool Execute(const std::wstring& verb, const std::wstring& target) = 0;
  // SHOpenFolderAndSelectItems: the Explorer shows the file selected in its folder.
  virtual bool ShowInFolder(const std::wstring& file) = 0;
  // SHObjectProperties: the Explorer's properties of the file.
  virtual bool ShowProperties(const std::wstring& file) = 0;
  // ITaskbarList3 on a top-level window (its HWND): none, busy (marquee), or done of total.
  enum class Progress { None, Busy, Normal };
  virtual void SetProgress(std::uintptr_t window, Progress state, std::uint64_t done,
                           std::uint64_t total) = 0;
  enum class Power { LogOff, StandBy, Hibernate, PowerOff };
  // IsPwrSuspendAllowed, IsPwrHibernateAllowed, IsPwrShutdownAllowed; logging off always is.
  virtual bool PowerAllowed(Power action) = 0;
  // ExitWindowsEx or SetSuspendState, with the shutdown privilege enabled first where the
  // call needs it; false when the system refused.
  virtual bool RequestPower(Power action) = 0;
};

// The system's shell.
WinShell& SystemShell();

// A path of the core (UTF-8) as the shell takes it: wide, with "\" separators. The shell's
// calls do not take the "\\?\" form, so a path of MAX_PATH characters or more is given in its
// short form where the volume keeps short names; else as it is, and the call may fail.
std::wstring ShellPath(std::string_view utf8_path);

// Text (an address) as wide text.
std::wstring WideText(std::string_view utf8);

// A program built for the window subsystem has no console: when it was started from one and
// its output goes nowhere else, its standard output and error are that console's.
void UseParentConsole();

}  // namespace quillane
