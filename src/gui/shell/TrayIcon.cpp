/*
 * Wraps a QSystemTrayIcon whose menu shares the actions of MainActions, so a change to their text
 * or state shows here too. Restoring and exiting leave as signals for the owner to act on. Animate
 * starts and stops the timer that swaps the picture, independently of whether the icon is visible.
 */
#include "gui/shell/TrayIcon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include "gui/common/Product.h"
#include "gui/shell/MainActions.h"

namespace quillane {

TrayIcon::TrayIcon(const QIcon& icon, MainActions& actions, QObject* parent)
    : QObject(parent), icon_(new QSystemTrayIcon(icon, this)), program_icon_(icon) {
  icon_->setToolTip(ProductName());
  auto* menu = new QMenu();
  // setContextMenu does not take ownership, and a QMenu cannot have this plain QObject as its
  // parent, so the menu is deleted when the TrayIcon goes.
  connect(this, &QObject::destroyed, menu, &QObject::deleteLater);
  // The start item shows while idle, the stop item while a scan runs.
  menu->addAction(actions.start_scan);
  menu->addAction(actions.stop_scan);
  menu->addAction(actions.pause);
  menu->addSeparator();
  menu->addAction(QStringLiteral("Restore"), this, &TrayIcon::RestoreRequested);
  menu->addSeparator();
  menu->addAction(QStringLiteral("Exit"), this, &TrayIcon::ExitRequested);
  icon_->setContextMenu(menu);
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger) emit RestoreRequested();
  });
  frames_.setInterval(200);
  connect(&frames_, &QTimer::timeout, this, [this] {
    static const char* const kFrames[] = {":/icons/tray-1.svg", ":/icons/tray-2.svg",
                                          ":/icons/tray-3.svg", ":/icons/tray-4.svg"};
    // The step comes before the drawing, so the first tick shows tray-2, and index 3 wraps to 0.
    // Animate leaves frame_ alone, so a later run goes on from the last frame.
    frame_ = (frame_ + 1) % 4;
    icon_->setIcon(QIcon(QString::fromLatin1(kFrames[frame_])));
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

void TrayIcon::Hide() {
  icon_->hide();
}

void TrayIcon::Animate(bool on) {
  if (on) {
    frames_.start();
    return;
  }
  frames_.stop();
  icon_->setIcon(program_icon_);
}

void TrayIcon::SetHint(const QString& hint) {
  icon_->setToolTip(hint);
}

}  // namespace quillane
