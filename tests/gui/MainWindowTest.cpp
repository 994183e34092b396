/*
 * Drives the main window from folder list to finished scan, with the desktop and the message boxes
 * replaced by recording fakes. Every test starts from the same small tree that init writes, makes
 * a window over the shared store and fakes, acts through public methods or key presses, and then
 * compares what the window shows with what the session holds and what the prompter was asked.
 * Answers to questions have to be queued before the action that asks, since an empty queue means
 * No. Scans end through the event loop, so a test waits for ScanFinished before it reads results.
 */
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <cstdio>

#include "FakeServices.h"
#include "cli/Cli.h"
#include "engine/CompareMethods.h"
#include "gui/FolderListModel.h"
#include "gui/FolderPicker.h"
#include "gui/MainWindow.h"
#include "gui/PanelSplitter.h"
#include "gui/ResultsModel.h"
#include "persistence/Project.h"

namespace quillane {
namespace {

// A scan that runs until it is stopped.
void SpinUntilStopped(ScanContext& context) {
  // Polling the stop request is the one way out, so a test that forgets to stop the scan would
  // wait until its time runs out.
  while (!context.stop.stop_requested())
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
// With no first step and a second that does not end by itself, the scan is still running whenever
// a test looks at it.
const MethodSteps kSpin{nullptr, SpinUntilStopped};

// QVERIFY leaves just this function when it fails: the test is marked failed, but the caller goes
// on with its next line.
void WriteFile(const QString& path, const QByteArray& content) {
  // QFile does not create missing folders, so they are made first.
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(content);
}

}  // namespace

// Qt Test calls the private slots in the order they are declared, with init before each test; the
// members below outlive the single tests.
class MainWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // Root of the scanned files, kept apart from the settings and exports that lie beside it in
  // dir_.
  QString tree_;
  // Replaced in init. Windows are locals of the tests, so they are gone before the store they were
  // given is.
  std::unique_ptr<SettingsStore> store_;
  // Not reset in init; the test that needs a tray sets the flag itself.
  FakeDesktop desktop_;
  // Windows refer to this object, so answers queued after a window is made still reach it.
  FakePrompter prompter_;

  // The window is shown before it is returned, because the key presses, focus and visibility
  // checks need a visible one.
  std::unique_ptr<MainWindow> Window(GuiArgs args = {}) {
    auto window = std::make_unique<MainWindow>(
        MainWindowServices{Env::Default(), *store_, desktop_, prompter_}, std::move(args));
    window->show();
    return window;
  }

  static bool WaitForScan(MainWindow& window) {
    // The spy is made after the scan was started, so it relies on the signal coming through the
    // event loop. One emitted earlier would be missed and the wait would fail after 60 seconds.
    QSignalSpy finished(&window, &MainWindow::ScanFinished);
    return finished.wait(60000);
  }

 private slots:
  // Gives two duplicate groups: the two texts "the same words" and the three files of 70000 bytes.
  // That makes 5 duplicate files, while alone.txt belongs to no group.
  void init() {
    QVERIFY(dir_.isValid());
    tree_ = dir_.filePath("tree");
    WriteFile(tree_ + "/a/one.txt", "the same words");
    WriteFile(tree_ + "/b/one copy.txt", "the same words");
    WriteFile(tree_ + "/b/other.bin", QByteArray(70000, 'x'));
    WriteFile(tree_ + "/c/other.bin", QByteArray(70000, 'x'));
    // The quotes and the line break in this name have to survive the exports that a later test
    // compares.
    WriteFile(tree_ + "/c/\"odd\"\nname.bin", QByteArray(70000, 'x'));
    WriteFile(tree_ + "/c/alone.txt", "nothing like it");
    store_ = std::make_unique<SettingsStore>(Env::Default(), dir_.filePath("settings.xml").toStdString());
    // Drops the recorded texts and unused answers of the test before, so counts start at zero.
    prompter_ = FakePrompter();
  }

