// The grid's single-file commands: their place in the menu, rename with its refusals, removing
// rows and groups, deleting from disk, and the desktop reached with the file's own bytes.
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <filesystem>

#include "SystemPaths.h"
#include "FakeServices.h"
#include "ScanFixtures.h"
#include "actions/SingleFile.h"
#include "gui/files/FileCommands.h"
#include "gui/files/FilePropertiesDialog.h"
#include "gui/files/RenameDialog.h"
#include "gui/results/ResultsModel.h"
#include "gui/results/ResultsView.h"
#include "gui/scan/ScanController.h"
#include "gui/settings/AppSettings.h"
#include "support/FaultEnv.h"

namespace quillane {

// Each test runs the commands on a real grid, model and scan, with only the prompter and the
// desktop faked. init rebuilds these objects and empties the tree for each test and each data row;
// Scan then writes seven files, scans them and fills the model, so a test that needs rows calls it
// first. Tests find their rows by path through RowOf and Select, not by a fixed row number. Modal
// dialogs and menus are answered from zero timers, set before the call that opens them.
class FileCommandsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  test::FaultEnv env_;
  FakeDesktop desktop_;
  FakePrompter prompter_;
  // Members are destroyed in reverse order, so the commands go before the grid, the grid before
  // the model, and the model before the controller whose result it was given.
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<AppSettings> settings_;
  std::unique_ptr<ScanController> scans_;
  std::unique_ptr<ResultsModel> model_;
  std::unique_ptr<ResultsView> grid_;
  std::unique_ptr<FileCommands> files_;
  std::string odd_;  // a name with a blank, quotes and a byte that is not UTF-8

