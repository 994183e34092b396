/*
 * Lays out the file action controls and keeps them in step with the stored action options, in both
 * directions. User input goes through the connected handlers into settings_.Update, and the
 * Changed signal leads back to ShowSettings, which copies the stored values into the controls.
 * ShowSettings therefore must not set off those handlers again, and it blocks signals or relies on
 * textEdited to avoid that. The destination folder has three ways in, which are typing, leaving
 * the box and the picker, and all end in StoreTarget.
 */
#include "gui/actions/ActionPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

#include "actions/ActionRun.h"
#include "gui/common/Prompter.h"
#include "gui/common/Text.h"
#include "gui/settings/AppSettings.h"

namespace quillane {

ActionPanel::ActionPanel(AppSettings& settings, Prompter& prompter, const QString& trash_name,
                         QWidget* parent)
    : QWidget(parent), settings_(settings), prompter_(prompter) {
  action_box_ = new QComboBox(this);
  action_box_->setObjectName(QStringLiteral("PerformActionComboBox"));
  // The order of the items must match the values of ActionKind, because the index is cast to and
  // from it: choosing "Move Checked Files" stores static_cast<ActionKind>(2).
  action_box_->addItems({QStringLiteral("Delete Checked Files To ") + trash_name,
                         QStringLiteral("Delete Checked Files"),
                         QStringLiteral("Move Checked Files"), QStringLiteral("Copy Checked Files"),
                         QStringLiteral("Create Symbolic Links"),
                         QStringLiteral("Replace Checked Files By Hard Links"),
                         QStringLiteral("Share Disk Blocks Of Checked Files")});
  action_box_->setAccessibleName(QStringLiteral("Action on the checked files"));
  perform_ = new QPushButton(QStringLiteral("&Perform"), this);
  perform_->setObjectName(QStringLiteral("PerformActionButton"));

  auto* target_label =
      new QLabel(QStringLiteral("Destination folder to &move or copy the checked files:"), this);
  target_edit_ = new QLineEdit(this);
  target_edit_->setObjectName(QStringLiteral("MoveToFolder"));
  target_edit_->setAccessibleName(QStringLiteral("Destination folder"));
  target_label->setBuddy(target_edit_);
  auto* browse = new QToolButton(this);
  browse->setText(QStringLiteral("..."));
  browse->setToolTip(QStringLiteral("Select target folder"));
  browse->setAccessibleName(QStringLiteral("Select target folder"));
  // A click also moves the focus here, so an edit in progress in the folder box is finished and
  // stored before the picker reads it.
  browse->setFocusPolicy(Qt::StrongFocus);
  keep_structure_ = new QCheckBox(QStringLiteral("&Keep folder structure"), this);
  keep_structure_->setObjectName(QStringLiteral("KeepFolderStructure"));
  delete_empty_ = new QCheckBox(QStringLiteral("Delete &empty folders"), this);
  delete_empty_->setObjectName(QStringLiteral("DeleteEmptyFolders"));

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(action_box_, 0, 0, 1, 2);
  grid->addWidget(perform_, 0, 2);
  grid->addWidget(target_label, 1, 0, 1, 3);
  grid->addWidget(target_edit_, 2, 0, 1, 2);
  grid->addWidget(browse, 2, 2, Qt::AlignLeft);
  grid->addWidget(keep_structure_, 3, 0);
  grid->addWidget(delete_empty_, 3, 1, 1, 2);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);

  // Runs before the connections below exist, so the first fill reaches no handler.
  ShowSettings();
  connect(&settings_, &AppSettings::Changed, this, &ActionPanel::ShowSettings);
  connect(action_box_, &QComboBox::currentIndexChanged, this, [this](int index) {
    settings_.Update([&](AppSettings::Values& v) {
      v.options.actions.action = static_cast<ActionKind>(index);
    });
  });
  // textEdited reports only the user's typing, not setText, so ShowSettings can fill this box
  // without blocking it.
  connect(target_edit_, &QLineEdit::textEdited, this, &ActionPanel::StoreTarget);
  // Leaving the box writes the folder with the system's separators.
  connect(target_edit_, &QLineEdit::editingFinished, this, [this] {
    const QString native = QDir::toNativeSeparators(target_edit_->text());
    // setText moves the cursor and clears the undo history, so it is called only when the
    // separators really change.
    if (native != target_edit_->text()) target_edit_->setText(native);
    StoreTarget();
  });
  connect(browse, &QToolButton::clicked, this, &ActionPanel::BrowseTarget);
  connect(keep_structure_, &QCheckBox::toggled, this, [this](bool on) {
    settings_.Update([&](AppSettings::Values& v) { v.options.actions.keep_folder_structure = on; });
  });
  connect(delete_empty_, &QCheckBox::toggled, this, [this](bool on) {
    settings_.Update([&](AppSettings::Values& v) { v.options.actions.delete_empty_folders = on; });
  });
  connect(perform_, &QPushButton::clicked, this, &ActionPanel::PerformRequested);
}

void ActionPanel::ShowSettings() {
  const ActionOptions& o = settings_.Options().actions;
  // Held until the function returns. Without them setCurrentIndex and setChecked would call the
  // handlers, which write to the settings while the controls are only partly refreshed.
  const QSignalBlocker b1(action_box_), b2(keep_structure_), b3(delete_empty_);
  action_box_->setCurrentIndex(static_cast<int>(o.action));
  action_box_->setToolTip(action_box_->currentText());
  const QString target = PathText(o.target_folder);
  // This can run in answer to a keystroke just stored; leaving equal text alone keeps the cursor
  // where the user is typing.
  if (target != target_edit_->text()) target_edit_->setText(target);
  keep_structure_->setChecked(o.keep_folder_structure);
  delete_empty_->setChecked(o.delete_empty_folders);
}

void ActionPanel::StoreTarget() {
  const std::string target = PathBytes(target_edit_->text());
  settings_.Update([&](AppSettings::Values& v) { v.options.actions.target_folder = target; });
}

void ActionPanel::BrowseTarget() {
  const QString typed = target_edit_->text().trimmed();
  // A typed path that is no existing folder gives an empty start. The trimmed text serves only
  // this test and the picker; the box keeps what was typed.
  const QString start = !typed.isEmpty() && QFileInfo(typed).isDir() ? typed : QString();
  QString chosen = prompter_.ChooseFolder(QStringLiteral("Select target folder"), start, window());
  // An empty result means no folder was chosen, and both box and setting stay as they are.
  if (chosen.isEmpty()) return;
  chosen = QDir::toNativeSeparators(chosen);
  // Follows the conversion above so that a trailing "/" is already native when tested:
  // "/home/a/out" becomes "/home/a/out/", while the root "/" stays as it is.
  if (!chosen.endsWith(QDir::separator())) chosen += QDir::separator();
  target_edit_->setText(chosen);
  // setText emits no textEdited, so the new folder has to be stored explicitly.
  StoreTarget();
}

}  // namespace quillane
