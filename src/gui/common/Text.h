// Text between the core and Qt, in one place: the core keeps names and paths as the bytes the
// file system holds (UTF-8 where they are valid), Qt as QString.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <string>
#include <string_view>

namespace quillane {

// Bytes of the core as text to show; bytes that are not UTF-8 show as replacement characters
// (the record keeps its bytes).
inline QString FromBytes(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A path from Qt (a picker, a drop, the command line) as the core takes it: the system's
// separators and its encoding of names.
inline std::string PathBytes(const QString& path) {
  return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
}

// A path of the core as Qt takes it.
inline QString PathText(std::string_view path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

}  // namespace quillane
