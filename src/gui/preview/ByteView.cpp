/*
 * Shows a file of any size as text or as a hex dump while holding just a window of its bytes in
 * memory. Reading goes through Bytes(), which refills that window when needed; SegmentAt() and
 * WrappedLines() turn bytes into screen lines, and paintEvent() draws from the current position.
 * That position is top_, a line number in hex mode but a byte offset in text mode, where
 * skip_lines_ adds the wrapped lines of the first piece that lie above the view. Code that moves
 * the position must keep both in step and then update the scroll bar and the viewport.
 */
#include "gui/preview/ByteView.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <climits>

#include "engine/Text.h"
#include "platform/Env.h"

namespace quillane {
namespace {

constexpr qint64 kWindowBytes = 64 * 1024;
constexpr qint64 kScrollSteps = 1'000'000'000;  // the scroll bar's range stays in an int

// UTF-8 continuation bytes have the form 10xxxxxx; a cut in front of one would split a character.
bool Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

QFont FixedFontOfTheProgramsSize() {
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const QFont program = QApplication::font();
  // A font sized in pixels reports a point size of -1; the fixed font then keeps its own size.
  if (program.pointSizeF() > 0) fixed.setPointSizeF(program.pointSizeF());
  return fixed;
}

// True for an empty sample. A sample ending in E2 82 passes too: the lead byte wants three bytes,
// only two are left and the second is a continuation byte. The same two bytes followed by 41 fail,
// because three bytes were there and still did not decode.
bool IsUtf8Sample(const QByteArray& bytes) {
  const std::string_view text(bytes.constData(), static_cast<size_t>(bytes.size()));
  size_t i = 0;
  while (i < text.size()) {
    uint32_t code_point = 0;
    const size_t length = DecodeUtf8(text, i, code_point);
    if (length == 0) {
      // A character the sample's end cut: a lead byte and only continuation bytes after it.
      const size_t rest = text.size() - i;
      const auto lead = static_cast<unsigned char>(text[i]);
      const size_t wanted = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      // C0 and C1 would start overlong forms and bytes above F4 lie beyond Unicode, so neither can
      // begin a character that was merely cut short.
      if (lead < 0xC2 || lead > 0xF4 || rest >= wanted) return false;
      for (size_t k = 1; k < rest; ++k)
        if (!Continuation(text[i + k])) return false;
      return true;
    }
    i += length;
  }
  return true;
}

ByteView::ByteView(Env& env, QWidget* parent) : QAbstractScrollArea(parent), env_(env) {
  setFont(FixedFontOfTheProgramsSize());
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral("File content"));
}

ByteView::~ByteView() = default;

// Returns 0 or the error code. The old file is closed first, so a failure leaves the view empty,
// and file_ is set only once both opening and reading the file's facts worked.
int ByteView::Open(const std::string& path, Mode mode) {
  Close();
  std::unique_ptr<ReadableFile> file;
  int error = env_.OpenForReading(path, file);
  FileInfo info;
  if (error == 0) error = file->Info(info);
  if (error != 0) return error;
  file_ = std::move(file);
  size_ = info.size;
  mode_ = mode;
  // Needs file_ and size_ set already: Bytes() returns nothing without a file and limits its range
  // to the size.
  utf8_ = IsUtf8Sample(Bytes(0, kWindowBytes));
  setAccessibleDescription(mode == Mode::Hex ? QStringLiteral("Hexadecimal") : QStringLiteral("Text"));
  UpdateScrollBar();
  viewport()->update();
  return 0;
}

void ByteView::Close() {
  file_.reset();
  size_ = 0;
  top_ = 0;
  skip_lines_ = 0;
  window_.clear();
  window_offset_ = 0;
  bytes_read_ = 0;
  shown_.clear();
  UpdateScrollBar();
  viewport()->update();
}

qint64 ByteView::TopOffset() const {
  return mode_ == Mode::Hex ? top_ * kHexBytesPerLine : top_;
}

// The range is clamped to the file, and the result can still be shorter than asked, or empty, when
// reading fails or ends early; callers must cope with that. For offset 100000 and length 100 in a
// large file, the window starts 16384 bytes earlier, at 83616, and takes 65536 bytes.
QByteArray ByteView::Bytes(qint64 offset, qint64 length) {
  offset = std::clamp<qint64>(offset, 0, size_);
  length = std::min(length, size_ - offset);
  if (file_ == nullptr || length <= 0) return {};
  if (offset < window_offset_ || offset + length > window_offset_ + window_.size()) {
    // Read around the place asked for, a little before it too (scrolling up reads backwards).
    const qint64 from = std::max<qint64>(0, offset - kWindowBytes / 4);
    const qint64 want = std::min(std::max(kWindowBytes, offset + length - from), size_ - from);
    QByteArray bytes(want, Qt::Uninitialized);
    const int64_t read = file_->ReadAt(static_cast<uint64_t>(from), bytes.data(),
                                       static_cast<size_t>(want));
    bytes.resize(read < 0 ? 0 : read);
    bytes_read_ += bytes.size();
    window_offset_ = from;
    window_ = bytes;
  }
  return window_.mid(offset - window_offset_, length);
}

// A piece is a line or part of a long one: end leaves out the line break, next is where the
// following piece starts. For "ab\r\ncd" from 0, the newline is at 3, so end is 2 and next is 4.
ByteView::Segment ByteView::SegmentAt(qint64 start) {
  Segment s;
  s.start = start;
  // One byte more than a piece may hold, so that a newline right after a full piece still counts
  // as its end.
  const QByteArray bytes = Bytes(start, kMaxSegment + 1);
  const qsizetype newline = bytes.indexOf('\n');
  if (newline >= 0 && newline <= kMaxSegment) {
    s.end = start + newline;
    s.next = s.end + 1;
    if (newline > 0 && bytes[newline - 1] == '\r') --s.end;
  } else if (start + bytes.size() >= size_ && bytes.size() <= kMaxSegment) {
    s.end = s.next = start + bytes.size();
  } else {
    // A long line goes on in the next piece, cut between characters.
    qsizetype cut = std::min<qsizetype>(kMaxSegment, bytes.size());
    while (utf8_ && cut > 1 && cut < bytes.size() && Continuation(bytes[cut])) --cut;
    s.end = s.next = start + cut;
  }
  // next must go beyond start as long as bytes remain, or the loops that walk from piece to piece
  // would not finish.
  if (s.next <= start) s.end = s.next = std::min(size_, start + 1);  // unreadable: move on
  return s;
}

// Looks for the newline before the previous line. In "ab\ncd\n" from 6, the search starts at 4,
// skipping the final newline, finds the one at 2 and returns 3. With no newline in reach, it steps
// back one full piece and then forward to the start of a character.
qint64 ByteView::PreviousSegmentStart(qint64 start) {
  if (start <= 0) return 0;
  const qint64 from = std::max<qint64>(0, start - kMaxSegment - 1);
  const QByteArray bytes = Bytes(from, start - from);
  if (bytes.isEmpty()) return 0;
  // The line break that ends the piece before is not its start.
  const qsizetype search_from = bytes.endsWith('\n') ? bytes.size() - 2 : bytes.size() - 1;
  // The test keeps -1 away from lastIndexOf(), which would take it as the last byte and find the
  // very newline to be skipped.
  const qsizetype newline = search_from >= 0 ? bytes.lastIndexOf('\n', search_from) : -1;
  if (newline >= 0) return from + newline + 1;
  if (from == 0) return 0;
  qint64 begin = start - kMaxSegment;
  const QByteArray at = Bytes(begin, 4);
  for (qsizetype i = 0; utf8_ && i < at.size() && Continuation(at[i]); ++i) ++begin;
  return begin;
}

QString ByteView::Decode(const QByteArray& bytes) const {
  // Latin-1 gives each byte a character, so content that is not UTF-8 still shows in full.
  return utf8_ ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

// Depends on the font and the viewport's width, so the number of lines can change with a resize.
// The result has at least one line, even for an empty piece: blank lines take up a row, and
// ScrollLines() can subtract 1 from the count.
QStringList ByteView::WrappedLines(const Segment& segment) {
  const QString text = Decode(Bytes(segment.start, segment.end - segment.start));
  if (text.isEmpty()) return {QString()};
  QTextLayout layout(text, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 8);
  layout.setTextOption(option);
  QStringList lines;
  const qreal width = std::max(20, viewport()->width() - 8);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    lines.push_back(text.mid(line.textStart(), line.textLength()));
  }
  layout.endLayout();
  return lines.isEmpty() ? QStringList{QString()} : lines;
}

qint64 ByteView::LineStartFrom(qint64 offset) {
  if (offset <= 0) return 0;
  if (offset >= size_) return size_;
  // Starts one byte early, so that an offset already at a line start stays there. In "ab\ncd",
  // offset 3 finds the newline at index 0 and returns 3, while offset 1 finds it at index 2 and
  // also returns 3.
  const QByteArray bytes = Bytes(offset - 1, kMaxSegment + 1);
  const qsizetype newline = bytes.indexOf('\n');
  if (newline >= 0) return std::min(size_, offset + newline);
  qint64 begin = offset;
  for (qsizetype i = 1; utf8_ && i < bytes.size() && Continuation(bytes[i]); ++i) ++begin;
  return begin;
}

int ByteView::VisibleLines() const {
  return std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()));
}