  void ScansAndShowsTheCoresGroups() {
    auto window = Window();
    window->AddFolders({tree_.toStdString()});
    QCOMPARE(window->Folders().rowCount(), 1);
    window->StartScan();
    QVERIFY(window->Scanning());
    QVERIFY(WaitForScan(*window));
    QVERIFY(!window->Scanning());

    const ScanResult& result = window->Session().Result();
    QCOMPARE(result.groups.size(), size_t{2});
    const ResultsModel& model = window->Results();
    QCOMPARE(model.rowCount(), 5);
    int row = 0;
    // Rows run through the groups in order and through the items of each. Comparing pointers shows
    // that the model hands out the session's own records, not copies.
    for (const auto& group : result.groups)
      for (FileRecord* record : group->items)
        QCOMPARE(model.RecordAt(row++), record);
    QCOMPARE(window->StatusText(), QString("Scan finished."));
    QVERIFY(window->TitlePanelText().startsWith("Check the files to be moved/deleted: "));
    QCOMPARE(prompter_.summaries.size(), 1);
    // The counts follow from the tree: 2 + 3 files in 2 groups.
    QVERIFY(prompter_.summaries[0].startsWith("Scan finished.\n\n2 duplicate groups found.\n5 duplicate files found.\n"));
    // The notice about protected folders came once and was silenced.
    QCOMPARE(prompter_.warnings.size(), 1);
    QVERIFY(prompter_.warnings[0].contains("option is currently ON"));

    // Another scan asks before the results go; No keeps them.
    prompter_.answers = {false};
    // The refusal comes before any work starts, so the scan is not running right after the call
    // and the 5 rows are still there.
    window->StartScan();
    QVERIFY(!window->Scanning());
    QCOMPARE(prompter_.questions.last(),
             QString("Starting a new scan will clear the current results.\nDo you want to continue?"));
    QCOMPARE(window->Results().rowCount(), 5);
    QCOMPARE(prompter_.warnings.size(), 1);
  }

  void RefusesToScanNoFolder() {
    auto window = Window();
    window->StartScan();
    QVERIFY(!window->Scanning());
    // Comparing the whole list also shows that no second error was reported.
    QCOMPARE(prompter_.errors, QStringList{"Please add at least one folder to scan"});
  }

  // The scan is paused throughout, so this also checks that a stop gets through to a paused scan:
  // without that, ScanFinished would not come.
  void StopAsksAndEndsThePausedScan() {
    auto window = Window();
    window->SetMethodOverride(&kSpin);
    window->AddFolders({tree_.toStdString()});
    // Esc while idle does nothing and asks nothing.
    QTest::keyClick(window->Grid(), Qt::Key_Escape);
    QVERIFY(prompter_.questions.isEmpty());
    window->StartScan();
    window->TogglePause();
    prompter_.answers = {false};
    // The first answer is No, and the scan has to go on.
    window->StopScan();
    QCOMPARE(prompter_.questions.size(), 1);
    QVERIFY(window->Scanning());
    prompter_.answers = {true};
    // Esc on the window takes the same path as StopScan; the answer Yes makes it the second
    // question.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QCOMPARE(prompter_.questions.size(), 2);
    QCOMPARE(window->StatusText(), QString("Aborting..."));
    // A stop under way asks nothing more.
    window->StopScan();
    QCOMPARE(prompter_.questions.size(), 2);
    QVERIFY(WaitForScan(*window));
    QCOMPARE(window->StatusText(), QString("Aborted by user."));
    // A stopped scan leaves no rows and shows no summary, although its end is signalled like that
    // of a finished one.
    QCOMPARE(window->Results().rowCount(), 0);
    QVERIFY(prompter_.summaries.isEmpty());
  }

  void ClosingDuringAScanAsksAndWaits() {
    auto window = Window();
    window->SetMethodOverride(&kSpin);
    window->AddFolders({tree_.toStdString()});
    window->StartScan();
    prompter_.answers = {false};
    // close() returns false when the window refuses to close, which here follows from the answer
    // No.
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QVERIFY(window->Session().Running());
    prompter_.answers = {true};
    QVERIFY(window->close());
    // No event loop runs between close() and this check, so closing itself has to wait for the
    // scan's end.
    QVERIFY(!window->Session().Running());
    // The window's placement and settings were saved on the way out.
    StoreData stored = store_->Read();
    QVERIFY(stored.Find("MainForm", "MainForm") != nullptr);
    QVERIFY(stored.Find("Grid\\Common", "ColumnsCount") != nullptr);
  }

