/*
 * Runs the freedesktop services against a private dbus-daemon, whose address initTestCase leaves
 * in address_ for each test to connect to under names of its own. Progress is checked by listening
 * for the signals; power and file requests are checked by starting a python3-dbusmock process that
 * takes the real service's name, then reading back through MockCalls what it was asked. Both of
 * those tests first show the refusals while nobody owns the name, so the mock must be started
 * after them. They skip the rest when dbusmock cannot be imported.
 */
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "gui/common/FreedesktopServices.h"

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
    // A property missing from the map reads as false or 0, because value() then gives an invalid
    // variant.
    updates.append({app, properties.value("progress-visible").toBool(),
                    properties.value("progress").toDouble()});
  }
};

// The task bar's progress goes out as the launcher entry's "Update" signal, and the power
// actions go to systemd-logind: tested on a private bus started for the test (never the
// machine's own), logind played by python3-dbusmock's stand-in.
// The calls a dbusmock object took, as (method, arguments), its arguments' variants unwrapped.
QList<QPair<QString, QVariantList>> MockCalls(QDBusConnection& bus, const QString& service,
                                              const QString& object) {
  QList<QPair<QString, QVariantList>> taken;
  const QDBusMessage reply = bus.call(
      QDBusMessage::createMethodCall(service, object, "org.freedesktop.DBus.Mock", "GetCalls"));
  // An error reply, as when nothing answers at the object, gives an empty list; the caller's
  // comparison with the expected calls then fails.
  if (reply.type() != QDBusMessage::ReplyMessage) return taken;
  // (timestamp, method, arguments) for each call.
  const QDBusArgument calls = reply.arguments().front().value<QDBusArgument>();
  // The argument is const so that these calls read from the message; the non-const overloads of
  // beginArray and beginStructure write to one.
  calls.beginArray();
  while (!calls.atEnd()) {
    // The three values must be read in the order and with the types in which they were sent. The
    // time is read only to get past it.
    qulonglong when = 0;
    QString method;
    QVariantList arguments;
    calls.beginStructure();
    calls >> when >> method >> arguments;
    calls.endStructure();
    // Each argument arrives wrapped in a QDBusVariant, which toString() would turn into an empty
    // string; the loop replaces it in place by the value inside.
    for (QVariant& argument : arguments)
      if (argument.canConvert<QDBusVariant>()) argument = argument.value<QDBusVariant>().variant();
    taken.append({method, arguments});
  }
  calls.endArray();
  return taken;
}

class FreedesktopServicesTest : public QObject {
  Q_OBJECT

  QProcess bus_daemon_;
  // Set once by initTestCase; the tests give it to their own connections and, through the
  // environment, to the mock processes.
  QString address_;

