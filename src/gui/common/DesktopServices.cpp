#include "gui/common/DesktopServices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace quillane {
namespace {

class FreedesktopServices : public DesktopServices {
 public:
  FreedesktopServices(const QString& desktop_file_id, const QDBusConnection& bus)
      : app_uri_(QStringLiteral("application://") + desktop_file_id), bus_(bus) {}

  bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }

  bool TrayAvailable() override { return QSystemTrayIcon::isSystemTrayAvailable(); }

  // The after-scan power actions are not offered on this desktop yet.
  bool PowerActionAllowed(PowerAction) override { return false; }

  void SetTaskbarProgress(TaskbarState state, double fraction) override {
    // The launcher entry's progress, which docks and panels show on the program's button. A busy
    // state has no fraction there: it shows as no progress.
    if (!bus_.isConnected()) return;
    const bool visible = state == TaskbarState::Fraction;
    if (visible == shown_ && (!visible || qFuzzyCompare(1 + fraction, 1 + last_))) return;
    shown_ = visible;
    last_ = fraction;
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/com/vesmarc/quillane"), QStringLiteral("com.canonical.Unity.LauncherEntry"),
        QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("progress-visible"), visible);
    properties.insert(QStringLiteral("progress"), visible ? fraction : 0.0);
    signal << app_uri_ << properties;
    bus_.send(signal);
  }

 private:
  QString app_uri_;
  QDBusConnection bus_;
  bool shown_ = false;
  double last_ = -1;
};

}  // namespace

std::unique_ptr<DesktopServices> MakeFreedesktopServices(const QString& desktop_file_id) {
  return MakeFreedesktopServices(desktop_file_id, QDBusConnection::sessionBus());
}

std::unique_ptr<DesktopServices> MakeFreedesktopServices(const QString& desktop_file_id,
                                                         const QDBusConnection& bus) {
  return std::make_unique<FreedesktopServices>(desktop_file_id, bus);
}

}  // namespace quillane
