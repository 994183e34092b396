/*
 * Paints a cell that carries a percentage entirely by itself, background, bar and number, and
 * hands a cell without one to the standard delegate.
 */
#include "gui/results/SimilarityDelegate.h"

#include <QPainter>

#include "gui/results/ResultsModel.h"

namespace quillane {

void SimilarityDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const QVariant value = index.data(ResultsModel::kPercentRole);
  if (!value.isValid()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const int percent = std::clamp(value.toInt(), 0, 100);
  const auto* model = qobject_cast<const ResultsModel*>(index.model());
  // The cast gives null when the view shows the rows through another model, such as a sorting
  // proxy; 96 then serves as the low bound.
  const int low = model != nullptr ? model->Appearance().low_similarity_bound : 96;
  painter->save();
  QRect cell = option.rect.adjusted(2, 2, -2, -2);
  painter->fillRect(option.rect, option.state & QStyle::State_Selected ? option.palette.highlight()
                                                                        : index.data(Qt::BackgroundRole).value<QColor>());
  painter->fillRect(cell, QColor(128, 128, 128));
  QColor bar = percent < low ? QColor(Qt::red) : percent > 99 ? QColor(0, 160, 0) : QColor(255, 128, 64);
  QRect filled = cell;
  // Multiplies before dividing, as percent / 100 alone would be 0 below 100: 50 pixels at 33 give
  // 16.
  filled.setWidth(cell.width() * percent / 100);
  painter->fillRect(filled, bar);
  painter->setPen(Qt::white);
  QFont font = option.font;
  font.setPointSizeF(std::max(6.0, font.pointSizeF() - 1));
  painter->setFont(font);
  painter->drawText(cell, Qt::AlignCenter, QString::number(percent));
  painter->restore();
}

}  // namespace quillane
