// The tray icon: shown while the window is minimised to the tray, animated during a scan, with
// its menu (start or stop, pause, "Restore", "Exit"). Made only where the desktop has a tray.
// It watches its window: minimised while minimise_to_tray says so, the window hides and the
// icon shows; "Restore" and a click bring the window back, "Exit" closes it.
#pragma once

#include <QIcon>
#include <QObject>
#include <QTimer>
#include <functional>

class QAction;
class QSystemTrayIcon;

namespace quillane {

class MainActions;
class ScanController;

class TrayIcon : public QObject {
  Q_OBJECT

 public:
  TrayIcon(QWidget& window, MainActions& actions, std::function<bool()> minimize_to_tray);

  // Hides the window to the tray with the balloon that says so.
  void ShowInsteadOfWindow();
  // The window as it was before it went to the tray, in front.
  void RestoreWindow();
  // Turns while a scan runs (not while paused), with the scan's progress as its hint; the
  // window comes back from the tray when the scan asks for it.
  void FollowScans(ScanController& scans);
  void Hide();
  // The frames turn every 200 ms while on; off shows the program's icon again.
  void Animate(bool on);
  void SetHint(const QString& hint);
  QSystemTrayIcon& Icon() { return *icon_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  std::function<bool()> minimize_to_tray_;
  QSystemTrayIcon* icon_;
  QIcon program_icon_;
  QTimer frames_;
  int frame_ = 0;
};

}  // namespace quillane
