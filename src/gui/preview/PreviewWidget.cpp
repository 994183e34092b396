/*
 * Shows one file on one page of a widget stack, chosen by ChoosePreview. Show releases the
 * previous file, starts the matching viewer and ends in Done, which records the kind and emits
 * Ready. Pictures, and PDFs that load slowly, reach Done later through a signal, and loading_
 * marks that wait. A viewer that fails ends in ShowMessage instead. Each viewer holds its own
 * file, so ReleaseAll has to cover every one of them.
 */
#include "gui/preview/PreviewWidget.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#ifdef QUILLANE_PREVIEW_PDF
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#endif

#include "gui/preview/ByteView.h"
#include "gui/preview/FileDevice.h"
#include "gui/preview/FileFactsView.h"
#include "gui/preview/ImageLoader.h"
#include "gui/preview/ImageView.h"
#ifdef QUILLANE_PREVIEW_MEDIA
#include "gui/preview/MediaView.h"
#endif

namespace quillane {
namespace {

#ifdef QUILLANE_PREVIEW_PDF
// Clicks on the PDF pages zoom as they do on a picture.
class PdfZoomClicks : public QObject {
 public:
  PdfZoomClicks(PreviewWidget& preview, QObject* parent) : QObject(parent), preview_(preview) {}

  // Watches without consuming: it returns false throughout, so the PDF view still gets the events
  // for its own scrolling.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      press_ = static_cast<QMouseEvent*>(event)->position().toPoint();
    } else if (event->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A release more than 4 pixels from the press, across and down added together, is a drag: 3
      // across and 2 down make 5 and do not zoom.
      if ((mouse->position().toPoint() - press_).manhattanLength() > 4) return false;
      if (mouse->button() == Qt::LeftButton) preview_.ZoomIn();
      if (mouse->button() == Qt::RightButton) preview_.ZoomOut();
    }
    return false;
  }

 private:
  PreviewWidget& preview_;
  QPoint press_;
};
#endif

}  // namespace

PreviewWidget::PreviewWidget(Env& env, Place place, QWidget* parent)
    : QStackedWidget(parent),
      env_(env),
      place_(place),
      blank_(new QWidget(this)),
      message_(new QLabel(this)),
      image_(new ImageView(place == Place::Panel ? ImageView::Behaviour::Fit
                                                 : ImageView::Behaviour::Zoom,
                           this)),
      loader_(new ImageLoader(env, this)),
      bytes_(new ByteView(env, this)),
      facts_(new FileFactsView(this))
#ifdef QUILLANE_PREVIEW_PDF
      ,
      pdf_(new QPdfDocument(this))