void ByteView::UpdateScrollBar() {
  // setRange() and setValue() can call scrollContentsBy(), which would replace the exact top_ with
  // the bar's rounded value; the flag makes it return at once.
  moving_bar_ = true;
  QScrollBar* bar = verticalScrollBar();
  const qint64 extent = mode_ == Mode::Hex
                            ? std::max<qint64>(0, (size_ + kHexBytesPerLine - 1) / kHexBytesPerLine -
                                                      VisibleLines())
                            : size_;
  // For 5,000,000,000 bytes of text the scale is 6 and the bar runs to 833,333,333; a top_ of
  // 3,000,000,000 puts it at 500,000,000. The quotient stays below kScrollSteps for any extent.
  scale_ = std::max<qint64>(1, extent / kScrollSteps + 1);
  bar->setRange(0, static_cast<int>(extent / scale_));
  bar->setPageStep(mode_ == Mode::Hex ? VisibleLines() : static_cast<int>(std::max<qint64>(
                                                             1, VisibleLines() * 80 / scale_)));
  bar->setSingleStep(1);
  bar->setValue(static_cast<int>(std::min<qint64>(top_ / scale_, bar->maximum())));
  moving_bar_ = false;
}

// Positive counts move down. Text moves by wrapped lines: first within the piece through
// skip_lines_, then on to the next piece, or back to the last wrapped line of the one before. Hex
// mode needs only a clamp, which keeps the last page filled.
void ByteView::ScrollLines(qint64 lines) {
  if (file_ == nullptr || lines == 0) return;
  if (mode_ == Mode::Hex) {
    const qint64 last = std::max<qint64>(
        0, (size_ + kHexBytesPerLine - 1) / kHexBytesPerLine - VisibleLines());
    top_ = std::clamp<qint64>(top_ + lines, 0, last);
  } else if (lines > 0) {
    for (qint64 i = 0; i < lines && top_ < size_; ++i) {
      const Segment s = SegmentAt(top_);
      if (skip_lines_ + 1 < WrappedLines(s).size()) {
        ++skip_lines_;
      } else {
        top_ = s.next;
        skip_lines_ = 0;
      }
    }
  } else {
    for (qint64 i = 0; i < -lines && (top_ > 0 || skip_lines_ > 0); ++i) {
      if (skip_lines_ > 0) {
        --skip_lines_;
        continue;
      }
      top_ = PreviousSegmentStart(top_);
      skip_lines_ = static_cast<int>(WrappedLines(SegmentAt(top_)).size()) - 1;
    }
  }
  UpdateScrollBar();
  viewport()->update();
}

