// The program's icons: the desktop theme's where it has one by that name, else our own.
#pragma once

#include <QIcon>
#include <QString>

namespace quillane {

// One of our own icons by its name ("folder"). The drawings are SVG; where Qt has no SVG
// reader (the Windows build) the build embeds each one drawn at the sizes the window uses.
inline QIcon OwnIcon(const char* name) {
#ifdef QUILLANE_ICONS_AS_PNG
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 96})
    icon.addFile(QStringLiteral(":/icons/%1-%2.png").arg(QLatin1String(name)).arg(size), QSize(size, size));
  return icon;
#else
  return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
#endif
}

inline QIcon ThemeIcon(const char* theme_name, const char* own_name) {
  return QIcon::fromTheme(QString::fromLatin1(theme_name), OwnIcon(own_name));
}

}  // namespace quillane
