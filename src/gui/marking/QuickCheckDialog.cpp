/*
 * Offers marking commands in two groups, those that follow the criteria in the editor and those
 * that ignore them, and leaves the marking itself to whoever connects to its signals. The buttons
 * of both groups leave the window open, so the criteria can be changed between commands; Close
 * ends it. Criteria() reads the editor at the moment of the call, also after the window has
 * closed, as long as the object exists.
 */
#include "gui/marking/QuickCheckDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/CriteriaEditor.h"

namespace quillane {
namespace {

QPushButton* Button(const char* caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  // Push buttons in a dialog are auto-default, so Enter in a text field could press one; switching
  // this off keeps Enter from running a marking command.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

QuickCheckDialog::QuickCheckDialog(const FileCriteria& criteria,
                                   std::function<QStringList(const QString&)> pick_folders, QWidget* parent)
    : QDialog(parent), initial_(criteria) {
  setObjectName(QStringLiteral("QuickCheckForm"));
  setWindowTitle(QStringLiteral("Quick Check/Uncheck"));
  CriteriaLayout layout;
  layout.folders_title = " Files in the following folders ";
  layout.extensions_title = " Files with extensions ";
  layout.files_title = " Files ";
  // The function is moved into the editor, so pick_folders must not be used after this line.
  editor_ = new CriteriaEditor(layout, std::move(pick_folders), this);
  editor_->Load(criteria);

  auto* regardless = new QGroupBox(QStringLiteral(" Regardless of the above options "), this);
  regardless->setAccessibleName(QStringLiteral("Regardless of the above options"));
  auto* all = Button("Check All", "CheckAllButton", regardless);
  auto* all_but_first =
      Button("Check All Except First in Group", "CheckAllExceptFirstButton", regardless);
  auto* none = Button("Uncheck All", "UncheckAllButton", regardless);
  auto* left = new QVBoxLayout(regardless);
  left->addWidget(all);
  left->addWidget(all_but_first);
  left->addWidget(none);

  auto* matching = new QGroupBox(QStringLiteral(" Items that match the above criteria"), this);
  matching->setAccessibleName(QStringLiteral("Items that match the above criteria"));
  auto* check = Button("Check", "CheckButton", matching);
  auto* uncheck = Button("Uncheck", "UncheckButton", matching);
  auto* middle = new QVBoxLayout(matching);
  middle->addWidget(check);
  middle->addWidget(uncheck);
  middle->addStretch(1);

  auto* close = Button("Close", "CloseButton", this);
  // Closing counts as a rejection, which loses nothing: ShowQuickCheck ignores the outcome and
  // reads Criteria() either way.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(all, &QPushButton::clicked, this, &QuickCheckDialog::CheckAll);
  connect(all_but_first, &QPushButton::clicked, this, &QuickCheckDialog::CheckAllExceptFirst);
  connect(none, &QPushButton::clicked, this, &QuickCheckDialog::UncheckAll);
  // The criteria are gathered at each click, so edits made since the last one count. The flag is
  // true to check the matching files and false, below, to uncheck them.
  connect(check, &QPushButton::clicked, this, [this] { emit ByCriteria(Criteria(), true); });
  connect(uncheck, &QPushButton::clicked, this, [this] { emit ByCriteria(Criteria(), false); });

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(regardless);
  bottom->addWidget(matching);
  bottom->addStretch(1);
  auto* right = new QVBoxLayout;
  right->addStretch(1);
  right->addWidget(close);
  bottom->addLayout(right);
  auto* column = new QVBoxLayout(this);
  column->addWidget(editor_, 1);
  column->addLayout(bottom);
}

FileCriteria QuickCheckDialog::Criteria() const {
  // The editor writes over a copy of the starting criteria, so a field it does not store passes
  // through unchanged, and initial_ itself stays as it was given.
  FileCriteria edited = initial_;
  editor_->Store(edited);
  return edited;
}

}  // namespace quillane
