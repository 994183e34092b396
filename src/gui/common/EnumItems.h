// The items of the window's choice lists, in the order of the values they stand for (the order
// the settings store keeps), so that a list's index and its enumeration meet in one place.
#pragma once

#include <QStringList>

#include "engine/ScanOptions.h"
#include "gui/settings/Preferences.h"
#include "marking/MarkingOptions.h"

namespace quillane {

// "100% Equal Files (faster)", "Similar Files (slower)", "Similar File Names", "File Size (equal
// file sizes)".
const QStringList& MethodItems();
// "Display Results" ... "Save project and Shutdown Computer".
const QStringList& AfterScanItems();
// "Do not autocheck any files" ... "Longer paths".
const QStringList& AutoCheckRuleItems();
// "Created", "Modified", "Accessed".
const QStringList& DateKindItems();

inline int ItemIndex(CompareMethod method) {
  return static_cast<int>(method);
}
inline int ItemIndex(AfterScan choice) {
  return static_cast<int>(choice);
}
inline int ItemIndex(AutoCheckRule rule) {
  return static_cast<int>(rule);
}
inline int ItemIndex(DateKind kind) {
  return static_cast<int>(kind);
}
// The value of an index of the list (an index out of range gives the first).
CompareMethod MethodAt(int index);
AfterScan AfterScanAt(int index);
AutoCheckRule AutoCheckRuleAt(int index);
DateKind DateKindAt(int index);

}  // namespace quillane
