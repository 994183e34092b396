/*
 * Wraps a CriteriaEditor, filled with the given exclusions, in a dialog with OK and Cancel. The
 * dialog saves nothing itself: the caller runs it, checks that it was accepted and then reads
 * Criteria().
 */
#include "gui/marking/ExclusionsDialog.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "gui/common/CriteriaEditor.h"

namespace quillane {

ExclusionsDialog::ExclusionsDialog(const FileCriteria& exclusions, QWidget* parent)
    : QDialog(parent), initial_(exclusions) {
  setObjectName(QStringLiteral("ExcludeForm"));
  setWindowTitle(QStringLiteral("Exclude Files From Auto Check"));
  CriteriaLayout layout;
  layout.extensions_title = " Do not auto check file extensions ";
  layout.files_title = " Do not auto check files ";
  layout.smaller_caption = "File size smaller than:";
  layout.bigger_caption = "File size bigger than:";
  layout.name_words_caption = "File names containing (separate the words with | )";
  layout.files_note = "Wildcards are supported, e.g. DSC???? or DSC*";
  // The null argument stands where the quick check passes its folder picking function; this layout
  // sets no folders title either.
  editor_ = new CriteriaEditor(layout, nullptr, this);
  editor_->Load(exclusions);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* column = new QVBoxLayout(this);
  column->addWidget(editor_, 1);
  column->addWidget(buttons);
}

FileCriteria ExclusionsDialog::Criteria() const {
  // Starting from the criteria passed in keeps the old value of whatever the editor does not
  // write.
  FileCriteria edited = initial_;
  editor_->Store(edited);
  return edited;
}

}  // namespace quillane
