// ActionLogDialog: the window an action runs in — its status line, the log (each file dealt
// with, and every problem, in a list that draws only what is on screen), the progress, "Stop" (between files; it then reads "Close"), "Save Log..." and, after failures,
// "Error Codes Information". The run is the action session's, on its own thread: its lines,
// status and progress are gathered under a lock and shown by a timer in batches, so a run of
// many thousand files never makes the window repaint once per line, and no widget is touched
// from the run's threads.
#pragma once

#include <QDialog>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QListView;
class QProgressBar;
class QPushButton;

namespace quillane {

class ActionSession;
class DesktopServices;
class Env;
class Prompter;

class ActionLogDialog : public QDialog {
  Q_OBJECT

 public:
  ActionLogDialog(ActionSession& session, const QString& caption, Env& env, Prompter& prompter,
                  DesktopServices& desktop, QWidget* parent = nullptr);
  ~ActionLogDialog() override;

  // The run starts once the window shows; this starts it at once instead (tests, no window).
  void StartRun();
  bool Ended() const { return ended_; }
  // The log's lines as the run gave them (the bytes of the paths kept).
  const std::vector<std::string>& Lines() const;
  QString StatusText() const;
  QPushButton& StopButton() { return *stop_; }
  QPushButton& SaveLogButton() { return *save_log_; }
  QPushButton& ErrorCodesButton() { return *error_codes_; }
  // "Save Log...": the log written to a file the user chooses, one line each.
  void SaveLog();
  // Esc and the title bar: the window closes once the run has ended.
  void reject() override;

 signals:
  // The run has ended and its last lines are shown.
  void RunEnded();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class LogModel;
  struct Shared;
  void Drain();
  void EndRun();
  void StopOrClose();

  ActionSession& session_;
  Env& env_;
  Prompter& prompter_;
  DesktopServices& desktop_;
  std::shared_ptr<Shared> shared_;  // what the run's threads hand over
  QTimer timer_;
  QLabel* status_;
  LogModel* model_;
  QListView* log_;
  QProgressBar* progress_;
  QPushButton* save_log_;
  QPushButton* error_codes_;
  QPushButton* stop_;
  QString error_page_;
  bool started_ = false;
  bool ended_ = false;
  bool stop_asked_ = false;
  bool close_when_ended_ = false;
};

}  // namespace quillane
