// Which folders of a file-system tree are checked, for a picker whose tree is read lazily.
// Checking a folder checks everything below it; a folder with something checked below it but not
// itself checked is partly checked. Only the topmost checked folders are kept, so the set stays
// small whatever the tree holds; unchecking a folder inside a checked one replaces the checked one
// by its other subfolders on the way down.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <set>

namespace quillane {

class CheckedFolders {
 public:
  // The subfolders of a folder, as full paths.
  using ListSubfolders = std::function<QStringList(const QString& folder)>;

  explicit CheckedFolders(ListSubfolders list) : list_(std::move(list)) {}

  // Paths are absolute, separated by '/', without a trailing separator except the root "/".
  Qt::CheckState State(const QString& path) const;
  void Set(const QString& path, bool checked);
  bool Empty() const { return checked_.empty(); }
  // The checked folders, sorted ignoring case.
  QStringList Checked() const;

 private:
  const QString* CheckedAncestorOrSelf(const QString& path) const;

  ListSubfolders list_;
  std::set<QString> checked_;
};

// Whether path lies strictly inside folder.
bool IsInsideFolder(const QString& path, const QString& folder);

// Sorted ignoring case, duplicates and folders inside another listed folder dropped.
QStringList SortAndDropNested(QStringList folders);

}  // namespace quillane
