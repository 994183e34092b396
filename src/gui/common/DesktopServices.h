// What the window asks of the desktop it runs on: opening addresses, the tray, the progress the
// desktop's task bar or dock shows for the program, and the power actions an unattended scan may
// end with. One interface, so that the Windows build brings its own and tests a fake.
#pragma once

#include <QString>
#include <QUrl>
#include <memory>
#include <string_view>

namespace quillane {

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  // Opens a web address or a mail link in the user's program for it; false when none took it.
  virtual bool OpenUrl(const QUrl& url) = 0;
  // Opens a file in the program the user's system opens its kind with; false when none took it.
  virtual bool OpenFile(std::string_view path) = 0;
  // Whether the desktop shows tray icons at all.
  virtual bool TrayAvailable() = 0;
  // The program's progress on the task bar: a fraction from 0 to 1, busy (no fraction), or none.
  enum class TaskbarState { None, Busy, Fraction };
  virtual void SetTaskbarProgress(TaskbarState state, double fraction) = 0;
  // What an after-scan choice may ask of the system once the scan is saved.
  enum class PowerAction { LogOff, StandBy, Hibernate, PowerOff };
  // Whether this program may ask for it here.
  virtual bool PowerActionAllowed(PowerAction action) = 0;
  // Asks the system for it, without asking the user again; false when the system refused or
  // could not be asked.
  virtual bool RequestPowerAction(PowerAction action) = 0;
  // The file manager shows the file selected in its folder; where none answers, the folder is
  // opened. False when neither worked.
  virtual bool ShowInFolder(std::string_view path) = 0;
  // The file manager's own properties of the file; false when there is none to ask.
  virtual bool ShowProperties(std::string_view path) = 0;
};

// A local file's address made from the path's own bytes, so that a name that is not UTF-8
// reaches the desktop intact: "file://" and the path with every byte but letters, digits,
// "-._~" and "/" percent-encoded.
QUrl LocalFileUrl(std::string_view path);

}  // namespace quillane
