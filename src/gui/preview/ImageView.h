// ImageView: a picture in a scrolling view. In the panel it fits the view (shrunk or stretched)
// and a click is a click; in the preview window it starts at its size, or fitted where it is
// larger than the view, a left click zooms in, a right click zooms out, and dragging moves it.
// Two views can follow each other's zoom and place (the window's side-by-side view).
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointF>

namespace quillane {

class ImageView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  enum class Behaviour { Fit, Zoom };
  explicit ImageView(Behaviour behaviour, QWidget* parent = nullptr);

  // The picture, decoded at size original (scaled for the panel, so the zoom shown is still
  // that of the file's own size).
  void SetImage(const QImage& image, QSize original = {});
  void Clear();
  const QImage& Image() const { return image_; }

  // Zoom as a factor of the file's own size (1 = 100 %).
  double Zoom() const { return zoom_; }
  void ZoomIn();
  void ZoomOut();
  void ActualSize();
  void FitToView();
  // Another view's zoom and the point of the picture at its centre, as fractions of its size.
  void FollowView(double zoom, QPointF centre);

  static constexpr double kZoomStep = 1.25;

 signals:
  // Panel: a left click on the picture.
  void Clicked();
  void ZoomChanged(double zoom);
  // The zoom or the part shown changed by the user's hand.
  void ViewChanged(double zoom, QPointF centre);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // The picture's shown size at the present zoom.
  QSize ShownSize() const;
  double FitZoom() const;
  // The zoom a picture shows at until the user zooms: fitted in the panel, at most 100 % in the
  // window.
  double AutoZoom() const;
  // Zooms keeping the picture's point under at (viewport coordinates) where it is.
  void SetZoom(double zoom, QPointF at, bool by_user);
  void UpdateScrollBars();
  QPointF Centre() const;
  void CentreOn(QPointF centre);
  double DecodedScale() const;  // shown pixels of the decoded image per pixel of the file

  Behaviour behaviour_;
  QImage image_;
  QSize original_;
  double zoom_ = 1;
  bool fitted_ = true;  // the zoom follows the view's size (AutoZoom)
  bool following_ = false;
  QPoint press_at_;
  QPoint drag_from_;
  bool dragging_ = false;
  Qt::MouseButton pressed_ = Qt::NoButton;
};

}  // namespace quillane
