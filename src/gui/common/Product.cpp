/*
 * Builds the window title from the name and version functions, with the pointer size deciding
 * whether the 64-bit mark is added.
 */
#include "gui/common/Product.h"

#include "gui/common/Version.h"

namespace quillane {

QString ProductName() {
  return QStringLiteral("Quillane");
}

QString VersionText() {
  return QStringLiteral(QUILLANE_VERSION_FOUR);
}

QString ProgramTitle() {
  QString title = ProductName() + QLatin1Char(' ') + VersionText();
  if (sizeof(void*) == 8) title += QStringLiteral(" (64-bit)");
  return title;
}

}  // namespace quillane
