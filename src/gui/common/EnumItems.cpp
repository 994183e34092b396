#include "gui/common/EnumItems.h"

namespace quillane {

const QStringList& MethodItems() {
  static const QStringList items = {
      QStringLiteral("100% Equal Files (faster)"), QStringLiteral("Similar Files (slower)"),
      QStringLiteral("Similar File Names"), QStringLiteral("File Size (equal file sizes)")};
  return items;
}

const QStringList& AfterScanItems() {
  static const QStringList items = {QStringLiteral("Display Results"),
                                    QStringLiteral("Save project and display results"),
                                    QStringLiteral("Save project and close application"),
                                    QStringLiteral("Save project and Logoff Computer"),
                                    QStringLiteral("Save project and Stand-by Computer"),
                                    QStringLiteral("Save project and Hibernate Computer"),
                                    QStringLiteral("Save project and Shutdown Computer")};
  return items;
}

CompareMethod MethodAt(int index) {
  return index >= 0 && index < MethodItems().size() ? static_cast<CompareMethod>(index)
                                                     : CompareMethod::EqualContent;
}

AfterScan AfterScanAt(int index) {
  return index >= 0 && index < AfterScanItems().size() ? static_cast<AfterScan>(index)
                                                       : AfterScan::DisplayResults;
}

}  // namespace quillane
