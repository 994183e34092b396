// The tray icon: shown while the window is minimised to the tray, animated during a scan, with
// its menu (start or stop, pause, "Restore", "Exit"). Made only where the desktop has a tray.
#pragma once

#include <QIcon>
#include <QObject>
#include <QTimer>

class QAction;
class QSystemTrayIcon;

namespace quillane {

class MainActions;

class TrayIcon : public QObject {
  Q_OBJECT

 public:
  TrayIcon(const QIcon& icon, MainActions& actions, QObject* parent);

  // Hides the window's owner to the tray with the balloon that says so.
  void ShowInsteadOfWindow();
  void Hide();
  // The frames turn every 200 ms while on; off shows the program's icon again.
  void Animate(bool on);
  void SetHint(const QString& hint);
  QSystemTrayIcon& Icon() { return *icon_; }

 signals:
  void RestoreRequested();
  void ExitRequested();

 private:
  QSystemTrayIcon* icon_;
  QIcon program_icon_;
  QTimer frames_;
  int frame_ = 0;
};

}  // namespace quillane