void ByteView::ScrollToStart() {
  top_ = 0;
  skip_lines_ = 0;
  UpdateScrollBar();
  viewport()->update();
}

void ByteView::ScrollToEnd() {
  if (mode_ == Mode::Hex) {
    // A line far past the end, halved so that adding 1 cannot overflow; the clamp in ScrollLines()
    // brings it back to the last page.
    top_ = LLONG_MAX / 2;
    ScrollLines(1);
    return;
  }
  top_ = size_;
  skip_lines_ = 0;
  // Wrapping is known only by laying out the text, so the last page is found by walking back from
  // the end.
  ScrollLines(-(VisibleLines() - 1));
}

QString ByteView::HexLine(qint64 line) {
  const qint64 offset = line * kHexBytesPerLine;
  const QByteArray bytes = Bytes(offset, kHexBytesPerLine);
  // Chosen by the file's size, not by the line's offset, so that all lines have the same width.
  const int digits = size_ > 0xFFFFFFFFLL ? 12 : 8;
  QString text = QStringLiteral("%1  ").arg(offset, digits, 16, QLatin1Char('0')).toUpper();
  QString letters;
  for (int i = 0; i < kHexBytesPerLine; ++i) {
    if (i < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      text += QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
      letters += (byte >= 0x20 && byte < 0x7F) ? QLatin1Char(static_cast<char>(byte)) : QLatin1Char('.');
    } else {
      // Stands in for a missing byte on a short last line, to keep the letters in their column.
      text += QStringLiteral("   ");
    }
    if (i == 7) text += QLatin1Char(' ');
  }
  return text + QLatin1Char(' ') + letters;
}

