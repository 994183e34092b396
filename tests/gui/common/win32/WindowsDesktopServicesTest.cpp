// The window's desktop services on Windows: what reaches the shell for each request, through a
// stand-in shell, and the real shell under Wine where a call can be made without side effects.
#include <QDir>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "gui/common/Text.h"
#include "gui/common/WindowsDesktopServices.h"
#include "platform/win32/WinShell.h"

namespace quillane {
namespace {

class FakeShell : public WinShell {
 public:
  bool Execute(const std::wstring& verb, const std::wstring& target) override {
    calls.append(QStringLiteral("execute %1 %2").arg(QString::fromStdWString(verb), QString::fromStdWString(target)));
    last = target;
    return true;
  }
  bool ShowInFolder(const std::wstring& file) override {
    calls.append(QStringLiteral("folder ") + QString::fromStdWString(file));
    last = file;
    return true;
  }
  bool ShowProperties(const std::wstring& file) override {
    calls.append(QStringLiteral("properties ") + QString::fromStdWString(file));
    last = file;
    return true;
  }
  void SetProgress(std::uintptr_t window, Progress state, std::uint64_t done, std::uint64_t total) override {
    calls.append(QStringLiteral("progress %1 %2/%3").arg(int(state)).arg(done).arg(total));
    progress_window = window;
  }
  bool PowerAllowed(Power action) override {
    calls.append(QStringLiteral("allowed %1").arg(int(action)));
    return true;
  }
  bool RequestPower(Power action) override {
    calls.append(QStringLiteral("power %1").arg(int(action)));
    return true;
  }
  QStringList calls;
  std::wstring last;
  std::uintptr_t progress_window = 0;
};

}  // namespace

class WindowsDesktopServicesTest : public QObject {
  Q_OBJECT

 private slots:
  // A file's name reaches the shell whole: blanks, letters beyond ASCII, either separator.
  void FilesReachTheShellAsTheyAreNamed_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("given");
    QTest::newRow("blanks") << "C:\\My Files\\a b.txt" << "C:\\My Files\\a b.txt";
    QTest::newRow("letters") << "C:\\Zoë\\ünïcødé 日本.txt" << "C:\\Zoë\\ünïcødé 日本.txt";
    QTest::newRow("slashes") << "C:/data/x y/z.txt" << "C:\\data\\x y\\z.txt";
    QTest::newRow("quote and percent") << "C:\\it's 100%\\\"q\".txt" << "C:\\it's 100%\\\"q\".txt";
  }
  void FilesReachTheShellAsTheyAreNamed() {
    QFETCH(QString, path);
    QFETCH(QString, given);
    FakeShell shell;
    auto desktop = MakeWindowsServices(shell);
    const std::string bytes = path.toStdString();
    QVERIFY(desktop->OpenFile(bytes));
    QVERIFY(desktop->ShowInFolder(bytes));
    QVERIFY(desktop->ShowProperties(bytes));
    QCOMPARE(shell.calls, QStringList({"execute open " + given, "folder " + given, "properties " + given}));
  }

  // The shell takes no "\\?\" paths: one beyond MAX_PATH is given in its short form, which
  // names the same file.
  void APathBeyondMaxPathIsGivenShort() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString deep = QDir::toNativeSeparators(dir.path());
    while (deep.size() < 300) deep += QStringLiteral("\\a folder with a long name ü");
    QVERIFY(std::filesystem::create_directories(std::filesystem::path(deep.toStdWString())));
    const QString file = deep + QStringLiteral("\\the file.txt");
    std::ofstream(std::filesystem::path(file.toStdWString())) << "x";
    QVERIFY(std::filesystem::exists(std::filesystem::path(file.toStdWString())));

    FakeShell shell;
    auto desktop = MakeWindowsServices(shell);
    QVERIFY(desktop->ShowInFolder(PathBytes(file)));
    QVERIFY2(shell.last.size() < 260, qPrintable(QString::fromStdWString(shell.last)));
    QVERIFY(shell.last.rfind(L"\\\\?\\", 0) != 0);
    QVERIFY(std::filesystem::equivalent(std::filesystem::path(shell.last),
                                        std::filesystem::path(file.toStdWString())));
    // A short path is left alone.
    QCOMPARE(ShellPath("C:\\a\\b.txt"), std::wstring(L"C:\\a\\b.txt"));
  }

  // The main window's button shows the progress in thousandths; before there is a main window,
  // nothing is asked.
  void TheTaskbarButtonOfTheMainWindowShowsTheProgress() {
    FakeShell shell;
    auto desktop = MakeWindowsServices(shell);
    desktop->SetTaskbarProgress(DesktopServices::TaskbarState::Fraction, 0.5);
    QVERIFY(shell.calls.isEmpty());

    QMainWindow window;
    window.show();
    desktop->SetTaskbarProgress(DesktopServices::TaskbarState::Busy, 0);
    desktop->SetTaskbarProgress(DesktopServices::TaskbarState::Fraction, 0.25);
    desktop->SetTaskbarProgress(DesktopServices::TaskbarState::Fraction, 1.5);
    desktop->SetTaskbarProgress(DesktopServices::TaskbarState::Fraction, std::nan(""));
    desktop->SetTaskbarProgress(DesktopServices::TaskbarState::None, 0);
    QCOMPARE(shell.calls, QStringList({"progress 1 0/0", "progress 2 250/1000", "progress 2 1000/1000",
                                       "progress 2 0/1000", "progress 0 0/0"}));
    QCOMPARE(shell.progress_window, static_cast<std::uintptr_t>(window.winId()));
  }

  // Each after-scan choice asks the shell for its own action, and web and mail addresses are
  // opened by the shell, encoded.
  void PowerActionsAndAddressesGoToTheShell() {
    FakeShell shell;
    auto desktop = MakeWindowsServices(shell);
    using P = DesktopServices::PowerAction;
    for (P action : {P::LogOff, P::StandBy, P::Hibernate, P::PowerOff}) {
      QVERIFY(desktop->PowerActionAllowed(action));
      QVERIFY(desktop->RequestPowerAction(action));
    }
    QCOMPARE(shell.calls, QStringList({"allowed 0", "power 0", "allowed 1", "power 1", "allowed 2",
                                       "power 2", "allowed 3", "power 3"}));
    shell.calls.clear();
    QVERIFY(desktop->OpenUrl(QUrl(QStringLiteral("mailto:help@example.org?subject=Quillane ü"))));
    QCOMPARE(shell.calls, QStringList({"execute open mailto:help@example.org?subject=Quillane%20%C3%BC"}));
  }

  // The real shell, for what can be asked without opening anything: a file that is not there
  // is refused, and logging off is always allowed.
  void TheSystemShellRefusesAMissingFile() {
    QTemporaryDir dir;
    const std::string missing = PathBytes(dir.filePath(QStringLiteral("not there ü.txt")));
    auto desktop = MakeWindowsServices();
    QVERIFY(!desktop->OpenFile(missing));
    QVERIFY(!desktop->ShowInFolder(missing));
    QVERIFY(desktop->PowerActionAllowed(DesktopServices::PowerAction::LogOff));
  }
};

}  // namespace quillane

QTEST_MAIN(quillane::WindowsDesktopServicesTest)
#include "WindowsDesktopServicesTest.moc"
