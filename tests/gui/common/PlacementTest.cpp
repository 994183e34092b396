/*
 * Checks how a window's place is written to a settings store, read back, and corrected when no
 * screen shows it. SavePlacement encodes the edges as text in a StoreData, and RestorePlacement
 * turns that text into a geometry or a maximized state, falling back on the designed rectangle.
 * KeepOnScreen is tested apart, on plain rectangles. Each test builds its own store, so the order
 * of the tests does not matter.
 */
#include <QtTest>

#include "gui/common/Placement.h"

namespace quillane {

class PlacementTest : public QObject {
  Q_OBJECT

  const QRect designed{100, 100, 974, 677};
  const QRect desktop{0, 0, 1920, 1080};

  // SavePlacement runs first so that the entry exists with the type it gives; its text is then
  // overwritten. That way edges that form no sensible rectangle, such as a left of 5000 with a
  // right of -3, are stored just as given.
  static StoreData Stored(StoredPlacement p) {
    StoreData data;
    SavePlacement(data, "MainForm", "MainForm", QRect(p.left, p.top, p.right - p.left, p.bottom - p.top),
                  false);
    data.keys["MainForm"]["MainForm"].text = EncodePlacement(p);
    return data;
  }

 private slots:
  void FirstRunMaximisesOnlyTheMainWindow() {
    StoreData empty;
    QVERIFY(RestorePlacement(empty, "MainForm", "MainForm", true, designed, desktop).maximized);
    RestoredPlacement picker = RestorePlacement(empty, "BrowseForm", "BrowseForFoldersForm", false, designed, desktop);
    QVERIFY(!picker.maximized);
    QCOMPARE(picker.geometry, designed);
  }

  void TopOfMinus999MaximisesWhateverTheRest() {
    StoreData data = Stored({5000, kMaximizedTop, -3, 7});
    QVERIFY(RestorePlacement(data, "MainForm", "MainForm", true, designed, desktop).maximized);
  }

  void RoundTripsThroughTheStore() {
    StoreData data;
    SavePlacement(data, "MainForm", "MainForm", QRect(10, 20, 800, 600), false);
    const StoredValue* value = data.Find("MainForm", "MainForm");
    QVERIFY(value != nullptr);
    QCOMPARE(value->type, ValueType::Binary);
    QCOMPARE(value->text.size(), size_t{16});
    RestoredPlacement placed = RestorePlacement(data, "MainForm", "MainForm", true, designed, desktop);
    QVERIFY(!placed.maximized);
    QCOMPARE(placed.geometry, QRect(10, 20, 800, 600));
    // The maximized state has no entry of its own: it is saved as kMaximizedTop in place of the
    // top edge.
    SavePlacement(data, "MainForm", "MainForm", QRect(10, 20, 800, 600), true);
    QCOMPARE(DecodePlacement(data.Find("MainForm", "MainForm")->text).top, kMaximizedTop);
  }

  void EdgesOffTheDesktopKeepTheDesignedOnes() {
    // Left and top beyond the desktop are not taken; right and bottom still size the window.
    StoreData data = Stored({1915, 1075, 2515, 1475});
    // Left 1915 and top 1075 are 5 pixels short of the desktop's 1920 and 1080 and are still
    // refused, so a margin applies. The size comes from the stored edges: 2515 - 1915 = 600 and
    // 1475 - 1075 = 400.
    RestoredPlacement placed = RestorePlacement(data, "MainForm", "MainForm", true, designed, desktop);
    QCOMPARE(placed.geometry.topLeft(), designed.topLeft());
    QCOMPARE(placed.geometry.size(), QSize(600, 400));
    // A damaged value reads as zeros: nothing of it is taken but the origin.
    data.keys["MainForm"]["MainForm"].text = "short";
    placed = RestorePlacement(data, "MainForm", "MainForm", true, designed, desktop);
    QCOMPARE(placed.geometry, QRect(QPoint(0, 0), designed.size()));
  }

  void AWindowOnNoScreenIsCentredAndShrunk() {
    const QRect primary_work(0, 0, 1280, 1000);
    QRect lost(3000, 2000, 1600, 900);
    // The width is cut from 1600 to the work area's 1280, while 900 fits into its 1000. Centring
    // uses the work area, not the 1024-pixel screen, so the top lands at (1000 - 900) / 2 = 50.
    QRect kept = KeepOnScreen(lost, {QRect(0, 0, 1280, 1024)}, primary_work);
    QCOMPARE(kept.size(), QSize(1280, 900));
    QCOMPARE(kept.center(), primary_work.center());
    QRect visible(100, 100, 800, 600);
    QCOMPARE(KeepOnScreen(visible, {QRect(0, 0, 1280, 1024)}, primary_work), visible);
  }
};

}  // namespace quillane

QTEST_APPLESS_MAIN(quillane::PlacementTest)
#include "PlacementTest.moc"
