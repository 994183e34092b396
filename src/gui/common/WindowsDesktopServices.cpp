/*
 * Translates the program's desktop requests into calls on a WinShell: addresses and paths become
 * wide text, power actions and progress states become the shell's own values, and the shell's true
 * or false goes back to the caller. The object keeps no state but a reference to the shell, and
 * looks up the main window afresh for each progress call.
 */
#include "gui/common/WindowsDesktopServices.h"

#include <QApplication>
#include <QMainWindow>
#include <QSystemTrayIcon>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "platform/win32/WinShell.h"

namespace quillane {
namespace {

// There is no default case, so a compiler can warn about an action left out. PowerOff leaves the
// switch for the last return, and so would any value without a case: a new action needs its own
// here.
WinShell::Power ShellPower(DesktopServices::PowerAction action) {
  switch (action) {
    case DesktopServices::PowerAction::LogOff:
      return WinShell::Power::LogOff;
    case DesktopServices::PowerAction::StandBy:
      return WinShell::Power::StandBy;
    case DesktopServices::PowerAction::Hibernate:
      return WinShell::Power::Hibernate;
    case DesktopServices::PowerAction::PowerOff:
      break;
  }
  return WinShell::Power::PowerOff;
}

class WindowsServices : public DesktopServices {
 public:
  // The shell is held by reference and not owned; it must outlive this object.
  explicit WindowsServices(WinShell& shell) : shell_(shell) {}

  bool OpenUrl(const QUrl& url) override {
    // The fully encoded form is plain ASCII, a space being %20 for example, so nothing is lost on
    // the way through UTF-8 to wide text.
    return shell_.Execute(L"open", WideText(url.toString(QUrl::FullyEncoded).toStdString()));
  }

  bool OpenFile(std::string_view path) override { return shell_.Execute(L"open", ShellPath(path)); }

  bool TrayAvailable() override { return QSystemTrayIcon::isSystemTrayAvailable(); }

  void SetTaskbarProgress(TaskbarState state, double fraction) override {
    // The button is the main window's; before it has one there is nothing to show.
    const QWidget* window = MainWindow();
    if (window == nullptr) return;
    // winId() creates the native window if the widget has none yet.
    const auto id = static_cast<std::uintptr_t>(window->winId());
    switch (state) {
      case TaskbarState::None:
        shell_.SetProgress(id, WinShell::Progress::None, 0, 0);
        break;
      case TaskbarState::Busy:
        shell_.SetProgress(id, WinShell::Progress::Busy, 0, 0);
        break;
      case TaskbarState::Fraction: {
        // NaN would pass through clamp unchanged, and its rounding would have no defined result,
        // so NaN and both infinities count as 0. Finite values outside 0 to 1 go to the nearer
        // end.
        const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
        // The shell takes whole numbers, done out of total: 0.4567 becomes 456.7, rounded to 457
        // of 1000.
        shell_.SetProgress(id, WinShell::Progress::Normal,
                           static_cast<std::uint64_t>(std::lround(clamped * kSteps)), kSteps);
        break;
      }
    }
  }

  bool PowerActionAllowed(PowerAction action) override { return shell_.PowerAllowed(ShellPower(action)); }

  bool RequestPowerAction(PowerAction action) override { return shell_.RequestPower(ShellPower(action)); }

  bool ShowInFolder(std::string_view path) override { return shell_.ShowInFolder(ShellPath(path)); }

  bool ShowProperties(std::string_view path) override {
    return shell_.ShowProperties(ShellPath(path));
  }

 private:
  static constexpr std::uint64_t kSteps = 1000;

  // Gives the first QMainWindow among the top-level widgets, or null. Qt promises no order for
  // that list, so this relies on the program having a single main window. Asking each time avoids
  // keeping a pointer to a window that has since been destroyed.
  static const QWidget* MainWindow() {
    for (const QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<const QMainWindow*>(widget) != nullptr) return widget;
    return nullptr;
  }

  WinShell& shell_;
};

}  // namespace

std::unique_ptr<DesktopServices> MakeWindowsServices() { return MakeWindowsServices(SystemShell()); }

// The caller keeps ownership of the shell and must keep it alive as long as the returned services.
std::unique_ptr<DesktopServices> MakeWindowsServices(WinShell& shell) {
  return std::make_unique<WindowsServices>(shell);
}

}  // namespace quillane
