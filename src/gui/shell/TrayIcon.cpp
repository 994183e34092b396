/*
 * Swaps the window for a tray icon and back, and shows a scan's state on that icon. The event
 * filter notices the window being minimised and queues the swap; RestoreWindow undoes it, called
 * from the menu, a click or the scan controller's signal. FollowScans ties the controller's other
 * signals to Animate and SetHint, which work on the icon whether it is visible or not.
 */
#include "gui/shell/TrayIcon.h"

#include <QAction>
#include <QEvent>
#include <QWidget>
#include <QMenu>
#include <QSystemTrayIcon>

#include "gui/common/Icons.h"
#include "gui/common/Product.h"
#include "gui/scan/ScanController.h"
#include "gui/shell/MainActions.h"

namespace quillane {

TrayIcon::TrayIcon(QWidget& window, MainActions& actions, std::function<bool()> minimize_to_tray)
    : QObject(&window),
      window_(window),
      minimize_to_tray_(std::move(minimize_to_tray)),
      icon_(new QSystemTrayIcon(window.windowIcon(), this)),
      program_icon_(window.windowIcon()) {
  icon_->setToolTip(ProductName());
  // setContextMenu takes no ownership and the menu has no parent, so its deletion is tied to this
  // object's end.
  auto* menu = new QMenu();
  connect(this, &QObject::destroyed, menu, &QObject::deleteLater);
  // The start item shows while idle, the stop item while a scan runs.
  menu->addAction(actions.start_scan);
  menu->addAction(actions.stop_scan);
  menu->addAction(actions.pause);
  menu->addSeparator();
  menu->addAction(QStringLiteral("Restore"), this, &TrayIcon::RestoreWindow);
  menu->addSeparator();
  menu->addAction(QStringLiteral("Exit"), this, [this] {
    // Restored first, so that if the window refuses the close, the user is left with a visible
    // window.
    RestoreWindow();
    window_.close();
  });
  icon_->setContextMenu(menu);
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger) RestoreWindow();
  });
  window_.installEventFilter(this);
  frames_.setInterval(200);
  connect(&frames_, &QTimer::timeout, this, [this] {
    static const char* const kFrames[] = {"tray-1", "tray-2", "tray-3", "tray-4"};
    // Wraps from 3 to 0. The position outlives a stop, so a resumed animation goes on from the
    // frame it had reached.
    frame_ = (frame_ + 1) % 4;
    icon_->setIcon(OwnIcon(kFrames[frame_]));
  });
}

void TrayIcon::ShowInsteadOfWindow() {
  icon_->show();
  icon_->showMessage(ProductName(),
                     ProductName() + QStringLiteral(
                                         " is still running\nClick on its icon in the system tray "
                                         "to restore."),
                     QSystemTrayIcon::Information);
}

// The hiding is queued so that it runs after the window has finished handling this state change.
// The icon appears before the window goes, which leaves the user a way back. Returning false lets
// the window receive the event as well.
bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::WindowStateChange &&
      window_.isMinimized() && minimize_to_tray_())
    QMetaObject::invokeMethod(
        this,
        [this] {
          ShowInsteadOfWindow();
          window_.hide();
        },
        Qt::QueuedConnection);
  return false;
}

void TrayIcon::RestoreWindow() {
  window_.showNormal();
  Hide();
  window_.raise();
  window_.activateWindow();
}

void TrayIcon::FollowScans(ScanController& scans) {
  connect(&scans, &ScanController::Started, this, [this] { Animate(true); });
  connect(&scans, &ScanController::Progress, this, [this](const ProgressDisplay& shown) {
    if (shown.tray_hint) SetHint(*shown.tray_hint);
  });
  connect(&scans, &ScanController::PausedChanged, this, [this](bool paused) { Animate(!paused); });
  connect(&scans, &ScanController::RestoreRequested, this, [this] {
    // A window already on screen is left alone, since showNormal would undo its maximised state.
    if (window_.isHidden()) RestoreWindow();
  });
  connect(&scans, &ScanController::Idle, this, [this] {
    SetHint(ProductName());
    Animate(false);
  });
}

void TrayIcon::Hide() {
  icon_->hide();
}

void TrayIcon::Animate(bool on) {
  if (on) {
    frames_.start();
    return;
  }
  frames_.stop();
  // Without this the last animation frame would stay as the resting icon.
  icon_->setIcon(program_icon_);
}

void TrayIcon::SetHint(const QString& hint) {
  icon_->setToolTip(hint);
}

}  // namespace quillane
