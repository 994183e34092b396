/*
 * Holds the texts of the choice lists and turns a list index back into its enumeration value. The
 * conversion is a plain cast, as is ItemIndex in the other direction, so an item's position must
 * equal the value it stands for. Inserting or reordering items here without the same change in the
 * enumeration would silently give choices another meaning.
 */
#include "gui/common/EnumItems.h"

namespace quillane {

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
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

const QStringList& AutoCheckRuleItems() {
  static const QStringList items = {
      QStringLiteral("Do not autocheck any files"), QStringLiteral("Smaller file sizes"),
      QStringLiteral("Bigger file sizes"),          QStringLiteral("Older file dates"),
      QStringLiteral("Newer file dates"),           QStringLiteral("Shorter file names"),
      QStringLiteral("Longer file names"),          QStringLiteral("Shorter paths"),
      QStringLiteral("Longer paths")};
  return items;
}

const QStringList& DateKindItems() {
  static const QStringList items = {QStringLiteral("Created"), QStringLiteral("Modified"),
                                    QStringLiteral("Accessed")};
  return items;
}

// The range check comes before the cast: with four items, 3 is the last valid index, and 4 or the
// -1 of a combo box without a selection gives EqualContent.
CompareMethod MethodAt(int index) {
  return index >= 0 && index < MethodItems().size() ? static_cast<CompareMethod>(index)
                                                     : CompareMethod::EqualContent;
}

AfterScan AfterScanAt(int index) {
  return index >= 0 && index < AfterScanItems().size() ? static_cast<AfterScan>(index)
                                                       : AfterScan::DisplayResults;
}

// The bound follows the list's length, so an index outside the nine items falls back to None,
// which checks no files.
AutoCheckRule AutoCheckRuleAt(int index) {
  return index >= 0 && index < AutoCheckRuleItems().size() ? static_cast<AutoCheckRule>(index)
                                                           : AutoCheckRule::None;
}

DateKind DateKindAt(int index) {
  return index >= 0 && index < DateKindItems().size() ? static_cast<DateKind>(index)
                                                      : DateKind::Created;
}

}  // namespace quillane
