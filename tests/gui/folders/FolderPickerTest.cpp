/*
 * Drives the folder picker dialog over a real directory tree in a temporary folder. Before each
 * test init completes the tree and renews the settings and the prompter, which the pickers share
 * by reference. Folder contents arrive asynchronously, so tests that depend on a folder's children
 * call Listed first and then tick, type or accept. Outcomes are read from the dialog's result, the
 * messages the prompter recorded and the stored settings.
 */
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include "SystemPaths.h"
#include "FakeServices.h"
#include "gui/folders/FolderPicker.h"
#include "gui/common/Placement.h"
#include "gui/settings/AppSettings.h"
#include "persistence/SettingsStore.h"
#include "platform/Env.h"

namespace quillane {

class FolderPickerTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString root_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<AppSettings> settings_;
  FakePrompter prompter_;

  std::unique_ptr<FolderPicker> Picker() {
    auto picker = std::make_unique<FolderPicker>(prompter_, *settings_);
    picker->show();
    return picker;
  }

  // The folder's children as the tree shows them, once they have been read.
  static QStringList Listed(FolderPicker& picker, const QString& folder) {
    CheckableFolderModel& model = picker.Model();
    model.FileSystem()->fetchMore(model.FileSystem()->index(folder));
    QStringList names;
    // QTRY_VERIFY runs the event loop until rows arrive. On failure it executes a bare return,
    // which would not compile in a function returning a QStringList, hence the lambda. After a
    // timeout the code below still runs.
    [&] { QTRY_VERIFY(model.rowCount(model.IndexOf(folder)) > 0); }();
    // The index is looked up again after the wait, because a plain QModelIndex may not survive
    // rows being inserted.
    const QModelIndex parent = model.IndexOf(folder);
    for (int row = 0; row < model.rowCount(parent); ++row)
      names.append(model.index(row, 0, parent).data().toString());
    return names;
  }

