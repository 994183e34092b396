/*
 * Keeps the checked state of a folder tree as a sorted set holding just the topmost checked paths,
 * and derives the state of other folders from it. A query walks up the path to find a checked
 * ancestor, then looks in the sorted set for something checked below. Set keeps the rule that no
 * stored path lies inside another, and reads subfolders through list_ only when a checked ancestor
 * has to be split.
 */
#include "gui/folders/CheckedFolders.h"

#include <algorithm>

namespace quillane {
namespace {

// The root already ends in a separator and stays "/", not "//".
QString WithSeparator(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// "/a/b" gives "/a" and "/a" gives "/"; a path without a usable separator also gives "/", which
// ends the upward walk.
QString ParentOf(const QString& path) {
  const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
  if (cut <= 0) return QStringLiteral("/");
  return path.left(cut);
}

// Breaks ties by exact comparison, so "/A" and "/a" stay distinct and equal strings end up
// adjacent, as std::unique needs.
bool CaseInsensitiveLess(const QString& a, const QString& b) {
  const int order = a.compare(b, Qt::CaseInsensitive);
  return order != 0 ? order < 0 : a < b;
}

}  // namespace

// The separator keeps "/a/bc" from counting as inside "/a/b".
bool IsInsideFolder(const QString& path, const QString& folder) {
  const QString prefix = WithSeparator(folder);
  return path.size() > prefix.size() && path.startsWith(prefix);
}

QStringList SortAndDropNested(QStringList folders) {
  std::sort(folders.begin(), folders.end(), CaseInsensitiveLess);
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  QStringList kept;
  for (const QString& folder : folders) {
    const bool nested = std::any_of(folders.begin(), folders.end(), [&](const QString& other) {
      return IsInsideFolder(folder, other);
    });
    if (!nested) kept.append(folder);
  }
  return kept;
}

const QString* CheckedFolders::CheckedAncestorOrSelf(const QString& path) const {
  QString at = path;
  for (;;) {
    if (auto found = checked_.find(at); found != checked_.end()) return &*found;
    if (at == QLatin1String("/")) return nullptr;
    at = ParentOf(at);
  }
}

Qt::CheckState CheckedFolders::State(const QString& path) const {
  if (CheckedAncestorOrSelf(path) != nullptr) return Qt::Checked;
  // Paths below path sort right after path + '/' in a plain ordering.
  const QString prefix = WithSeparator(path);
  // Searching for "/a/" rather than "/a" skips siblings such as "/a-b", which sort between the
  // two.
  auto below = checked_.lower_bound(prefix);
  if (below != checked_.end() && below->startsWith(prefix)) return Qt::PartiallyChecked;
  return Qt::Unchecked;
}

void CheckedFolders::Set(const QString& path, bool checked) {
  const QString prefix = WithSeparator(path);
  auto below = checked_.lower_bound(prefix);
  auto end = below;
  while (end != checked_.end() && end->startsWith(prefix))
    ++end;
  // The pointer survives the erasures of the range, which holds only paths strictly below path.
  const QString* ancestor = CheckedAncestorOrSelf(path);
  if (checked) {
    if (ancestor != nullptr) return;
    checked_.erase(below, end);
    checked_.insert(path);
    return;
  }
  checked_.erase(below, end);
  if (ancestor == nullptr) return;
  // Replace the checked ancestor by its subfolders, level by level, leaving out the branch that
  // leads to path.
  QString level = *ancestor;
  // level is a copy because ancestor points into the element erased here. Example: "/a" is checked
  // and "/a/b/c" is unchecked. "/a/d" is inserted, the walk goes down to "/a/b", inserts "/a/b/e"
  // and stops at "/a/b/c".
  checked_.erase(level);
  while (level != path) {
    QString next;
    for (const QString& sub : list_(level)) {
      if (sub == path || IsInsideFolder(path, sub))
        next = sub;
      else
        checked_.insert(sub);
    }
    if (next.isEmpty()) return;  // the folder is gone from the disk
    level = next;
  }
}

QStringList CheckedFolders::Checked() const {
  return SortAndDropNested(QStringList(checked_.begin(), checked_.end()));
}

}  // namespace quillane