#endif
{
  setAccessibleName(QStringLiteral("Preview"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  message_->setForegroundRole(QPalette::WindowText);
  for (QWidget* page : {blank_, static_cast<QWidget*>(message_), static_cast<QWidget*>(image_),
                        static_cast<QWidget*>(bytes_), static_cast<QWidget*>(facts_)})
    addWidget(page);
#ifdef QUILLANE_PREVIEW_PDF
  // In the panel pdf_view_ stays null, which is why other methods test it before use.
  if (place_ == Place::Window) {
    pdf_view_ = new QPdfView(this);
    pdf_view_->setPageMode(QPdfView::PageMode::MultiPage);
    pdf_view_->setZoomMode(QPdfView::ZoomMode::Custom);
    pdf_view_->setAccessibleName(QStringLiteral("Document"));
    // A scroll area gets its mouse events on the viewport, so the filter sits there. The view owns
    // the filter.
    pdf_view_->viewport()->installEventFilter(new PdfZoomClicks(*this, pdf_view_));
    addWidget(pdf_view_);
  }
#endif
  setCurrentWidget(blank_);
  connect(image_, &ImageView::Clicked, this, &PreviewWidget::Clicked);
  connect(image_, &ImageView::ZoomChanged, this, &PreviewWidget::ZoomChanged);
  connect(loader_, &ImageLoader::Loaded, this, [this](const QImage& image) {
    // Cleared before Done, so slots of Ready no longer see a load in progress.
    loading_ = false;
    image_->SetImage(image);
    setCurrentWidget(image_);
    Done(PreviewKind::Image);
  });
  connect(loader_, &ImageLoader::Failed, this, [this] {
    loading_ = false;
    ShowMessage();
  });
#ifdef QUILLANE_PREVIEW_PDF
  // Queued: the document is never closed from inside its own load.
  connect(pdf_, &QPdfDocument::statusChanged, this, &PreviewWidget::PdfStatusChanged,
          Qt::QueuedConnection);
#endif
}

PreviewWidget::~PreviewWidget() {
  ReleaseAll(true);
}

QString PreviewWidget::MessageText() const {
  return currentWidget() == message_ ? message_->text() : QString();
}

void PreviewWidget::ReleaseAll(bool wait) {
  // A picture being decoded is dropped; only letting go of every file waits for its decoder.
  if (wait) {
    loader_->Release();
  } else {
    loader_->Cancel();
  }
  // A PDF status signal still in the queue finds this false and is ignored, so a closed document
  // cannot bring its page back.
  loading_ = false;
  image_->Clear();
  bytes_->Close();
#ifdef QUILLANE_PREVIEW_PDF
  // The order matters: the view lets go of the document, the document closes, and only then is the
  // device it reads from destroyed.
  if (pdf_view_ != nullptr) pdf_view_->setDocument(nullptr);
  pdf_->close();
  pdf_file_.reset();
#endif
#ifdef QUILLANE_PREVIEW_MEDIA
  if (media_ != nullptr) media_->Close();
#endif
}

void PreviewWidget::Clear() {
  ReleaseAll(true);
  path_.clear();
  shown_ = PreviewKind::Missing;
  setCurrentWidget(blank_);
  setAccessibleDescription(QString());
}

void PreviewWidget::Done(PreviewKind kind) {
  // Stored before the signal, since slots of Ready may ask Shown().
  shown_ = kind;
  setAccessibleDescription(kind == PreviewKind::Invalid ? message_->text() : QString());
  emit Ready(kind);
}

void PreviewWidget::ShowMessage() {
  // The failed viewer may still hold the file, so it is released before the message goes up. The
  // path is kept.
  ReleaseAll(false);
  message_->setText(QString::fromLatin1(kInvalidFileText));
  setCurrentWidget(message_);
  Done(PreviewKind::Invalid);
}

bool PreviewWidget::Show(const std::string& path) {
  const PreviewChoice choice = ChoosePreview(env_, path, office_documents_);
  // Leaves before anything is released, which is how the previous file stays on screen.
  if (choice.kind == PreviewKind::Missing) return false;
  ReleaseAll(false);
  path_ = path;
  switch (choice.kind) {
    // Missing has returned above; it is listed to complete the switch.
    case PreviewKind::Missing:
    case PreviewKind::Invalid:
      ShowMessage();
      break;
    case PreviewKind::Image: {
      // The panel decodes only what it can show; the window the whole picture.
      loading_ = true;
      // Until the decoder answers, Shown() says Missing, so callers do not take the old kind for
      // the new file.
      shown_ = PreviewKind::Missing;
      // At least 64 by 64, scaled to device pixels: a panel of 200 by 40 at ratio 2 asks for 400
      // by 128.
      const QSize fit = place_ == Place::Panel
                            ? size().expandedTo(QSize(64, 64)) * devicePixelRatioF()
                            : QSize();
      loader_->Load(path, fit);
      break;
    }
    case PreviewKind::Pdf:
#ifdef QUILLANE_PREVIEW_PDF
      ShowPdf();
#else
      facts_->Show(env_, path, choice.mime_type, choice.type_name);
      setCurrentWidget(facts_);
      Done(PreviewKind::Pdf);
#endif
      break;
    case PreviewKind::Media:
#ifdef QUILLANE_PREVIEW_MEDIA
      if (place_ == Place::Panel) {
        facts_->Show(env_, path, choice.mime_type, choice.type_name);
        setCurrentWidget(facts_);
        Done(PreviewKind::Media);
        break;
      }
      // The player is made once and reused for later files, so the signal is connected once too.
      if (media_ == nullptr) {
        media_ = new MediaView(this);
        addWidget(media_);
        connect(media_, &MediaView::Failed, this, [this] {
          // A failure reported while another kind of file is on screen must not replace that file
          // with the message.
          if (shown_ == PreviewKind::Media) ShowMessage();
        });
      }
      media_->Open(path);
      setCurrentWidget(media_);
      Done(PreviewKind::Media);
      break;
#else
      facts_->Show(env_, path, choice.mime_type, choice.type_name);
      setCurrentWidget(facts_);
      Done(PreviewKind::Media);
      break;
#endif
    case PreviewKind::Document:
      facts_->Show(env_, path, choice.mime_type, choice.type_name);
      setCurrentWidget(facts_);
      Done(PreviewKind::Document);
      break;
    case PreviewKind::Text:
    case PreviewKind::Hex:
      // A result other than 0 means the file could not be opened.
      if (bytes_->Open(path, choice.kind == PreviewKind::Text ? ByteView::Mode::Text
                                                              : ByteView::Mode::Hex) != 0) {
        ShowMessage();
        break;
      }
      setCurrentWidget(bytes_);
      Done(choice.kind);
      break;
  }
  // Also true when the message is shown: false is kept for a missing file.
  return true;
}

#ifdef QUILLANE_PREVIEW_PDF
void PreviewWidget::ShowPdf() {
  // Held as a member because the document reads from it for as long as it is open.
  pdf_file_ = std::make_unique<FileDevice>(env_, path_);
  if (pdf_file_->Error() != 0) {
    ShowMessage();
    return;
  }
  loading_ = true;
  pdf_->load(pdf_file_.get());
  // load may finish before it returns. The result is then handled at once, and the queued status
  // signal that follows finds loading_ false and does nothing.
  if (pdf_->status() != QPdfDocument::Status::Loading) PdfStatusChanged();
}

void PreviewWidget::PdfStatusChanged() {
  if (!loading_ || pdf_file_ == nullptr) return;
  const QPdfDocument::Status status = pdf_->status();
  // Neither state is a result: Loading will change again, and Null means that no document is open.
  if (status == QPdfDocument::Status::Loading || status == QPdfDocument::Status::Null) return;
  loading_ = false;
  if (status != QPdfDocument::Status::Ready || pdf_->pageCount() <= 0) {
    ShowMessage();
    return;
  }
  if (place_ == Place::Window) {
    pdf_view_->setDocument(pdf_);
    pdf_view_->setZoomFactor(1);
    pdf_view_->pageNavigator()->jump(0, {});
    setCurrentWidget(pdf_view_);
    // Sent by hand because the zoom was set on the view directly; listeners hear of a zoom change
    // from this class alone.
    emit ZoomChanged(1);
    Done(PreviewKind::Pdf);
    return;
  }
  // The panel shows the first page as a picture fitted to it, and keeps no file open.
  QSize page = pdf_->pagePointSize(0).toSize();
  // A page that reports no size gets a fallback, since an empty size could not be scaled.
  if (page.isEmpty()) page = QSize(595, 842);
  // The page keeps its shape: 600 by 800 fitted into 300 by 300 becomes 225 by 300.
  page.scale(size().expandedTo(QSize(64, 64)) * devicePixelRatioF(), Qt::KeepAspectRatio);
  const QImage first = pdf_->render(0, page);
  pdf_->close();
  pdf_file_.reset();
  if (first.isNull()) {
    ShowMessage();
    return;
  }
  image_->SetImage(first);
  setCurrentWidget(image_);
  // The kind is Pdf although the image page shows it, so the zoom methods below go by the current
  // page, not by the kind.
  Done(PreviewKind::Pdf);
}
#endif

double PreviewWidget::Zoom() const {
  if (currentWidget() == image_) return image_->Zoom();
#ifdef QUILLANE_PREVIEW_PDF
  if (pdf_view_ != nullptr && currentWidget() == pdf_view_) return pdf_view_->zoomFactor();
#endif
  return 0;
}

void PreviewWidget::ZoomIn() {
  // The constructor forwards the image's own ZoomChanged; the PDF branch has to emit it here.
  if (currentWidget() == image_) return image_->ZoomIn();
#ifdef QUILLANE_PREVIEW_PDF
  if (pdf_view_ != nullptr && currentWidget() == pdf_view_) {
    // Capped at 16, that is 1600 %; the signal carries the value after the cap.
    pdf_view_->setZoomFactor(std::min(16.0, pdf_view_->zoomFactor() * ImageView::kZoomStep));
    emit ZoomChanged(pdf_view_->zoomFactor());
  }
#endif
}

void PreviewWidget::ZoomOut() {
  if (currentWidget() == image_) return image_->ZoomOut();
#ifdef QUILLANE_PREVIEW_PDF
  if (pdf_view_ != nullptr && currentWidget() == pdf_view_) {
    // The floor is 0.05, or 5 %, so repeated steps never shrink the page to nothing.
    pdf_view_->setZoomFactor(std::max(0.05, pdf_view_->zoomFactor() / ImageView::kZoomStep));
    emit ZoomChanged(pdf_view_->zoomFactor());
  }
#endif
}

void PreviewWidget::ActualSize() {
  if (currentWidget() == image_) return image_->ActualSize();
#ifdef QUILLANE_PREVIEW_PDF
  if (pdf_view_ != nullptr && currentWidget() == pdf_view_) {
    pdf_view_->setZoomFactor(1);
    emit ZoomChanged(1);
  }
#endif
}

void PreviewWidget::FitToView() {
  // Applies to pictures; on a PDF page the call does nothing.
  if (currentWidget() == image_) image_->FitToView();
}

}  // namespace quillane
