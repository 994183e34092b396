/*
 * Checks the model behind the list of folders: how entries are added, ticked and removed, and how
 * a drop of URLs is sorted into a project and folders. The tests that need a model build their
 * own, so nothing carries over between them, while the drop test calls a static function on files
 * it creates. Results are read back through the model's roles and through the entries underneath.
 */
#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QtTest>

#include "SystemPaths.h"
#include "gui/folders/FolderListModel.h"

namespace quillane {

class FolderListModelTest : public QObject {
  Q_OBJECT

 private slots:
  void AListedFolderIsFoundNotAddedAgain() {
    FolderListModel model;
    // The tester listens to the model's signals and fails the test when they break Qt's item model
    // rules, so it has to exist before the first folder is added.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.AddFolder(SysBytes("/data")), 0);
    QCOMPARE(model.AddFolder(SysBytes("/other/")), 1);
    // AddFolder returns the entry's row. "/data" is stored as "/data/", so this spelling matches
    // row 0 and the count stays at 2.
    QCOMPARE(model.AddFolder(SysBytes("/data/")), 0);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, FolderListModel::kPathColumn).data().toString(), Sys("/data/"));
    QCOMPARE(model.Folders()[0].flags, FolderFlags{});
  }

  void CheckBoxesSetTheEntrysOptions() {
    FolderListModel model;
    model.AddFolder(SysBytes("/data"));
    QVERIFY(model.setData(model.index(0, FolderListModel::kNoSelfScanColumn), Qt::Checked, Qt::CheckStateRole));
    // Each option column sets its own bit: this one gives 2, and ticking the exclude column adds
    // 1, making 3 without clearing the first.
    QCOMPARE(model.Folders()[0].flags.Bits(), 2);
    QVERIFY(model.setData(model.index(0, FolderListModel::kExcludeColumn), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(model.Folders()[0].flags.Bits(), 3);
    QVERIFY(!model.setData(model.index(0, FolderListModel::kPathColumn), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(model.index(0, FolderListModel::kExcludeColumn).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
  }

  void RemovingSelectsTheRowThatTookThePlace_data() {
    QTest::addColumn<QList<int>>("removed");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("selected");
    // Taking rows 4 and 2 from f0 to f4 leaves f0, f1, f3. The lowest removed row decides the
    // selection, so row 2, now f3, is expected.
    QTest::newRow("rows 2 and 4 of five") << QList<int>{4, 2} << 3 << 2;
    // No row moves up into place 4, so the selection falls back to the new last row, 3.
    QTest::newRow("the last row") << QList<int>{4} << 4 << 3;
    QTest::newRow("every row") << QList<int>{0, 1, 2, 3, 4} << 0 << -1;
    // -1 means no row to select, here because nothing was removed although five rows remain.
    QTest::newRow("nothing") << QList<int>{} << 5 << -1;
  }
  void RemovingSelectsTheRowThatTookThePlace() {
    QFETCH(QList<int>, removed);
    QFETCH(int, left);
    QFETCH(int, selected);
    FolderListModel model;
    for (int i = 0; i < 5; ++i)
      model.AddFolder(SysBytes("/f") + std::to_string(i));
    QCOMPARE(model.RemoveRows(std::vector<int>(removed.begin(), removed.end())), selected);
    QCOMPARE(model.rowCount(), left);
    if (left == 3) QCOMPARE(model.Folders()[2].path, SysBytes("/f3/"));
  }

  void ADropNamesItsProjectAndItsOtherLocalItemsInOrder() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("one"));
    QVERIFY(QDir(dir.path()).mkdir("two"));
    for (const char* name : {"file.txt", "saved.QWPJ", "other.qwpj"}) {
      QFile file(dir.filePath(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QList<QUrl> urls{QUrl::fromLocalFile(dir.filePath("one")), QUrl::fromLocalFile(dir.filePath("file.txt")),
                           QUrl::fromLocalFile(dir.filePath("saved.QWPJ")), QUrl::fromLocalFile(dir.filePath("gone")),
                           QUrl("https://example.org/"), QUrl::fromLocalFile(dir.filePath("other.qwpj")),
                           QUrl::fromLocalFile(dir.filePath("two"))};
    // Which of the others may be added is the folder list's own check (FoldersPanel).
    const DroppedItems dropped = FolderListModel::Dropped(urls);
    // The suffix matches in any letter case, and the first project in URL order wins. The second
    // one, "other.qwpj", stays among the folders, as do the plain file and the missing "gone"; the
    // web address is dropped.
    QCOMPARE(dropped.project, Native(dir.filePath("saved.QWPJ")));
    QCOMPARE(dropped.folders, (std::vector<std::string>{Native(dir.filePath("one")),
                                                       Native(dir.filePath("file.txt")),
                                                       Native(dir.filePath("gone")),
                                                       Native(dir.filePath("other.qwpj")),
                                                       Native(dir.filePath("two"))}));
  }
};

}  // namespace quillane

QTEST_GUILESS_MAIN(quillane::FolderListModelTest)
#include "FolderListModelTest.moc"
