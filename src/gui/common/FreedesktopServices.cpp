/*
 * Carries out the desktop requests on Linux-style systems through Qt and D-Bus. The session bus
 * carries the progress signal and the file manager calls, while the system bus reaches logind for
 * the power actions. Every method that uses a bus first checks its connection, and without one it
 * returns false or does nothing. Calls that need an answer block the calling thread for up to
 * kTimeoutMs, and an error reply or a timeout counts as failure.
 */
#include "gui/common/FreedesktopServices.h"

#include <QDBusMessage>
#include <QDesktopServices>
#include <QSystemTrayIcon>
#include <QVariantMap>

namespace quillane {
namespace {

class FreedesktopServices : public DesktopServices {
 public:
  FreedesktopServices(const QString& desktop_file_id, const QDBusConnection& bus,
                      const QDBusConnection& system_bus)
      : app_uri_(QStringLiteral("application://") + desktop_file_id),
        bus_(bus),
        system_bus_(system_bus) {}

  bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }

  bool OpenFile(std::string_view path) override { return QDesktopServices::openUrl(LocalFileUrl(path)); }

  bool TrayAvailable() override { return QSystemTrayIcon::isSystemTrayAvailable(); }

  bool PowerActionAllowed(PowerAction action) override {
    if (!system_bus_.isConnected()) return false;
    // Ending one's own session needs no leave; logind must only be there to ask.
    const char* question = action == PowerAction::StandBy     ? "CanSuspend"
                           : action == PowerAction::Hibernate ? "CanHibernate"
                           : action == PowerAction::PowerOff  ? "CanPowerOff"
                                                              : nullptr;
    // LogOff has no question of its own, so CanPowerOff serves as a probe: any normal reply proves
    // that logind is there, and even an answer of "no" gives true.
    if (question == nullptr) {
      QDBusMessage ping = Login(QStringLiteral("CanPowerOff"));
      return system_bus_.call(ping, QDBus::Block, kTimeoutMs).type() == QDBusMessage::ReplyMessage;
    }
    const QDBusMessage reply =
        system_bus_.call(Login(QString::fromLatin1(question)), QDBus::Block, kTimeoutMs);
    // The emptiness test must come before front(), which is undefined on an empty list.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    // "challenge": allowed once the user authenticates; "no" and "na": not at all.
    const QString answer = reply.arguments().front().toString();
    return answer == QLatin1String("yes") || answer == QLatin1String("challenge");
  }

  bool RequestPowerAction(PowerAction action) override {
    if (!system_bus_.isConnected()) return false;
    QDBusMessage call;
    if (action == PowerAction::LogOff) {
      // The session this program runs in, as the login manager named it; else the one logind
      // takes for the caller's.
      QString session = qEnvironmentVariable("XDG_SESSION_ID");
      if (session.isEmpty()) session = QStringLiteral("auto");
      call = Login(QStringLiteral("TerminateSession"));
      call << session;
    } else {
      call = Login(action == PowerAction::StandBy     ? QStringLiteral("Suspend")
                   : action == PowerAction::Hibernate ? QStringLiteral("Hibernate")
                                                      : QStringLiteral("PowerOff"));
      call << false;  // not interactive: the user chose it before the scan
    }
    // True means that logind replied without an error, so a refusal comes back as false.
    return system_bus_.call(call, QDBus::Block, kTimeoutMs).type() == QDBusMessage::ReplyMessage;
  }

  void SetTaskbarProgress(TaskbarState state, double fraction) override {
    // The launcher entry's progress, which docks and panels show on the program's button. A busy
    // state has no fraction there: it shows as no progress.
    if (!bus_.isConnected()) return;
    const bool visible = state == TaskbarState::Fraction;
    // Drops repeats so that frequent progress calls don't flood the bus: 0.5 after 0.5 sends
    // nothing, and neither does None or Busy while nothing is shown. The 1 is added because
    // qFuzzyCompare doesn't work when one value is 0.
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
    // A signal has no reply, so this returns without waiting for a dock to take it.
    bus_.send(signal);
  }

 private:
  static constexpr int kTimeoutMs = 5000;
  bool ShowInFolder(std::string_view path) override {
    if (CallFileManager(QStringLiteral("ShowItems"), path)) return true;
    const size_t slash = path.rfind('/');
    // The slash is kept in the folder's path: "/home/a/b.txt" gives "/home/a/", and "/b.txt" gives
    // "/" and not an empty path. A path without a slash opens the root.
    return QDesktopServices::openUrl(
        LocalFileUrl(slash == std::string_view::npos ? std::string_view("/") : path.substr(0, slash + 1)));
  }

  bool ShowProperties(std::string_view path) override {
    return CallFileManager(QStringLiteral("ShowItemProperties"), path);
  }

  // The desktop's file manager, when one serves the session bus: the file's address and no
  // startup notification.
  bool CallFileManager(const QString& method, std::string_view path) {
    if (!bus_.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), method);
    // The method takes a list of addresses, here with one entry. FullyEncoded keeps the percent
    // escapes, so bytes that are not UTF-8 survive the conversion to a string.
    call << QStringList{LocalFileUrl(path).toString(QUrl::FullyEncoded)} << QString();
    return bus_.call(call, QDBus::Block, kTimeoutMs).type() == QDBusMessage::ReplyMessage;
  }

  // Only builds the message; the caller appends the arguments and sends it on the system bus.
  static QDBusMessage Login(const QString& method) {
    return QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), method);
  }

  QString app_uri_;
  QDBusConnection bus_;
  QDBusConnection system_bus_;
  // The state last sent. Starting as hidden means that the first Fraction always differs and is
  // sent, whatever last_ holds.
  bool shown_ = false;
  double last_ = -1;
};

}  // namespace

std::unique_ptr<DesktopServices> MakeFreedesktopServices(const QString& desktop_file_id) {
  return MakeFreedesktopServices(desktop_file_id, QDBusConnection::sessionBus(),
                                 QDBusConnection::systemBus());
}

// Takes the connections from the caller, so the same class can run on other buses than the two
// shared ones used above.
std::unique_ptr<DesktopServices> MakeFreedesktopServices(const QString& desktop_file_id,
                                                         const QDBusConnection& session_bus,
                                                         const QDBusConnection& system_bus) {
  return std::make_unique<FreedesktopServices>(desktop_file_id, session_bus, system_bus);
}

}  // namespace quillane
