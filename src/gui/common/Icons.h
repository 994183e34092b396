// The program's icons: the desktop theme's where it has one by that name, else our own.
#pragma once

#include <QIcon>
#include <QString>

namespace quillane {

inline QIcon ThemeIcon(const char* theme_name, const char* resource) {
  return QIcon::fromTheme(QString::fromLatin1(theme_name),
                          QIcon(QStringLiteral(":/icons/") + QString::fromLatin1(resource)));
}

}  // namespace quillane