  // Three groups: two files of "one", two of "two", three of "three".
  void Scan() {
    // The three contents have 3, 4 and 5 bytes, so the groups differ in size as well as in
    // content.
    WriteFile(NativeIn(dir_, "tree/a/one.txt"), "one");
    WriteFile(NativeIn(dir_, "tree/b/one.txt"), "one");
    WriteFile(NativeIn(dir_, "tree/a/two.txt"), "two!");
#ifdef _WIN32
    // Windows names hold no quotes, and no bytes that are not UTF-8.
    odd_ = Native(NativeIn(dir_, "tree/b/")) + "odd 'two' \xc3\xbc.txt";
    WriteFile(QString::fromStdString(odd_), "two!");
#else
    // This file shares only its content with a/two.txt, not its name, so the two form a group by
    // content alone. The C library takes the name as bytes, without a conversion that would lose
    // the 0xFF.
    odd_ = Native(NativeIn(dir_, "tree/b/")) + "odd \"two\"\xff.txt";
    std::FILE* f = std::fopen(odd_.c_str(), "wb");
    QVERIFY(f != nullptr);
    std::fputs("two!", f);
    std::fclose(f);
#endif
    for (const char* name : {"a/three.txt", "b/three.txt", "c/three.txt"})
      WriteFile(NativeIn(dir_, QString("tree/") + name), "three");
    // The spy must exist before Start, or an early Idle signal would be missed and the wait would
    // run its full minute.
    QSignalSpy idle(scans_.get(), &ScanController::Idle);
    QVERIFY(scans_->Start({{NativeFolder(NativeIn(dir_, "tree")), {}}}, {}));
    QVERIFY(idle.wait(60000));
    // The model gets a pointer to the controller's result, so scans_ has to stay alive while the
    // model is used.
    model_->SetResult(&scans_->Result());
    QCOMPARE(model_->rowCount(), 7);
  }
  // Compares whole paths as bytes, so it finds the name that is not UTF-8 too. Returns -1 when no
  // row has the path, which is no valid argument for RecordAt.
  int RowOf(const std::string& path) {
    for (int row = 0; row < model_->rowCount(); ++row)
      if (model_->RecordAt(row)->FullPath() == path) return row;
    return -1;
  }
  // Takes names relative to the tree and replaces the selection by their rows. A name without a
  // row is passed over silently. The matching row furthest down becomes the current one; with no
  // match, the former current row stays.
  void Select(const QStringList& names) {
    grid_->clearSelection();
    for (int row = 0; row < model_->rowCount(); ++row) {
      const std::string path = model_->RecordAt(row)->FullPath();
      for (const QString& name : names)
        if (path == Native(NativeIn(dir_, "tree/" + name))) {
          grid_->selectionModel()->select(model_->index(row, 1),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
          // NoUpdate moves the current row without touching the selection built so far.
          grid_->selectionModel()->setCurrentIndex(model_->index(row, 1), QItemSelectionModel::NoUpdate);
        }
    }
  }

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    // Qt cannot name the file whose name is not UTF-8; the standard library can.
    std::filesystem::remove_all(Native(NativeIn(dir_, "tree")));
    // The data folder lies in the temporary directory, so that files deleted on Linux land in
    // data/Trash there and not in the user's own trash.
    env_.data_home = NativeFolder(NativeIn(dir_, "data"));
    // The settings file left by the previous test would otherwise be read by the new store.
    QFile::remove(NativeIn(dir_, "settings.xml"));
    store_ = std::make_unique<SettingsStore>(env_, Native(NativeIn(dir_, "settings.xml")));
    settings_ = std::make_unique<AppSettings>(env_, *store_);
    settings_->Update([](AppSettings::Values& v) {
      v.preferences.show_protect_system_notice = false;
      v.options.marking.drop_single_file_groups = true;
    });
    prompter_ = FakePrompter();
    desktop_ = FakeDesktop();
    files_.reset();
    grid_.reset();
    model_ = std::make_unique<ResultsModel>(env_);
    grid_ = std::make_unique<ResultsView>(*model_);
    scans_ = std::make_unique<ScanController>(
        ScanController::Services{env_, *settings_, prompter_, desktop_});
    // The item is in the menu before FileCommands is built, so the order of captions shows that
    // the commands find their places around an existing item: Properties below it, the others
    // above.
    grid_->RowMenu().addAction("Check Selected");  // a marking item, as the window has them
    files_ = std::make_unique<FileCommands>(*grid_,
                                           FileCommands::Services{env_, *settings_, prompter_, desktop_});
  }
  // The users go before what they use: the commands before the grid, the grid before the model.
  void cleanup() {
    files_.reset();
    grid_.reset();
    model_.reset();
  }
  void cleanupTestCase() { std::filesystem::remove_all(Native(NativeIn(dir_, "tree"))); }

  void TheMenuOffersThemAboveTheMarking() {
    QStringList captions;
    // Separators are listed as "-", so the comparison covers the grouping as well as the order.
    for (const QAction* a : grid_->RowMenu().actions()) captions.append(a->isSeparator() ? "-" : a->text());
    QCOMPARE(captions, QStringList({"View", "Open with Associated Program", "Rename...", "-",
                                    "Remove from List...", "Remove Group from List...",
                                    "Delete from Disk...", "-", "Show in Folder", "-",
                                    "Check Selected", "-", "Properties"}));
    QCOMPARE(files_->rename->shortcut(), QKeySequence(Qt::Key_F2));
    QCOMPARE(files_->remove_from_list->shortcut(), QKeySequence(Qt::Key_Delete));
    QCOMPARE(files_->delete_from_disk->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Delete));

