// CountdownDialog: "Warning" — a message that counts seconds down (its %1 shows them) and a
// "Cancel" button. At zero it asks at_zero to act: done, the dialog closes with OK; not possible,
// it stays at 0 until the user cancels.
#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>

class QLabel;

namespace quillane {

class CountdownDialog : public QDialog {
  Q_OBJECT

 public:
  CountdownDialog(const QString& message, int seconds, std::function<bool()> at_zero,
                  QWidget* parent = nullptr, int tick_ms = 1000);

  QString Text() const;
  int Remaining() const { return remaining_; }

 private:
  void Tick();

  QString message_;
  int remaining_;
  std::function<bool()> at_zero_;
  QLabel* label_;
  QTimer timer_;
};

}  // namespace quillane
