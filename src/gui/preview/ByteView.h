// ByteView: a file as text or as hex, reading only the part on screen, so that a file of any
// size opens at once and is never loaded whole. Text is UTF-8 when its first 64 KiB are, else
// Latin-1, with long lines wrapped; a line longer than 16 KiB is shown in pieces of that size.
// The scroll bar stands for the byte offset; dragging it lands on the next line's start.
#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QFont>
#include <QStringList>
#include <memory>
#include <string>

namespace quillane {

class Env;
class ReadableFile;

// The system's fixed-pitch font at the size of the program's own font (a larger desktop font
// makes file contents larger too).
QFont FixedFontOfTheProgramsSize();

// Whether a sample of a file is UTF-8; a character cut at the sample's end counts as UTF-8.
bool IsUtf8Sample(const QByteArray& bytes);

class ByteView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  enum class Mode { Text, Hex };
  explicit ByteView(Env& env, QWidget* parent = nullptr);
  ~ByteView() override;

  // Shows path from its start; 0, or the errno that kept it from opening.
  int Open(const std::string& path, Mode mode);
  // Lets go of the file and shows nothing.
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  Mode CurrentMode() const { return mode_; }
  // Whether the text was taken as UTF-8 (else Latin-1).
  bool Utf8() const { return utf8_; }

  // The byte offset of the first line shown.
  qint64 TopOffset() const;
  // The lines as they were last painted, one string per line on screen.
  const QStringList& ShownLines() const { return shown_; }
  // Bytes read from the file since it was opened.
  qint64 BytesRead() const { return bytes_read_; }

  void ScrollLines(qint64 lines);
  void ScrollToStart();
  void ScrollToEnd();

  static constexpr qint64 kMaxSegment = 16 * 1024;
  static constexpr int kHexBytesPerLine = 16;

 signals:
  // A screen was painted (the benchmark times the first one).
  void Painted();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // A piece of text shown from one line start: [start, end) without its line break, and where
  // the next piece begins.
  struct Segment {
    qint64 start = 0, end = 0, next = 0;
  };
  // The bytes at [offset, offset + length), through a window kept of the last read.
  QByteArray Bytes(qint64 offset, qint64 length);
  Segment SegmentAt(qint64 start);
  // The start of the piece before the one at start (start itself at the file's start).
  qint64 PreviousSegmentStart(qint64 start);
  // The piece's text broken into the lines the view's width gives.
  QStringList WrappedLines(const Segment& segment);
  QString Decode(const QByteArray& bytes) const;
  // The start of the first line at or after offset.
  qint64 LineStartFrom(qint64 offset);
  int VisibleLines() const;
  void UpdateScrollBar();
  QString HexLine(qint64 line);

  Env& env_;
  std::unique_ptr<ReadableFile> file_;
  qint64 size_ = 0;
  Mode mode_ = Mode::Text;
  bool utf8_ = true;
  qint64 top_ = 0;      // text: the first shown piece's start; hex: the first shown line
  int skip_lines_ = 0;  // text: the wrapped lines of the first piece above the view
  qint64 scale_ = 1;    // bytes (text) or lines (hex) per step of the scroll bar
  bool moving_bar_ = false;
  qint64 window_offset_ = 0;
  QByteArray window_;
  qint64 bytes_read_ = 0;
  QStringList shown_;
};

}  // namespace quillane
