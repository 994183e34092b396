// The preview's viewers and the panel under the grid: the view each kind of file gets (by its
// bytes first), damaged files shown as "Invalid file.", text and hex read only where they are on
// screen, files let go of when the preview is cleared, and a quick run of selections loading
// only the last one.
#include <QCheckBox>
#include <QDir>
#ifdef QUILLANE_PREVIEW_PDF
#include <QPdfDocument>
#endif
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <fstream>
#ifdef _WIN32
#include <windows.h>
#endif

#include "PreviewFiles.h"
#include "engine/FileRecord.h"
#include "gui/preview/ByteView.h"
#include "gui/preview/ImageLoader.h"
#include "gui/preview/ImageView.h"
#include "gui/preview/PreviewKind.h"
#include "gui/preview/PreviewPanel.h"
#include "gui/preview/FileFactsView.h"
#include "gui/preview/PreviewWidget.h"
#include "platform/Env.h"

// The macro specialises a Qt template and so has to stand at global scope, outside namespace
// quillane. It lets a PreviewKind travel in a QVariant, which the test's data columns need.
Q_DECLARE_METATYPE(quillane::PreviewKind)

namespace quillane {
namespace {

// Whether this process holds a descriptor open on path.
#ifdef _WIN32
// (Windows: whether the file cannot be opened with no sharing at all.)
bool HeldOpen(const QString& path) {
  // A share mode of 0 asks for exclusive access, which Windows refuses while another handle to the
  // file is open.
  HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                         GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    // The probe's own handle has to go at once, or it would itself keep the file open and make the
    // next call answer true.
    CloseHandle(h);
    return false;
  }
  // Other errors, such as a missing file, do not count as being held.
  return GetLastError() == ERROR_SHARING_VIOLATION;
}
#else
// Looks through the process's descriptors for one whose link leads to the file. canonical()
// removes symbolic links from the wanted path, as the link targets are resolved paths too; it
// throws if the file does not exist, so ask before deleting it.
bool HeldOpen(const QString& path) {
  const std::filesystem::path wanted = std::filesystem::canonical(path.toStdString());
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    // The overload with an error code does not throw, so an entry that cannot be read is passed
    // over. Pipes and sockets read as texts that match no file path.
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(fd.path(), error);
    if (!error && target == wanted) return true;
  }
  return false;
}
#endif

}  // namespace

// dir_ lives for the whole run and is not emptied between tests, so each test writes files under
// names of its own. The widgets are built inside the tests and release their files when they go
// out of scope.
class PreviewTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  Env& env_ = Env::Default();

  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    WriteFile(path, bytes);
    return path;
  }

  // Shows path and waits until it is on screen.
  static PreviewKind ShowAndWait(PreviewWidget& preview, const QString& path) {
    // The spy is attached before Show() because Ready may come during that call. wait() takes
    // notice of later signals only, which is why isEmpty() is asked first.
    QSignalSpy ready(&preview, &PreviewWidget::Ready);
    // Missing is the answer both for a file that Show() refuses and for one not ready within ten
    // seconds; no caller expects it, so either case fails the comparison.
    if (!preview.Show(path.toStdString())) return PreviewKind::Missing;
    if (ready.isEmpty() && !ready.wait(10000)) return PreviewKind::Missing;
    return preview.Shown();
  }

 private slots:
  void initTestCase() {
    // Registered before any test runs, so that queued connections and signal spies can handle
    // arguments of this type.
    qRegisterMetaType<PreviewKind>();
    QVERIFY(dir_.isValid());
  }

  // The two kinds are kept apart because the choice is made before a viewer has loaded the file.
  // They differ where a file begins like its format but cannot be loaded: the cut PNG is chosen as
  // Image and ends as Invalid.
  void EachKindGetsItsView_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<PreviewKind>("chosen");  // by ChoosePreview
    QTest::addColumn<PreviewKind>("shown");   // on screen in the panel
    const QByteArray png = PngBytes();
    QTest::newRow("PNG") << "a.png" << png << PreviewKind::Image << PreviewKind::Image;
    QTest::newRow("JPEG, turned") << "turned.jpg" << TurnedJpegBytes() << PreviewKind::Image
                                  << PreviewKind::Image;
    // The same bytes as in the first row; the name promises text, but the bytes win.
    QTest::newRow("PNG named .txt") << "picture.txt" << png << PreviewKind::Image << PreviewKind::Image;
    QTest::newRow("UTF-8 text") << "u.txt" << QByteArray("caf\xc3\xa9\nna\xc3\xafve\n")
                                << PreviewKind::Text << PreviewKind::Text;
    // The byte E9 followed by a line break is not valid UTF-8, yet the file must still count as
    // text and not fall to the hex view.
    QTest::newRow("Latin-1 text") << "l.txt" << QByteArray("caf\xe9\n") << PreviewKind::Text
                                  << PreviewKind::Text;
    QTest::newRow("HTML as text") << "page.html" << QByteArray("<html><body>hi</body></html>\n")
                                  << PreviewKind::Text << PreviewKind::Text;
    QTest::newRow("binary") << "data.bin" << BinaryBytes() << PreviewKind::Hex << PreviewKind::Hex;
    // The opposite of the picture named .txt: a text name does not make text of bytes that run
    // through all 256 values.
    QTest::newRow("binary named .txt") << "binary.txt" << BinaryBytes() << PreviewKind::Hex
                                       << PreviewKind::Hex;
    QTest::newRow("WAV") << "sound.wav" << WavBytes() << PreviewKind::Media << PreviewKind::Media;
    // Sixty bytes keep the PNG signature (8) and the header chunk (25), so the file is recognised
    // as a picture, while too little of the image data is left to decode.
    QTest::newRow("truncated PNG") << "cut.png" << png.left(60) << PreviewKind::Image
                                   << PreviewKind::Invalid;
