// The results grid as the keyboard and the mouse drive it, its layout and its colours.
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "ResultsFixture.h"
#include "gui/results/NameDelegate.h"
#include "gui/results/ResultsModel.h"
#include "gui/results/ResultsView.h"

namespace quillane {

class ResultsViewTest : public QObject {
  Q_OBJECT

 private slots:
  // Space marks as the user and unmarks whatever marked; the arrows and B/F jump to the first
  // file of the next or previous group (the ends stop at the first and last rows); Enter asks
  // to open the file.
  void TheKeys() {
    Results r({2, 3, 2});
    ResultsModel model(Env::Default());
    model.SetResult(&r.result);
    ResultsView view(model);
    view.show();
    view.setFocus();
    view.setCurrentIndex(model.index(0, ResultsModel::kNameColumn));
    model.RecordAt(0)->mark = Mark::ByRule;
    QTest::keyClick(&view, Qt::Key_Space);
    QCOMPARE(model.RecordAt(0)->mark, Mark::None);
    QTest::keyClick(&view, Qt::Key_Space);
    QCOMPARE(model.RecordAt(0)->mark, Mark::ByUser);

    struct Step {
      Qt::Key key;
      int row;
    };
    const Step steps[] = {{Qt::Key_Right, 2}, {Qt::Key_F, 5}, {Qt::Key_Right, 6}, {Qt::Key_Right, 6},
                          {Qt::Key_Left, 2},  {Qt::Key_B, 0}, {Qt::Key_Left, 0}};
    for (const Step& step : steps) {
      QTest::keyClick(&view, step.key);
      QCOMPARE(view.currentIndex().row(), step.row);
      QCOMPARE(view.selectionModel()->selectedRows().size(), 1);
    }
    // From inside a group Left goes to the first row of the group before.
    view.setCurrentIndex(model.index(4, ResultsModel::kNameColumn));
    QTest::keyClick(&view, Qt::Key_Left);
    QCOMPARE(view.currentIndex().row(), 0);

    QSignalSpy open(&view, &ResultsView::OpenRequested);
    view.setCurrentIndex(model.index(3, ResultsModel::kSizeColumn));
    QTest::keyClick(&view, Qt::Key_Return);
    QCOMPARE(open.count(), 1);
    QCOMPARE(open[0][0].toInt(), 3);
  }

  // The header's menu hides and shows the columns after the check boxes and tells which show;
  // the room the columns leave goes to the name and folder columns, and the stored layout keeps
  // the widths the user gave them.
  void ColumnsTheirMenuAndTheSpareWidth() {
    Results r({2});
    ResultsModel model(Env::Default());
    model.SetResult(&r.result);
    ResultsView view(model);
    view.LoadLayout(StoreData(), 0x7FFFFFFF);
    view.resize(2000, 300);
    view.show();
    QHeaderView* header = view.horizontalHeader();
    QTRY_VERIFY(header->length() >= view.viewport()->width() - 1);
    QVERIFY(header->sectionSize(ResultsModel::kNameColumn) > 300);
    StoreData stored;
    view.SaveLayout(stored);
    const int own_name_width = stored.ReadInteger("Grid\\Columns Sizes", "Column1", 0);
    QVERIFY(own_name_width > 0 && own_name_width < header->sectionSize(ResultsModel::kNameColumn));
    // Narrower again: the columns give back what they were given.
    view.resize(400, 300);
    QTRY_COMPARE(header->sectionSize(ResultsModel::kNameColumn), own_name_width);

    QSignalSpy shown(&view, &ResultsView::ColumnsShown);
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(menu != nullptr);
      QCOMPARE(menu->actions().size(), 8);  // every column but the check boxes
      QCOMPARE(menu->actions()[2]->text(), QString("File size"));
      menu->actions()[2]->trigger();
      menu->close();
    });
    emit header->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(header->isSectionHidden(ResultsModel::kSizeColumn));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown[0][0].toUInt(), 0x7FFFFFFFu & ~(1u << ResultsModel::kSizeColumn));

    // A "Columns" value with bit 3 clear hides "File size" whatever the stored layout says.
    ResultsView again(model);
    StoreData visible;
    visible.WriteString("Grid\\Visible Columns", "Column3", "true");
    visible.WriteInteger("Grid\\Common", "ColumnsCount", 9);
    again.LoadLayout(visible, 0x7FFFFFFF & ~(1u << 3));
    QVERIFY(again.horizontalHeader()->isSectionHidden(ResultsModel::kSizeColumn));
  }

  // The date columns are as wide as the locale's widest date and time need.
  void DateColumnsFitTheLocalesDates() {
    Results r({2});
    ResultsModel model(Env::Default());
    model.SetResult(&r.result);
    ResultsView view(model);
    view.LoadLayout(StoreData(), 0x7FFFFFFF);
    const int needed = view.fontMetrics().horizontalAdvance(model.WidestDateText());
    for (int column : {int(ResultsModel::kCreatedColumn), int(ResultsModel::kModifiedColumn),
                       int(ResultsModel::kAccessedColumn)})
      QVERIFY(view.columnWidth(column) > needed);
  }

  // With 12,345 files collected the row numbers take the width of "00000" and 2 pixels.
  void RowNumbersAreAsWideAsTheFileCount() {
    const QFontMetrics metrics(QApplication::font());
    QCOMPARE(NameDelegate::NumberAreaWidth(metrics, 12345), metrics.horizontalAdvance("00000") + 2);
    QCOMPARE(NameDelegate::NumberAreaWidth(metrics, 0), metrics.horizontalAdvance("0") + 2);
  }

  // A dark palette gives the grid dark group colours with the palette's light text.
  void TheGridFollowsThePalette() {
    Results r({2, 2});
    ResultsModel model(Env::Default());
    model.SetResult(&r.result);
    ResultsView view(model);
    QPalette dark = view.palette();
    dark.setColor(QPalette::Base, QColor(35, 35, 38));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    view.setPalette(dark);
    const QColor background = model.index(0, 1).data(Qt::BackgroundRole).value<QColor>();
    const QColor text = model.index(0, 1).data(Qt::ForegroundRole).value<QColor>();
    QVERIFY(background.lightness() < 100);
    QVERIFY(text.lightness() - background.lightness() > 100);
  }
};

}  // namespace quillane

QTEST_MAIN(quillane::ResultsViewTest)
#include "ResultsViewTest.moc"
