// FilePropertiesDialog: a file's facts where no file manager shows its properties — path, size,
// the three dates, permissions and owner.
#pragma once

#include <QDialog>
#include <string>

namespace quillane {

class Env;

class FilePropertiesDialog : public QDialog {
  Q_OBJECT

 public:
  FilePropertiesDialog(Env& env, const std::string& path, QWidget* parent = nullptr);
  // The facts as shown: caption and text of each line.
  QList<QPair<QString, QString>> Facts() const { return facts_; }

 private:
  QList<QPair<QString, QString>> facts_;
};

}  // namespace quillane
