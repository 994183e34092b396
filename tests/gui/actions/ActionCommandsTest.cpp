// "Perform" in the window: each action does to a tree what the core's run does to its twin, the
// run stops between files, a failing file is logged and stays marked, and a refusal touches
// nothing.
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>

#include "SystemPaths.h"
#include "FakeServices.h"
#include "ScanFixtures.h"
#include "actions/ActionRun.h"
#include "gui/actions/ActionCommands.h"
#include "gui/actions/ActionLogDialog.h"
#include "gui/scan/ScanController.h"
#include "gui/settings/AppSettings.h"
#include "marking/AutoCheck.h"
#include "support/FaultEnv.h"

namespace quillane {
namespace {

// Every entry under root, relative to it; a link shows where it leads, with root's own path
// replaced so that twin trees compare equal.
QStringList Listing(const QString& root) {
  QStringList entries;
  // System entries are listed too, which in Qt also brings in links whose target is gone, so a
  // broken link still shows up when twin trees are compared.
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info(path);
    QString entry = QDir(root).relativeFilePath(path);
    // A link inside root to its tree/a/f_0.txt ends in "-> tree/a/f_0.txt" whichever twin it
    // stands in.
    if (info.isSymLink()) entry += " -> " + QDir(root).relativeFilePath(info.symLinkTarget());
    entries.append(entry);
  }
  // The iterator gives entries in whatever order the file system holds them, so two equal trees
  // could differ without the sort.
  entries.sort();
  return entries;
}

// The records left in the results and their marks, relative to root.
QStringList Records(const ScanResult& result, const QString& root) {
  QStringList records;
  for (const auto& group : result.groups)
    for (const FileRecord* r : group->items)
      records.append(QDir(root).relativeFilePath(QString::fromStdString(r->FullPath())) +
                     QString(" %1").arg(MarkNumber(r->mark)));
  // Sorting also drops the grouping: two results holding the same files with the same marks
  // compare equal whatever order their groups came in.
  records.sort();
  return records;
}

}  // namespace