  void AnUnmarkKeyAndGroupJumpsWorkOnTheGrid() {
    auto window = Window();
    window->AddFolders({tree_.toStdString()});
    window->StartScan();
    QVERIFY(WaitForScan(*window));
    ResultsModel& model = window->Results();
    QTableView* grid = window->Grid();
    grid->setFocus();
    // Row 0 is the first file of the first group, the starting point for the jumps below.
    grid->setCurrentIndex(model.index(0, 1));
    // Space toggles between no mark and the user's mark, whatever the rule marked.
    const bool marked_by_rule = model.RecordAt(0)->Marked();
    QTest::keyClick(grid, Qt::Key_Space);
    // If the rule marked row 0, two presses give None and then ByUser, so the rule's own mark does
    // not come back; if not, they give ByUser and then None.
    QCOMPARE(model.RecordAt(0)->mark, marked_by_rule ? Mark::None : Mark::ByUser);
    QTest::keyClick(grid, Qt::Key_Space);
    QCOMPARE(model.RecordAt(0)->mark, marked_by_rule ? Mark::ByUser : Mark::None);
    QTest::keyClick(grid, Qt::Key_Right);
    const int second_group = grid->currentIndex().row();
    // The second group starts right after the first one's files, at row 2 or 3 depending on which
    // group comes first.
    QCOMPARE(second_group, int(window->Session().Result().groups[0]->Count()));
    QTest::keyClick(grid, Qt::Key_Right);  // the last group: the last row
    QCOMPARE(grid->currentIndex().row(), model.rowCount() - 1);
    // Back goes to the first row of the group before the selected row's.
    QTest::keyClick(grid, Qt::Key_Left);
    QCOMPARE(grid->currentIndex().row(), 0);
    // F and B make the same jumps as Right and Left.
    QTest::keyClick(grid, Qt::Key_F);
    QCOMPARE(grid->currentIndex().row(), second_group);
    QTest::keyClick(grid, Qt::Key_B);
    QCOMPARE(grid->currentIndex().row(), 0);
    // In the first group there is nothing to go back to, so the row stays at 0.
    QTest::keyClick(grid, Qt::Key_Left);
    QCOMPARE(grid->currentIndex().row(), 0);
    // Puts a mark on row 1, so that U has at least one to clear whatever the rule did.
    model.SetChecked(1, true);
    QTest::keyClick(grid, Qt::Key_U);
    QCOMPARE(model.RecordAt(0)->mark, Mark::None);
    QCOMPARE(model.RecordAt(1)->mark, Mark::None);
  }

