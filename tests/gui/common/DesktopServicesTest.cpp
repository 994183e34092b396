/*
 * Starts a dbus-daemon as a child process, keeps the address it prints in address_, and has the
 * test open two connections there: one that the desktop services send on, one that listens. Each
 * progress signal crosses the bus into LauncherListener::updates, which the test compares with the
 * calls it made. Delivery needs the event loop, so the list is read only after a wait that runs
 * it.
 */
#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "gui/common/DesktopServices.h"

namespace quillane {

// Receives the launcher entry's signals on the test's own bus.
class LauncherListener : public QObject {
  Q_OBJECT

 public:
  struct Update {
    QString app;
    bool visible;
    double progress;
  };
  QList<Update> updates;

 public slots:
  void OnUpdate(const QString& app, const QVariantMap& properties) {
    updates.append({app, properties.value("progress-visible").toBool(),
                    properties.value("progress").toDouble()});
  }
};

// The task bar's progress goes out as the launcher entry's "Update" signal, tested on a private
// bus started for the test (never the machine's own).
class DesktopServicesTest : public QObject {
  Q_OBJECT

  QProcess bus_daemon_;
  QString address_;

 private slots:
  void initTestCase() {
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) QSKIP("dbus-daemon is not installed (scripts/install-deps.sh installs it)");
    // With --nofork the daemon stays this QProcess's own child, so cleanupTestCase can end it.
    // --print-address=1 writes the bus address to standard output, from which it is read below.
    bus_daemon_.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    QVERIFY(bus_daemon_.waitForStarted());
    QTRY_VERIFY(bus_daemon_.canReadLine());
    address_ = QString::fromUtf8(bus_daemon_.readLine()).trimmed();
    QVERIFY(!address_.isEmpty());
  }

  void cleanupTestCase() {
    // Nothing to end when no daemon runs, as when initTestCase skipped before starting one.
    if (bus_daemon_.state() == QProcess::NotRunning) return;
    bus_daemon_.terminate();
    bus_daemon_.waitForFinished();
  }

  void ProgressIsSignalledOnceForEachChange() {
    QDBusConnection sender = QDBusConnection::connectToBus(address_, "quillane-test-sender");
    QDBusConnection receiver = QDBusConnection::connectToBus(address_, "quillane-test-receiver");
    QVERIFY(sender.isConnected() && receiver.isConnected());
    LauncherListener listener;
    // The empty service name accepts the signal from whichever connection sends it.
    QVERIFY(receiver.connect(QString(), "/com/vesmarc/quillane", "com.canonical.Unity.LauncherEntry",
                             "Update", &listener, SLOT(OnUpdate(QString, QVariantMap))));

    auto desktop = MakeFreedesktopServices("quillane.desktop", sender);
    desktop->SetTaskbarProgress(DesktopServices::TaskbarState::Fraction, 0.25);
    desktop->SetTaskbarProgress(DesktopServices::TaskbarState::Fraction, 0.25);  // no change
    desktop->SetTaskbarProgress(DesktopServices::TaskbarState::Fraction, 0.5);
    desktop->SetTaskbarProgress(DesktopServices::TaskbarState::None, 0);
    QTRY_COMPARE(listener.updates.size(), 3);
    // Four calls give three signals, as the repeated 0.25 adds none. The count reaches 3 before a
    // surplus fourth signal could arrive, so wait a little longer and compare again.
    QTest::qWait(100);
    QCOMPARE(listener.updates.size(), 3);
    QCOMPARE(listener.updates[0].app, QString("application://quillane.desktop"));
    QVERIFY(listener.updates[0].visible);
    QCOMPARE(listener.updates[0].progress, 0.25);
    QCOMPARE(listener.updates[1].progress, 0.5);
    QVERIFY(!listener.updates[2].visible);

    QDBusConnection::disconnectFromBus("quillane-test-sender");
    QDBusConnection::disconnectFromBus("quillane-test-receiver");
  }
};

}  // namespace quillane

QTEST_GUILESS_MAIN(quillane::DesktopServicesTest)
#include "DesktopServicesTest.moc"
