// The window's side of a scan without a window: the checks before a scan, the end of a scan and
// what it tells the window, in order, the command line's rules, projects, and the progress texts.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "FakeServices.h"
#include "ScanFixtures.h"
#include "gui/common/EnumItems.h"
#include "gui/common/Text.h"
#include "gui/scan/AfterScan.h"
#include "gui/scan/ScanController.h"
#include "gui/settings/AppSettings.h"
#include "persistence/Project.h"
#include "platform/PathStyle.h"

namespace quillane {
namespace {

// What the controller told the window, in order (progress ticks left out).
class Told : public QObject {
 public:
  explicit Told(ScanController& c) {
    connect(&c, &ScanController::ResultsCleared, this, [this] { said.append("cleared"); });
    connect(&c, &ScanController::Started, this, [this] { said.append("started"); });
    connect(&c, &ScanController::PausedChanged, this, [this](bool p) { said.append(p ? "paused" : "resumed"); });
    connect(&c, &ScanController::Ending, this, [this] { said.append("ending"); });
    connect(&c, &ScanController::StatusText, this, [this](const QString& t) { said.append(t); });
    connect(&c, &ScanController::ResultsReady, this, [this] { said.append("results"); });
    connect(&c, &ScanController::FoldersLoaded, this, [this] { said.append("folders"); });
    connect(&c, &ScanController::Idle, this, [this] { said.append("idle"); });
    connect(&c, &ScanController::QuitRequested, this, [this](int code) { said.append(QString("quit %1").arg(code)); });
  }
  QStringList said;
};

// The system with the documents folder a test names.
class FakeEnv : public EnvWrapper {
 public:
  explicit FakeEnv(std::string documents) : EnvWrapper(Env::Default()), documents_(std::move(documents)) {}
  std::string DocumentsFolder() override { return documents_; }

 private:
  std::string documents_;
};

}  // namespace

class ScanControllerTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString tree_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<AppSettings> settings_;
  FakeDesktop desktop_;
  FakePrompter prompter_;

