/*
 * Reads the start of two files, compares them line by line and shows them in two read-only editors
 * with the differing lines coloured. Show() drives all of this and keeps the marked line numbers,
 * from which Summary() makes its text. The scroll bars of the two editors drive each other.
 */
#include "gui/preview/TextCompareView.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include "engine/LineDiff.h"
#include "gui/common/Text.h"
#include "gui/preview/ByteView.h"
#include "platform/Env.h"

namespace quillane {
namespace {

// The buffer is sized to the limit first and then cut to the count ReadAt() returned, so a 10-byte
// file leaves 10 bytes. An empty file counts as read; a longer file may end in the middle of a
// line.
bool ReadStart(Env& env, const std::string& path, std::string& bytes) {
  std::unique_ptr<ReadableFile> file;
  if (env.OpenForReading(path, file) != 0) return false;
  bytes.resize(TextCompareView::kMaxBytes);
  const int64_t read = file->ReadAt(0, bytes.data(), bytes.size());
  if (read < 0) return false;
  bytes.resize(static_cast<size_t>(read));
  return true;
}

bool Utf8(const std::string& bytes) {
  return IsUtf8Sample(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Fills the editor with the lines and marks those that differ with the palette's highlight,
// lightened; returns their numbers.
std::vector<int> Fill(QPlainTextEdit& editor, const std::vector<std::string_view>& lines,
                      const std::vector<bool>& differs, bool utf8) {
  QStringList text;
  text.reserve(static_cast<qsizetype>(lines.size()));
  for (std::string_view line : lines) {
    const auto size = static_cast<qsizetype>(line.size());
    text.push_back(utf8 ? QString::fromUtf8(line.data(), size) : QString::fromLatin1(line.data(), size));
  }
  // The marking below takes text block i to be line i, so the lines are joined by single newlines
  // with none left out.
  editor.setPlainText(text.join(QLatin1Char('\n')));
  QColor marked = editor.palette().color(QPalette::Highlight);
  marked.setAlpha(70);
  QList<QTextEdit::ExtraSelection> selections;
  std::vector<int> numbers;
  for (size_t i = 0; i < differs.size(); ++i) {
    if (!differs[i]) continue;
    numbers.push_back(static_cast<int>(i));
    QTextEdit::ExtraSelection selection;
    selection.cursor = QTextCursor(editor.document()->findBlockByNumber(static_cast<int>(i)));
    selection.format.setBackground(marked);
    // The cursor selects no characters; this property colours the full width, so that an empty
    // line shows its mark too.
    selection.format.setProperty(QTextFormat::FullWidthSelection, true);
    selections.push_back(selection);
  }
  editor.setExtraSelections(selections);
  return numbers;
}

}  // namespace

TextCompareView::TextCompareView(QWidget* parent)
    : QWidget(parent),
      left_name_(new QLabel(this)),
      right_name_(new QLabel(this)),
      left_(new QPlainTextEdit(this)),
      right_(new QPlainTextEdit(this)),
      summary_(new QLabel(this)) {
  const QFont fixed = FixedFontOfTheProgramsSize();
  for (QPlainTextEdit* side : {left_, right_}) {
    side->setReadOnly(true);
    side->setFont(fixed);
    side->setLineWrapMode(QPlainTextEdit::NoWrap);
  }
  left_->setAccessibleName(QStringLiteral("Shown file"));
  right_->setAccessibleName(QStringLiteral("Other copy"));
  for (QLabel* name : {left_name_, right_name_}) {
    name->setTextFormat(Qt::PlainText);
    name->setMinimumWidth(1);
  }
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(left_name_, 0, 0);
  grid->addWidget(right_name_, 0, 1);
  grid->addWidget(left_, 1, 0);
  grid->addWidget(right_, 1, 1);
  grid->addWidget(summary_, 2, 0, 1, 2);
  grid->setRowStretch(1, 1);
  // Both sides scroll together, by the same share of their length.
  auto follow = [](QScrollBar* from, QScrollBar* to) {
    // Moving the other bar sends the signal back; the echo ends when setValue() gets the value
    // already held. With maxima 300 and 100, value 150 sets the other to 50, which gives 150
    // again. The test for a maximum above 0 keeps the division from being by zero.
    connect(from, &QScrollBar::valueChanged, to, [from, to](int value) {
      if (from->maximum() == to->maximum()) {
        to->setValue(value);
      } else if (from->maximum() > 0) {
        // Multiplied in 64 bits before dividing, as the product of two large positions can exceed
        // an int.
        to->setValue(static_cast<int>(static_cast<qint64>(value) * to->maximum() / from->maximum()));
      }
    });
  };
  follow(left_->verticalScrollBar(), right_->verticalScrollBar());
  follow(right_->verticalScrollBar(), left_->verticalScrollBar());
  follow(left_->horizontalScrollBar(), right_->horizontalScrollBar());
  follow(right_->horizontalScrollBar(), left_->horizontalScrollBar());
}

bool TextCompareView::Show(Env& env, const std::string& left, const std::string& right,
                           bool right_kept) {
  std::string a, b;
  // Both files are read before a widget changes, so a failure leaves the former view as it was.
  if (!ReadStart(env, left, a) || !ReadStart(env, right, b)) return false;
  // The views point into a and b, which have to stay unchanged until both Fill() calls are over.
  const std::vector<std::string_view> lines_a = SplitLines(a), lines_b = SplitLines(b);
  const LineDifferences d = DiffLines(lines_a, lines_b);
  left_marked_ = Fill(*left_, lines_a, d.a, Utf8(a));
  right_marked_ = Fill(*right_, lines_b, d.b, Utf8(b));
  left_name_->setText(QFileInfo(PathText(left)).fileName());
  right_name_->setText(QFileInfo(PathText(right)).fileName() +
                       (right_kept ? QStringLiteral(" (kept)") : QStringLiteral(" (marked)")));
  left_name_->setToolTip(PathText(left));
  right_name_->setToolTip(PathText(right));
  summary_->setText(Summary());
  return true;
}

// Both lists are also empty before the first Show() and after Clear(), so the text has a meaning
// only after a successful Show().
QString TextCompareView::Summary() const {
  if (left_marked_.empty() && right_marked_.empty())
    return QStringLiteral("The two files hold the same lines.");
  return QStringLiteral("Lines only in the shown file: %1; only in the other: %2.")
      .arg(left_marked_.size())
      .arg(right_marked_.size());
}

void TextCompareView::Clear() {
  left_->clear();
  right_->clear();
  left_marked_.clear();
  right_marked_.clear();
  // Emptied directly, since Summary() would now report equal files.
  summary_->clear();
}

}  // namespace quillane
