#include "gui/shell/BottomPanel.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/actions/ActionPanel.h"
#include "gui/marking/MarkingPanel.h"

namespace quillane {

BottomPanel::BottomPanel(AppSettings& settings, Prompter& prompter, const QString& trash_name,
                         QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 0);
  auto* marking_box = new QGroupBox(QStringLiteral(" Autocheck && Delete / Move or Copy "), this);
  marking_box->setMinimumWidth(337);
  marking_box->setAccessibleName(QStringLiteral("Autocheck & Delete / Move or Copy"));
  marking_ = new MarkingPanel(settings, prompter, marking_box);
  actions_ = new ActionPanel(settings, prompter, trash_name, marking_box);
  auto* marking_column = new QVBoxLayout(marking_box);
  marking_column->addWidget(marking_);
  auto* rule = new QFrame(marking_box);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  marking_column->addWidget(rule);
  marking_column->addWidget(actions_);
  marking_column->addStretch(1);
  // The preview comes with its own panel.
  preview_box_ = new QGroupBox(QStringLiteral(" Preview "), this);
  preview_box_->setAccessibleName(QStringLiteral("Preview"));
  row->addWidget(marking_box);
  row->addWidget(preview_box_, 1);
  // No fixed minimum: the splitter keeps the panel as high as its controls need in any font.
}

}  // namespace quillane