  // Runs one scan through the window and one through the command line program over the same tree,
  // then compares the files they wrote.
  void TheCommandLineExportsWhatTheCliExports() {
    const std::string gui_csv = dir_.filePath("gui.csv").toStdString();
    const std::string gui_project = dir_.filePath("gui.qwpj").toStdString();
    std::string error;
    auto args = ParseGuiArgs({tree_.toStdString(), "-exp", gui_csv + ";" + gui_project, "-s", "--scan"}, error);
    QVERIFY(args.has_value());
    auto window = Window(*args);
    // Made before RunCommandLine, which starts the scan itself.
    QSignalSpy finished(window.get(), &MainWindow::ScanFinished);
    window->RunCommandLine();
    QVERIFY(finished.wait(60000));
    QVERIFY(prompter_.summaries.isEmpty());
    QCOMPARE(window->Results().rowCount(), 0);  // -s: no results shown
    QTRY_VERIFY(!window->isVisible());          // and the program ends

    const std::string cli_csv = dir_.filePath("cli.csv").toStdString();
    const std::string cli_project = dir_.filePath("cli.qwpj").toStdString();
    CliIo io;
    // The program's output goes to temporary files, which the C library deletes when they are
    // closed.
    io.out = std::tmpfile();
    io.err = std::tmpfile();
    QCOMPARE(RunCli({"scan", "--quiet", tree_.toStdString(), "--export", cli_csv + ";" + cli_project},
                    Env::Default(), io),
             0);
    std::fclose(io.out);
    std::fclose(io.err);
    auto read = [](const std::string& path) {
      QFile file(QString::fromStdString(path));
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // A file that cannot be read gives an empty array, so two missing exports would compare equal
    // without this check.
    QVERIFY(!read(gui_csv).isEmpty());
    QCOMPARE(read(gui_csv), read(cli_csv));
    ScanResult from_gui, from_cli;
    ScanOptions options;
    // The projects are compared by what they load to, not byte for byte.
    QVERIFY(LoadProject(gui_project, Env::Default(), from_gui, options).Ok());
    QVERIFY(LoadProject(cli_project, Env::Default(), from_cli, options).Ok());
    QCOMPARE(from_gui.groups.size(), from_cli.groups.size());
    for (size_t g = 0; g < from_gui.groups.size(); ++g) {
      QCOMPARE(from_gui.groups[g]->number, from_cli.groups[g]->number);
      // A difference ends the test here, which keeps the index i below within both groups.
      QCOMPARE(from_gui.groups[g]->Count(), from_cli.groups[g]->Count());
      for (size_t i = 0; i < from_gui.groups[g]->Count(); ++i) {
        QCOMPARE(from_gui.groups[g]->items[i]->FullPath(), from_cli.groups[g]->items[i]->FullPath());
        QCOMPARE(from_gui.groups[g]->items[i]->mark, from_cli.groups[g]->items[i]->mark);
      }
    }
  }

  void AddFolderUsesThePickerFromTheFolderUsedLast() {
    auto window = Window();
    window->AddFolders({(tree_ + "/a").toStdString()});
    // Answers the picker once it is open: which folder it opened at, then checks and OK.
    auto answer = [](QStringList check, QString& opened_at) {
      // The picker blocks AddFolderFromPicker until it closes, so the answer is queued beforehand
      // and runs in the picker's own event loop. The folders are captured by value because this
      // lambda has returned by then; opened_at has to outlive the timer.
      QTimer::singleShot(0, [check, &opened_at] {
        auto* picker = qobject_cast<FolderPicker*>(QApplication::activeModalWidget());
        QVERIFY(picker != nullptr);
        opened_at = picker->Model().PathOf(picker->Tree().currentIndex());
        for (const QString& folder : check)
          picker->Model().setData(picker->Model().IndexOf(folder), Qt::Checked, Qt::CheckStateRole);
        picker->AcceptChecked();
      });
    };
    QString opened_at;
    answer({tree_ + "/c", tree_ + "/b", tree_ + "/a"}, opened_at);
    window->AddFolderFromPicker();
    QCOMPARE(opened_at, tree_ + "/a");  // the list's last folder
    QCOMPARE(window->Folders().rowCount(), 3);  // a was listed already
    // The folders were checked in the order c, b, a, yet c comes last: the list does not follow
    // the order of checking.
    QCOMPARE(window->Folders().Folders()[2].path, (tree_ + "/c/").toStdString());
    QCOMPARE(window->FolderGrid()->currentIndex().row(), 2);
    QCOMPARE(window->CurrentPreferences().last_folder, (tree_ + "/c").toStdString());

    // The folder used last wins over the list's last folder.
    window->FolderGrid()->selectRow(2);
    QTest::keyClick(window->FolderGrid(), Qt::Key_Delete);
    // Now b is last in the list while c is the folder used last, so the two possible starting
    // points differ.
    QCOMPARE(window->Folders().rowCount(), 2);
    answer({}, opened_at);
    window->AddFolderFromPicker();
    QCOMPARE(opened_at, tree_ + "/c");
    // OK with nothing checked still adds a folder, which takes the count from 2 back to 3.
    QCOMPARE(window->Folders().rowCount(), 3);
  }

  void TheRightPanelCannotCrowdTheGridOut() {
    auto window = Window();
    PanelSplitter& splitter = window->MainSplitter();
    const int before = splitter.PanelSize();
    splitter.DragHandleTo(100);
    // The drag is turned down as a whole: the panel keeps its size and is not moved to the nearest
    // size allowed.
    QCOMPARE(splitter.PanelSize(), before);
    splitter.TogglePanel();
    QVERIFY(splitter.PanelFolded());
  }

  void MinimisingGoesToTheTrayOnlyWhenTheDesktopHasOne() {
    // Written before the windows are made, so that they find the setting in the store.
    QVERIFY(store_->WriteBool("Settings", "MinimizeToTray", true).Ok());
    for (bool tray : {false, true}) {
      desktop_.tray = tray;
      auto window = Window();
      window->showMinimized();
      // Lets the window handle the change of state, which arrives as an event.
      QCoreApplication::processEvents();
      QCOMPARE(window->isHidden(), tray);
      if (!tray) continue;
      auto* icon = window->findChild<QSystemTrayIcon*>();
      QVERIFY(icon != nullptr);
      // Emitting the signal takes the place of a double click, so no real tray is needed.
      emit icon->activated(QSystemTrayIcon::DoubleClick);
      QVERIFY(window->isVisible());
      QVERIFY(!window->isMinimized());
    }
  }
};

}  // namespace quillane

// Makes a QApplication, which widgets need.
QTEST_MAIN(quillane::MainWindowTest)
#include "MainWindowTest.moc"
