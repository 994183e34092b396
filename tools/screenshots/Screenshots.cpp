// Renders the main window after a real scan of a demo tree — as it comes, on a dark desktop, in
// German with a larger font, and at its minimum size — its about box, the folder picker, the
// dialogs and the action log, for the README and the manual:
//   quillane-screenshots DEMO_TREE OUTPUT_FOLDER
// The message boxes answer by themselves (the summary is recorded, not shown).
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest/QTest>
#include <clocale>
#include <cstdio>
#include <memory>

#include "engine/DosDateTime.h"
#include "gui/actions/ActionCommands.h"
#include "gui/actions/ActionLogDialog.h"
#include "gui/app/HelpCommands.h"
#include "gui/common/CountdownDialog.h"
#include "gui/common/DesktopServices.h"
#include "gui/common/Prompter.h"
#include "gui/common/Text.h"
#include "gui/files/RenameDialog.h"
#include "gui/folders/FolderPicker.h"
#include "gui/marking/ExclusionsDialog.h"
#include "gui/marking/QuickCheckDialog.h"
#include "gui/results/ResultsView.h"
#include "gui/scan/AfterScan.h"
#include "gui/scan/FilterDialog.h"
#include "gui/scan/ScanController.h"
#include "gui/settings/AppSettings.h"
#include "gui/settings/OptionsDialog.h"
#include "gui/shell/MainActions.h"
#include "gui/shell/MainWindow.h"
#include "gui/preview/PreviewPanel.h"
#include "gui/preview/PreviewWidget.h"
#include "gui/preview/PreviewWindow.h"
#include "gui/files/FileCommands.h"
#include "gui/results/ResultsModel.h"
#include "engine/FileRecord.h"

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
  bool Countdown(const QString&, int, const std::function<bool()>&, QWidget*) override {
    return false;
  }
  bool ConfirmList(const QString&, QWidget*) override { return true; }
  QString ChooseFolder(const QString&, const QString&, QWidget*) override { return QString(); }
  QString ChooseFileToOpen(const QString&, const QString&, const QString&, QWidget*) override {
    return QString();
  }
  QString ChooseFileToSave(const QString&, const QString&, const QString&, const QString&,
                           QWidget*) override {
    return QString();
  }
};

class NoDesktop : public DesktopServices {
 public:
  bool OpenUrl(const QUrl&) override { return false; }
  bool OpenFile(std::string_view) override { return false; }
  bool TrayAvailable() override { return false; }
  void SetTaskbarProgress(TaskbarState, double) override {}
  bool PowerActionAllowed(PowerAction) override { return false; }
  bool RequestPowerAction(PowerAction) override { return false; }
  bool ShowInFolder(std::string_view) override { return false; }
  bool ShowProperties(std::string_view) override { return false; }
};

// A window after a scan of the tree, in this palette, font and size.
struct Look {
  const char* file;
  QPalette palette;
  QFont font;
  QSize size;  // an empty size: the window's minimum
  const char* time_locale;  // "" keeps the locale the program started with
};

// Scans tree in a new window and saves its picture as the look says; the window is kept for
// the pictures of its dialogs.
std::unique_ptr<MainWindow> Shoot(const Look& look, const QString& tree, const QDir& out,
                                  AppSettings& settings, DesktopServices& desktop,
                                  Prompter& prompter, int& status) {
  QApplication::setPalette(look.palette);
  QApplication::setFont(look.font);
  if (look.time_locale[0] != '\0' && std::setlocale(LC_TIME, look.time_locale) == nullptr)
    std::fprintf(stderr, "no %s locale here: the dates keep their format\n", look.time_locale);
  auto window = std::make_unique<MainWindow>(
      MainWindowServices{Env::Default(), settings, desktop, prompter});
  ConnectHelpCommands(*window, desktop);
  window->setWindowState(Qt::WindowNoState);
  window->resize(look.size.isEmpty() ? window->minimumSize() : look.size);
  window->show();
  window->AddFolders({PathBytes(tree)});
  QSignalSpy finished(window.get(), &MainWindow::ScanFinished);
  window->StartScan();
  if (!finished.wait(120000)) {
    std::fprintf(stderr, "the scan did not end\n");
    status = 1;
    return window;
  }
  window->Grid().selectRow(1);
  window->Grid().setFocus();
  QApplication::processEvents();
  QTest::qWait(300);
  if (!window->grab().save(out.filePath(QString::fromLatin1(look.file)))) status = 1;
  return window;
}

