// The status bar's two panels: the status text, and "Progress:" with the scan's progress bar,
// which the task bar's button mirrors through the desktop services.
#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QProgressBar;
class QStatusBar;

namespace quillane {

class DesktopServices;
struct ProgressDisplay;

class StatusArea : public QObject {
  Q_OBJECT

 public:
  StatusArea(QStatusBar& bar, DesktopServices& desktop);

  void SetText(const QString& text);
  QString Text() const;
  // A progress tick: the bar, the text and its hint as the display says; the task bar follows.
  void Show(const ProgressDisplay& display);
  // The bar at rest (normal, at 0) and the task bar without progress.
  void Rest();
  // Long work without steps (a project read or written): the text with a busy bar; an empty
  // text ends it.
  void ShowBusy(const QString& text);
  QProgressBar& Bar() { return *bar_; }

 private:
  void MirrorOnTaskbar();

  QStatusBar& status_bar_;
  DesktopServices& desktop_;
  QLabel* text_;
  QProgressBar* bar_;
};

}  // namespace quillane
