// PreviewWidget: one file shown by the viewer its content calls for — a picture, a PDF, text,
// hex, sound or video, or the icon and facts of a type no viewer opens — or "Invalid file."
// when its bytes are not what they claim to be. The panel under the grid shows pictures and
// the first page of a PDF fitted to it; the preview window shows them zoomable, every page of a
// PDF, and plays sound and video. Nothing a file holds is run. A build without Qt PDF or Qt
// Multimedia (Windows) shows such files by their facts.
#pragma once

#include <QStackedWidget>
#include <memory>
#include <string>

#include "gui/preview/PreviewKind.h"

class QLabel;
class QPdfDocument;
class QPdfView;

namespace quillane {

class ByteView;
class Env;
class FileDevice;
class FileFactsView;
class ImageLoader;
class ImageView;
class MediaView;

inline constexpr char kInvalidFileText[] = "Invalid file.";

class PreviewWidget : public QStackedWidget {
  Q_OBJECT

 public:
  enum class Place { Panel, Window };
  PreviewWidget(Env& env, Place place, QWidget* parent = nullptr);
  ~PreviewWidget() override;

  // "PreviewOfficeFiles": office documents as their facts, else as hex.
  void SetOfficeDocuments(bool on) { office_documents_ = on; }
  // Shows the file; false when it is gone, and then what was shown stays.
  bool Show(const std::string& path);
  // Shows nothing and lets go of every file (waiting for a picture being decoded).
  void Clear();

  // What is on screen: Missing when nothing, Invalid when the message is.
  PreviewKind Shown() const { return shown_; }
  // A picture is still being decoded.
  bool Loading() const { return loading_; }
  const std::string& Path() const { return path_; }

  ImageView& Image() { return *image_; }
  ByteView& Bytes() { return *bytes_; }
  FileFactsView& Facts() { return *facts_; }
#ifdef QUILLANE_PREVIEW_PDF
  QPdfDocument& Pdf() { return *pdf_; }
#endif
  // The window's player; null until a film or sound was shown there, and always where the
  // build has no multimedia module (the facts are shown instead).
  MediaView* Media() { return media_; }
  QString MessageText() const;

  // The zoom of a picture or a PDF in the window (1 = 100 %); 0 for anything else.
  double Zoom() const;
  void ZoomIn();
  void ZoomOut();
  void ActualSize();
  void FitToView();

 signals:
  // The panel's picture was clicked.
  void Clicked();
  void ZoomChanged(double zoom);
  // The file is on screen (a picture once decoded), or the message is.
  void Ready(PreviewKind kind);

 private:
  void ShowMessage();
#ifdef QUILLANE_PREVIEW_PDF
  void ShowPdf();
  void PdfStatusChanged();
#endif
  void ReleaseAll(bool wait);
  void Done(PreviewKind kind);

  Env& env_;
  Place place_;
  bool office_documents_ = true;
  std::string path_;
  PreviewKind shown_ = PreviewKind::Missing;
  bool loading_ = false;
  QWidget* blank_;
  QLabel* message_;
  ImageView* image_;
  ImageLoader* loader_;
  ByteView* bytes_;
  FileFactsView* facts_;
#ifdef QUILLANE_PREVIEW_PDF
  QPdfDocument* pdf_;
  std::unique_ptr<FileDevice> pdf_file_;
  QPdfView* pdf_view_ = nullptr;  // the window only
#endif
  MediaView* media_ = nullptr;    // the window only, made on first use
};

}  // namespace quillane