    // Every item, the marking ones too, is enabled exactly when there is a current row.
    auto enabled_in_menu = [this] {
      QStringList enabled;
      // The menu runs its own event loop inside sendEvent, which returns only once the menu has
      // closed. The timer fires within that loop, notes the enabled items and closes the menu;
      // without it the test would hang.
      QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        for (const QAction* a : menu->actions())
          if (!a->isSeparator() && a->isEnabled()) enabled.append(a->text());
        menu->close();
      });
      grid_->show();
      QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), grid_->mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(grid_->viewport(), &event);
      return enabled;
    };
    // Before the scan the model has no rows, so there is no current row either.
    QCOMPARE(enabled_in_menu(), QStringList());
    Scan();
    grid_->selectRow(0);
    // Nine is the eight file commands and "Check Selected"; the separators are not counted.
    QCOMPARE(enabled_in_menu().size(), 9);
    QVERIFY(files_->rename->isEnabled());  // the keys work again after the menu
  }

  void RenameRefusesWhatCannotBeAName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "" << "" << "The new file name must not be empty.";
#ifdef _WIN32
    QTest::newRow("slash") << "x/y" << ".txt" << "A file name cannot contain \"\\\" or \"/\".";
#else
    QTest::newRow("slash") << "x/y" << ".txt" << "A file name cannot contain \"/\".";
