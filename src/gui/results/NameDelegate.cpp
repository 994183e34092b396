/*
 * Draws the row number itself and hands the remainder of the cell, shifted right, to the base
 * delegate. Painting and size hint take the number's width from the same function and file count,
 * so the room reserved matches the room used. That count comes from the model's appearance, not
 * from its rows, so the names stay aligned when rows go.
 */
#include "gui/results/NameDelegate.h"

#include <QPainter>

#include "gui/results/ResultsModel.h"

namespace quillane {

// 1234 files give the width of "0000" plus 2; a count of 0 still gets one digit.
int NameDelegate::NumberAreaWidth(const QFontMetrics& metrics, int files) {
  const int digits = static_cast<int>(QString::number(std::max(files, 1)).size());
  return metrics.horizontalAdvance(QString(digits, QLatin1Char('0'))) + 2;
}

void NameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  // An index from a proxy model fails this cast and is drawn without a number.
  const auto* model = qobject_cast<const ResultsModel*>(index.model());
  if (model == nullptr) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const int area = NumberAreaWidth(option.fontMetrics, model->Appearance().collected_files);
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  painter->save();
  const QRect number_rect(option.rect.left(), option.rect.top(), area, option.rect.height());
  // The base delegate starts to the right of this area, so the background or highlight is filled
  // here.
  painter->fillRect(number_rect, selected ? option.palette.highlight()
                                          : index.data(Qt::BackgroundRole).value<QColor>());
  painter->setPen(selected ? option.palette.highlightedText().color()
                           : index.data(Qt::ForegroundRole).value<QColor>());
  painter->drawText(number_rect.adjusted(0, 0, -1, 0), Qt::AlignRight | Qt::AlignVCenter,
                    QString::number(index.row() + 1));
  painter->restore();
  QStyleOptionViewItem rest = option;
  rest.rect.setLeft(option.rect.left() + area + 1);
  QStyledItemDelegate::paint(painter, rest, index);
}

QSize NameDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  if (const auto* model = qobject_cast<const ResultsModel*>(index.model()))
    size.rwidth() += NumberAreaWidth(option.fontMetrics, model->Appearance().collected_files) + 1;
  return size;
}

}  // namespace quillane
