// "About": the program's icon, its title and the system it runs on.
#pragma once

#include <QDialog>

namespace quillane {

class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace quillane
