/*
 * Lays out the marking box and the preview box side by side and keeps pointers to the parts that
 * the window wires up.
 */
#include "gui/shell/BottomPanel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/marking/MarkingPanel.h"

namespace quillane {

BottomPanel::BottomPanel(AppSettings& settings, Prompter& prompter, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 0);
  // A group box title reads a single & as a shortcut mark, so it is doubled; the accessible name
  // is plain text and has one.
  auto* marking_box = new QGroupBox(QStringLiteral(" Autocheck && Delete / Move or Copy "), this);
  marking_box->setMinimumWidth(337);
  marking_box->setAccessibleName(QStringLiteral("Autocheck & Delete / Move or Copy"));
  marking_ = new MarkingPanel(settings, prompter, marking_box);
  auto* marking_column = new QVBoxLayout(marking_box);
  marking_column->addWidget(marking_);
  marking_column->addStretch(1);
  // The preview comes with its own panel.
  preview_box_ = new QGroupBox(QStringLiteral(" Preview "), this);
  preview_box_->setAccessibleName(QStringLiteral("Preview"));
  row->addWidget(marking_box);
  // Extra width goes to the preview.
  row->addWidget(preview_box_, 1);
  setMinimumHeight(120);
}

}  // namespace quillane
