// The project commands of the window: save, save as, open, reopen and export round-trip a
// result; the recent list keeps the newest five; a damaged project or a failed save changes
// nothing.
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "SystemPaths.h"
#include "FakeServices.h"
#include "ScanFixtures.h"
#include "gui/project/ProjectCommands.h"
#include "gui/scan/ScanController.h"
#include "gui/settings/AppSettings.h"
#include "marking/AutoCheck.h"
#include "persistence/Project.h"
#include "support/FaultEnv.h"

namespace quillane {
namespace {

// The records and their marks, in the result's order.
QStringList Records(const ScanResult& result) {
  // Turns a result into lines of path and mark number. Two results compare equal when they hold
  // the same files with the same marks in the same order, without comparing records by address.
  QStringList records;
  for (const auto& group : result.groups)
    for (const FileRecord* r : group->items)
      records.append(QString::fromStdString(r->FullPath()) + QString(" %1").arg(MarkNumber(r->mark)));
  return records;
}

QStringList Captions(const QMenu& menu) {
  QStringList captions;
  for (const QAction* a : menu.actions()) captions.append(a->text());
  return captions;
}

}  // namespace

// The tests drive the commands without dialogs: the prompter hands back chosen_file where a user
// would pick one, and records the errors and the presets offered.
class ProjectCommandsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // Stands in for the system's Env, so that the documents folder can be set to one inside dir_.
  test::FaultEnv env_;
  FakeDesktop desktop_;
  FakePrompter prompter_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<AppSettings> settings_;
  std::unique_ptr<ScanController> scans_;
  // Filled by the commands and read by the tests. It is a member and so outlives the commands
  // object that a test holds as a local.
  QMenu reopen_;