void ByteView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  shown_.clear();
  if (file_ != nullptr) {
    const int height = fontMetrics().lineSpacing();
    const int ascent = fontMetrics().ascent();
    // One more than fits entirely, to fill the strip at the bottom where a line is partly visible.
    const int rows = VisibleLines() + 1;
    painter.setPen(palette().color(QPalette::Text));
    if (mode_ == Mode::Hex) {
      const qint64 lines = (size_ + kHexBytesPerLine - 1) / kHexBytesPerLine;
      for (int row = 0; row < rows && top_ + row < lines; ++row)
        shown_.push_back(HexLine(top_ + row));
    } else {
      qint64 offset = top_;
      int skip = skip_lines_;
      while (shown_.size() < rows && offset < size_) {
        const Segment s = SegmentAt(offset);
        const QStringList lines = WrappedLines(s);
        for (qsizetype i = skip; i < lines.size() && shown_.size() < rows; ++i)
          shown_.push_back(lines[i]);
        // The skipped lines belong to the first piece only; later pieces show from their first
        // line.
        skip = 0;
        offset = s.next;
      }
    }
    for (qsizetype row = 0; row < shown_.size(); ++row)
      painter.drawText(4, static_cast<int>(row) * height + ascent, shown_[row]);
  }
  painter.end();
  emit Painted();
}

void ByteView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBar();
}

void ByteView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Down: ScrollLines(1); break;
    case Qt::Key_Up: ScrollLines(-1); break;
    // A page is one line less than the view shows, so that a line of the old page stays visible.
    case Qt::Key_PageDown: ScrollLines(std::max(1, VisibleLines() - 1)); break;
    case Qt::Key_PageUp: ScrollLines(-std::max(1, VisibleLines() - 1)); break;
    case Qt::Key_Home: ScrollToStart(); break;
    case Qt::Key_End: ScrollToEnd(); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

void ByteView::wheelEvent(QWheelEvent* event) {
  const int notches = event->angleDelta().y() / 120;
  // Turning the wheel away from the user gives a positive angle and must scroll up, hence the
  // minus: an angle of 240 moves up six lines.
  if (notches != 0) ScrollLines(-3 * notches);
  event->accept();
}

void ByteView::scrollContentsBy(int, int) {
  if (moving_bar_ || file_ == nullptr) return;
  // The bar was dragged: the view starts at the place it points to.
  const qint64 at = static_cast<qint64>(verticalScrollBar()->value()) * scale_;
  if (mode_ == Mode::Hex) {
    top_ = at;
  } else {
    top_ = LineStartFrom(at);
    skip_lines_ = 0;
  }
  viewport()->update();
}

}  // namespace quillane
