// What the window asks of the desktop it runs on: opening addresses, the tray, the progress the
// desktop's task bar or dock shows for the program, and the power actions an unattended scan may
// end with. One interface, so that the Windows build brings its own and tests a fake.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QUrl>
#include <memory>

namespace quillane {

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  // Opens a web address or a mail link in the user's program for it; false when none took it.
  virtual bool OpenUrl(const QUrl& url) = 0;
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
};

// The freedesktop.org desktop: addresses through the desktop's handler, the launcher entry's
// progress on the session bus when it is connected, the power actions through systemd-logind
// on the system bus (log off ends the user's own session). Tests give buses of their own.
std::unique_ptr<DesktopServices> MakeFreedesktopServices(const QString& desktop_file_id);
std::unique_ptr<DesktopServices> MakeFreedesktopServices(const QString& desktop_file_id,
                                                         const QDBusConnection& session_bus,
                                                         const QDBusConnection& system_bus);

}  // namespace quillane
