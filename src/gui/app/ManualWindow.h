// The manual (F1): the user manual shipped inside the program, in a window of its own.
#pragma once

#include <QDialog>

namespace quillane {

class ManualWindow : public QDialog {
  Q_OBJECT

 public:
  explicit ManualWindow(QWidget* parent = nullptr);
};

}  // namespace quillane
