#include "gui/preview/ImageLoader.h"

#include <QImageReader>
#include <QMetaObject>

#include "gui/preview/FileDevice.h"

namespace quillane {

QImage DecodeImage(Env& env, const std::string& path, QSize fit_within) {
  FileDevice file(env, path);
  if (file.Error() != 0) return {};
  QImageReader reader(&file);
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(true);
  QSize size = reader.size();
  if (!fit_within.isEmpty() && size.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
    // The scaled size is asked before the picture is turned.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    QSize target = fit_within;
    if (turned) target.transpose();
    if (size.width() > target.width() || size.height() > target.height()) {
      size.scale(target, Qt::KeepAspectRatio);
      reader.setScaledSize(size.expandedTo(QSize(1, 1)));
    }
  }
  QImage image = reader.read();
  if (image.isNull()) return {};
  if (!fit_within.isEmpty() &&
      (image.width() > fit_within.width() || image.height() > fit_within.height()))
    image = image.scaled(fit_within, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image;
}

ImageLoader::ImageLoader(Env& env, QObject* parent)
    : QObject(parent), env_(env), current_(std::make_shared<std::atomic<quint64>>(0)) {
  pool_.setMaxThreadCount(1);
}

ImageLoader::~ImageLoader() {
  Release();
}

void ImageLoader::Load(const std::string& path, QSize fit_within) {
  const quint64 load = ++*current_;
  pool_.clear();  // a load that has not started yet never will
  std::shared_ptr<std::atomic<quint64>> current = current_;
  Env& env = env_;
  pool_.start([this, &env, path, fit_within, load, current] {
    if (current->load() != load) return;
    QImage image = DecodeImage(env, path, fit_within);
    if (current->load() != load) return;
    // This object outlives every decode (its destructor waits for them), and the call runs on
    // its thread only if the load still counts then.
    QMetaObject::invokeMethod(
        this,
        [this, image = std::move(image), load, current] {
          if (current->load() != load) return;
          if (image.isNull()) {
            emit Failed();
          } else {
            emit Loaded(image);
          }
        },
        Qt::QueuedConnection);
  });
}

void ImageLoader::Cancel() {
  ++*current_;
  pool_.clear();
}

void ImageLoader::Release() {
  Cancel();
  pool_.waitForDone();
}

}  // namespace quillane
