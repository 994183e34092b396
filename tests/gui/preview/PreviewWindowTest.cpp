// The preview window over a scanned result: stepping through the grid's rows with its buttons
// and keys, marking the shown file as the user, its caption, a file gone meanwhile, the side by
// side view of a text and its group's kept copy, and its place kept between runs.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "SystemPaths.h"
#include "FakeServices.h"
#include "PreviewFiles.h"
#include "engine/FileRecord.h"
#include "gui/common/Placement.h"
#include "gui/preview/ImageView.h"
#include "gui/preview/PreviewWidget.h"
#include "gui/preview/PreviewWindow.h"
#include "gui/preview/TextCompareView.h"
#include "gui/results/ResultsModel.h"
#include "gui/results/ResultsView.h"
#include "gui/scan/ScanController.h"
#include "gui/settings/AppSettings.h"

namespace quillane {

// init() writes two pairs of equal files, scans them and hands the result to the grid, so each
// test starts with four rows in two groups. Keys and buttons are then tried inside the window's
// own event loop, through WhileOpen.
class PreviewWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  Env& env_ = Env::Default();
  FakeDesktop desktop_;
  FakePrompter prompter_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<AppSettings> settings_;
  std::unique_ptr<ScanController> scans_;
  std::unique_ptr<ResultsModel> model_;
  std::unique_ptr<ResultsView> grid_;
  // Declared last and so destroyed first, before the grid, settings and prompter it was given.
  std::unique_ptr<PreviewWindow> window_;

