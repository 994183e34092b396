/*
 * Checks what the results grid's model reports for a small in-memory result: texts, colours,
 * fonts, check boxes and row order. A test typically builds a Results, hands its address to a
 * ResultsModel, changes records or the appearance, then reads the cells back through index() and
 * data() as a view would. The tests share no state. The Results is declared before the model, so
 * it is destroyed after it and the pointer given to SetResult stays valid for the model's whole
 * life.
 */
#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QtTest>

#include "ResultsFixture.h"
#include "gui/results/ResultsModel.h"

namespace quillane {

// Qt Test runs the private slots one by one. A failed QCOMPARE or QVERIFY returns from its slot,
// so the checks below it are skipped while the other tests still run.
class ResultsModelTest : public QObject {
  Q_OBJECT

 private slots:
  void RowsFollowTheGroupsAndAlternateColours() {
    // The empty group 2 takes no row and uses up no shade: group 3 directly follows group 1 and
    // gets the second colour, though both numbers are odd.
    Results r({2, 0, 3});
    ResultsModel model(Env::Default());
    // Attached before SetResult, so that the tester also watches the model go from empty to
    // filled.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetResult(&r.result);
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.columnCount(), 9);
    const QColor first(224, 224, 224), second(204, 204, 221);
    const QColor expected[] = {first, first, second, second, second};
    for (int row = 0; row < 5; ++row)
      for (int column = 0; column < model.columnCount(); ++column)
        QCOMPARE(model.index(row, column).data(Qt::BackgroundRole).value<QColor>(), expected[row]);
    QCOMPARE(model.index(0, ResultsModel::kNameColumn).data().toString(), QString("g1-0.txt"));
    QCOMPARE(model.index(2, ResultsModel::kNameColumn).data().toString(), QString("g3-0.txt"));
    QCOMPARE(model.index(2, ResultsModel::kFolderColumn).data().toString(), QString::fromStdString(test::SystemPath("/data/3/")));
    QCOMPARE(model.index(2, ResultsModel::kGroupColumn).data().toInt(), 3);
    // Equal-content files have no similarity of their own: they show 100.
    QCOMPARE(model.index(0, ResultsModel::kSimilarityColumn).data().toInt(), 100);
    QCOMPARE(model.index(0, ResultsModel::kSizeColumn).data().toString(), QString("1000 bytes"));
    // The role holds a set of flags, so the horizontal bit is masked out and the vertical
    // alignment is left open.
    QCOMPARE(model.index(0, ResultsModel::kSizeColumn).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
             int(Qt::AlignRight));
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QString("File size"));
    QVERIFY(!model.index(0, ResultsModel::kNameColumn).data(Qt::DecorationRole).value<QIcon>().isNull());
  }

  void TextsAreComputedFromTheRecordNotCopied() {
    Results r({2});
    ResultsModel model(Env::Default());
    model.SetResult(&r.result);
    // For the two rows here the limit is 32 bytes, which leaves room for a pointer and a little
    // more per row but not for stored texts.
    QVERIFY(model.ReservedBytes() <= 16 * size_t(model.rowCount()));
    // A record renamed behind the model shows its new name without a rebuild.
    model.RecordAt(1)->Relocate("/elsewhere/renamed.bin");
    QCOMPARE(model.index(1, ResultsModel::kNameColumn).data().toString(), QString("renamed.bin"));
    QCOMPARE(model.index(1, ResultsModel::kFolderColumn).data().toString(), QString("/elsewhere/"));
    model.RecordAt(1)->size = 5;
    QCOMPARE(model.index(1, ResultsModel::kSizeColumn).data().toString(), QString("5 bytes"));
  }

  // A copy on another member's blocks says so on its size, which shows in italics.
  void AFileOnAnothersBlocksSaysItFreesNothing() {
    Results r({2});
    ResultsModel model(Env::Default());
    model.SetResult(&r.result);
    // One index serves for the reads before and after the change: nothing resets the model, and
    // data() looks at the record on each call.
    const QModelIndex size = model.index(1, ResultsModel::kSizeColumn);
    QVERIFY(size.data(Qt::ToolTipRole).isNull());
    QVERIFY(!size.data(Qt::FontRole).value<QFont>().italic());
    model.RecordAt(1)->shares_blocks = true;
    QVERIFY(size.data(Qt::ToolTipRole).toString().contains("frees nothing"));
    QVERIFY(size.data(Qt::FontRole).value<QFont>().italic());
    QVERIFY(!model.index(0, ResultsModel::kSizeColumn).data(Qt::FontRole).value<QFont>().italic());
  }

  void SimilarityShowsTruncatedPercent() {
    QCOMPARE(SimilarityPercent(0.0f), 100);
    // The product is about 94.9999988 and has to be truncated before it is rounded to a float:
    // floats near 95 lie about 0.0000076 apart, so a float product would become 95.
    QCOMPARE(SimilarityPercent(0.95f), 94);  // 0.95f is just below 0.95
    QCOMPARE(SimilarityPercent(1.0f), 100);
    QCOMPARE(SimilarityPercent(0.5f), 50);
  }

  void ACheckBoxSetsAUserMarkAndClearingRemovesAnyMark() {
    Results r({3});
    ResultsModel model(Env::Default());
    model.SetResult(&r.result);
    QSignalSpy toggled(&model, &ResultsModel::MarkToggled);
    const QModelIndex box = model.index(1, ResultsModel::kCheckColumn);
    QVERIFY(model.flags(box) & Qt::ItemIsUserCheckable);
    QVERIFY(!(model.flags(model.index(1, 1)) & Qt::ItemIsUserCheckable));
    QVERIFY(model.setData(box, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(model.RecordAt(1)->mark, Mark::ByUser);
    QCOMPARE(box.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(toggled.count(), 1);
    // Written straight to the record, so the box has to clear a mark that was not set through the
    // model.
    model.RecordAt(2)->mark = Mark::ByRule;
    QVERIFY(model.setData(model.index(2, 0), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(model.RecordAt(2)->mark, Mark::None);
    // U: the whole group loses its marks.
    model.UncheckGroupAt(0);
    // Only row 1 was still marked, yet the call named row 0: any row stands for its whole group,
    // marked itself or not.
    for (int row = 0; row < 3; ++row)
      QCOMPARE(model.RecordAt(row)->mark, Mark::None);
  }

  void UserMarksAreGreenishAndBoldWhenAsked() {
    Results r({2});
    ResultsModel model(Env::Default());
    model.SetResult(&r.result);
    model.RecordAt(0)->mark = Mark::ByUser;
    model.RecordAt(1)->mark = Mark::ByRule;
    ResultsAppearance look;
    look.user_marks_colored = true;
    look.user_marks_bold = true;
    // With the 224 grey the mix gives (201, 213, 201): 51520 / 256 and 54720 / 256, with the
    // fractions dropped.
    model.SetAppearance(look);
    // (25 * green + 230 * base) / 256 per channel.
    QCOMPARE(model.index(0, 1).data(Qt::BackgroundRole).value<QColor>(),
             QColor(230 * 224 / 256, (25 * 128 + 230 * 224) / 256, 230 * 224 / 256));
    QCOMPARE(model.index(1, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(224, 224, 224));
    QVERIFY(model.index(0, ResultsModel::kNameColumn).data(Qt::FontRole).value<QFont>().bold());
    // An invalid value leaves the font to the view; bold does not reach this column even on a
    // user-marked row.
    QVERIFY(!model.index(0, ResultsModel::kAccessedColumn).data(Qt::FontRole).isValid());
    QVERIFY(!model.index(1, ResultsModel::kNameColumn).data(Qt::FontRole).isValid());
  }

  void SortingOrdersWholeGroups() {
    Results r({2, 3, 2});
    // Group 1 holds the largest files (5 GiB), group 2 1 GiB, group 3 small ones.
    for (int i = 0; i < 2; ++i) r.result.groups[0]->items[i]->size = 5LL << 30;
    // The LL matters: 5 << 30 does not fit in 32 bits, and cut to 32 bits 5 GiB would read as 1
    // GiB, a tie with group 2.
    for (int i = 0; i < 3; ++i) r.result.groups[1]->items[i]->size = 1LL << 30;
    ResultsModel model(Env::Default());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetResult(&r.result);
    model.sort(ResultsModel::kSizeColumn, Qt::AscendingOrder);
    QList<int> groups;
    for (int row = 0; row < model.rowCount(); ++row)
      groups.append(model.index(row, ResultsModel::kGroupColumn).data().toInt());
    QCOMPARE(groups, (QList<int>{3, 3, 2, 2, 2, 1, 1}));
    // Colours still alternate by group, in the new order.
    QCOMPARE(model.index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(224, 224, 224));
    QCOMPARE(model.index(2, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(204, 204, 221));
    model.sort(ResultsModel::kGroupColumn, Qt::DescendingOrder);
    QCOMPARE(model.index(0, ResultsModel::kGroupColumn).data().toInt(), 3);
    QCOMPARE(model.index(6, ResultsModel::kGroupColumn).data().toInt(), 1);
  }

  void WithoutWholeGroupsRowsInterleave() {
    Results r({2, 2});
    r.result.groups[0]->items[0]->size = 10;
    r.result.groups[0]->items[1]->size = 40;
    r.result.groups[1]->items[0]->size = 20;
    r.result.groups[1]->items[1]->size = 30;
    ResultsModel model(Env::Default());
    ResultsAppearance look;
    look.keep_groups_whole = false;
    model.SetAppearance(look);
    model.SetResult(&r.result);
    model.sort(ResultsModel::kSizeColumn, Qt::AscendingOrder);
    QList<int> groups;
    for (int row = 0; row < 4; ++row)
      groups.append(model.index(row, ResultsModel::kGroupColumn).data().toInt());
    // By size the rows are 10, 20, 30 and 40, so the two files of group 1 end up around those of
    // group 2.
    QCOMPARE(groups, (QList<int>{1, 2, 2, 1}));
    // Each row keeps its group's colour.
    QCOMPARE(model.index(1, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(204, 204, 221));
    QCOMPARE(model.index(3, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(224, 224, 224));
  }

  // A selected file stays selected whatever the grid is sorted by: its row moves with it.
  void TheSelectionFollowsItsFileThroughSorts() {
    for (bool whole : {true, false}) {
      Results r({2, 3, 2});
      int size = 1;
      // Gives the seven files the distinct sizes 19, 38, 57, 76, 95, 14 and 33, so sorting by size
      // really moves rows. The file in row 3 has 76, the second largest, and goes to row 1 when
      // groups are not kept whole.
      for (const auto& record : r.result.files) record->size = 7919 * size++ % 100;
      ResultsModel model(Env::Default());
      ResultsAppearance look;
      look.keep_groups_whole = whole;
      model.SetAppearance(look);
      model.SetResult(&r.result);
      // A selection model holds persistent indexes, which follow a file only if sort() updates
      // them along with the rows.
      QItemSelectionModel selection(&model);
      // The record's address identifies the file, since its row number changes with the sort.
      const FileRecord* chosen = model.RecordAt(3);
      selection.setCurrentIndex(model.index(3, 1), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      for (int column : {int(ResultsModel::kSizeColumn), int(ResultsModel::kNameColumn), int(ResultsModel::kGroupColumn)}) {
        model.sort(column, Qt::DescendingOrder);
        const QModelIndexList rows = selection.selectedRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(model.RecordAt(rows[0].row()), chosen);
        // The current index is kept apart from the selection and could be lost on its own.
        QCOMPARE(model.RecordAt(selection.currentIndex().row()), chosen);
      }
    }
  }

  // The sorted column is drawn a little darker; a dark palette gets dark group colours and its
  // own light text, a light one the results' two light greys with black text.
  void ColoursFollowTheSortAndThePalette() {
    Results r({2});
    ResultsModel model(Env::Default());
    model.SetResult(&r.result);
    model.sort(ResultsModel::kSizeColumn, Qt::AscendingOrder);
    QCOMPARE(model.SortedColumn(), int(ResultsModel::kSizeColumn));
    // 53760 / 256 is 210 in each channel: 15 parts of black to 240 parts of the group's grey.
    const QColor darker(15 * 0 + 240 * 224 / 256, 240 * 224 / 256, 240 * 224 / 256);
    QCOMPARE(model.index(0, ResultsModel::kSizeColumn).data(Qt::BackgroundRole).value<QColor>(), darker);
    QCOMPARE(model.index(0, ResultsModel::kNameColumn).data(Qt::BackgroundRole).value<QColor>(), QColor(224, 224, 224));

    // Starts from the model's own appearance, so that only the colours change.
    ResultsAppearance look = model.Appearance();
    SetColorsFor(look, QColor(30, 30, 30), QColor(235, 235, 235));
    model.SetAppearance(look);
    const QColor text = model.index(0, 1).data(Qt::ForegroundRole).value<QColor>();
    const QColor shade0 = model.index(0, 1).data(Qt::BackgroundRole).value<QColor>();
    QCOMPARE(text, QColor(235, 235, 235));
    QVERIFY(shade0.lightness() < 128);
    QVERIFY(look.group_colors[0] != look.group_colors[1]);
    // Applied to the look that already holds dark colours: the light greys must replace them, not
    // merely be the defaults.
    SetColorsFor(look, QColor(Qt::white), QColor(Qt::black));
    QCOMPARE(look.group_colors[1], QColor(204, 204, 221));
    QCOMPARE(look.text, QColor(Qt::black));
  }

  void NamesThatAreNotUtf8ShowReplacementCharacters() {
    Results r({2});
    // The byte E9 opens a three-byte sequence in UTF-8, but a dot follows it, so it cannot be
    // decoded. The dot also ends the hex escape.
    r.result.groups[0]->items[0]->Relocate(std::string("/data/caf\xe9.txt"));
    ResultsModel model(Env::Default());
    model.SetResult(&r.result);
    const QString shown = model.index(0, ResultsModel::kNameColumn).data().toString();
    QVERIFY(shown.contains(QChar::ReplacementCharacter));
    // Only the shown text is lossy. The record keeps the exact bytes, without which the file could
    // not be found on disk again.
    QCOMPARE(model.RecordAt(0)->FullPath(), std::string("/data/caf\xe9.txt"));
  }
};

}  // namespace quillane

// Creates the application object that the fonts and icons above need. The .moc file is included
// after it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(quillane::ResultsModelTest)
#include "ResultsModelTest.moc"
