// Renders the main window after a real scan of a demo tree, its about box and the folder picker,
// for the README and the manual:
//   quillane-screenshots DEMO_TREE OUTPUT_FOLDER
// The message boxes answer by themselves (the summary is recorded, not shown).
#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QAction>
#include <QTableView>
#include <QTreeView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdio>

#include "gui/DesktopServices.h"
#include "gui/FolderPicker.h"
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

    // The about box, from the Help menu; it is modal, so it is grabbed once it shows.
    for (QAction* action : window.findChildren<QAction*>()) {
      if (action->text() != QStringLiteral("About")) continue;
      QTimer::singleShot(500, [&] {
        if (QWidget* about = QApplication::activeModalWidget()) {
          if (!about->grab().save(out.filePath("about.png"))) status = 1;
          about->close();
        }
      });
      action->trigger();
    }

    // The folder picker, opened at the demo tree with two of its folders checked.
    FolderPicker picker(prompter, store, &window);
    picker.show();
    picker.SetInitialFolder(tree);
    const QDir demo(tree);
    const QStringList subfolders = demo.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (qsizetype i = 0; i < subfolders.size() && i < 2; ++i)
      picker.Model().setData(picker.Model().IndexOf(demo.filePath(subfolders[i])), Qt::Checked,
                             Qt::CheckStateRole);
    picker.Tree().expand(picker.Model().IndexOf(demo.absolutePath()));
    QTest::qWait(800);  // the tree reads folders in the background
    picker.Tree().scrollTo(picker.Model().IndexOf(demo.absolutePath()), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    if (!picker.grab().save(out.filePath("folder-picker.png"))) status = 1;
    picker.reject();
    window.hide();
  }
  return status;
}
