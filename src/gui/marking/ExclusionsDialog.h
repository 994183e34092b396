// "Exclude Files From Auto Check": the files the auto-check rules never mark. It edits a copy of
// the exclusions; after OK, Criteria() holds what the user set.
#pragma once

#include <QDialog>

#include "engine/FileCriteria.h"

namespace quillane {

class CriteriaEditor;

class ExclusionsDialog : public QDialog {
  Q_OBJECT

 public:
  ExclusionsDialog(const FileCriteria& exclusions, QWidget* parent = nullptr);

  FileCriteria Criteria() const;
  CriteriaEditor& Editor() { return *editor_; }

 private:
  FileCriteria initial_;
  CriteriaEditor* editor_;
};

}  // namespace quillane