 private slots:
  void initTestCase() {
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) QSKIP("dbus-daemon is not installed (scripts/install-deps.sh installs it)");
    bus_daemon_.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    QVERIFY(bus_daemon_.waitForStarted());
    QTRY_VERIFY(bus_daemon_.canReadLine());
    address_ = QString::fromUtf8(bus_daemon_.readLine()).trimmed();
    QVERIFY(!address_.isEmpty());
  }

  void cleanupTestCase() {
    if (bus_daemon_.state() == QProcess::NotRunning) return;
    bus_daemon_.terminate();
    bus_daemon_.waitForFinished();
  }

  void ProgressIsSignalledOnceForEachChange() {
    QDBusConnection sender = QDBusConnection::connectToBus(address_, "quillane-test-sender");
    QDBusConnection receiver = QDBusConnection::connectToBus(address_, "quillane-test-receiver");
    QVERIFY(sender.isConnected() && receiver.isConnected());
    LauncherListener listener;
    QVERIFY(receiver.connect(QString(), "/com/vesmarc/quillane", "com.canonical.Unity.LauncherEntry",
                             "Update", &listener, SLOT(OnUpdate(QString, QVariantMap))));

    auto desktop = MakeFreedesktopServices("quillane.desktop", sender, sender);
    desktop->SetTaskbarProgress(DesktopServices::TaskbarState::Fraction, 0.25);
    desktop->SetTaskbarProgress(DesktopServices::TaskbarState::Fraction, 0.25);  // no change
    desktop->SetTaskbarProgress(DesktopServices::TaskbarState::Fraction, 0.5);
    desktop->SetTaskbarProgress(DesktopServices::TaskbarState::None, 0);
    QTRY_COMPARE(listener.updates.size(), 3);
    // The wait gives a wrongly sent fourth signal time to arrive after the count has reached 3.
    QTest::qWait(100);
    QCOMPARE(listener.updates.size(), 3);
    QCOMPARE(listener.updates[0].app, QString("application://quillane.desktop"));
    QVERIFY(listener.updates[0].visible);
    QCOMPARE(listener.updates[0].progress, 0.25);
    QCOMPARE(listener.updates[1].progress, 0.5);
    QVERIFY(!listener.updates[2].visible);

    // Qt keeps a named connection until it is dropped here; connectToBus with a name still in use
    // returns the old connection.
    QDBusConnection::disconnectFromBus("quillane-test-sender");
    QDBusConnection::disconnectFromBus("quillane-test-receiver");
  }

  // What logind says it can do decides what the after-scan choices may ask; each request is one
  // call with the user's choice already made (not interactive); log off ends this session.
  // Without logind nothing is allowed and nothing asked.
  void PowerActionsGoToLogind() {
    using Power = DesktopServices::PowerAction;
    QDBusConnection bus = QDBusConnection::connectToBus(address_, "quillane-test-power");
    QVERIFY(bus.isConnected());
    auto desktop = MakeFreedesktopServices("quillane.desktop", bus, bus);
    // Nobody owns logind's name on the new bus yet, so even logging off is refused.
    for (Power action : {Power::LogOff, Power::StandBy, Power::Hibernate, Power::PowerOff}) {
      QVERIFY(!desktop->PowerActionAllowed(action));
      QVERIFY(!desktop->RequestPowerAction(action));
    }

    const QString python = QStandardPaths::findExecutable("python3", {"/usr/bin"});
    QProcess probe;
    // Importing the module and nothing else tells whether it is installed: python3 exits with a
    // code other than 0 when the import fails.
    probe.start(python, {"-c", "import dbusmock"});
    if (python.isEmpty() || !probe.waitForFinished() || probe.exitCode() != 0)
      QSKIP("python3-dbusmock is not installed (scripts/install-deps.sh installs it)");
    QProcess logind;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // dbusmock's --system option connects to the address in this variable. It is set for the child
    // process only, so the mock joins the private bus and not the machine's.
    environment.insert("DBUS_SYSTEM_BUS_ADDRESS", address_);
    logind.setProcessEnvironment(environment);
    // Only two answers are set here; those for the other actions stay as the template has them.
    logind.start(python, {"-m", "dbusmock", "--system", "--template", "logind", "--parameters",
                          R"({"CanSuspend": "no", "CanHibernate": "challenge"})"});
    QVERIFY(logind.waitForStarted());
    // A started process has not yet claimed its name on the bus. Asking before it has would find
    // no logind, so wait for the name, up to 20 seconds because Python must load first.
    QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered("org.freedesktop.login1"), 20000);

    // "no" forbids standing by, while "challenge", which means that logind wants authorization
    // first, still counts as allowed for hibernating.
    QVERIFY(desktop->PowerActionAllowed(Power::LogOff));
    QVERIFY(!desktop->PowerActionAllowed(Power::StandBy));
    QVERIFY(desktop->PowerActionAllowed(Power::Hibernate));
    QVERIFY(desktop->PowerActionAllowed(Power::PowerOff));

    // Logging off has to name a session; this id comes back below as TerminateSession(c7).
    qputenv("XDG_SESSION_ID", "c7");
    // Standing by was just reported as not allowed, yet its request is sent and succeeds: the
    // request does not depend on the earlier answer, so asking first is up to the caller.
    for (Power action : {Power::LogOff, Power::StandBy, Power::Hibernate, Power::PowerOff})
      QVERIFY(desktop->RequestPowerAction(action));
    // The questions asked above are among the calls.
    QStringList asked;
    for (const auto& [method, arguments] :
         MockCalls(bus, "org.freedesktop.login1", "/org/freedesktop/login1")) {
      // PowerActionAllowed left calls whose names begin with "Can"; without them the list holds
      // one entry for each request, in the order made.
      if (method.startsWith("Can")) continue;
      // The arguments are joined as text, so a boolean false shows as "Hibernate(false)".
      QStringList shown;
      for (const QVariant& argument : arguments)
        shown << argument.toString();
      asked << method + "(" + shown.join(",") + ")";
    }
    QCOMPARE(asked, QStringList({"TerminateSession(c7)", "Suspend(false)", "Hibernate(false)",
                                 "PowerOff(false)"}));
    logind.terminate();
    logind.waitForFinished();
    QDBusConnection::disconnectFromBus("quillane-test-power");
  }

  // The file manager is asked with the file's address made of its own bytes (a blank, a quote
  // and a byte that is not UTF-8 percent-encoded); without a file manager there are no
  // properties to show.
  void FilesGoToTheFileManager() {
    QDBusConnection bus = QDBusConnection::connectToBus(address_, "quillane-test-files");
    QVERIFY(bus.isConnected());
    auto desktop = MakeFreedesktopServices("quillane.desktop", bus, bus);
    // The byte 0xFF occurs in no valid UTF-8, so this path would not survive a conversion to
    // QString and back.
    const std::string path = "/tmp/odd \"name\"\xff.txt";
    QVERIFY(!desktop->ShowProperties(path));

    const QString python = QStandardPaths::findExecutable("python3", {"/usr/bin"});
    QProcess probe;
    probe.start(python, {"-c", "import dbusmock"});
    if (python.isEmpty() || !probe.waitForFinished() || probe.exitCode() != 0)
      QSKIP("python3-dbusmock is not installed (scripts/install-deps.sh installs it)");
    const QString service = "org.freedesktop.FileManager1";
    const QString object = "/org/freedesktop/FileManager1";
    QProcess manager;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The file manager lives on the session bus, so this mock takes the session variable, where
    // the logind one takes the system variable.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address_);
    manager.setProcessEnvironment(environment);
    // The last three arguments are the bus name, the object path and the interface; the name and
    // the interface are the same string.
    manager.start(python, {"-m", "dbusmock", "--session", service, object, service});
    QVERIFY(manager.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(service), 20000);
    // No template is used here, so the mock object has no methods until they are added.
    for (const char* method : {"ShowItems", "ShowItemProperties"}) {
      QDBusMessage add = QDBusMessage::createMethodCall(service, object, "org.freedesktop.DBus.Mock",
                                                        "AddMethod");
      // In order: interface, method, input signature, output signature and the code to run. "ass"
      // is an array of strings followed by one string; the method returns nothing.
      add << service << QString(method) << QString("ass") << QString("") << QString("");
      QCOMPARE(bus.call(add).type(), QDBusMessage::ReplyMessage);
    }

    QVERIFY(desktop->ShowInFolder(path));
    QVERIFY(desktop->ShowProperties(path));
    QStringList asked;
    for (const auto& [method, arguments] : MockCalls(bus, service, object)) {
      // value(0) gives an invalid variant when a call had no arguments, which ends as an empty
      // list. An array may still be in its marshalled form, a QDBusArgument, and then needs
      // qdbus_cast.
      const QVariant uris = arguments.value(0);
      const QStringList list = uris.canConvert<QDBusArgument>()
                                   ? qdbus_cast<QStringList>(uris.value<QDBusArgument>())
                                   : uris.toStringList();
      asked << method + "(" + list.join(",") + ")";
    }
    // The blank becomes %20, each quote %22 and the byte 0xFF becomes %FF, not the encoding of a
    // replacement character.
    const QString url = "file:///tmp/odd%20%22name%22%FF.txt";
    QCOMPARE(asked, QStringList({"ShowItems(" + url + ")", "ShowItemProperties(" + url + ")"}));
    manager.terminate();
    manager.waitForFinished();
    QDBusConnection::disconnectFromBus("quillane-test-files");
  }
};

}  // namespace quillane

QTEST_GUILESS_MAIN(quillane::FreedesktopServicesTest)
#include "FreedesktopServicesTest.moc"
