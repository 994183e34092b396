#include "gui/common/DesktopServices.h"

namespace quillane {

QUrl LocalFileUrl(std::string_view path) {
  const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
  return QUrl::fromEncoded(QByteArrayLiteral("file://") + bytes.toPercentEncoding("/"),
                           QUrl::StrictMode);
}

}  // namespace quillane
