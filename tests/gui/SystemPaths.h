// Test paths as this system spells them: "/data/2/" is "C:\data\2\" on Windows.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "support/TempTree.h"

namespace quillane {

inline std::string SysBytes(const char* posix_path) { return test::SystemPath(posix_path); }
inline QString Sys(const char* posix_path) { return QString::fromStdString(test::SystemPath(posix_path)); }

// A file name the test makes to be odd, as odd as this system allows: Windows names hold no
// control characters nor " * ? < > | :, which become "_" there.
inline QString OddName(const QString& posix_name) {
#ifdef _WIN32
  QString name = posix_name;
  for (QChar& c : name)
    if (c.unicode() < 32 || QStringLiteral("\"*?<>|:").contains(c)) c = QLatin1Char('_');
  return name;
#else
  return posix_name;
#endif
}

// A path in a test's folder, as this system spells it (Qt takes either form).
inline QString NativeIn(const QTemporaryDir& dir, const QString& relative) {
  return QDir::toNativeSeparators(dir.filePath(relative));
}

// A path of the core (UTF-8 on Windows, the file system's bytes on POSIX) for std::filesystem.
inline std::filesystem::path FsPath(const std::string& core_path) {
#ifdef _WIN32
  return std::filesystem::path(QString::fromStdString(core_path).toStdWString());
#else
  return std::filesystem::path(core_path);
#endif
}

// A path from Qt as the core takes it (the system's separators), and a folder with its separator.
inline std::string Native(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }
inline std::string NativeFolder(const QString& path) {
  return Native(path) + std::string(1, QDir::separator().toLatin1());
}

}  // namespace quillane