#ifdef QUILLANE_PREVIEW_PDF
    // The header names the format, but the file ends inside its first object, so the failure shows
    // only on loading.
    QTest::newRow("truncated PDF") << "cut.pdf" << QByteArray("%PDF-1.4\n1 0 obj\n<<") << PreviewKind::Pdf
                                   << PreviewKind::Invalid;
#else  // without Qt PDF a PDF shows its facts, whole or not
    QTest::newRow("truncated PDF") << "cut.pdf" << QByteArray("%PDF-1.4\n1 0 obj\n<<") << PreviewKind::Pdf
                                   << PreviewKind::Pdf;
#endif
    // Dropping seven bytes makes the data begin with 07, which is not a JPEG's start. Under a
    // picture's name this is Invalid, whereas similar bytes named .bin or .txt go to the hex view.
    QTest::newRow("random bytes named .jpg") << "noise.jpg" << BinaryBytes().mid(7)
                                             << PreviewKind::Invalid << PreviewKind::Invalid;
    // With no bytes to judge by, the .txt name is not enough to get the text view.
    QTest::newRow("empty") << "empty.txt" << QByteArray() << PreviewKind::Invalid << PreviewKind::Invalid;
    // The + binds tighter than <<, so the zip signature and the filler form one column value.
    QTest::newRow("office document") << "letter.docx" << QByteArray("PK\x03\x04", 4) + BinaryBytes()
                                     << PreviewKind::Document << PreviewKind::Document;
  }

  void EachKindGetsItsView() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(PreviewKind, chosen);
    QFETCH(PreviewKind, shown);
    const QString path = Write(name, bytes);
    // The last argument turns the office document view on, which the .docx row relies on.
    QCOMPARE(ChoosePreview(env_, path.toStdString(), true).kind, chosen);
    PreviewWidget preview(env_, PreviewWidget::Place::Panel);
    preview.resize(300, 200);
    QCOMPARE(ShowAndWait(preview, path), shown);
    if (shown == PreviewKind::Invalid) QCOMPARE(preview.MessageText(), QStringLiteral("Invalid file."));
    // Ready alone does not prove that a picture was decoded, so the image itself is checked.
    if (shown == PreviewKind::Image) QVERIFY(!preview.Image().Image().isNull());
  }

  void ThePdfShowsItsFirstPageInThePanelAndEveryPageInTheWindow() {
    const QString path = dir_.filePath("two pages.pdf");
    WritePdf(path, 2);
    QCOMPARE(ChoosePreview(env_, path.toStdString(), true).kind, PreviewKind::Pdf);
    PreviewWidget panel(env_, PreviewWidget::Place::Panel);
    panel.resize(300, 200);
    QCOMPARE(ShowAndWait(panel, path), PreviewKind::Pdf);
#ifndef QUILLANE_PREVIEW_PDF
    // A build without Qt PDF shows the file's facts and keeps nothing open.
    QCOMPARE(panel.currentWidget(), static_cast<QWidget*>(&panel.Facts()));
    // HeldOpen is asked while the panel still shows the file, so this is about showing it and not
    // about clearing it.
    QVERIFY(!HeldOpen(path));
#else
    QVERIFY(!panel.Image().Image().isNull());
    QVERIFY(!HeldOpen(path));  // the panel keeps a picture of the page, not the file
    // The window has the whole document loaded so that it can show any page, which keeps the file
    // open until Clear().
    PreviewWidget window(env_, PreviewWidget::Place::Window);
    QCOMPARE(ShowAndWait(window, path), PreviewKind::Pdf);
    QCOMPARE(window.Pdf().pageCount(), 2);
    QVERIFY(HeldOpen(path));
    window.Clear();
    QVERIFY(!HeldOpen(path));
    QCOMPARE(window.Shown(), PreviewKind::Missing);
#endif
  }

  void OfficeDocumentsFollowTheSetting() {
    const QString path = Write("sheet.xlsx", QByteArray("PK\x03\x04", 4) + BinaryBytes());
    QCOMPARE(ChoosePreview(env_, path.toStdString(), true).kind, PreviewKind::Document);
    // With the setting off, the same bytes are judged like those of any other file and, being
    // binary, end in the hex view.
    QCOMPARE(ChoosePreview(env_, path.toStdString(), false).kind, PreviewKind::Hex);
  }

  // The EXIF orientation is applied, in the panel's scaled decode too.
  void PicturesAreTurnedAsTheirOrientationSays() {
    const QString path = Write("turned2.jpg", TurnedJpegBytes());
    // An empty size asks for the full picture; the stored 40 x 20 comes out as 20 x 40 after the
    // quarter turn.
    QCOMPARE(DecodeImage(env_, path.toStdString(), {}).size(), QSize(20, 40));
    // Fitted into 10 x 10, the turned picture is about 5 x 10, while an unturned one would be 10 x
    // 5. Comparing the sides tells them apart without depending on how the size is rounded.
    const QSize small = DecodeImage(env_, path.toStdString(), QSize(10, 10)).size();
    QVERIFY2(small.height() > small.width(), qPrintable(QString::number(small.width())));
  }

  void TextIsDecodedAndWrapped() {
    // Three lines, the middle one of 400 letters with no place to break, which is more than a view
    // 300 pixels wide can show in one row.
    const QString utf8 = Write("w.txt", QByteArray("caf\xc3\xa9\n") + QByteArray(400, 'x') + "\nend\n");
    ByteView view(env_);
    view.resize(300, 300);
    QCOMPARE(view.Open(utf8.toStdString(), ByteView::Mode::Text), 0);
    QVERIFY(view.Utf8());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The lines on screen come with painting, which may follow the exposure a little later, so the
    // check is repeated until there are some.
    QTRY_VERIFY(!view.ShownLines().isEmpty());
    QCOMPARE(view.ShownLines().first(), QStringLiteral("caf\u00e9"));
    // The file has three lines, so a count above three can only come from wrapping.
    QVERIFY(view.ShownLines().size() > 3);  // the long line took several
    QVERIFY(view.ShownLines().contains(QStringLiteral("end")));
    const QString latin1 = Write("l1.txt", "caf\xe9 au lait\n");
    // Opening a second file in the same view must decide the encoding afresh; Utf8() was true for
    // the first one.
    QCOMPARE(view.Open(latin1.toStdString(), ByteView::Mode::Text), 0);
    QVERIFY(!view.Utf8());
    // repaint() paints at once, where update() would wait for the event loop, so the lines read
    // next belong to the new file.
    view.repaint();
    QCOMPARE(view.ShownLines().first(), QStringLiteral("caf\u00e9 au lait"));
  }

  // A 4 GiB file opens at once as text and as hex: only the part on screen is read, at its
  // start, after a jump to its end, and scrolling back up.
  void AHugeFileIsNeverReadWhole() {
    const QString path = dir_.filePath("huge.bin");
    constexpr qint64 kSize = 4LL << 30;
    {
      // Creates the empty file, which resize_file() needs to exist. The unnamed stream closes at
      // the end of the statement.
      std::ofstream(std::filesystem::path(path.toStdWString()), std::ios::binary);
      std::filesystem::resize_file(std::filesystem::path(path.toStdWString()), kSize);  // sparse
      // Opening for both in and out keeps the contents; out alone would cut the file back to
      // nothing.
      std::fstream file(std::filesystem::path(path.toStdWString()),
                        std::ios::binary | std::ios::in | std::ios::out);
      // The text is 11 bytes long: a line break, nine characters and another line break. Written
      // at kSize - 11 it ends exactly at the file's end, and its first break parts it from the
      // zeros before it. The stream closes with the block, so the bytes are written before a view
      // opens the file.
      file.seekp(kSize - 11);
      file.write("\ntail line\n", 11);
      QVERIFY(file.good());
    }
    for (ByteView::Mode mode : {ByteView::Mode::Hex, ByteView::Mode::Text}) {
      ByteView view(env_);
      view.resize(400, 300);
      QCOMPARE(view.Open(path.toStdString(), mode), 0);
      view.show();
      QVERIFY(QTest::qWaitForWindowExposed(&view));
      QTRY_VERIFY(!view.ShownLines().isEmpty());
      view.ScrollToEnd();
      view.repaint();
      // The first byte on screen must lie in the last mebibyte of the four gibibytes.
      QVERIFY(view.TopOffset() > kSize - 1024 * 1024);
      // The line break that ends the file does not add an empty last line.
      if (mode == ByteView::Mode::Text) QCOMPARE(view.ShownLines().last(), QStringLiteral("tail line"));
      // No line break stands before the tail, so in text mode a search backwards for the start of
      // a line has to stop at some limit, or it would run through the whole file.
      view.ScrollLines(-40);
      view.repaint();
      // The count covers opening, the jump and the scroll together, and stays below a thousandth
      // of the file's size.
      QVERIFY2(view.BytesRead() < 4 * 1024 * 1024, qPrintable(QString::number(view.BytesRead())));
    }
  }

  void ClearingLetsGoOfTheFile() {
    const QString text = Write("held.txt", "held\n");
    // Large enough that decoding takes some time, so that the Clear() further down can meet it
    // still at work.
    const QString picture = Write("held.png", PngBytes(2000, 1500));
    PreviewWidget preview(env_, PreviewWidget::Place::Window);
    QCOMPARE(ShowAndWait(preview, text), PreviewKind::Text);
    // Text is read from the file as it is scrolled, so the file is open while shown. This also
    // proves that HeldOpen can answer true, without which the check after Clear() would mean
    // little.
    QVERIFY(HeldOpen(text));
    preview.Clear();
    QVERIFY(!HeldOpen(text));
    QVERIFY(!preview.Bytes().IsOpen());
    QCOMPARE(preview.Shown(), PreviewKind::Missing);
    // Windows refuses to delete a file that is still open without delete sharing, so this is a
    // second check that it was released.
    QVERIFY(QFile::remove(text));
    // A picture cleared while it is decoded: the decoder has let go of it when Clear returns.
    QVERIFY(preview.Show(picture.toStdString()));
    // Called without waiting for Ready. HeldOpen is asked straight after, so Clear() itself has to
    // see to it that the decoder is done with the file.
    preview.Clear();
    QVERIFY(!HeldOpen(picture));
    // Runs the event loop so that a late result from the decoder, if one were queued, would be
    // delivered before the state is checked.
    QTest::qWait(50);
    QCOMPARE(preview.Shown(), PreviewKind::Missing);  // its result came to nothing
  }

  void AFileGoneMeanwhileLeavesWhatWasShown() {
    const QString shown = Write("shown.txt", "shown\n");
    PreviewWidget preview(env_, PreviewWidget::Place::Panel);
    QCOMPARE(ShowAndWait(preview, shown), PreviewKind::Text);
    // Show() says false for a file that is not there and must leave both the view and Path() on
    // the earlier file.
    QVERIFY(!preview.Show(dir_.filePath("never there.txt").toStdString()));
    QCOMPARE(preview.Shown(), PreviewKind::Text);
    QCOMPARE(preview.Path(), shown.toStdString());
  }

  void TheWindowZoomsInStepsAndThePanelFits() {
    const QString path = Write("zoom.png", PngBytes(100, 50));
    PreviewWidget window(env_, PreviewWidget::Place::Window);
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(ShowAndWait(window, path), PreviewKind::Image);
    QCOMPARE(window.Zoom(), 1.0);  // a small picture shows at its size
    window.ZoomIn();
    window.ZoomIn();
    // A step multiplies by 1.25, so two of them give 1.5625; times 100 that is 156.25, and the
    // cast drops the fraction.
    QCOMPARE(static_cast<int>(window.Zoom() * 100), 156);
    window.ZoomOut();
    // Stepping back gives 1.25 again. The added 0.5 rounds to the nearest whole number, so a
    // result a hair below 125 is not cut to 124.
    QCOMPARE(static_cast<int>(window.Zoom() * 100 + 0.5), 125);
    PreviewWidget panel(env_, PreviewWidget::Place::Panel);
    panel.resize(400, 300);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(ShowAndWait(panel, path), PreviewKind::Image);
    // A picture 100 wide in a panel of 400 gives a zoom of about 4, and the 50 x 4 = 200 in height
    // fits into 300. The limit of 3.9 leaves room for a frame.
    QVERIFY(panel.Image().Zoom() > 3.9);  // stretched to the panel's width
  }

  // Fifty selections in a row: only the last file is loaded, and nothing with the preview off.
  void TheLastOfAQuickRunOfSelectionsIsLoaded() {
    // Owns the records for the whole test. The panel is given plain pointers and is declared
    // later, so it is gone before the records are.
    std::vector<std::unique_ptr<FileRecord>> records;
    for (int i = 0; i < 50; ++i) {
      const QString name = QStringLiteral("s%1.txt").arg(i);
      Write(name, QByteArray::number(i) + "\n");
      FileInfo info;
      info.kind = EntryKind::File;
      records.push_back(FileRecord::Make(dir_.path().toStdString() + "/", name.toStdString(), info));
    }
    PreviewPanel panel(env_);
    QSignalSpy ready(&panel.Preview(), &PreviewWidget::Ready);
    // No event loop runs between these calls, so the fifty selections reach the panel before any
    // delayed or queued load can begin.
    for (const auto& record : records) panel.ShowFile(record.get());
    QVERIFY(ready.wait(5000));
    // The first Ready ends the wait above; this extra time lets a second load, if one had been
    // started, show up in the count.
    QTest::qWait(300);
    QCOMPARE(ready.count(), 1);
    QCOMPARE(panel.Preview().Path(), records.back()->FullPath());
    QCOMPARE(panel.Record(), records.back().get());

    // Switching the preview off clears it at once, with no wait needed.
    panel.EnableBox().setChecked(false);
    QCOMPARE(panel.Preview().Shown(), PreviewKind::Missing);
    // Selecting a file while the preview is off must start no load, so the count stays at 1 even
    // after the wait.
    panel.ShowFile(records.front().get());
    QTest::qWait(300);
    QCOMPARE(ready.count(), 1);
    QCOMPARE(panel.Preview().Shown(), PreviewKind::Missing);
  }

  void AClickOnThePanelsPictureAsksForTheWindow() {
    const QString path = Write("click.png", PngBytes());
    FileInfo info;
    info.kind = EntryKind::File;
    auto record = FileRecord::Make(dir_.path().toStdString() + "/", "click.png", info);
    PreviewPanel panel(env_);
    panel.resize(300, 200);
    panel.show();
    QSignalSpy ready(&panel.Preview(), &PreviewWidget::Ready);
    QSignalSpy open(&panel, &PreviewPanel::OpenRequested);
    panel.ShowFile(record.get());
    // The click needs a picture to land on, so the load has to be finished first.
    QVERIFY(ready.wait(5000));
    // A scroll area receives mouse events through its viewport, so the click is sent there and not
    // to the view itself.
    QTest::mouseClick(panel.Preview().Image().viewport(), Qt::LeftButton);
    QCOMPARE(open.count(), 1);
  }
};

}  // namespace quillane

QTEST_MAIN(quillane::PreviewTest)
#include "PreviewTest.moc"
