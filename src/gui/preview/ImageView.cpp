/*
 * Draws one image at a zoom measured against the file's own size, with the scroll bars' values as
 * the record of which part is shown. A change of zoom goes in a fixed order: set zoom_, let
 * UpdateScrollBars derive the ranges from it, then place the bars, since a scroll bar clamps its
 * value to the range in force. Painting and SetZoom share one placement rule: centred where the
 * picture is smaller than the view, shifted by the bar otherwise. While fitted_ holds, a resize
 * picks the zoom anew.
 */
#include "gui/preview/ImageView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace quillane {
namespace {

constexpr double kMinZoom = 0.01;
constexpr double kMaxZoom = 64;

// A magnifier with a plus or a minus, the cursor of zooming in and out.
QCursor ZoomCursor(bool in) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The wide white stroke goes first, so the black one on top keeps an outline that shows on dark
  // pictures.
  for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 5.0}, {QColor(Qt::black), 2.5}}) {
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(QPointF(12, 12), 8, 8);
    p.drawLine(QPointF(18, 18), QPointF(28, 28));
    p.drawLine(QPointF(8, 12), QPointF(16, 12));
    if (in) p.drawLine(QPointF(12, 8), QPointF(12, 16));
  }
  p.end();
  // The hot spot is the centre of the lens, so a click zooms about the point seen through it.
  return QCursor(pixmap, 12, 12);
}

}  // namespace

ImageView::ImageView(Behaviour behaviour, QWidget* parent)
    : QAbstractScrollArea(parent), behaviour_(behaviour) {
  setFrameShape(QFrame::NoFrame);
  setBackgroundRole(QPalette::Window);
  viewport()->setBackgroundRole(QPalette::Window);
  viewport()->setCursor(behaviour_ == Behaviour::Fit ? QCursor(Qt::PointingHandCursor)
                                                     : ZoomCursor(true));
  // A visible bar would also shrink the viewport that the fit is computed from.
  if (behaviour_ == Behaviour::Fit) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  setAccessibleName(QStringLiteral("Picture"));
}

void ImageView::SetImage(const QImage& image, QSize original) {
  image_ = image;
  original_ = original.isValid() ? original : image.size();
  // A new picture drops the zoom the user chose for the last one.
  fitted_ = true;
  zoom_ = AutoZoom();
  UpdateScrollBars();
  CentreOn(QPointF(0.5, 0.5));
  viewport()->update();
  emit ZoomChanged(zoom_);
}

void ImageView::Clear() {
  image_ = QImage();
  original_ = QSize();
  zoom_ = 1;
  UpdateScrollBars();
  viewport()->update();
}

double ImageView::DecodedScale() const {
  if (image_.isNull() || original_.width() <= 0) return 1;
  // A file 4000 pixels wide decoded to 800 gives 0.2.
  return static_cast<double>(image_.width()) / original_.width();
}

double ImageView::FitZoom() const {
  if (original_.isEmpty()) return 1;
  const QSize room = viewport()->size();
  // The tighter side decides: 4000 x 3000 in a view of 800 x 400 gives min(0.2, 0.133) = 0.133.
  // The lower limit can win for a huge picture, which then still overflows the view.
  return std::clamp(std::min(static_cast<double>(room.width()) / original_.width(),
                             static_cast<double>(room.height()) / original_.height()),
                    kMinZoom, kMaxZoom);
}

double ImageView::AutoZoom() const {
  // The window shows a picture at its own size, or smaller where the view is too small for it.
  return behaviour_ == Behaviour::Fit ? FitZoom() : std::min(1.0, FitZoom());
}

QSize ImageView::ShownSize() const {
  // At least one pixel a side, because Centre and SetZoom divide by this size.
  return QSize(std::max(1, static_cast<int>(std::lround(original_.width() * zoom_))),
               std::max(1, static_cast<int>(std::lround(original_.height() * zoom_))));
}

