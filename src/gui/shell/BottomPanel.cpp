/*
 * Puts two boxes side by side and fills them with ready-made panels: marking over actions on the
 * left, the preview on the right. The constructor does all the work, and the pointers it stores
 * serve the accessors. Each widget has a parent in the tree that starts at this panel, so Qt
 * deletes them along with it.
 */
#include "gui/shell/BottomPanel.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/actions/ActionPanel.h"
#include "gui/marking/MarkingPanel.h"
#include "gui/preview/PreviewPanel.h"

namespace quillane {

BottomPanel::BottomPanel(Env& env, AppSettings& settings, Prompter& prompter,
                         const QString& trash_name, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 0);
  auto* marking_box = new QGroupBox(QStringLiteral(" Autocheck && Delete / Move or Copy "), this);
  marking_box->setMinimumWidth(337);
  // A group box title shows && as one ampersand and takes a single & as a shortcut mark. The
  // accessible name is used as it is, so it has one.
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
  auto* preview_box = new QGroupBox(QStringLiteral(" Preview "), this);
  preview_box->setAccessibleName(QStringLiteral("Preview"));
  preview_ = new PreviewPanel(env, preview_box);
  auto* preview_column = new QVBoxLayout(preview_box);
  preview_column->setContentsMargins(4, 2, 4, 2);
  preview_column->addWidget(preview_);
  row->addWidget(marking_box);
  row->addWidget(preview_box, 1);
  // No fixed minimum: the splitter keeps the panel as high as its controls need in any font.
}

}  // namespace quillane