  // Builds a new commands object on the current settings and controller. The restart in the recent
  // list test calls it a second time after replacing both.
  std::unique_ptr<ProjectCommands> Commands() {
    return std::make_unique<ProjectCommands>(
        ProjectCommands::Services{env_, *settings_, prompter_, *scans_}, reopen_, nullptr);
  }
  void Scan() {
    // Attached before Start(), so that the end of a quick scan is not missed.
    QSignalSpy idle(scans_.get(), &ScanController::Idle);
    QVERIFY(scans_->Start({{NativeFolder(NativeIn(dir_, "tree")), {}}}, {}));
    QVERIFY(idle.wait(60000));
  }

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    env_.documents = NativeFolder(NativeIn(dir_, "documents"));
    QDir().mkpath(NativeIn(dir_, "documents"));
    // This text and its copy form one pair, and the two files of 3000 bytes another, so the result
    // has marks in more than one group to carry through a save.
    WriteFile(NativeIn(dir_, "tree/a/one.txt"), "same words");
    WriteFile(NativeIn(dir_, "tree/b/longer/one.txt"), "same words");
    WriteFile(NativeIn(dir_, "tree/" + OddName("tab\there.bin")), QByteArray(3000, 'x'));
    WriteFile(NativeIn(dir_, "tree/c/other.bin"), QByteArray(3000, 'x'));
    QFile::remove(NativeIn(dir_, "settings.xml"));
    store_ = std::make_unique<SettingsStore>(env_, Native(NativeIn(dir_, "settings.xml")));
    settings_ = std::make_unique<AppSettings>(env_, *store_);
    settings_->Update([](AppSettings::Values& v) {
      // The length of the paths decides the marks, so they do not depend on the times at which the
      // files were written.
      v.options.marking.rule = AutoCheckRule::LongerPath;
      v.preferences.show_protect_system_notice = false;
    });
    prompter_ = FakePrompter();
    scans_ = std::make_unique<ScanController>(
        ScanController::Services{env_, *settings_, prompter_, desktop_});
  }

  void SaveOpenAndExportRoundTrip() {
    Scan();
    auto commands = Commands();
    // An untitled project is saved through "Save As", offered in the documents folder.
    const QString saved = NativeIn(dir_, "first.qwpj");
    prompter_.chosen_file = saved;
    QVERIFY(commands->Save());
    // The preset shows that the chooser was asked and which name it offered; the name chosen is a
    // different one.
    QCOMPARE(prompter_.presets, QStringList{NativeIn(dir_, "documents/untitled.qwpj")});
    QVERIFY(!scans_->CurrentProject().is_modified);
    QCOMPARE(QString::fromStdString(scans_->CurrentProject().file_name), saved);
    // A named project is written without a dialog; the recent list stays.
    scans_->Result().groups[0]->items[0]->mark = Mark::ByUser;
    scans_->SetModified(true);
    QVERIFY(commands->Save());
    // Still the one chooser from the first save, so the second went straight to the known file.
    QCOMPARE(prompter_.choosers.size(), 1);
    QVERIFY(!scans_->CurrentProject().is_modified);
    const QStringList before = Records(scans_->Result());

    // Empties the result first, so that what is compared after Open() can only come from the file.
    // That includes the user's mark set above.
    scans_->NewProject();
    QVERIFY(Records(scans_->Result()).isEmpty());
    prompter_.chosen_file = saved;
    commands->Open();
    QCOMPARE(Records(scans_->Result()), before);
    QCOMPARE(QString::fromStdString(scans_->CurrentProject().file_name), saved);

    // Exports by the extension chosen, the date and time tags expanded.
    for (const char* name : {"out-{DATE}.csv", "out-{DATE}.xml"}) {
      prompter_.chosen_file = NativeIn(dir_, name);
      commands->Export();
    }
    QVERIFY2(prompter_.errors.isEmpty(), qPrintable(prompter_.errors.join('\n')));
    // The tag expands to text that depends on the day, so the files are found by pattern; it is
    // enough that there are two and that no brace is left.
    const QStringList written = QDir(dir_.path()).entryList({"out-*"}, QDir::Files);
    QCOMPARE(written.size(), 2);
    for (const QString& name : written) QVERIFY2(!name.contains('{'), qPrintable(name));
    prompter_.chosen_file = NativeIn(dir_, "out.txt");
    commands->Export();
    // An extension with no export format is refused with a message. The list was checked to be
    // empty above, so this is its one entry.
    QCOMPARE(prompter_.errors, QStringList{"Choose a file name ending in .csv, .xml or .qwpj."});
  }

  void TheRecentListKeepsTheNewestFive() {
    Scan();
    auto commands = Commands();
    QStringList paths;
    // Six saves for a list of five, so the first path must drop off the end.
    for (int i = 1; i <= 6; ++i) {
      paths.append(NativeIn(dir_, QString("p%1.qwpj").arg(i)));
      prompter_.chosen_file = paths.last();
      QVERIFY(commands->SaveAs());
    }
    QStringList expected;
    // The newest comes first: i = 0 gives "&1" with paths[5], and i = 4 gives "&5" with paths[1].
    // The & makes the digit the entry's shortcut key in the menu.
    for (int i = 0; i < 5; ++i) expected.append(QString("&%1  %2").arg(i + 1).arg(paths[5 - i]));
    QCOMPARE(Captions(reopen_), expected);
    // Saving under the newest name again keeps the order.
    QVERIFY(commands->Save());
    QCOMPARE(Captions(reopen_), expected);

    // A restart reads the same list.
    commands.reset();
    // The commands and the controller go before the settings they were built on are replaced.
    scans_.reset();
    // New settings over the same store, so the list has to come from what was stored and not from
    // the old object's memory.
    settings_ = std::make_unique<AppSettings>(env_, *store_);
    scans_ = std::make_unique<ScanController>(
        ScanController::Services{env_, *settings_, prompter_, desktop_});
    commands = Commands();
    QCOMPARE(Captions(reopen_), expected);

    // An entry whose file went: said, and taken off the list.
    QVERIFY(QFile::remove(paths[3]));
    // The menu now holds paths 5, 4, 3, 2 and 1, so entry 2 is paths[3], the file just deleted.
    reopen_.actions()[2]->trigger();
    QCOMPARE(prompter_.errors, QStringList{"File " + paths[3] + " doesn't exist!"});
    QCOMPARE(Captions(reopen_).size(), 4);
    // One that is there opens and goes on top.
    reopen_.actions()[3]->trigger();
    // With that entry gone the menu holds paths 5, 4, 2 and 1, so entry 3 is paths[1]. The actions
    // are fetched again for each use because the list changes in between.
    QCOMPARE(QString::fromStdString(scans_->CurrentProject().file_name), paths[1]);
    QCOMPARE(Captions(reopen_).first(), "&1  " + paths[1]);
  }

  void ADamagedProjectOrAFailedSaveChangesNothing() {
    Scan();
    auto commands = Commands();
    prompter_.chosen_file = NativeIn(dir_, "kept.qwpj");
    QVERIFY(commands->SaveAs());
    // Makes the project modified, so that the end of the test can tell whether a failed save
    // wrongly clears the flag.
    scans_->SetModified(true);
    const QStringList before = Records(scans_->Result());

    const QString damaged = NativeIn(dir_, "damaged.qwpj");
    // The length is given because the text holds zero bytes, at the first of which a plain C
    // string would end. It is 4 + 20 characters and the closing zero, 25 in all.
    WriteFile(damaged, QByteArray("\x10\0\0\0not a project at all", 25));
    QVERIFY(!commands->OpenPath(damaged));
    QCOMPARE(prompter_.errors.size(), 1);
    QVERIFY2(prompter_.errors[0].contains(damaged), qPrintable(prompter_.errors[0]));
    // The damaged file must be refused before the result on screen is replaced, so records, marks
    // and file name are still those of the saved project.
    QCOMPARE(Records(scans_->Result()), before);
    QCOMPARE(QString::fromStdString(scans_->CurrentProject().file_name), NativeIn(dir_, "kept.qwpj"));

    // The folder does not exist, so the file cannot be created and the save fails after a name has
    // been chosen.
    prompter_.chosen_file = NativeIn(dir_, "no such folder/p.qwpj");
    QVERIFY(!commands->SaveAs());
    QCOMPARE(prompter_.errors.size(), 2);
    // The new name is taken over only once the file is written; until then the project keeps its
    // old name and stays modified.
    QCOMPARE(QString::fromStdString(scans_->CurrentProject().file_name), NativeIn(dir_, "kept.qwpj"));
    QVERIFY(scans_->CurrentProject().is_modified);
    // Neither the damaged file nor the failed target may enter the recent list.
    QCOMPARE(Captions(reopen_), QStringList{"&1  " + NativeIn(dir_, "kept.qwpj")});
  }
};

}  // namespace quillane

QTEST_MAIN(quillane::ProjectCommandsTest)
#include "ProjectCommandsTest.moc"
