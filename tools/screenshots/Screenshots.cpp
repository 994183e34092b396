// Renders the main window after a real scan of a demo tree, for the README and the manual:
//   quillane-screenshots DEMO_TREE OUTPUT_FOLDER
// The message boxes answer by themselves (the summary is recorded, not shown).
#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdio>

#include "gui/DesktopServices.h"
#include "gui/MainWindow.h"
#include "gui/Prompter.h"

namespace {

using namespace quillane;

class SilentPrompter : public Prompter {
 public:
  void Error(const QString& text, QWidget*) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
  bool Confirm(const QString&, QWidget*) override { return true; }
  bool Retry(const QString&, QWidget*) override { return false; }
  bool WarnWithSilence(const QString&, bool& silenced, QWidget*) override {
    silenced = true;
    return true;
  }
  void ScanSummary(const QString&, QWidget*) override {}
};

class NoDesktop : public DesktopServices {
 public:
  bool OpenUrl(const QUrl&) override { return false; }
  bool TrayAvailable() override { return false; }
  void SetTaskbarProgress(TaskbarState, double) override {}
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: quillane-screenshots DEMO_TREE OUTPUT_FOLDER\n");
    return 2;
  }
  const QString tree = QString::fromLocal8Bit(argv[1]);
  const QDir out(QString::fromLocal8Bit(argv[2]));
  QDir().mkpath(out.path());
  Env& env = Env::Default();
  QTemporaryDir settings_dir;
  SettingsStore store(env, QDir(settings_dir.path()).filePath("settings.xml").toStdString());
  NoDesktop desktop;
  SilentPrompter prompter;
  int status = 0;
  {
    MainWindow window({env, store, desktop, prompter}, {});
    window.setWindowState(Qt::WindowNoState);
    window.resize(1280, 760);
    window.show();
    window.AddFolders({QFile::encodeName(tree).toStdString()});
    QSignalSpy finished(&window, &MainWindow::ScanFinished);
    window.StartScan();
    if (!finished.wait(120000)) {
      std::fprintf(stderr, "the scan did not end\n");
      return 1;
    }
    window.Grid()->selectRow(1);
    window.Grid()->setFocus();
    QApplication::processEvents();
    QTest::qWait(300);
    if (!window.grab().save(out.filePath("main-window.png"))) status = 1;
    window.hide();
  }
  return status;
}
