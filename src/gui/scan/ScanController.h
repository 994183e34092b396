// ScanController: the window's side of a scan, without a widget. It is the only owner of the
// scan session in the window: it makes the checks before a scan (asking through the prompter),
// starts, pauses, resumes and stops the scan, polls its progress every 250 ms, and runs the end
// of a scan — the session's Finish, then what the window shows, or the exit the command line
// asked for. It also opens projects into the session's result. Widgets follow it through its
// signals; the worker threads never reach them.
//
// The command line: "-exp LIST" writes the list after every scan (when at least two arguments
// were given), "-s" shows no results and, with another argument, ends the program after the
// scan; "--scan" runs unattended: notices are not shown, a question is answered as an unattended
// run needs and said on standard error, and a refusal ends the program with status 1.
//
// Threads: the window's thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "engine/ScanProgress.h"
#include "engine/ScanResult.h"
#include "persistence/Project.h"
#include "session/ScanSession.h"

namespace quillane {

class AppSettings;
class DesktopServices;
class Prompter;

// What the window shows of a scan at one progress tick; what is not set stays as it is.
struct ProgressDisplay {
  enum class Bar { Keep, Busy, Range };
  Bar bar = Bar::Keep;
  int bar_maximum = 100;
  int bar_value = 0;
  std::optional<QString> status;     // the status line
  std::optional<QString> tray_hint;  // "" clears it
  std::optional<QString> caption;    // the window's caption
  QString details;                   // elapsed time and bytes read, the status line's hint
};
// The display of a progress snapshot; title is the program's title.
ProgressDisplay DescribeTick(const ScanProgress& progress, const QString& title);

// What the command line asked of the scans.
struct ScanCommandLine {
  std::string export_list;       // -exp: the files written after every scan
  bool quit_after_scan = false;  // -s
  bool unattended = false;       // --scan
  int argument_count = 0;        // the list is written only when at least two were given
};

// The order the grid shows: a results column (groups kept whole: the groups are ordered by it
// when a scan ends), or none.
struct GridOrder {
  std::optional<SortColumn> column;
  bool descending = false;
};

// The seconds an after-scan countdown gives the user to cancel.
inline constexpr int kCountdownSeconds = 30;

class ScanController : public QObject {
  Q_OBJECT

 public:
  struct Services {
    Env& env;
    AppSettings& settings;
    Prompter& prompter;
    DesktopServices& desktop;
  };
  explicit ScanController(Services services, QObject* parent = nullptr);
  // A running scan is cancelled and waited for; its end runs nothing.
  ~ScanController() override;

  void SetCommandLine(const ScanCommandLine& command_line) { args_ = command_line; }
  bool Unattended() const { return args_.unattended; }

  // Starts a scan of these folders after the checks (no folder, results that would go, an
  // after-scan choice this system cannot carry out, the protected-folders notice); false when
  // it does not start.
  bool Start(const FolderList& folders, const GridOrder& order);
  // Pause and Resume.
  void TogglePause();
  // Asks, then stops the scan; its end then runs as usual. Nothing while no scan runs or a stop
  // is under way.
  void Stop();
  // The window closes during a scan (the user agreed): the scan is cancelled and waited for,
  // and its end runs nothing.
  void Abandon();
  bool Scanning() const { return scanning_; }
  bool Paused() const { return paused_; }
  bool Stopping() const { return stopping_; }

  // Opens a project: its result and folder list replace the present ones, its compare options
  // become the settings'. False, after saying why, when it cannot be read.
  bool OpenProject(const std::string& path);
  // Saves the result as the project at path, which becomes the project's name (the name stays
  // as it was when the save fails).
  Status SaveProject(const std::string& path);
  // "New Project": the results and the project go.
  void NewProject();
  // A mark or the results changed: the project is modified.
  void SetModified(bool modified);

  ScanResult& Result() { return session_.Result(); }
  // The options the present result was found with (a scan's, or those a project holds): an
  // action compares bytes or similarity as they say.
  const ScanOptions& ResultOptions() const { return result_options_; }
  // Whether the window shows a result (a scan's, not with "-s", or a project's).
  bool ResultsShown() const { return results_shown_; }
  const Project& CurrentProject() const { return project_; }
  // The number of files the latest scan collected (the grid's row numbers are as wide).
  int CollectedFiles() const { return collected_files_; }

  // Tests plug in a compare method that runs until stopped; nullptr restores the chosen one.
  void SetMethodOverride(const MethodSteps* steps) { method_override_ = steps; }
  ScanSession& Session() { return session_; }

 signals:
  // The result's records are about to go: views let go of them first.
  void ResultsCleared();
  // A scan has started: the scan-time controls are off.
  void Started();
  void Progress(const ProgressDisplay& display);
  void PausedChanged(bool paused);
  // The scan's end begins (the pause button and the progress bar return to rest).
  void Ending();
  void StatusText(const QString& text);
  // A scan's or a project's result is ready to show.
  void ResultsReady();
  // A project's folder list, for the folder list to show.
  void FoldersLoaded(const FolderList& folders);
  // The project's name or modified flag changed.
  void ProjectChanged();
  // The project was saved by itself after a scan, at this path.
  void SavedByItself(const QString& path);
  // The end of a scan brings the window back from the tray.
  void RestoreRequested();
  // The scan has ended and the window is idle again.
  void Idle();
  // The program should end, with this exit status.
  void QuitRequested(int exit_code);

 private:
  void Tick();
  void OnEnded();
  void ReturnToIdle();
  // What the after-scan choice asks for once the results show: the summary, or the project
  // saved by itself (saved_itself) and then the summary or a countdown. True when the window is
  // to close.
  bool AfterTheScan(bool& saved_itself);
  void ShowSummary();
  // Refusals and questions, said on standard error when unattended.
  void Refuse(const QString& text);
  bool Confirm(const QString& text);

  Env& env_;
  AppSettings& settings_;
  Prompter& prompter_;
  DesktopServices& desktop_;
  ScanCommandLine args_;
  ScanSession session_;
  Project project_;
  ScanOptions result_options_;
  QTimer timer_;
  QString title_;
  bool scanning_ = false;
  bool stopping_ = false;
  bool paused_ = false;
  bool results_shown_ = false;
  int collected_files_ = 0;
  int exit_code_ = 0;
  const MethodSteps* method_override_ = nullptr;
  // Set when the end of the scan must run nothing (Abandon, the destructor); shared with the
  // worker's end notice.
  std::shared_ptr<std::atomic<bool>> detached_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace quillane