// All tests share one temporary folder, so each builds its tree there under a name of its own. A
// test scans the tree with a real ScanController, then runs ActionCommands against fake prompts
// and an environment that can make file operations fail. init() puts the shared members back to a
// known state before each test.
class ActionCommandsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  test::FaultEnv env_;
  FakeDesktop desktop_;
  FakePrompter prompter_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<AppSettings> settings_;

  // Pairs of equal files: a/f_i.txt and b/longer/f_i.txt; the auto-check marks the longer path.
  QString MakeTree(const QString& name, int pairs) {
    const QString root = dir_.filePath(name);
    for (int i = 0; i < pairs; ++i) {
      // The number in the content makes each pair a group of its own: 3 pairs give 3 groups of 2
      // files.
      const QByteArray content = "content of pair " + QByteArray::number(i);
      WriteFile(root + QString("/tree/a/f_%1.txt").arg(i), content);
      WriteFile(root + QString("/tree/b/longer/f_%1.txt").arg(i), content);
    }
    // The target lies beside "tree", so the scan does not read it, yet under root, so
    // Listing(root) shows what an action puts there.
    QDir().mkpath(root + "/target");
    return root;
  }
  std::unique_ptr<ScanController> ScanOf(const QString& root) {
    auto c = std::make_unique<ScanController>(
        ScanController::Services{env_, *settings_, prompter_, desktop_});
    // The spy has to exist before Start(), or an Idle signal sent early would be missed and the
    // wait would run into its timeout.
    QSignalSpy idle(c.get(), &ScanController::Idle);
    // QVERIFY leaves its function with a plain return, which does not compile in a function that
    // returns a value, hence the lambda. A failure is recorded, but ScanOf still goes on and
    // returns the controller.
    [&] { QVERIFY(c->Start({{NativeFolder(root + "/tree"), {}}}, {})); }();
    [&] { QVERIFY(idle.wait(60000)); }();
    return c;
  }
  void Choose(ActionKind action, const QString& target) {
    settings_->Update([&](AppSettings::Values& v) {
      v.options.actions.action = action;
      v.options.actions.target_folder = Native(target);
      v.options.actions.keep_folder_structure = false;
    });
  }
  // Runs "Perform"; the log window closes when its run ends, after what the test does with it.
  std::vector<std::string> Perform(ScanController& c,
                                   const std::function<void(ActionLogDialog&)>& with_log = {}) {
    ActionCommands commands({env_, *settings_, prompter_, desktop_, c}, nullptr);
    std::vector<std::string> lines;
    // Connected before Perform() because the log is read and closed while that call is still
    // running. When the window refuses to act, no log is shown and the returned lines stay empty.
    connect(&commands, &ActionCommands::LogShown, this, [&](ActionLogDialog& log) {
      connect(&log, &ActionLogDialog::RunEnded, &log, [&] {
        // Copied before with_log runs, so the lines returned are those the log held when the run
        // ended.
        lines = log.Lines();
        if (with_log) with_log(log);
        log.accept();
      });
    });
    commands.Perform();
    return lines;
  }

 private slots:
  // Qt calls this before each test function and, for the data-driven test, before each row.
  void init() {
    QVERIFY(dir_.isValid());
    env_.data_home = NativeFolder(dir_.filePath("data"));
    env_.runtime_home = NativeFolder(dir_.filePath("run"));
    QDir().mkpath(dir_.filePath("run"));
    // StopEndsTheRunBetweenFiles leaves a hook that refers to its local flag, so it must be gone
    // before another test uses env_.
    env_.fail = {};
    QFile::remove(dir_.filePath("settings.xml"));
    store_ = std::make_unique<SettingsStore>(env_, Native(dir_.filePath("settings.xml")));
    settings_ = std::make_unique<AppSettings>(env_, *store_);
    settings_->Update([](AppSettings::Values& v) {
      // The expectations below rest on this rule: in each pair b/longer/f_i.txt is marked and
      // a/f_i.txt is kept.
      v.options.marking.rule = AutoCheckRule::LongerPath;
      v.preferences.show_protect_system_notice = false;
    });
    prompter_ = FakePrompter();
    // FakePrompter answers No once its answers run out, so the queue is filled for the tests that
    // expect the action to go ahead.
    prompter_.answers.assign(10, true);
  }

  void EachActionDoesWhatTheCoreDoes_data() {
    QTest::addColumn<int>("action");
    QTest::newRow("trash") << int(ActionKind::Trash);
    QTest::newRow("delete") << int(ActionKind::Delete);
    QTest::newRow("move") << int(ActionKind::Move);
    QTest::newRow("copy") << int(ActionKind::Copy);
    QTest::newRow("links") << int(ActionKind::Link);
  }
  void EachActionDoesWhatTheCoreDoes() {
    QFETCH(int, action);
    const auto kind = static_cast<ActionKind>(action);
    // The action's number in both names gives each row fresh trees, since dir_ outlives the rows.
    const QString window = MakeTree(QString("window-%1").arg(action), 3);
    const QString core = MakeTree(QString("core-%1").arg(action), 3);

    Choose(kind, window + "/target/");
    auto shown = ScanOf(window);
    const std::vector<std::string> lines = Perform(*shown);
    QVERIFY(!lines.empty());
    QCOMPARE(QString::fromStdString(lines.back()), QString("Operation complete."));
    QVERIFY(shown->CurrentProject().is_modified);

    // The settings must point at the twin's target before the options are copied from them, or the
    // core's run would write into the window's tree.
    Choose(kind, core + "/target/");
    auto twin = ScanOf(core);
    ActionOptions options = settings_->Options().actions;
    RunAction(twin->Result(), options, twin->ResultOptions(), env_, {});

    // Copy leaves its 3 marked originals in place and marked, one for each pair; after the other
    // actions no mark is left.
    QCOMPARE(Listing(window), Listing(core));
    QCOMPARE(Records(shown->Result(), window), Records(twin->Result(), core));
    // Something happened at all: every marked file was dealt with.
    QCOMPARE(MarkedCount(shown->Result()), kind == ActionKind::Copy ? size_t(3) : size_t(0));
  }

  void StopEndsTheRunBetweenFiles() {
    const QString root = MakeTree("stop", 200);
    Choose(ActionKind::Delete, "");
    auto c = ScanOf(root);
    // The removals wait until the window has asked the run to stop, so that the stop falls
    // between files whatever the machine's speed.
    std::atomic<bool> stopped{false};
    // Set only after the scan has finished. The hook blocks the thread that removes files, while
    // the timer below must go on running on the window's thread to release it.
    env_.fail = [&](const std::string& op, const std::string&) {
      while (op == "delete" && !stopped.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Zero means no failure, so the removal goes ahead once released.
      return 0;
    };
    ActionCommands commands({env_, *settings_, prompter_, desktop_, *c}, nullptr);
    QString button;
    QTimer watch;
    QElapsedTimer waited;
    waited.start();
    connect(&commands, &ActionCommands::LogShown, this, [&](ActionLogDialog& log) {
      // Stop as soon as the status shows a file handed out (never wait forever).
      connect(&watch, &QTimer::timeout, &log, [&] {
        // After 20 seconds it stops the run whatever the status says, so that a changed status
        // text fails the test instead of hanging it.
        if (log.StatusText().startsWith("Deleting file... (") || waited.elapsed() > 20000) {
          // Without this a later tick would click the same button again.
          watch.stop();
          // The click comes before the flag. The other way round, the run could get through many
          // more files before it was asked to stop.
          log.StopButton().click();
          stopped.store(true);
        }
      });
      watch.start(5);
      connect(&log, &ActionLogDialog::RunEnded, &log, [&] {
        button = log.StopButton().text();
        log.accept();
      });
    });
    commands.Perform();
    QCOMPARE(button, QString("Close"));
    // The files not reached are on disk and still marked.
    const size_t left = MarkedCount(c->Result());
    // At least one removal finishes and at least one file is never reached: if only the file in
    // hand is deleted, 199 marks are left.
    QVERIFY2(left > 0 && left < 200, qPrintable(QString::number(left)));
    size_t on_disk = 0;
    for (int i = 0; i < 200; ++i)
      on_disk += QFile::exists(root + QString("/tree/b/longer/f_%1.txt").arg(i));
    // A removed file must lose its mark and a file still there must keep it, so both counts agree
    // wherever the run stopped.
    QCOMPARE(on_disk, left);
    for (int i = 0; i < 200; ++i) QVERIFY(QFile::exists(root + QString("/tree/a/f_%1.txt").arg(i)));
  }

  void AFailingFileIsLoggedAndStaysMarked() {
    const QString root = MakeTree("failing", 2);
    Choose(ActionKind::Delete, "");
    auto c = ScanOf(root);
    // The kept copy in "a" is called f_0.txt as well, but it is not marked, so the failure strikes
    // just the one in b/longer.
    env_.fail = [](const std::string& op, const std::string& path) {
      return op == "delete" && path.find("f_0.txt") != std::string::npos ? EACCES : 0;
    };
    const QString log_file = dir_.filePath("saved.log");
    prompter_.chosen_file = log_file;
    bool codes_shown = false;
    const std::vector<std::string> lines = Perform(*c, [&](ActionLogDialog& log) {
      // Asks whether the button would show within the dialog, which does not depend on the dialog
      // itself being on screen.
      codes_shown = log.ErrorCodesButton().isVisibleTo(&log);
      log.SaveLog();
    });
    const QString failed = QDir::toNativeSeparators(root + "/tree/b/longer/f_0.txt");
    QVERIFY(QFile::exists(failed));
    QVERIFY(!QFile::exists(root + "/tree/b/longer/f_1.txt"));
    QVERIFY(codes_shown);
    QFile saved(log_file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    // The compared text ends at "0x", so the test does not depend on the code's digits.
    QVERIFY2(text.contains(("Cannot delete file: " + failed + " ( Error code: 0x").toUtf8()), text);
    QVERIFY(text.contains("Some files could not be deleted or moved"));
    // The saved file has one line end for each log line; counting '\n' gives the same number with
    // either style of line end.
    QCOMPARE(QString::fromUtf8(text).count('\n'), int(lines.size()));
    QCOMPARE(MarkedCount(c->Result()), size_t(1));
    QCOMPARE(prompter_.presets.back(),
             QString::fromStdString(env_.DocumentsFolder()) + "QWPJ_LogFile.log");
  }

  void RefusalsTouchNothing() {
    const QString root = MakeTree("refused", 2);
    auto c = ScanOf(root);
    const QStringList before = Listing(root);
    bool shown = false;
    auto perform = [&] {
      ActionCommands commands({env_, *settings_, prompter_, desktop_, *c}, nullptr);
      connect(&commands, &ActionCommands::LogShown, this, [&](ActionLogDialog& log) {
        // Never set back to false, so the check at the end covers all three refusals. Rejecting
        // the log keeps a wrongly started run from leaving the window open.
        shown = true;
        log.reject();
      });
      commands.Perform();
    };
    // A move without a target, the picker cancelled.
    Choose(ActionKind::Move, "");
    // chosen_folder is empty after init(), which stands for a cancelled picker.
    perform();
    QCOMPARE(prompter_.choosers, QStringList{"Select target folder"});
    QCOMPARE(prompter_.errors.last(), QString("Please choose target folder first!"));
    // The question declined.
    Choose(ActionKind::Delete, "");
    // This one No replaces the ten Yes answers; once it is used up, any further question gets No
    // as well.
    prompter_.answers = {false};
    perform();
    QCOMPARE(prompter_.questions.last(),
             QString("Do you want to delete permanently all checked files?"));
    // Nothing marked.
    for (auto& group : c->Result().groups)
      for (FileRecord* r : group->items) r->mark = Mark::None;
    perform();
    QCOMPARE(prompter_.errors.last(), QString("You have not checked any files!"));
    QVERIFY(!shown);
    QCOMPARE(Listing(root), before);
  }

  void AWholeMarkedGroupIsListedFirst() {
    const QString root = MakeTree("whole", 3);
    Choose(ActionKind::Delete, "");
    auto c = ScanOf(root);
    const QStringList before = Listing(root);
    // The auto-check marked one file of each pair; this marks the other, so groups 1 and 2 are
    // wholly marked while group 0 keeps an unmarked file.
    c->Result().groups[1]->items[0]->mark = Mark::ByUser;
    c->Result().groups[2]->items[0]->mark = Mark::ByUser;
    prompter_.list_answer = false;
    Perform(*c);
    QCOMPARE(prompter_.lists.size(), 1);
    // The message names groups by their own number, not by their index in the result.
    const QString groups = QString("%1,%2").arg(c->Result().groups[1]->number).arg(c->Result().groups[2]->number);
    QVERIFY2(prompter_.lists[0].startsWith("In the following groups all files are marked:\n\n" + groups + "\n"),
             qPrintable(prompter_.lists[0]));
    QVERIFY(prompter_.warnings.isEmpty());  // No stopped everything
    QCOMPARE(Listing(root), before);
  }
};

}  // namespace quillane

QTEST_MAIN(quillane::ActionCommandsTest)
#include "ActionCommandsTest.moc"