  std::unique_ptr<ScanController> Controller(Env& env = Env::Default()) {
    settings_ = std::make_unique<AppSettings>(env, *store_);
    return std::make_unique<ScanController>(ScanController::Services{env, *settings_, prompter_, desktop_});
  }
  FolderList Tree() { return {{tree_.toStdString() + "/", {}}}; }
  static bool WaitForIdle(ScanController& c) {
    QSignalSpy idle(&c, &ScanController::Idle);
    return idle.wait(60000);
  }

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    tree_ = dir_.filePath("tree");
    WriteFile(tree_ + "/a/one.txt", "the same words");
    WriteFile(tree_ + "/b/longer/one copy.txt", "the same words");
    WriteFile(tree_ + "/b/other.bin", QByteArray(70000, 'x'));
    WriteFile(tree_ + "/c/d/other.bin", QByteArray(70000, 'x'));
    WriteFile(tree_ + "/c/alone.txt", "nothing like it");
    QFile::remove(dir_.filePath("settings.xml"));
    store_ = std::make_unique<SettingsStore>(Env::Default(), dir_.filePath("settings.xml").toStdString());
    QVERIFY(store_->WriteInteger("Settings", "AutoCheckType", int(AutoCheckRule::LongerPath)).Ok());
    prompter_ = FakePrompter();
    desktop_ = FakeDesktop();
  }

  // The end of a scan runs once, in its order; the rule marks every group; the summary shows.
  void AScanEndsOnceInOrder() {
    auto c = Controller();
    Told told(*c);
    QVERIFY(c->Start(Tree(), {}));
    QVERIFY(c->Scanning());
    QVERIFY(WaitForIdle(*c));
    QCOMPARE(told.said, (QStringList{"cleared", "started", "ending", "Preparing results... Please wait...",
                                     "results", "Scan finished.", "idle"}));
    QCOMPARE(prompter_.summaries.size(), 1);
    QVERIFY(prompter_.summaries[0].startsWith("Scan finished.\n\n2 duplicate groups found.\n4 duplicate files found.\n"));
    QVERIFY(c->ResultsShown());
    QVERIFY(c->CurrentProject().is_modified);
    for (const auto& group : c->Result().groups) {
      QCOMPARE(group->Count(), 2);
      QVERIFY(!group->items[0]->Marked() || !group->items[1]->Marked());
      QVERIFY(group->items[0]->Marked() || group->items[1]->Marked());
    }
    QCOMPARE(c->CollectedFiles(), 5);
  }

  // A hash cache that cannot be used is said in the status line (the scan read every file).
  void AnUnusableCacheIsSaidInTheStatusLine() {
    // The user's cache folder holds a file where the program's cache folder should be.
    class CacheIsAFile : public EnvWrapper {
     public:
      explicit CacheIsAFile(std::string folder) : EnvWrapper(Env::Default()), folder_(std::move(folder)) {}
      std::string CacheFolder() override { return folder_; }

     private:
      std::string folder_;
    };
    WriteFile(dir_.filePath("cache/quillane"), "a file where the cache's folder should be");
    CacheIsAFile env(PathBytes(dir_.filePath("cache")) + std::string(1, NativePathStyle().Separator()));
    auto c = Controller(env);
    QString status;
    connect(c.get(), &ScanController::StatusText, this, [&](const QString& text) { status = text; });
    QVERIFY(c->Start(Tree(), {}));
    QVERIFY(WaitForIdle(*c));
    QVERIFY2(status.startsWith("Scan finished. ") && status.contains("cannot be used"), qPrintable(status));
    QCOMPARE(c->Result().groups.size(), size_t{2});
  }

  // Pausing holds the scan; a stop asks, and the end then shows no results and marks nothing.
  void PauseStopAndTheEndOfAStoppedScan() {
    auto c = Controller();
    c->SetMethodOverride(&kSpin);
    Told told(*c);
    QVERIFY(c->Start(Tree(), {}));
    c->TogglePause();
    QVERIFY(c->Paused());
    prompter_.answers = {false};
    c->Stop();
    QVERIFY(c->Scanning() && !c->Stopping());
    prompter_.answers = {true};
    c->Stop();
    QVERIFY(c->Stopping());
    c->Stop();  // a stop under way asks nothing more
    QCOMPARE(prompter_.questions.size(), 2);
    QVERIFY(WaitForIdle(*c));
    QCOMPARE(told.said, (QStringList{"cleared", "started", "paused", "Aborting...", "ending",
                                     "Aborted by user.", "idle"}));
    QVERIFY(prompter_.summaries.isEmpty());
    QVERIFY(!c->ResultsShown());
    for (const auto& record : c->Result().files)
      QVERIFY(!record->Marked());
  }

  // What stops a scan before it starts, and what it leaves behind.
  void TheChecksBeforeAScan() {
    {
      auto c = Controller();
      QVERIFY(!c->Start({}, {}));
      QCOMPARE(prompter_.errors, QStringList{"Please add at least one folder to scan"});
    }
    {
      // Results shown: a No keeps them.
      auto c = Controller();
      QVERIFY(c->Start(Tree(), {}));
      QVERIFY(WaitForIdle(*c));
      prompter_.answers = {false};
      Told told(*c);
      QVERIFY(!c->Start(Tree(), {}));
      QCOMPARE(prompter_.questions.last(),
               QString("Starting a new scan will clear the current results.\nDo you want to continue?"));
      QVERIFY(told.said.isEmpty());
      QCOMPARE(c->Result().groups.size(), size_t{2});
    }
    {
      // An after-scan choice this desktop cannot carry out.
      prompter_ = FakePrompter();
      QVERIFY(store_->WriteInteger("Settings", "AfterScan", int(AfterScan::SaveAndStandBy)).Ok());
      auto c = Controller();
      QVERIFY(!c->Start(Tree(), {}));
      QCOMPARE(prompter_.errors,
               QStringList{"Stand-by is not supported on this system!\r\nPlease change the after scan setting."});
      QVERIFY(store_->WriteInteger("Settings", "AfterScan", 0).Ok());
    }
    {
      // The notice, cancelled with its box ticked: no scan, and no notice next time; nothing is
      // written until the window saves its settings.
      prompter_ = FakePrompter();
      prompter_.warning_answer = false;
      auto c = Controller();
      QVERIFY(!c->Start(Tree(), {}));
      QCOMPARE(prompter_.warnings.size(), 1);
      QVERIFY(prompter_.warnings[0].contains("option is currently ON"));
      QVERIFY(!settings_->Prefs().show_protect_system_notice);
      QCOMPARE(store_->ReadString("Settings", "ProtectSysFilesMsg", "0"), std::string("0"));
      QVERIFY(c->Start(Tree(), {}));
      QCOMPARE(prompter_.warnings.size(), 1);
      QVERIFY(WaitForIdle(*c));
    }
  }

  // "--scan -exp LIST -s" with fresh settings: no notice, no summary, the list written from the
  // scan alone, and the program told to end. A scan that cannot start ends it with status 1.
  void UnattendedScansNeedNoOne() {
    const QString csv = dir_.filePath("out.csv");
    auto c = Controller();
    c->SetCommandLine({csv.toStdString(), true, true, 5});
    Told told(*c);
    QVERIFY(c->Start(Tree(), {}));
    QVERIFY(WaitForIdle(*c));
    QVERIFY(prompter_.warnings.isEmpty() && prompter_.summaries.isEmpty() && prompter_.errors.isEmpty());
    QCOMPARE(told.said, (QStringList{"cleared", "started", "ending", "idle", "quit 0"}));
    QFile written(csv);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    QVERIFY(text.contains("one copy.txt"));
    QVERIFY(!text.contains("\r\n1,"));  // nothing marked in it
    QVERIFY(!c->ResultsShown());

    // Without -s the window shows its results; an export that fails says so and ends with 1.
    auto shown = Controller();
    shown->SetCommandLine({dir_.filePath("missing/out.csv").toStdString(), false, true, 3});
    Told told_shown(*shown);
    QVERIFY(shown->Start(Tree(), {}));
    QVERIFY(WaitForIdle(*shown));
    QVERIFY(told_shown.said.contains("results"));
    QVERIFY(prompter_.errors.isEmpty());  // unattended: said on standard error instead

    auto refused = Controller();
    refused->SetCommandLine({"", true, true, 1});
    Told told_refused(*refused);
    QVERIFY(!refused->Start({}, {}));
    QCOMPARE(told_refused.said, QStringList{"quit 1"});
    QVERIFY(prompter_.errors.isEmpty());
  }

  // A project brings its result, its folder list and its compare options; one that cannot be
  // read is named and the result stays.
  void OpeningProjects() {
    const std::string path = dir_.filePath("saved.qwpj").toStdString();
    {
      auto c = Controller();
      QVERIFY(c->Start(Tree(), {}));
      QVERIFY(WaitForIdle(*c));
      ScanOptions options;
      options.method = CompareMethod::EqualSize;
      options.similarity = 88.5f;
      Project project;
      QVERIFY(project.SaveProjectAs(path, c->Result(), options, Env::Default()).Ok());
    }
    auto c = Controller();
    Told told(*c);
    QVERIFY(c->OpenProject(path));
    QCOMPARE(told.said, (QStringList{"cleared", "folders", "results"}));
    QCOMPARE(c->Result().groups.size(), size_t{2});
    QCOMPARE(settings_->Options().scan.method, CompareMethod::EqualSize);
    QCOMPARE(settings_->Options().scan.similarity, 88.5f);
    QCOMPARE(c->CurrentProject().file_name, path);
    QVERIFY(!c->CurrentProject().is_modified);
    QVERIFY(c->ResultsShown());

    WriteFile(dir_.filePath("damaged.qwpj"), "not a project");
    QVERIFY(!c->OpenProject(dir_.filePath("damaged.qwpj").toStdString()));
    QCOMPARE(prompter_.errors.size(), 1);
    QVERIFY(prompter_.errors[0].startsWith("Cannot open \"" + dir_.filePath("damaged.qwpj") + "\": "));
    QCOMPARE(c->Result().groups.size(), size_t{2});
    QCOMPARE(told.said.last(), QString("results"));  // shown again as it was
  }

  // The texts of a progress tick, phase by phase.
  void ProgressTexts_data() {
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("caption");
    const QString title = "T";
    QTest::newRow("listing") << 0 << 0 << 12 << "Collecting list of possible duplicates... (Files: 12)" << "";
    QTest::newRow("preprocessing at 37%") << 1 << 37 << 100 << "Preprocessing files... 37% (Possible duplicate files: 100)"
                                          << "(37% done) - T - Press ESC to abort";
    QTest::newRow("preprocessing of nothing") << 1 << 0 << 0 << "" << "";
    QTest::newRow("comparing at 0 reads 1%") << 2 << 0 << 5 << "Comparing files... (1%)" << "(1% done) - T - Press ESC to abort";
    QTest::newRow("results") << 3 << 0 << 5 << "Preparing results... Please wait..." << "(100% done) - T";
    QTest::newRow("done") << 4 << 0 << 5 << "" << "(100% done) - T";
  }
  void ProgressTexts() {
    QFETCH(int, phase);
    QFETCH(int, progress);
    QFETCH(int, count);
    QFETCH(QString, status);
    QFETCH(QString, caption);
    ScanProgress p;
    p.phase = static_cast<ScanPhase>(phase);
    p.progress = progress;
    p.file_count = count;
    const ProgressDisplay shown = DescribeTick(p, "T");
    QCOMPARE(shown.status.value_or(QString()), status);
    QCOMPARE(shown.caption.value_or(QString()), caption);
  }

  void AfterScanChoicesNeedTheDesktopsLeave() {
    for (AfterScan choice : {AfterScan::DisplayResults, AfterScan::SaveAndDisplay, AfterScan::SaveAndClose})
      QVERIFY(CheckAfterScanChoice(choice, desktop_).Ok());
    for (AfterScan choice : {AfterScan::SaveAndLogOff, AfterScan::SaveAndStandBy, AfterScan::SaveAndHibernate,
                             AfterScan::SaveAndShutDown})
      QVERIFY(!CheckAfterScanChoice(choice, desktop_).Ok());
    QCOMPARE(QString::fromStdString(CheckAfterScanChoice(AfterScan::SaveAndHibernate, desktop_).Message()),
             QString("Hibernate is not supported on this system!\r\nPlease change the after scan setting."));
    desktop_.allowed = {int(DesktopServices::PowerAction::Hibernate)};
    QVERIFY(CheckAfterScanChoice(AfterScan::SaveAndHibernate, desktop_).Ok());
    QVERIFY(!CheckAfterScanChoice(AfterScan::SaveAndShutDown, desktop_).Ok());
  }

  // Each after-scan choice once a scan ends: the project saved by itself or not, the summary or
  // the countdown, and what the countdown's end asks for. The check is made again at zero; a
  // save that fails stops everything after it.
  void WhatFollowsAScan() {
    using Power = DesktopServices::PowerAction;
    struct Case {
      AfterScan choice;
      bool cancel;           // the user cancels the countdown
      bool revoked;          // the desktop no longer allows it at zero
      bool saved;            // the project is saved by itself
      bool summary;          // the summary shows
      QString countdown;     // a line of its message, "" for none
      QList<int> requested;  // the power actions asked for
      bool quits;
    };
    const Case cases[] = {
        {AfterScan::DisplayResults, false, false, false, true, "", {}, false},
        {AfterScan::SaveAndDisplay, false, false, true, true, "", {}, false},
        {AfterScan::SaveAndClose, false, false, true, false, "Program will close after 30 sec...", {}, true},
        {AfterScan::SaveAndClose, true, false, true, false, "Program will close after 30 sec...", {}, false},
        {AfterScan::SaveAndShutDown, false, false, true, false, "System shut down after 30 sec...",
         {int(Power::PowerOff)}, false},
        {AfterScan::SaveAndStandBy, true, false, true, false, "System stand-by after 30 sec...", {}, false},
        {AfterScan::SaveAndLogOff, false, true, true, false, "System log off after 30 sec...", {}, false},
    };
    FakeEnv env(dir_.filePath("documents/").toStdString());
    QVERIFY(QDir().mkpath(dir_.filePath("documents")));
    const QString saved = dir_.filePath("documents/QWPJ_AutoSave.qwpj");
    for (const Case& c : cases) {
      QFile::remove(saved);
      prompter_ = FakePrompter();
      prompter_.cancel_countdown = c.cancel;
      desktop_ = FakeDesktop();
      desktop_.allowed = {int(Power::LogOff), int(Power::StandBy), int(Power::PowerOff)};
      settings_ = std::make_unique<AppSettings>(env, *store_);
      settings_->Update([&](AppSettings::Values& v) { v.preferences.after_scan = c.choice; });
      ScanController controller(ScanController::Services{env, *settings_, prompter_, desktop_});
      Told told(controller);
      if (c.revoked) connect(&controller, &ScanController::Ending, this, [this] { desktop_.allowed.clear(); });
      QVERIFY(controller.Start(Tree(), {}));
      QVERIFY(WaitForIdle(controller));
      const QString name = AfterScanItems()[ItemIndex(c.choice)];
      QVERIFY2(QFile::exists(saved) == c.saved, qPrintable(name));
      if (c.saved) {
        ScanResult reread;
        ScanOptions options;
        QVERIFY(LoadProject(saved.toStdString(), env, reread, options).Ok());
        QCOMPARE(reread.groups.size(), controller.Result().groups.size());
        QCOMPARE(QString::fromStdString(controller.CurrentProject().file_name), saved);
        QVERIFY(!controller.CurrentProject().is_modified);
      }
      QCOMPARE(prompter_.summaries.size(), c.summary ? 1 : 0);
      QCOMPARE(prompter_.countdowns.size(), c.countdown.isEmpty() ? 0 : 1);
      if (!c.countdown.isEmpty()) {
        QVERIFY(prompter_.countdowns[0].contains("'" + name + "'"));
        QVERIFY2(prompter_.countdowns[0].contains(c.countdown), qPrintable(prompter_.countdowns[0]));
      }
      QCOMPARE(desktop_.requested, c.requested);
      QCOMPARE(told.said.contains("quit 0"), c.quits);
    }

    // The project cannot be saved (the documents folder is a file): it says so, and nothing is
    // counted down; the results show with their summary.
    FakeEnv blocked(dir_.filePath("not-a-folder").toStdString());
    WriteFile(dir_.filePath("not-a-folder"), "x");
    prompter_ = FakePrompter();
    settings_ = std::make_unique<AppSettings>(blocked, *store_);
    settings_->Update([](AppSettings::Values& v) { v.preferences.after_scan = AfterScan::SaveAndClose; });
    ScanController controller(ScanController::Services{blocked, *settings_, prompter_, desktop_});
    Told told(controller);
    QVERIFY(controller.Start(Tree(), {}));
    QVERIFY(WaitForIdle(controller));
    QCOMPARE(prompter_.errors.size(), 1);
    QVERIFY(prompter_.errors[0].startsWith("The project could not be saved by itself: "));
    QVERIFY(prompter_.countdowns.isEmpty());
    QCOMPARE(prompter_.summaries.size(), 1);
    QVERIFY(!told.said.contains("quit 0"));
  }
};

}  // namespace quillane

QTEST_GUILESS_MAIN(quillane::ScanControllerTest)
#include "ScanControllerTest.moc"