  // A failed QVERIFY leaves only this helper, so the calling test carries on with the failure
  // recorded.
  static void SetCheck(FolderPicker& picker, const QString& path, Qt::CheckState state) {
    QVERIFY(picker.Model().setData(picker.Model().IndexOf(path), state, Qt::CheckStateRole));
  }

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    root_ = dir_.filePath("root");
    // The directory lives as long as the test object, so later runs of init find these folders
    // already there; mkpath succeeds for them too. It also makes missing parents, so "one/inner"
    // creates "one".
    for (const QString& sub : {QStringLiteral("one/inner"), QStringLiteral("two"), QStringLiteral(".hidden"),
                               QStringLiteral(".Trash-1000"), OddName("quote\"s")})
      QVERIFY(QDir().mkpath(root_ + "/" + sub));
    QFile file(root_ + "/a file.txt");
    QVERIFY(file.open(QIODevice::WriteOnly));
    store_ = std::make_unique<SettingsStore>(Env::Default(), dir_.filePath("settings.xml").toStdString());
    settings_ = std::make_unique<AppSettings>(Env::Default(), *store_);
    // Assigning a fresh prompter empties the recorded errors, which the tests compare as whole
    // lists.
    prompter_ = FakePrompter();
  }

  void ListsFoldersWithHiddenOnesButNoFilesAndNoTrash() {
    auto picker = Picker();
    QStringList names = Listed(*picker, root_);
    // Sorting makes the comparison independent of the order in which the tree shows its rows.
    names.sort();
    QCOMPARE(names, (QStringList{".hidden", "one", OddName("quote\"s"), "two"}));
    QCOMPARE(picker->Model().columnCount(picker->Model().IndexOf(root_)), 1);
  }

  void OpensAtTheInitialFolderAndShowsItsPath() {
    auto picker = Picker();
    picker->SetInitialFolder(root_ + "/one/inner/");
    QCOMPARE(picker->Model().PathOf(picker->Tree().currentIndex()), root_ + "/one/inner");
    QCOMPARE(picker->PathBox().text(), root_ + "/one/inner");
    // The parent must be expanded, or the selected folder would be hidden inside a closed branch.
    QVERIFY(picker->Tree().isExpanded(picker->Model().IndexOf(root_ + "/one")));
  }

  void CheckedFoldersAreTheResultWithoutNestedOnes() {
    auto picker = Picker();
    Listed(*picker, root_);
    SetCheck(*picker, root_ + "/two", Qt::Checked);
    SetCheck(*picker, root_ + "/one/inner", Qt::Checked);
    // The child is ticked before its parent, so the result has to drop "one/inner" once "one"
    // covers it, even though the child still shows as checked.
    SetCheck(*picker, root_ + "/one", Qt::Checked);
    // Only some of the root's children are ticked, which makes it partially checked; it does not
    // appear in the result.
    QCOMPARE(picker->Model().IndexOf(root_).data(Qt::CheckStateRole).toInt(), int{Qt::PartiallyChecked});
    QCOMPARE(picker->Model().IndexOf(root_ + "/one/inner").data(Qt::CheckStateRole).toInt(), int{Qt::Checked});
    QVERIFY(picker->OkButton().isEnabled());
    picker->AcceptChecked();
    QCOMPARE(picker->result(), int{QDialog::Accepted});
    QCOMPARE(picker->Result(), (QStringList{root_ + "/one", root_ + "/two"}));
    QVERIFY(prompter_.errors.isEmpty());
  }

  void OkFollowsTheChecksAndFallsBackToTheSelectedFolder() {
    auto picker = Picker();
    Listed(*picker, root_);
    SetCheck(*picker, root_ + "/two", Qt::Checked);
    SetCheck(*picker, root_ + "/two", Qt::Unchecked);
    // Unticking the last folder disables OK again, so the button follows the current ticks and not
    // the fact that one was made.
    QVERIFY(!picker->OkButton().isEnabled());

    // Nothing checked and nothing selected: the picker says so and stays open.
    picker->Tree().setCurrentIndex({});
    picker->AcceptChecked();
    QCOMPARE(prompter_.errors, QStringList{"Please check at least one folder that you want to add."});
    QVERIFY(picker->isVisible());

    // With no ticks left, the current folder alone becomes the result.
    picker->SetInitialFolder(root_ + "/" + OddName("quote\"s"));
    picker->AcceptChecked();
    QCOMPARE(picker->Result(), QStringList{root_ + "/" + OddName("quote\"s")});
  }

  void GoToSelectsATypedFolderOrSaysItIsMissing() {
    auto picker = Picker();
    picker->SetInitialFolder(root_ + "/two");
    // The typed text is trimmed and its ".." resolved before the lookup, so this leads to
    // "one/inner".
    picker->PathBox().setText("  " + root_ + "/one/../one/inner  ");
    QTest::keyClick(&picker->PathBox(), Qt::Key_Return);  // Enter anywhere means "Go To"
    QCOMPARE(picker->Model().PathOf(picker->Tree().currentIndex()), root_ + "/one/inner");

    // A missing folder and an existing file get the same message, and neither moves the selection.
    for (const QString& typed : {root_ + "/missing", root_ + "/a file.txt"}) {
      picker->PathBox().setText(typed);
      picker->GoTo();
    }
    QCOMPARE(prompter_.errors, (QStringList{"Folder doesn't exist!", "Folder doesn't exist!"}));
    QCOMPARE(picker->Model().PathOf(picker->Tree().currentIndex()), root_ + "/one/inner");

    // Blank input is ignored without a message, so the error count stays at 2.
    picker->PathBox().setText("   ");
    picker->GoTo();
    QCOMPARE(prompter_.errors.size(), 2);
    QVERIFY(picker->isVisible());
  }

  void EscapeCancelsAndThePlaceIsKept() {
    auto picker = Picker();
    picker->setGeometry(40, 50, 500, 420);
    // Cancelling must store the window's place as well, not just accepting.
    QTest::keyClick(&picker->Tree(), Qt::Key_Escape);
    QCOMPARE(picker->result(), int{QDialog::Rejected});
    const StoreData stored = store_->Read();
    const StoredValue* saved = stored.Find("BrowseForm", "BrowseForFoldersForm");
    QVERIFY(saved != nullptr);
    const StoredPlacement placement = DecodePlacement(saved->text);
    // The size is the difference between opposite edges: 500 wide and 420 high, as set above.
    QCOMPARE(placement.right - placement.left, 500);
    QCOMPARE(placement.bottom - placement.top, 420);

    // The second dialog uses the same settings object and should open at the stored size. Its
    // position is not compared.
    auto again = Picker();
    QCOMPARE(again->geometry().size(), QSize(500, 420));
  }
};

}  // namespace quillane

QTEST_MAIN(quillane::FolderPickerTest)
#include "FolderPickerTest.moc"
