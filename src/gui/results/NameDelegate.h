// Draws the "File name" column: the row's number, right-aligned in an area as wide as the number
// of files the scan collected, then the file type's icon and the name.
#pragma once

#include <QStyledItemDelegate>

namespace quillane {

class NameDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The width of the row-number area for a count of files: its digits as zeros, and 2 pixels.
  static int NumberAreaWidth(const QFontMetrics& metrics, int files);
};

}  // namespace quillane
