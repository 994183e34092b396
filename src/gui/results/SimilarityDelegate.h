// Draws the similarity column as a bar from 0 to 100 with the number inside: red below the low
// bound, green above 99, orange between.
#pragma once

#include <QStyledItemDelegate>

namespace quillane {

class SimilarityDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

}  // namespace quillane
