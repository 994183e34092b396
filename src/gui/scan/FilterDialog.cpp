/*
 * Edits a copy of the scan filter and ties the tool bar's button to the stored one. The
 * constructor loads the criteria into the editor, Filter() builds a fresh result from the widgets
 * at each call, and accept() tests that result before the dialog may close. After an accepted
 * dialog BindFilterButton commits Filter() to the settings, then sets the button from them again.
 */
#include "gui/scan/FilterDialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/common/CriteriaEditor.h"
#include "gui/common/Prompter.h"
#include "gui/common/Text.h"
#include "gui/settings/AppSettings.h"

namespace quillane {

FilterDialog::FilterDialog(const ScanFilterOptions& filter, Prompter& prompter,
                           std::function<QStringList(const QString&)> pick_folders, QWidget* parent)
    : QDialog(parent), initial_(filter), prompter_(prompter) {
  setObjectName(QStringLiteral("FilterForm"));
  setWindowTitle(QStringLiteral("Filter Files And Folders"));
  CriteriaLayout layout;
  layout.folders_title = " Folders ";
  layout.folder_words_caption = "Names containing (separate with | )";
  layout.name_words_caption = "File names (without extension)";
  layout.full_path_option = false;
  layout.files_note = "Supports wildcards, e.g. DSC???? or DSC*\nUse | as file names separator";
  editor_ = new CriteriaEditor(layout, std::move(pick_folders), this);
  editor_->Load(filter.criteria);

  exclude_ = new QRadioButton(QStringLiteral("Exclude matches"), this);
  exclude_->setObjectName(QStringLiteral("ExcludeRadioButton"));
  include_ = new QRadioButton(QStringLiteral("Include only matches"), this);
  include_->setObjectName(QStringLiteral("IncludeRadioButton"));
  (filter.mode == FilterMode::IncludeOnlyMatches ? include_ : exclude_)->setChecked(true);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QPushButton* reset = buttons->addButton(QStringLiteral("Reset"), QDialogButtonBox::ResetRole);
  reset->setObjectName(QStringLiteral("ResetButton"));
  // Reset changes the widgets only; the stored filter stays until OK, and Cancel still drops the
  // reset.
  connect(reset, &QPushButton::clicked, this, [this] {
    editor_->Clear();
    exclude_->setChecked(true);
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* modes = new QHBoxLayout;
  modes->addWidget(exclude_);
  modes->addWidget(include_);
  modes->addStretch(1);
  auto* column = new QVBoxLayout(this);
  column->addWidget(editor_, 1);
  column->addLayout(modes);
  column->addWidget(buttons);
}

ScanFilterOptions FilterDialog::Filter() const {
  // Starts from the filter passed in, so what the editor does not store keeps its value.
  ScanFilterOptions edited = initial_;
  editor_->Store(edited.criteria);
  edited.mode = include_->isChecked() ? FilterMode::IncludeOnlyMatches : FilterMode::ExcludeMatches;
  edited.enabled = true;
  return edited;
}

void FilterDialog::accept() {
  // Tests what the widgets hold now; on a problem the base accept() is not reached, so the dialog
  // stays open with the input kept.
  const std::string problem = Filter().LeavesOutEverything();
  if (!problem.empty()) {
    prompter_.Error(FromBytes(problem), this);
    return;
  }
  QDialog::accept();
}

void BindFilterButton(QAction& button, AppSettings& settings, Prompter& prompter,
                      std::function<QStringList(const QString&)> pick_folders, QWidget* parent) {
  auto show = [&button, &settings] { button.setChecked(settings.Options().scan.filter.enabled); };
  show();
  QObject::connect(&settings, &AppSettings::Changed, &button, show);
  // The callback outlives this call, so the parameters pick_folders and parent are copied;
  // settings and prompter are held by reference and must live as long as the button.
  QObject::connect(&button, &QAction::triggered, &button, [&, pick_folders, parent, show] {
    const ScanFilterOptions& filter = settings.Options().scan.filter;
    if (filter.enabled) {
      settings.Update([](AppSettings::Values& v) { v.options.scan.filter.enabled = false; });
      show();
      return;
    }
    FilterDialog dialog(filter, prompter, pick_folders, parent);
    if (dialog.exec() == QDialog::Accepted) {
      // Read after the dialog has closed, so only the filter is replaced in the settings as they
      // are now.
      AppSettings::Values edited = settings.Current();
      edited.options.scan.filter = dialog.Filter();
      if (Status saved = settings.Commit(edited); !saved.Ok())
        prompter.Error(FromBytes(saved.Message()), parent);
    }
    // A click flips a checkable action before this runs, so after Cancel or a failed commit the
    // state has to be put back.
    show();
  });
}

}  // namespace quillane