  // The order of the rows is up to the scan, so tests look files up by path; -1 means that no row
  // has it.
  int RowOf(const QString& name) {
    for (int row = 0; row < model_->rowCount(); ++row)
      if (model_->RecordAt(row)->FullPath() == Native(dir_.filePath("tree/" + name))) return row;
    return -1;
  }
  // Opens the window on row and runs body while it is shown; the window is closed after it.
  void WhileOpen(int row, const std::function<void()>& body) {
    // Set from inside the window's loop and checked after Open(), so a window that never ran its
    // loop fails the test, where the body would otherwise be skipped in silence.
    bool ran = false;
    // Queued before Open(), which blocks until the window closes. With window_ as its context the
    // call is dropped if the window is destroyed first.
    QTimer::singleShot(0, window_.get(), [&] {
      window_->activateWindow();
      // A failing check returns from the function it stands in. In a lambda of its own it leaves
      // just that lambda, so reject() below still runs and Open() can return.
      [&] {
        // Waits for the window to be active, as the bodies send it keys and depend on focus.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        body();
      }();
      ran = true;
      window_->reject();
    });
    window_->Open(row);
    QVERIFY(ran);
  }

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    // Some tests delete or rewrite files of the tree, so it is built anew for each one.
    QDir(dir_.filePath("tree")).removeRecursively();
    WriteFile(dir_.filePath("tree/a/one.png"), PngBytes());
    WriteFile(dir_.filePath("tree/b/one.png"), PngBytes());
    // 1014 letters and the ten bytes of "\nlast line" make 1024 bytes, the size the caption test
    // expects.
    WriteFile(dir_.filePath("tree/a/notes.txt"), QByteArray(1024 - 10, 'n') + "\nlast line");
    WriteFile(dir_.filePath("tree/b/notes.txt"), QByteArray(1024 - 10, 'n') + "\nlast line");
    QFile::remove(dir_.filePath("settings.xml"));
    store_ = std::make_unique<SettingsStore>(env_, Native(dir_.filePath("settings.xml")));
    settings_ = std::make_unique<AppSettings>(env_, *store_);
    settings_->Update([](AppSettings::Values& v) { v.preferences.show_protect_system_notice = false; });
    prompter_ = FakePrompter();
    // The window goes before the grid and the grid before the model, since each was built on the
    // next; replacing the model first would leave them pointing at one that is gone.
    window_.reset();
    grid_.reset();
    model_ = std::make_unique<ResultsModel>(env_);
    grid_ = std::make_unique<ResultsView>(*model_);
    scans_ = std::make_unique<ScanController>(
        ScanController::Services{env_, *settings_, prompter_, desktop_});
    // The spy is in place before the scan starts, so an early Idle is not missed.
    QSignalSpy idle(scans_.get(), &ScanController::Idle);
    QVERIFY(scans_->Start({{NativeFolder(dir_.filePath("tree")), {}}}, {}));
    QVERIFY(idle.wait(60000));
    // The model is given a pointer to the controller's result, so the controller has to live as
    // long as the model uses it.
    model_->SetResult(&scans_->Result());
    QCOMPARE(model_->rowCount(), 4);
    window_ = std::make_unique<PreviewWindow>(env_, *grid_, *settings_, prompter_);
  }
  void cleanup() {
    // The model is dropped here too, before the next init() replaces the controller whose result
    // it points to.
    window_.reset();
    grid_.reset();
    model_.reset();
  }

  void StepsThroughTheRowsWithTheGrid() {
    WhileOpen(0, [&] {
      QVERIFY(window_->isVisible());
      QVERIFY(!window_->PreviousButton().isEnabled());
      QVERIFY(window_->NextButton().isEnabled());
      QTest::keyClick(window_.get(), Qt::Key_Left);  // nothing before the first row
      QCOMPARE(window_->CurrentRow(), 0);
      QTest::keyClick(window_.get(), Qt::Key_Right);
      QCOMPARE(window_->CurrentRow(), 1);
      // The window moves the grid's current row along with its own, so the grid stands on the same
      // file after closing.
      QCOMPARE(grid_->currentIndex().row(), 1);
      // Page Down steps like the right arrow: two presses lead from row 1 to row 3, the last, and
      // a further press there changes nothing.
      QTest::keyClick(window_.get(), Qt::Key_PageDown);
      QTest::keyClick(window_.get(), Qt::Key_PageDown);
      QCOMPARE(window_->CurrentRow(), 3);
      QVERIFY(!window_->NextButton().isEnabled());
      QTest::keyClick(window_.get(), Qt::Key_PageDown);
      QCOMPARE(window_->CurrentRow(), 3);
      window_->PreviousButton().click();
      QCOMPARE(window_->CurrentRow(), 2);
      QCOMPARE(window_->CurrentFile(), model_->RecordAt(2));
    });
  }

  void CMarksTheShownFileAsTheUser() {
    // The scan's rule marked one file of each group; the other is the one kept.
    int kept = -1, marked = -1;
    // The conditional picks the variable to assign to: a marked row goes into `marked`, the other
    // into `kept`. Rows 0 and 1 form one group.
    for (int row = 0; row < 2; ++row) (model_->RecordAt(row)->Marked() ? marked : kept) = row;
    QVERIFY(kept >= 0 && marked >= 0);
    WhileOpen(kept, [&] {
      FileRecord* shown = model_->RecordAt(kept);
      QVERIFY(!window_->DuplicateBox().isChecked());
      QTest::keyClick(window_.get(), Qt::Key_C);
      QCOMPARE(shown->mark, Mark::ByUser);
      QVERIFY(window_->DuplicateBox().isChecked());
      // Reads the check box through the model as well, since the grid shows that and not the
      // record itself.
      QCOMPARE(model_->index(kept, ResultsModel::kCheckColumn).data(Qt::CheckStateRole).toInt(),
               static_cast<int>(Qt::Checked));
      // Return toggles the mark just as C does and must not close the window; the checks after it
      // still run with the window open.
      QTest::keyClick(window_.get(), Qt::Key_Return);
      QCOMPARE(shown->mark, Mark::None);
      QCOMPARE(model_->index(kept, ResultsModel::kCheckColumn).data(Qt::CheckStateRole).toInt(),
               static_cast<int>(Qt::Unchecked));
      // A rule's mark shows checked, and C takes it away.
      window_->Step(marked - kept);
      // The box shows checked for a mark of either origin, so the record is asked whose mark it
      // is. Toggling it leads to None and not to ByUser.
      QCOMPARE(model_->RecordAt(marked)->mark, Mark::ByRule);
      QVERIFY(window_->DuplicateBox().isChecked());
      QTest::keyClick(window_.get(), Qt::Key_C);
      QCOMPARE(model_->RecordAt(marked)->mark, Mark::None);
    });
  }

  void TheCaptionNamesThePathAndSize() {
    const int row = RowOf("a/notes.txt");
    WhileOpen(row, [&] {
      QCOMPARE(window_->windowTitle(), QDir::toNativeSeparators(dir_.filePath("tree/a/notes.txt")) + " - 1024 bytes");
      QCOMPARE(window_->Preview().Shown(), PreviewKind::Text);
      QVERIFY(!window_->ZoomLabel().isVisible());
    });
  }

  void AFileGoneIsSaidAndTheWindowStaysShut() {
    const int row = RowOf("b/one.png");
    QVERIFY(QFile::remove(dir_.filePath("tree/b/one.png")));
    bool opened = false;
    // A way out if the window should open after all: the timer would note it and close the window,
    // so Open() could not block the test.
    QTimer::singleShot(0, window_.get(), [&] {
      opened = window_->isVisible();
      window_->reject();
    });
    window_->Open(row);
    QCOMPARE(prompter_.errors, QStringList{"File not found!"});
    QVERIFY(!window_->isVisible());
    // Open() returned without running a loop, so the timer is still waiting. It has to run here,
    // while `opened`, which it refers to, still exists, and before the value is checked.
    QCoreApplication::processEvents();
    QVERIFY(!opened);
  }

  void ZoomIsShownForPictures() {
    WhileOpen(RowOf("a/one.png"), [&] {
      // Pictures are decoded in the background, so the kind is polled until the picture is on
      // screen.
      QTRY_COMPARE(window_->Preview().Shown(), PreviewKind::Image);
      QCOMPARE(window_->ZoomLabel().text(), QStringLiteral("Zoom Factor: 100%"));
      QTest::keyClick(window_.get(), Qt::Key_Plus);
      QTest::keyClick(window_.get(), Qt::Key_Plus);
      // Two steps of 1.25 make 1.5625, shown as 156%.
      QCOMPARE(window_->ZoomLabel().text(), QStringLiteral("Zoom Factor: 156%"));
      QVERIFY(window_->ZoomLabel().isVisible());
    });
  }

  // S sets the group's kept copy beside the shown file: a text with the lines each has alone
  // marked; pictures follow each other's zoom.
  void SideBySideWithTheKeptCopy() {
    const int a = RowOf("a/notes.txt"), b = RowOf("b/notes.txt");
    // Opens the marked file of the pair, so the partner is the kept copy whichever of the two the
    // rule had marked.
    const int shown = model_->RecordAt(a)->Marked() ? a : b;
    const QString other = shown == a ? "tree/b/notes.txt" : "tree/a/notes.txt";
    WriteFile(dir_.filePath(other), QByteArray(1024 - 10, 'n') + "\nchanged line\nmore");
    WhileOpen(shown, [&] {
      QTest::keyClick(window_.get(), Qt::Key_S);
      QVERIFY(window_->SideBySideBox().isChecked());
      QVERIFY(window_->TextCompare().isVisible());
      QCOMPARE(window_->TextCompare().LeftMarked(), std::vector<int>{1});
      QCOMPARE(window_->TextCompare().RightMarked(), (std::vector<int>{1, 2}));
      window_->Step(RowOf("a/one.png") - window_->CurrentRow());
      QTRY_COMPARE(window_->Preview().Shown(), PreviewKind::Image);
      // The two sides load separately, so each is waited for before the zooms are compared.
      QTRY_COMPARE(window_->Partner().Shown(), PreviewKind::Image);
      window_->Preview().ZoomIn();
      QCOMPARE(window_->Partner().Image().Zoom(), window_->Preview().Image().Zoom());
      QTest::keyClick(window_.get(), Qt::Key_S);
      QVERIFY(!window_->Partner().isVisible());
    });
  }

  void ItsPlaceIsKept() {
    WhileOpen(0, [&] {
      window_->showNormal();
      window_->setGeometry(100, 120, 640, 480);
    });
    // Asked after WhileOpen has closed the window, so the place must have been stored by then.
    const StoredValue* stored = settings_->Stored().Find("PreviewForm", "PreviewForm");
    QVERIFY(stored != nullptr);
    const StoredPlacement placed = DecodePlacement(stored->text);
    QCOMPARE(placed.left, 100);
    QCOMPARE(placed.top, 120);
    // `right` is an edge and not a width: for a left of 100 and a width of 640 it is 740.
    QCOMPARE(placed.right - placed.left, 640);
  }
};

}  // namespace quillane

QTEST_MAIN(quillane::PreviewWindowTest)
#include "PreviewWindowTest.moc"
