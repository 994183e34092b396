// RenameDialog: "Rename File" — the old name and extension, the new ones to type. OK renames
// through the function given and closes only when that worked; otherwise the reason shows and
// the dialog stays open for another try.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "engine/Status.h"

class QLineEdit;

namespace quillane {

class Prompter;

class RenameDialog : public QDialog {
  Q_OBJECT

 public:
  // Renames to the new name and extension (the bytes the core takes).
  using Renamer = std::function<Status(const std::string& name, const std::string& ext)>;
  // file_name: the file's name alone, as the file system holds it. A part left as shown keeps
  // its bytes, also where they are not UTF-8.
  RenameDialog(const std::string& file_name, Renamer rename, Prompter& prompter,
               QWidget* parent = nullptr);

  QLineEdit& NewName() { return *new_name_; }
  QLineEdit& NewExtension() { return *new_ext_; }
  // The name split as the dialog shows it: the extension from the last dot, dot included.
  static std::pair<std::string, std::string> SplitName(const std::string& file_name);

  void accept() override;

 private:
  Renamer rename_;
  Prompter& prompter_;
  std::pair<std::string, std::string> old_;  // name and extension
  QLineEdit* new_name_;
  QLineEdit* new_ext_;
};

}  // namespace quillane