void ImageView::UpdateScrollBars() {
  const QSize shown = image_.isNull() ? QSize(0, 0) : ShownSize();
  const QSize room = viewport()->size();
  // The range is the overflow: a picture 2000 wide in a view of 800 scrolls from 0 to 1200, and
  // one that fits gets 0 to 0.
  horizontalScrollBar()->setRange(0, std::max(0, shown.width() - room.width()));
  verticalScrollBar()->setRange(0, std::max(0, shown.height() - room.height()));
  horizontalScrollBar()->setPageStep(room.width());
  verticalScrollBar()->setPageStep(room.height());
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setSingleStep(20);
}

QPointF ImageView::Centre() const {
  const QSize shown = ShownSize();
  const QSize room = viewport()->size();
  // For a picture narrower than the view the bar is at 0 and half the picture's width is added, so
  // the result is 0.5.
  const double x = horizontalScrollBar()->value() + std::min(room.width(), shown.width()) / 2.0;
  const double y = verticalScrollBar()->value() + std::min(room.height(), shown.height()) / 2.0;
  return QPointF(x / shown.width(), y / shown.height());
}

void ImageView::CentreOn(QPointF centre) {
  const QSize shown = ShownSize();
  const QSize room = viewport()->size();
  // The inverse of Centre: 0.5 of a width of 2000 in a view of 800 gives 1000 - 400 = 600. Values
  // out of range, as for a picture smaller than the view, are clamped by the bar.
  horizontalScrollBar()->setValue(static_cast<int>(centre.x() * shown.width() - room.width() / 2.0));
  verticalScrollBar()->setValue(static_cast<int>(centre.y() * shown.height() - room.height() / 2.0));
}

void ImageView::SetZoom(double zoom, QPointF at, bool by_user) {
  if (image_.isNull()) return;
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  const QSize before = ShownSize();
  // The point of the picture under `at`, as fractions of the picture.
  const QPointF offset((before.width() < viewport()->width())
                           ? (viewport()->width() - before.width()) / 2.0
                           : -horizontalScrollBar()->value(),
                       (before.height() < viewport()->height())
                           ? (viewport()->height() - before.height()) / 2.0
                           : -verticalScrollBar()->value());
  // Must be taken before zoom_ changes. With a width of 1000, the bar at 100 and the pointer at
  // 300, this is (300 + 100) / 1000 = 0.4; at zoom 1.25 the bar goes to 0.4 * 1250 - 300 = 200,
  // which puts the same point under the pointer.
  const QPointF fraction((at.x() - offset.x()) / before.width(), (at.y() - offset.y()) / before.height());
  zoom_ = zoom;
  UpdateScrollBars();
  const QSize after = ShownSize();
  horizontalScrollBar()->setValue(static_cast<int>(fraction.x() * after.width() - at.x()));
  verticalScrollBar()->setValue(static_cast<int>(fraction.y() * after.height() - at.y()));
  viewport()->update();
  emit ZoomChanged(zoom_);
  if (by_user) emit ViewChanged(zoom_, Centre());
}

void ImageView::ZoomIn() {
  fitted_ = false;
  SetZoom(zoom_ * kZoomStep, QPointF(viewport()->rect().center()), true);
}

void ImageView::ZoomOut() {
  fitted_ = false;
  SetZoom(zoom_ / kZoomStep, QPointF(viewport()->rect().center()), true);
}

void ImageView::ActualSize() {
  fitted_ = false;
  SetZoom(1, QPointF(viewport()->rect().center()), true);
}

void ImageView::FitToView() {
  fitted_ = true;
  SetZoom(FitZoom(), QPointF(viewport()->rect().center()), true);
}

void ImageView::FollowView(double zoom, QPointF centre) {
  if (image_.isNull()) return;
  // Moving the bars calls scrollContentsBy at once; the flag keeps it from emitting ViewChanged,
  // which two views following each other would otherwise send back and forth. It has to cover both
  // UpdateScrollBars and CentreOn.
  following_ = true;
  fitted_ = false;
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  UpdateScrollBars();
  CentreOn(centre);
  viewport()->update();
  emit ZoomChanged(zoom_);
  following_ = false;
}