QPalette DarkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(45, 45, 48));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Base, QColor(30, 30, 32));
  dark.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::Button, QColor(55, 55, 58));
  dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  dark.setColor(QPalette::Highlight, QColor(42, 110, 190));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  dark.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
  dark.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
  dark.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 130, 130));
  dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 130, 130));
  dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
  return dark;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: quillane-screenshots DEMO_TREE OUTPUT_FOLDER\n");
    return 2;
  }
  const QString tree = QApplication::arguments().at(1);
  const QDir out(QApplication::arguments().at(2));
  QDir().mkpath(out.path());
  Env& env = Env::Default();
  QTemporaryDir settings_dir;
  SettingsStore store(env, QDir(settings_dir.path()).filePath("settings.xml").toStdString());
  AppSettings settings(env, store);
  NoDesktop desktop;
  SilentPrompter prompter;
  int status = 0;
  const QPalette light = QApplication::palette();
  const QFont font = QApplication::font();
  QFont larger = font;
  larger.setPointSizeF(font.pointSizeF() * 1.25);

  // A dark desktop, a German one with a larger font at the window's minimum size, and a window
  // at its minimum size.
  Shoot({"main-window-dark.png", DarkPalette(), font, QSize(1280, 760), ""}, tree, out, settings,
        desktop, prompter, status);
  Shoot({"main-window-de-larger-font.png", light, larger, QSize(), "de_DE.UTF-8"}, tree, out,
        settings, desktop, prompter, status);
  std::setlocale(LC_TIME, "");
  Shoot({"main-window-minimum.png", light, font, QSize(), ""}, tree, out, settings, desktop,
        prompter, status);
  std::unique_ptr<MainWindow> window =
      Shoot({"main-window.png", light, font, QSize(1280, 760), ""}, tree, out, settings, desktop,
            prompter, status);

  // The panel under the grid on a picture, a PDF, a text and a file shown as hex.
  auto row_of = [&](const char* name) {
    for (int row = 0; row < window->Results().rowCount(); ++row)
      if (window->Results().RecordAt(row)->Name() == name) return row;
    std::fprintf(stderr, "no %s in the results\n", name);
    status = 1;
    return 0;
  };
  auto select = [&](const char* name) {
    window->Grid().selectRow(row_of(name));
    window->Grid().setFocus();
    PreviewWidget& preview = window->PreviewControls().Preview();
    for (int i = 0; i < 100 && (preview.Shown() == PreviewKind::Missing || preview.Loading()); ++i)
      QTest::qWait(50);
    QTest::qWait(300);
  };
  const struct {
    const char* name;
    const char* file;
  } panels[] = {{"IMG_0412.png", "preview-image.png"},
                {"Quarterly report.pdf", "preview-pdf.png"},
                {"apple cake.txt", "preview-text.png"},
                {"settings.dat", "preview-hex.png"}};
  for (const auto& panel : panels) {
    select(panel.name);
    if (!window->grab().save(out.filePath(QString::fromLatin1(panel.file)))) status = 1;
  }

  // The preview window on a picture beside the copy its group keeps.
  select("IMG_0413.png");
  QTimer::singleShot(800, [&] {
    PreviewWindow& preview = window->PreviewForm();
    preview.SideBySideBox().setChecked(true);
    QTest::qWait(800);
    preview.Preview().ZoomIn();
    QTest::qWait(300);
    if (!preview.grab().save(out.filePath("preview-window.png"))) status = 1;
    preview.SideBySideBox().setChecked(false);
    preview.reject();
  });
  window->Files().View();

  // The about box, from the Help menu; it is modal, so it is grabbed once it shows.
  QTimer::singleShot(500, [&] {
    if (QWidget* about = QApplication::activeModalWidget()) {
      if (!about->grab().save(out.filePath("about.png"))) status = 1;
      about->close();
    }
  });
  window->Actions().about->trigger();

  // The folder picker, opened at the demo tree with two of its folders checked.
  FolderPicker picker(prompter, settings, window.get());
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

  // The marking and filter dialogs with a few criteria set, and the after-scan countdown.
  auto grab = [&](QWidget& dialog, const char* file) {
    dialog.show();
    QApplication::processEvents();
    QTest::qWait(300);
    if (!dialog.grab().save(out.filePath(QString::fromLatin1(file)))) status = 1;
    dialog.hide();
  };
  FileCriteria some;
  some.extensions.Set("*.psd|*.raw");
  some.smaller = {true, 10, SizeUnit::KiB};
  some.older = {true, PackDosDateTime({2024, 1, 1, 0, 0, 0}), DateKind::Modified};
  some.name_words_on = true;
  some.name_words.Set("copy|DSC????");
  ExclusionsDialog exclusions(some, window.get());
  grab(exclusions, "exclusions.png");
  FileCriteria quick = some;
  quick.folders = {PathBytes(demo.absoluteFilePath(subfolders.value(0))) + "/"};
  QuickCheckDialog quick_check(quick, nullptr, window.get());
  grab(quick_check, "quick-check.png");
  ScanFilterOptions filter;
  filter.criteria = quick;
  filter.criteria.folder_words_on = true;
  filter.criteria.folder_words.Set("cache|tmp");
  FilterDialog filter_dialog(filter, prompter, nullptr, window.get());
  grab(filter_dialog, "filter.png");
  CountdownDialog countdown(CountdownMessage(AfterScan::SaveAndShutDown), kCountdownSeconds, nullptr,
                            window.get(), 60000);
  grab(countdown, "countdown.png");
  RenameDialog rename(
      "holiday photo (copy).jpg", [](const std::string&, const std::string&) { return Status(); },
      prompter, window.get());
  grab(rename, "rename.png");
  OptionsDialog options(settings.Current(), window.get());
  grab(options, "options-general.png");
  options.Pages().setCurrentIndex(1);
  grab(options, "options-columns.png");

  // The log window after copying the marked files to a folder of their own.
  QTemporaryDir copies;
  settings.Update([&](AppSettings::Values& v) {
    v.options.actions.action = ActionKind::Copy;
    v.options.actions.target_folder = PathBytes(copies.path()) + "/";
  });
  QObject::connect(&window->FileActions(), &ActionCommands::LogShown, [&](ActionLogDialog& log) {
    QObject::connect(&log, &ActionLogDialog::RunEnded, &log, [&] {
      QApplication::processEvents();
      QTest::qWait(300);
      if (!log.grab().save(out.filePath("action-log.png"))) status = 1;
      log.accept();
    });
  });
  window->FileActions().Perform();
  window->hide();
  return status;
}
