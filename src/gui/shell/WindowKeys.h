// The window's own keys, seen before the control with the focus gets them: Esc stops a scan
// (asking first), and the letter U unmarks the selected row's group wherever it is typed (the
// control still gets the letter).
#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace quillane {

class WindowKeys : public QObject {
  Q_OBJECT

 public:
  // Watches the keys typed in window's controls; scanning tells whether Esc has a scan to stop.
  WindowKeys(QWidget& window, std::function<bool()> scanning);
  ~WindowKeys() override;

 signals:
  void StopRequested();
  void UnmarkGroupRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  std::function<bool()> scanning_;
};

}  // namespace quillane
