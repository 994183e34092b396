#include <QtTest>

#include "gui/common/PanelSplitter.h"

namespace quillane {

class PanelSplitterTest : public QObject {
  Q_OBJECT

  // A 1000-pixel splitter: a left area and the panel it sizes on the right.
  static std::unique_ptr<PanelSplitter> Splitter() {
    auto splitter = std::make_unique<PanelSplitter>(Qt::Horizontal, 20);
    splitter->addWidget(new QWidget);
    splitter->addWidget(new QWidget);
    splitter->setCollapsible(0, false);
    splitter->resize(1000, 400);
    splitter->setSizes({694, 300});
    splitter->show();
    return splitter;
  }

 private slots:
  void APanelShrinksFromItsThresholdAndGrowsBelowItsLimit() {
    const struct {
      int current, proposed;
      bool accepted;
    } cases[] = {
        {300, 250, true},   // at least the threshold: may shrink, even below it
        {280, 279, true},
        {279, 200, false},  // below the threshold: no further shrinking
        {300, 339, true},   // grows below the limit
        {300, 340, false},
        {300, 300, false},  // not a move
    };
    for (const auto& c : cases)
      QCOMPARE(AcceptPanelSize(c.current, c.proposed, 280, 340), c.accepted);
  }

  void ADoubleClickFoldsThePanelAndBringsItBackAtItsDraggedSize() {
    auto splitter = Splitter();
    splitter->DragHandleTo(760);
    const int dragged = splitter->PanelSize();
    QCOMPARE(dragged, 1000 - 760 - splitter->handleWidth());
    // As the window system delivers it: press, release, press, double click, release; on the
    // grip, where a single click toggles too.
    QSplitterHandle* handle = splitter->handle(1);
    auto double_click = [&] {
      QTest::mouseDClick(splitter->windowHandle(), Qt::LeftButton, {},
                         handle->mapTo(splitter.get(), handle->rect().center()));
      QTest::qWait(QApplication::doubleClickInterval() + 100);
    };
    double_click();
    QVERIFY(splitter->PanelFolded());
    double_click();
    QCOMPARE(splitter->PanelSize(), dragged);
  }

  void AClickOnTheGripFoldsAndAClickBesideItDoesNot() {
    auto splitter = Splitter();
    QSplitterHandle* handle = splitter->handle(1);
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(3, 2));  // the end of the bar
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QCOMPARE(splitter->PanelSize(), 300);
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(3, handle->height() / 2));
    QTRY_VERIFY(splitter->PanelFolded());
  }

  void ARefusedDragLeavesThePanelAsItWas() {
    auto splitter = Splitter();
    splitter->SetSizeRule([](int current, int proposed) {
      return AcceptPanelSize(current, proposed, 280, 1000 - 660);
    });
    splitter->DragHandleTo(500);  // the panel would take 494 pixels
    QCOMPARE(splitter->PanelSize(), 300);
    splitter->DragHandleTo(680);  // 314 is below the limit
    QCOMPARE(splitter->PanelSize(), 314);
  }
};

}  // namespace quillane

QTEST_MAIN(quillane::PanelSplitterTest)
#include "PanelSplitterTest.moc"
