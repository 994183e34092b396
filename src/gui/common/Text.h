// Text between the core and Qt, in one place: the core keeps names and paths as the bytes the
// file system holds (UTF-8 where they are valid; on Windows always UTF-8, which the core turns
// into the system's wide names itself), Qt as QString. Never QFile::encodeName: on Windows that
// is the ANSI code page, which cannot hold most names.
#pragma once

#include <QDir>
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
// separators, in UTF-8.
inline std::string PathBytes(const QString& path) {
  return QDir::toNativeSeparators(path).toStdString();
}

// A file name typed by the user as the core takes it.
inline std::string NameBytes(const QString& name) { return name.toStdString(); }

// A path of the core as Qt takes it.
inline QString PathText(std::string_view path) { return FromBytes(path); }

}  // namespace quillane
