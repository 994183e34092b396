/*
 * Splits a file name at its last dot, offers both parts for editing and hands them as bytes to the
 * function the caller gave. The old parts stay in old_ from construction on: the constructor fills
 * the fields from them, and accept() compares the fields with them to decide which bytes to pass.
 */
#include "gui/files/RenameDialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "gui/common/Prompter.h"
#include "gui/common/Text.h"

namespace quillane {

// The cut is at the last dot: "a.tar.gz" gives "a.tar" and ".gz", ".profile" gives an empty name
// and ".profile", and "README" an empty extension. Joined, the two parts give the full name again.
std::pair<std::string, std::string> RenameDialog::SplitName(const std::string& file_name) {
  const size_t dot = file_name.rfind('.');
  if (dot == std::string::npos) return {file_name, std::string()};
  return {file_name.substr(0, dot), file_name.substr(dot)};
}

RenameDialog::RenameDialog(const std::string& file_name, Renamer rename, Prompter& prompter,
                           QWidget* parent)
    : QDialog(parent), rename_(std::move(rename)), prompter_(prompter), old_(SplitName(file_name)) {
  setObjectName(QStringLiteral("RenameFileForm"));
  setWindowTitle(QStringLiteral("Rename File"));
  const QString name = PathText(old_.first);
  const QString ext = PathText(old_.second);
  auto* old_name = new QLineEdit(name, this);
  old_name->setReadOnly(true);
  old_name->setEnabled(false);
  auto* old_ext = new QLineEdit(ext, this);
  old_ext->setReadOnly(true);
  old_ext->setEnabled(false);
  new_name_ = new QLineEdit(name, this);
  new_ext_ = new QLineEdit(ext, this);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Old File Name:"), old_name);
  form->addRow(QStringLiteral("Old Extension:"), old_ext);
  form->addRow(QStringLiteral("&New File Name:"), new_name_);
  form->addRow(QStringLiteral("New &Extension:"), new_ext_);
  old_name->setAccessibleName(QStringLiteral("Old File Name"));
  old_ext->setAccessibleName(QStringLiteral("Old Extension"));
  new_name_->setAccessibleName(QStringLiteral("New File Name"));
  new_ext_->setAccessibleName(QStringLiteral("New Extension"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &RenameDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &RenameDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setMinimumWidth(420);
  new_name_->setFocus();
  new_name_->selectAll();
}

void RenameDialog::accept() {
  // What the user left as shown keeps its bytes.
  auto bytes = [](const QLineEdit& edit, const std::string& old) {
    // Compared as shown text, because bytes that are not UTF-8 may not survive the way into the
    // field and back.
    return edit.text() == PathText(old) ? old : NameBytes(edit.text());
  };
  const Status renamed = rename_(bytes(*new_name_, old_.first), bytes(*new_ext_, old_.second));
  if (!renamed.Ok()) {
    // Returning before QDialog::accept() leaves the typed text in place for the next try.
    prompter_.Error(FromBytes(renamed.Message()), this);
    new_name_->setFocus();
    return;
  }
  QDialog::accept();
}

}  // namespace quillane
