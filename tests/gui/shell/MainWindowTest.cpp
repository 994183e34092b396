// The main window as a user and a screen reader meet it: a scan of a small tree from the start
// button to the rule's marks in the grid, the keys, the names a screen reader hears, the
// command line, closing, the tray and a drop.
#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QAbstractSpinBox>
#include <QScrollBar>
#include <QDropEvent>
#include <QMenu>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <cstdio>

#include "SystemPaths.h"
#include "Accessibility.h"
#include "FakeServices.h"
#include "ScanFixtures.h"
#include "cli/Cli.h"
#include "gui/actions/ActionCommands.h"
#include "gui/actions/ActionLogDialog.h"
#include "gui/actions/ActionPanel.h"
#include "gui/app/CommandLine.h"
#include "gui/common/PanelSplitter.h"
#include "gui/common/Product.h"
#include "gui/preview/ByteView.h"
#include "gui/preview/PreviewPanel.h"
#include "gui/preview/PreviewWidget.h"
#include "gui/preview/PreviewWindow.h"
#include "gui/folders/FolderListModel.h"
#include "gui/results/ResultsModel.h"
#include "gui/results/ResultsView.h"
#include "gui/scan/ScanController.h"
#include "gui/scan/ScanPanel.h"
#include "gui/settings/AppSettings.h"
#include "gui/shell/MainActions.h"
#include "gui/shell/MainWindow.h"
#include "persistence/Project.h"

namespace quillane {
class MainWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString tree_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<AppSettings> settings_;
  FakeDesktop desktop_;
  FakePrompter prompter_;

  std::unique_ptr<MainWindow> Window() {
    settings_ = std::make_unique<AppSettings>(Env::Default(), *store_);
    auto window = std::make_unique<MainWindow>(
        MainWindowServices{Env::Default(), *settings_, desktop_, prompter_});
    window->show();
    return window;
  }

