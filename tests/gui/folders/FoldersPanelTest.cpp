// The "Folders" panel: which folders join the list and how they show, the keys, and the order
// Tab takes through its controls.
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "FakeServices.h"
#include "gui/folders/FolderListModel.h"
#include "gui/folders/FoldersPanel.h"
#include "gui/settings/AppSettings.h"

namespace quillane {

class FoldersPanelTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<AppSettings> settings_;
  FakePrompter prompter_;
  FolderListModel folders_;

  // A path in the test's folder, in the system's own form.
  QString Path(const QString& relative) { return QDir::toNativeSeparators(dir_.filePath(relative)); }
  static QString Sep() { return QString(QDir::separator()); }
  // Whether the system made "alias" a symbolic link to "two" (on Windows Qt makes a shortcut).
  bool HasLink() const { return QFileInfo(dir_.filePath("alias")).isSymbolicLink(); }

 private slots:
  void init() {
    QDir(dir_.path()).mkpath("one/inner");
    QDir(dir_.path()).mkpath("two");
    QFile file(Path("file.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
#ifndef _WIN32
    QFile::link(Path("two"), Path("alias"));
#endif
    store_ = std::make_unique<SettingsStore>(Env::Default(), Path("settings.xml").toStdString());
    settings_ = std::make_unique<AppSettings>(Env::Default(), *store_);
    folders_.SetFolders({});
  }

  // Existing folders join as given (a link stays a link), with a separator at the end; a file
  // and a missing folder are refused with the reason; a folder listed already is selected.
  void WhichFoldersJoinTheList() {
    FoldersPanel panel(Env::Default(), folders_, *settings_, prompter_);
    const auto refused = panel.AddFolders({Path("one").toStdString(), Path("file.txt").toStdString(),
                                           Path("gone").toStdString(), Path("alias").toStdString(),
                                           Path("two/../one/").toStdString()});
    QCOMPARE(folders_.rowCount(), HasLink() ? 2 : 1);
    QCOMPARE(folders_.Folders()[0].path, (Path("one") + Sep()).toStdString());
    if (HasLink()) QCOMPARE(folders_.Folders()[1].path, (Path("alias") + Sep()).toStdString());
    QCOMPARE(refused.size(), size_t{HasLink() ? 2u : 3u});
    QCOMPARE(refused[0].reason, std::string("not a folder"));
    QCOMPARE(refused[1].path, Path("gone").toStdString());
    QCOMPARE(panel.Grid().currentIndex().row(), 0);  // "one" again: selected, not added
  }

  // Tab leaves the list for "Add Folder", "Remove Folder" and "Scan subfolders"; Delete removes
  // the selected rows.
  void TheKeyboard() {
    FoldersPanel panel(Env::Default(), folders_, *settings_, prompter_);
    panel.show();
    QApplication::setActiveWindow(&panel);
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    panel.AddFolders({Path("one").toStdString(), Path("two").toStdString()});
    panel.Grid().setFocus();
    for (QWidget* next : std::initializer_list<QWidget*>{&panel.AddButton(), &panel.RemoveButton(),
                                                         &panel.RecurseBox()}) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), next);
    }
    panel.Grid().setFocus();
    panel.Grid().selectRow(0);
    QTest::keyClick(&panel.Grid(), Qt::Key_Delete);
    QCOMPARE(folders_.rowCount(), 1);
    QCOMPARE(folders_.Folders()[0].path, (Path("two") + Sep()).toStdString());
  }

  // "Scan subfolders" is the setting, changed in memory at once.
  void ScanSubfoldersIsTheSetting() {
    FoldersPanel panel(Env::Default(), folders_, *settings_, prompter_);
    QVERIFY(panel.RecurseBox().isChecked());
    panel.RecurseBox().click();
    QVERIFY(!settings_->Options().scan.recurse);
    settings_->Update([](AppSettings::Values& v) { v.options.scan.recurse = true; });
    QVERIFY(panel.RecurseBox().isChecked());
  }
};

}  // namespace quillane

QTEST_MAIN(quillane::FoldersPanelTest)
#include "FoldersPanelTest.moc"