void ImageView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  if (image_.isNull()) return;
  const QSize shown = ShownSize();
  const QSize room = viewport()->size();
  const QPoint at(shown.width() < room.width() ? (room.width() - shown.width()) / 2
                                               : -horizontalScrollBar()->value(),
                  shown.height() < room.height() ? (room.height() - shown.height()) / 2
                                                 : -verticalScrollBar()->value());
  // Only the part in view is scaled.
  const QRect target = QRect(at, shown).intersected(viewport()->rect());
  if (target.isEmpty()) return;
  // With DecodedScale 0.2 and zoom 0.1 this is 0.5: 800 decoded pixels fill 400 on screen, just as
  // 4000 file pixels do at 0.1.
  const double scale = zoom_ / DecodedScale();  // view pixels per decoded pixel
  const QRectF source((target.x() - at.x()) / scale, (target.y() - at.y()) / scale,
                      target.width() / scale, target.height() / scale);
  // From two view pixels per decoded pixel upwards smoothing is off, so single pixels show as
  // sharp blocks.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, scale < 2);
  painter.drawImage(QRectF(target), image_, source);
}

void ImageView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The zoom comes before the scroll ranges, which depend on it. A zoom set by the user is kept
  // and only the ranges change.
  if (fitted_ && !image_.isNull()) {
    zoom_ = AutoZoom();
    emit ZoomChanged(zoom_);
  }
  UpdateScrollBars();
}

void ImageView::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button();
  // press_at_ stays put to measure the drag threshold, while drag_from_ advances with each move.
  press_at_ = drag_from_ = event->position().toPoint();
  dragging_ = false;
  if (behaviour_ == Behaviour::Zoom && pressed_ == Qt::RightButton)
    viewport()->setCursor(ZoomCursor(false));
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
  if (behaviour_ != Behaviour::Zoom || pressed_ != Qt::LeftButton) return;
  const QPoint now = event->position().toPoint();
  // Small jitter during a click is not a drag. Once past the threshold, the first step covers the
  // whole way from the press, as drag_from_ has not moved yet.
  if (!dragging_ && (now - press_at_).manhattanLength() < QApplication::startDragDistance()) return;
  dragging_ = true;
  viewport()->setCursor(Qt::ClosedHandCursor);
  const QPoint moved = now - drag_from_;
  drag_from_ = now;
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() - moved.x());
  verticalScrollBar()->setValue(verticalScrollBar()->value() - moved.y());
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
  const Qt::MouseButton button = event->button();
  // Only the button pressed last counts; releasing an earlier one does nothing.
  if (button != pressed_) return;
  pressed_ = Qt::NoButton;
  if (behaviour_ == Behaviour::Fit) {
    // Moving off the view before letting go cancels the click.
    if (button == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
    return;
  }
  viewport()->setCursor(ZoomCursor(true));
  // The release that ends a drag must not zoom as well.
  if (dragging_) {
    dragging_ = false;
    return;
  }
  fitted_ = false;
  if (button == Qt::LeftButton) SetZoom(zoom_ * kZoomStep, event->position(), true);
  if (button == Qt::RightButton) SetZoom(zoom_ / kZoomStep, event->position(), true);
}

void ImageView::wheelEvent(QWheelEvent* event) {
  if (behaviour_ == Behaviour::Zoom && (event->modifiers() & Qt::ControlModifier)) {
    fitted_ = false;
    // A wheel notch is 120 units, so finer devices zoom by fractions: 60 units give 1.25 to the
    // power 0.5, about 1.118.
    const double steps = event->angleDelta().y() / 120.0;
    SetZoom(zoom_ * std::pow(kZoomStep, steps), event->position(), true);
    event->accept();
    return;
  }
  QAbstractScrollArea::wheelEvent(event);
}

void ImageView::scrollContentsBy(int, int) {
  // The picture's place is worked out from the bars on each paint, so a repaint is all that
  // scrolling needs.
  viewport()->update();
  if (!following_ && !image_.isNull()) emit ViewChanged(zoom_, Centre());
}

}  // namespace quillane