  static bool WaitForScan(MainWindow& window) {
    QSignalSpy finished(&window, &MainWindow::ScanFinished);
    return finished.wait(60000);
  }

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    tree_ = NativeIn(dir_, "tree");
    WriteFile(tree_ + "/a/one.txt", "the same words");
    WriteFile(tree_ + "/b/one copy.txt", "the same words");
    WriteFile(tree_ + "/b/other.bin", QByteArray(70000, 'x'));
    WriteFile(tree_ + "/c/other.bin", QByteArray(70000, 'x'));
    WriteFile(tree_ + "/c/" + OddName("\"odd\"\nname.bin"), QByteArray(70000, 'x'));
    WriteFile(tree_ + "/c/alone.txt", "nothing like it");
    QFile::remove(NativeIn(dir_, "settings.xml"));
    store_ = std::make_unique<SettingsStore>(Env::Default(), Native(NativeIn(dir_, "settings.xml")));
    prompter_ = FakePrompter();
    desktop_ = FakeDesktop();
  }

  // The whole road: a folder, the start button, the progress, the groups in the grid with the
  // rule's marks, the title panel and the summary.
  void AScanFromTheStartButtonToTheRulesMarks() {
    auto window = Window();
    window->AddFolders({Native(tree_)});
    window->Actions().start_scan->trigger();
    QVERIFY(window->Scans().Scanning());
    // The tool bar's start button is the stop button now, as the panel's is.
    QVERIFY(!window->Actions().start_scan->isVisible());
    QVERIFY(window->Actions().stop_scan->isVisible());
    QCOMPARE(window->ScanSettings().ScanButton().defaultAction(), window->Actions().stop_scan);
    QVERIFY(WaitForScan(*window));
    QVERIFY(window->Actions().start_scan->isVisible());

    const ScanResult& result = window->Scans().Result();
    QCOMPARE(result.groups.size(), size_t{2});
    const ResultsModel& model = window->Results();
    QCOMPARE(model.rowCount(), 5);
    int row = 0, marked = 0;
    for (const auto& group : result.groups) {
      for (FileRecord* record : group->items) {
        QCOMPARE(model.RecordAt(row), record);
        if (model.index(row, ResultsModel::kCheckColumn).data(Qt::CheckStateRole).toInt() == Qt::Checked) {
          QCOMPARE(record->mark, Mark::ByRule);
          ++marked;
        }
        ++row;
      }
    }
    QCOMPARE(marked, 3);  // the rule keeps one file of each group
    QCOMPARE(window->StatusText(), QString("Scan finished."));
    QVERIFY(window->TitlePanelText().startsWith("Check the files to be moved/deleted: 3 files checked"));
    QCOMPARE(prompter_.summaries.size(), 1);
    QCOMPARE(window->windowTitle(), ProgramTitle() + " - [untitled.qwpj] *");
    QVERIFY(window->Grid().hasFocus());
    QCOMPARE(window->Grid().currentIndex().row(), 0);

    // The marking commands follow: Ctrl+K marks the selected row, the title panel counts it.
    QVERIFY(window->Actions().auto_check->isEnabled());
    QVERIFY(window->Actions().quick_check->isEnabled());
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    const bool first_marked = model.RecordAt(0)->Marked();
    QTest::keySequence(&window->Grid(), QKeySequence(Qt::CTRL | Qt::Key_K));
    QCOMPARE(model.RecordAt(0)->mark, Mark::ByUser);
    QVERIFY(window->TitlePanelText().startsWith(QStringLiteral(
        "Check the files to be moved/deleted: %1 files checked").arg(first_marked ? 3 : 4)));
  }

  // The filter switched on leaves its files out of the scan: here every .bin file.
  // A new user's whole job, without the command line: scan, change the marks by hand, move
  // the marked files to another folder, save the project and open it again.
  void TheWholeJobInTheWindow() {
    auto window = Window();
    window->AddFolders({Native(tree_)});
    window->StartScan();
    QVERIFY(WaitForScan(*window));
    ResultsModel& model = window->Results();
    QCOMPARE(model.rowCount(), 5);
    // By hand: only "one copy.txt" and "c/other.bin" marked.
    const QStringList wanted = {QDir::toNativeSeparators(tree_ + "/b/one copy.txt"),
                                QDir::toNativeSeparators(tree_ + "/c/other.bin")};
    for (int row = 0; row < model.rowCount(); ++row) {
      const bool mark = wanted.contains(QString::fromStdString(model.RecordAt(row)->FullPath()));
      QVERIFY(model.setData(model.index(row, ResultsModel::kCheckColumn),
                            mark ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
    }
    QVERIFY(window->TitlePanelText().startsWith("Check the files to be moved/deleted: 2 files checked"));

    const QString moved = NativeIn(dir_, "moved");
    settings_->Update([&](AppSettings::Values& v) {
      v.options.actions.action = ActionKind::Move;
      v.options.actions.target_folder = Native(moved);
      v.options.actions.keep_folder_structure = false;
    });
    QCOMPARE(window->ActionControls().ActionBox().currentText(), QString("Move Checked Files"));
    QCOMPARE(window->ActionControls().TargetEdit().text(), moved);
    prompter_.answers.assign(5, true);
    connect(&window->FileActions(), &ActionCommands::LogShown, this, [](ActionLogDialog& log) {
      connect(&log, &ActionLogDialog::RunEnded, &log, &QDialog::accept);
    });
    window->ActionControls().PerformButton().click();
    QCOMPARE(prompter_.questions.first(), QString("Target folder doesn't exist! Do you want to create it?"));
    QVERIFY(QFile::exists(moved + "/one copy.txt"));
    QVERIFY(QFile::exists(moved + "/other.bin"));
    QVERIFY(!QFile::exists(tree_ + "/b/one copy.txt"));
    QVERIFY(!QFile::exists(tree_ + "/c/other.bin"));
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(window->TitlePanelText().startsWith("Check the files to be moved/deleted: 0 files checked"));
    QCOMPARE(window->windowTitle(), ProgramTitle() + " - [untitled.qwpj] *");

    prompter_.chosen_file = NativeIn(dir_, "job.qwpj");
    window->Actions().save_project->trigger();
    QCOMPARE(window->windowTitle(), ProgramTitle() + " - [job.qwpj]");
    window->Scans().NewProject();
    QCOMPARE(model.rowCount(), 0);
    window->Actions().open_project->trigger();
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(window->windowTitle(), ProgramTitle() + " - [job.qwpj]");
    QCOMPARE(window->Actions().reopen_menu->actions().size(), 1);
    QVERIFY2(prompter_.errors.isEmpty(), qPrintable(prompter_.errors.join("\n")));
  }

  // The panel under the grid shows the current row's file, Enter opens the preview window on it,
  // and the panel holds nothing while a file action runs.
  void ThePreviewFollowsTheGridAndOpensItsWindow() {
    auto window = Window();
    window->AddFolders({Native(tree_)});
    window->StartScan();
    QVERIFY(WaitForScan(*window));
    PreviewWidget& panel = window->PreviewControls().Preview();
    ResultsView& grid = window->Grid();
    const int text_row = window->Results().RecordAt(0)->Name() == "one.txt" ||
                                 window->Results().RecordAt(0)->Name() == "one copy.txt"
                             ? 0
                             : 2;
    grid.selectRow(text_row);
    QTRY_COMPARE(panel.Shown(), PreviewKind::Text);
    QCOMPARE(panel.Path(), window->Results().RecordAt(text_row)->FullPath());

    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    bool shown = false;
    QTimer::singleShot(0, &window->PreviewForm(), [&] {
      shown = window->PreviewForm().isVisible() &&
              window->PreviewForm().CurrentRow() == text_row &&
              window->PreviewForm().Preview().Shown() == PreviewKind::Text;
      window->PreviewForm().reject();
    });
    QTest::keyClick(&grid, Qt::Key_Return);
    QVERIFY(shown);
    QTRY_COMPARE(panel.Shown(), PreviewKind::Text);  // shown again once the window closed

    bool cleared = false;
    connect(&window->FileActions(), &ActionCommands::LogShown, this, [&](ActionLogDialog& log) {
      cleared = panel.Shown() == PreviewKind::Missing && !panel.Bytes().IsOpen();
      connect(&log, &ActionLogDialog::RunEnded, &log, &QDialog::accept);
    });
    prompter_.answers.assign(5, true);
    window->ActionControls().PerformButton().click();
    QVERIFY(cleared);
  }

  void AFilterLeavesItsFilesOutOfTheScan() {
    auto window = Window();
    settings_->Update([](AppSettings::Values& v) {
      v.options.scan.filter.enabled = true;
      v.options.scan.filter.mode = FilterMode::ExcludeMatches;
      v.options.scan.filter.criteria.extensions.Set("*.bin");
    });
    QVERIFY(window->Actions().filter->isChecked());
    window->AddFolders({Native(tree_)});
    window->StartScan();
    QVERIFY(WaitForScan(*window));
    const ScanResult& result = window->Scans().Result();
    QCOMPARE(result.groups.size(), size_t{1});
    for (const FileRecord* record : result.groups[0]->items)
      QVERIFY(record->Name().ends_with(".txt"));
  }

  // Tab goes from the folder list to its buttons; Ctrl+N is one command's; Esc asks before it
  // stops a scan and does nothing while idle; U unmarks the selected row's group.
  void TheKeyboardReachesEveryControl() {
    auto window = Window();
    window->AddFolders({Native(tree_)});
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTableView& folders = window->Folders().Grid();
    folders.setFocus();
    QTest::keyClick(&folders, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), &window->Folders().AddButton());

    QList<QKeySequence> shortcuts;
    for (QAction* action : window->findChildren<QAction*>())
      for (const QKeySequence& key : action->shortcuts()) {
        QVERIFY2(!shortcuts.contains(key), qPrintable(key.toString()));
        shortcuts.append(key);
      }
    QVERIFY(shortcuts.contains(QKeySequence("Ctrl+N")));

    QTest::keyClick(&window->Grid(), Qt::Key_Escape);
    QVERIFY(prompter_.questions.isEmpty());
    window->Scans().SetMethodOverride(&kSpin);
    window->StartScan();
    prompter_.answers = {true};
    QTest::keyClick(&window->Grid(), Qt::Key_Escape);
    QCOMPARE(prompter_.questions, QStringList{"Do you want to stop the current operation?"});
    QVERIFY(WaitForScan(*window));
    QCOMPARE(window->StatusText(), QString("Aborted by user."));

    window->Scans().SetMethodOverride(nullptr);
    prompter_.answers = {true};
    window->StartScan();
    QVERIFY(WaitForScan(*window));
    ResultsView& grid = window->Grid();
    grid.setCurrentIndex(window->Results().index(0, ResultsModel::kNameColumn));
    QTest::keyClick(&window->Folders().RecurseBox(), Qt::Key_U);  // typed anywhere in the window
    for (const FileRecord* record : window->Scans().Result().groups[0]->items)
      QCOMPARE(record->mark, Mark::None);
  }

  // What a screen reader hears: the status text itself, "Resume" when the button says so.
  void AScreenReaderHearsWhatIsShown() {
    auto window = Window();
    window->AddFolders({Native(tree_)});
    window->Scans().SetMethodOverride(&kSpin);
    window->StartScan();
    auto* status = window->findChild<QLabel*>("StatusText");
    QVERIFY(status != nullptr);
    QTRY_VERIFY(!status->text().isEmpty());
    QCOMPARE(HeardName(status), status->text());
    QToolBar* bar = window->Actions().tool_bar;
    QWidget* pause = bar->widgetForAction(window->Actions().pause);
    QCOMPARE(HeardName(pause), QString("Pause"));
    window->Actions().pause->trigger();
    QCOMPARE(HeardName(pause), QString("Resume"));
    prompter_.answers = {true};
    window->Actions().stop_scan->trigger();
    QVERIFY(WaitForScan(*window));
    QCOMPARE(HeardName(pause), QString("Pause"));
    QCOMPARE(UnnamedControls(*window), QStringList());
  }

  // quillane --scan DIR -exp LIST -s with fresh settings: no notice waits for a click, the
  // program ends by itself, and its files hold the groups the command line finds.
  void TheCommandLineScansUnattendedAndExportsWhatTheCliExports() {
    const std::string gui_csv = Native(NativeIn(dir_, "gui.csv"));
    const std::string gui_project = Native(NativeIn(dir_, "gui.qwpj"));
    std::string error;
    auto args = ParseGuiArgs({Native(tree_), "-exp", gui_csv + ";" + gui_project, "-s", "--scan"}, error);
    QVERIFY(args.has_value());
    auto window = Window();
    QSignalSpy finished(window.get(), &MainWindow::ScanFinished);
    StartFromCommandLine(*window, *args, prompter_);
    QVERIFY(finished.wait(60000));
    QVERIFY(prompter_.warnings.isEmpty() && prompter_.summaries.isEmpty());
    QCOMPARE(window->Results().rowCount(), 0);  // -s: no results shown
    QTRY_VERIFY(!window->isVisible());          // and the program ends
    QCOMPARE(window->ExitCode(), 0);

    const std::string cli_csv = Native(NativeIn(dir_, "cli.csv"));
    const std::string cli_project = Native(NativeIn(dir_, "cli.qwpj"));
    CliIo io;
    io.out = std::tmpfile();
    io.err = std::tmpfile();
    QCOMPARE(RunCli({"scan", "--quiet", Native(tree_), "--export", cli_csv + ";" + cli_project},
                    Env::Default(), io),
             0);
    std::fclose(io.out);
    std::fclose(io.err);
    auto read = [](const std::string& path) {
      QFile file(QString::fromStdString(path));
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QVERIFY(!read(gui_csv).isEmpty());
    QCOMPARE(read(gui_csv), read(cli_csv));
    ScanResult from_gui, from_cli;
    ScanOptions options;
    QVERIFY(LoadProject(gui_project, Env::Default(), from_gui, options).Ok());
    QVERIFY(LoadProject(cli_project, Env::Default(), from_cli, options).Ok());
    QCOMPARE(from_gui.groups.size(), from_cli.groups.size());
    for (size_t g = 0; g < from_gui.groups.size(); ++g) {
      QCOMPARE(from_gui.groups[g]->number, from_cli.groups[g]->number);
      QCOMPARE(from_gui.groups[g]->Count(), from_cli.groups[g]->Count());
      for (size_t i = 0; i < from_gui.groups[g]->Count(); ++i)
        QCOMPARE(from_gui.groups[g]->items[i]->FullPath(), from_cli.groups[g]->items[i]->FullPath());
    }
    QCOMPARE(from_gui.folders.size(), size_t{1});
    QCOMPARE(from_gui.folders[0].path, from_cli.folders[0].path);
  }

  // A project on the command line opens; a folder that does not exist is named, not dropped
  // silently.
  void TheCommandLineOpensAProjectAndNamesMissingFolders() {
    const std::string project = Native(NativeIn(dir_, "saved.qwpj"));
    CliIo io;
    io.out = std::tmpfile();
    io.err = std::tmpfile();
    QCOMPARE(RunCli({"scan", "--quiet", "--autocheck", "longer-path", Native(tree_), "--export", project},
                    Env::Default(), io),
             0);
    std::fclose(io.out);
    std::fclose(io.err);
    std::string error;
    auto args = ParseGuiArgs({project, Native(NativeIn(dir_, "missing"))}, error);
    QVERIFY(args.has_value());
    auto window = Window();
    StartFromCommandLine(*window, *args, prompter_);
    QCOMPARE(prompter_.errors.size(), 1);
    QVERIFY(prompter_.errors[0].startsWith("Cannot add \"" + NativeIn(dir_, "missing") + "\": "));
    QCOMPARE(window->Results().rowCount(), 5);
    QCOMPARE(window->FolderModel().rowCount(), 1);
    QCOMPARE(window->windowTitle(), ProgramTitle() + " - [saved.qwpj]");

    // The project went on top of the recent list; a start without arguments opens it again,
    // unless "Load last project on program startup" is off.
    for (bool load_last : {true, false}) {
      window.reset();
      auto again = Window();
      settings_->Update([&](AppSettings::Values& v) { v.preferences.load_last_project = load_last; });
      std::string none;
      StartFromCommandLine(*again, *ParseGuiArgs({}, none), prompter_);
      QCOMPARE(again->Results().rowCount(), load_last ? 5 : 0);
    }
  }

  void ClosingDuringAScanAsksWaitsAndSavesOnce() {
    auto window = Window();
    window->Scans().SetMethodOverride(&kSpin);
    window->AddFolders({Native(tree_)});
    window->StartScan();
    prompter_.answers = {false};
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QVERIFY(window->Scans().Session().Running());
    prompter_.answers = {true};
    QVERIFY(window->close());
    QVERIFY(!window->Scans().Session().Running());
    // The window's placement, its grid's layout and the settings were saved on the way out.
    StoreData stored = store_->Read();
    QVERIFY(stored.Find("MainForm", "MainForm") != nullptr);
    QVERIFY(stored.Find("Grid\\Common", "ColumnsCount") != nullptr);
    QVERIFY(stored.Find("Settings", "FindMode") != nullptr);
  }

  // Dropped folders join the list as a copy of their names (the drop moves nothing); a dropped
  // file is left out.
  void ADropAddsFoldersAsACopy() {
    auto window = Window();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(tree_ + "/a"), QUrl::fromLocalFile(tree_ + "/c/alone.txt"),
                  QUrl::fromLocalFile(tree_ + "/b")});
    const QPoint at = window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    QCOMPARE(window->FolderModel().rowCount(), 2);
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QVERIFY(drop.isAccepted());
  }

  void TheRightPanelCannotCrowdTheGridOut() {
    auto window = Window();
    PanelSplitter& splitter = window->MainSplitter();
    const int before = splitter.PanelSize();
    splitter.DragHandleTo(100);
    QCOMPARE(splitter.PanelSize(), before);
    splitter.TogglePanel();
    QVERIFY(splitter.PanelFolded());
  }

  void MinimisingGoesToTheTrayOnlyWhenTheDesktopHasOne() {
    QVERIFY(store_->WriteBool("Settings", "MinimizeToTray", true).Ok());
    for (bool tray : {false, true}) {
      desktop_.tray = tray;
      auto window = Window();
      window->showMinimized();
      QCoreApplication::processEvents();
      QCOMPARE(window->isHidden(), tray);
      if (!tray) continue;
      auto* icon = window->findChild<QSystemTrayIcon*>();
      QVERIFY(icon != nullptr);
      emit icon->activated(QSystemTrayIcon::DoubleClick);
      QVERIFY(window->isVisible());
      QVERIFY(!window->isMinimized());
    }
  }
};

}  // namespace quillane

QTEST_MAIN(quillane::MainWindowTest)
#include "MainWindowTest.moc"
