/*
 * Draws the splitter's handle, turns clicks on it into folding, and filters drags through the size
 * rule. The handle reports to its PanelSplitter: a press records the sizes at that moment, each
 * move arrives in Moved, which keeps or reverts it, and clicks end in TogglePanel. The accepted
 * sizes are what a refused move returns to, so they must be recorded before a drag and after each
 * change.
 */
#include "gui/common/PanelSplitter.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitterHandle>
#include <QTimer>

namespace quillane {
namespace {

constexpr int kGripDot = 2;     // side of one grip dot
constexpr int kGripPitch = 4;   // distance between grip dots along the bar

class PanelSplitterHandle : public QSplitterHandle {
 public:
  PanelSplitterHandle(Qt::Orientation orientation, PanelSplitter* parent)
      : QSplitterHandle(orientation, parent), owner_(parent) {
    setAttribute(Qt::WA_Hover);
    setToolTip(QStringLiteral("Double-click to hide or show the panel"));
    // A click on the grip waits to see whether it is the first half of a double click, which
    // toggles on its own.
    click_timer_.setSingleShot(true);
    click_timer_.setInterval(QApplication::doubleClickInterval());
    connect(&click_timer_, &QTimer::timeout, owner_, &PanelSplitter::TogglePanel);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QColor base = underMouse() ? QColor(Qt::white) : palette().color(QPalette::Button);
    const QColor dark(base.red() / 2, base.green() / 2, base.blue() / 2);
    // Shaded across the bar: left to right on a vertical bar, top to bottom on a horizontal one.
    const bool vertical_bar = orientation() == Qt::Horizontal;
    QLinearGradient shade(rect().topLeft(), vertical_bar ? rect().topRight() : rect().bottomLeft());
    shade.setColorAt(0, base);
    shade.setColorAt(1, dark);
    painter.fillRect(rect(), shade);
    const QRect band = GripBand();
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Dark));
    for (int i = 0; i < owner_->GripCount(); ++i) {
      // Centres a dot in its 4-pixel step: the offsets run 1, 5, 9 and so on.
      const int along = i * kGripPitch + (kGripPitch - kGripDot) / 2;
      const QPoint at = vertical_bar
                            ? QPoint(band.center().x() - kGripDot / 2 + 1, band.top() + along)
                            : QPoint(band.left() + along, band.center().y() - kGripDot / 2 + 1);
      painter.drawRect(QRect(at, QSize(kGripDot, kGripDot)));
    }
  }

  void enterEvent(QEnterEvent* event) override {
    update();
    QSplitterHandle::enterEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    update();
    QSplitterHandle::leaveEvent(event);
  }

  void mousePressEvent(QMouseEvent* event) override {
    pressed_at_ = event->position().toPoint();
    owner_->BeginDrag();
    QSplitterHandle::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    QSplitterHandle::mouseReleaseEvent(event);
    // A click on the grip (not a drag) folds or unfolds the panel as a double click does.
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton) return;
    // A double click ends with a release of its own. Without this flag that release could start
    // the click timer and toggle the panel a second time.
    if (ending_double_click_) {
      ending_double_click_ = false;
      return;
    }
    if ((at - pressed_at_).manhattanLength() < 3 && GripBand().contains(at)) click_timer_.start();
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    // The first click of the pair may have started the timer; left running, it would undo the
    // toggle made here.
    click_timer_.stop();
    ending_double_click_ = true;
    owner_->TogglePanel();
  }

 private:
  // The middle of the bar, as long as the grip.
  QRect GripBand() const {
    const int length = kGripPitch * owner_->GripCount();
    QRect band = rect();
    if (orientation() == Qt::Horizontal) {
      // The start is set before the length, because setTop keeps the bottom edge and so changes
      // the height. Ten dots on a bar 100 high give a band 40 long from 30; a bar shorter than the
      // grip is filled from 0.
      band.setTop(std::max(0, (height() - length) / 2));
      band.setHeight(std::min(length, height()));
    } else {
      band.setLeft(std::max(0, (width() - length) / 2));
      band.setWidth(std::min(length, width()));
    }
    return band;
  }

  PanelSplitter* owner_;
  QPoint pressed_at_;
  QTimer click_timer_;
  bool ending_double_click_ = false;
};

}  // namespace

// With shrink_from 100 and grow_below 400, a panel of 150 may go to 80 in one step, but from 80 it
// may only grow, and to less than 400. An unchanged size is refused too, which merely sets the
// same sizes again.
bool AcceptPanelSize(int current, int proposed, int shrink_from, int grow_below) {
  return (proposed < current && current >= shrink_from) ||
         (current < proposed && proposed < grow_below);
}

PanelSplitter::PanelSplitter(Qt::Orientation orientation, int grip_count, QWidget* parent)
    : QSplitter(orientation, parent), grip_count_(grip_count) {
  setHandleWidth(6);
  connect(this, &QSplitter::splitterMoved, this, &PanelSplitter::Moved);
}

QSplitterHandle* PanelSplitter::createHandle() {
  return new PanelSplitterHandle(orientation(), this);
}

int PanelSplitter::PanelSize() const {
  const QList<int> all = sizes();
  return all.isEmpty() ? 0 : all.back();
}

void PanelSplitter::TogglePanel() {
  if (count() < 2) return;
  QList<int> all = sizes();
  // Only the panel and its neighbour trade space, so widgets before them keep their sizes.
  const int total = all[count() - 2] + all.back();
  if (all.back() > 0) {
    remembered_ = all.back();
    all[count() - 2] = total;
    all.back() = 0;
  } else {
    // Without a remembered size the panel gets a third: 300 of 900. The cap keeps the neighbour
    // from going negative when the window has shrunk since the fold.
    const int restored = std::min(remembered_ > 0 ? remembered_ : total / 3, total);
    all[count() - 2] = total - restored;
    all.back() = restored;
  }
  // Must precede setSizes, which would otherwise hold a non-collapsible panel at its minimum size
  // instead of 0.
  setCollapsible(count() - 1, true);
  setSizes(all);
  // Read back rather than copied from the request, since the splitter may adjust sizes to the
  // widgets' limits.
  accepted_ = sizes();
}

void PanelSplitter::DragHandleTo(int position) {
  BeginDrag();
  // The handle with a widget's index lies before that widget, so the last index moves the panel's
  // edge. moveSplitter emits splitterMoved, which brings the size rule in.
  moveSplitter(position, count() - 1);
}

void PanelSplitter::Moved() {
  const QList<int> now = sizes();
  // Sizes recorded for another number of widgets, or none yet, cannot be compared, so the move is
  // then accepted without asking the rule.
  if (accepted_.size() == now.size() && rule_ && !rule_(accepted_.back(), now.back())) {
    setSizes(accepted_);  // refused: back to where the drag began
    return;
  }
  accepted_ = now;
}

}  // namespace quillane