#endif
    // The test writes b/two.txt after the scan, so the clash is on disk only and no row shows it.
    // a/two.txt lies in another folder and would not stand in the way.
    QTest::newRow("taken") << "two" << ".txt" << "Cannot rename";
  }
  void RenameRefusesWhatCannotBeAName() {
    QFETCH(QString, name);
    QFETCH(QString, ext);
    QFETCH(QString, message);
    Scan();
    // The dialog's function renames this same record, so its path can be checked afterwards to be
    // unchanged.
    FileRecord* record = model_->RecordAt(RowOf(odd_));
    RenameDialog dialog(std::string(record->Name()),
                        [&](const std::string& n, const std::string& e) {
                          return RenameRecord(env_, *record, n, e);
                        },
                        prompter_);
    // The destination "two.txt" exists in the file's folder for the last case.
    WriteFile(NativeIn(dir_, "tree/b/two.txt"), "taken");
    dialog.show();
    dialog.NewName().setText(name);
    dialog.NewExtension().setText(ext);
    // accept() is called directly on a dialog shown without exec(), so a refusal can be seen by
    // the dialog still being visible.
    dialog.accept();
    QVERIFY(dialog.isVisible());
    // init makes a new prompter for each data row, so the count starts from 0 every time.
    QCOMPARE(prompter_.errors.size(), 1);
    // Only the beginning is compared, which lets the message for a taken name go on with details.
    QVERIFY2(prompter_.errors[0].startsWith(message), qPrintable(prompter_.errors[0]));
    QCOMPARE(record->FullPath(), odd_);
    QVERIFY(std::filesystem::exists(FsPath(odd_)));
  }

  void RenameKeepsTheBytesLeftAsShown() {
    Scan();
    // Two rows selected: nothing to rename.
    Select({"a/one.txt", "b/one.txt"});
    // No timer is set to answer a dialog here, so if Rename opened one, this call would not
    // return.
    files_->Rename();
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    const int row = RowOf(odd_);
    grid_->selectRow(row);
    // Only the extension changes: the name keeps its byte that is not UTF-8.
    QTimer::singleShot(0, this, [] {
      auto* dialog = qobject_cast<RenameDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      dialog->NewExtension().setText(".text");
      dialog->accept();
    });
    QSignalSpy changed(files_.get(), &FileCommands::ResultsChanged);
    files_->Rename();
    QCOMPARE(changed.size(), 1);
    // Cuts the four characters of ".txt" and adds the new extension, leaving every byte before it
    // as it was.
    const std::string renamed = odd_.substr(0, odd_.size() - 4) + ".text";
    // The renamed file keeps its row; the list is not sorted anew.
    QCOMPARE(model_->RecordAt(row)->FullPath(), renamed);
    QVERIFY(std::filesystem::exists(FsPath(renamed)));
    QVERIFY(!std::filesystem::exists(FsPath(odd_)));
  }

  void RemovingRowsAndGroupsTouchesNoFile() {
    Scan();
    // Both files of "one": the group goes; a single file of "three": the group keeps two.
    Select({"a/one.txt", "b/one.txt", "c/three.txt"});
    // The answers are used up in order: the first removal is declined, the second accepted, and
    // the last one is for RemoveGroups.
    prompter_.answers = {false, true, true};
    files_->RemoveFromList();  // declined
    QCOMPARE(model_->rowCount(), 7);
    // The declined call left the selection as it was, so the same three rows are removed now: 7 -
    // 3 = 4.
    files_->RemoveFromList();
    QCOMPARE(model_->rowCount(), 4);
    QCOMPARE(prompter_.questions.last(), QString(kRemoveFromListQuestion));
    // One row of each group left: both groups go.
    Select({"a/two.txt", "a/three.txt"});
    files_->RemoveGroups();
    QCOMPARE(model_->rowCount(), 0);
    // The folders a, b and c are still there, and so are files removed by row as well as by group.
    QCOMPARE(QDir(NativeIn(dir_, "tree")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 3);
    for (const char* name : {"a/one.txt", "b/one.txt", "c/three.txt", "a/two.txt"})
      QVERIFY(QFile::exists(NativeIn(dir_, QString("tree/") + name)));
  }

  void DeleteFromDiskTrashesTheFiles() {
    Scan();
    Select({"c/three.txt"});
    prompter_.answers = {true};
    QSignalSpy released(files_.get(), &FileCommands::ReleaseRequested);
    files_->DeleteFromDisk();
    QCOMPARE(prompter_.questions, QStringList{kDeleteFromDiskQuestion});
    // The request to release is sent once for the whole command.
    QCOMPARE(released.size(), 1);
    QVERIFY(!QFile::exists(NativeIn(dir_, "tree/c/three.txt")));
#ifndef _WIN32  // (Windows: the Recycle Bin is the system's, shared by every test)
    QVERIFY(QFile::exists(NativeIn(dir_, "data/Trash/files/three.txt")));
#endif
    // One row of seven is gone; the group of "three" keeps its other two.
    QCOMPARE(model_->rowCount(), 6);
  }

  void TheDesktopGetsTheFilesOwnBytes() {
    Scan();
    grid_->selectRow(RowOf(odd_));
    files_->ShowInFolder();
    files_->OpenWithProgram();
    // The fake records paths percent-encoded, so a byte that is not UTF-8 can be compared as plain
    // text.
    const QString encoded = FakeDesktop::Bytes(odd_);
#ifdef _WIN32
    QVERIFY(encoded.endsWith("odd%20%27two%27%20%C3%BC.txt"));
#else
    QVERIFY(encoded.endsWith("odd%20%22two%22%FF.txt"));
#endif
    QCOMPARE(desktop_.shown, QStringList{"folder " + encoded});
    QCOMPARE(desktop_.files_opened, QStringList{encoded});
    // Without a file manager the window shows the facts itself.
    desktop_.properties_shown = false;
    QList<QPair<QString, QString>> facts;
    // Set before Properties, whose dialog blocks until it is closed; the facts are copied out
    // while the dialog still exists.
    QTimer::singleShot(0, this, [&] {
      auto* dialog = qobject_cast<FilePropertiesDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      facts = dialog->Facts();
      dialog->reject();
    });
    files_->Properties();
    // The second entry is the attempt to show the properties: the desktop is asked first, and the
    // window's own dialog opens only after it refuses.
    QCOMPARE(desktop_.shown.size(), 2);
    QCOMPARE(facts.size(), 7);
    // The content "two!" is 4 bytes long.
    QVERIFY2(facts[1].second.endsWith("(4 bytes)"), qPrintable(facts[1].second));
    QVERIFY(facts[5].second.startsWith("rw"));
  }
};

}  // namespace quillane

// Widgets need a QApplication, which QTEST_MAIN creates; the guiless variant makes only a
// QCoreApplication.
QTEST_MAIN(quillane::FileCommandsTest)
#include "FileCommandsTest.moc"
