// ImageLoader: decodes a picture off the GUI thread, turned as its EXIF orientation says and,
// when asked, scaled down to fit a size while decoding. One decode runs at a time: a new load
// makes the one before it moot (its result is dropped, it is never waited for), so a quick run
// of selections costs one decode and the last one's.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <string>

namespace quillane {

class Env;

class ImageLoader : public QObject {
  Q_OBJECT

 public:
  explicit ImageLoader(Env& env, QObject* parent = nullptr);
  ~ImageLoader() override;

  // Decodes path; fit_within empty: at its full size. Loaded or Failed follows, unless another
  // load or Cancel comes first.
  void Load(const std::string& path, QSize fit_within);
  // The load under way is moot.
  void Cancel();
  // Cancel, and wait for a decode still running to let go of its file.
  void Release();

 signals:
  void Loaded(const QImage& image);
  void Failed();

 private:
  Env& env_;
  QThreadPool pool_;
  std::shared_ptr<std::atomic<quint64>> current_;  // the load whose result counts
};

// Decodes the picture in path as the loader does, on the calling thread (tests, the window's
// first frame). A null image when the bytes are no picture Qt can read.
QImage DecodeImage(Env& env, const std::string& path, QSize fit_within);

}  // namespace quillane
