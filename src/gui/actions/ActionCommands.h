// ActionCommands: "Perform" — the action on the marked files as the window carries it out. The
// action session asks its questions in their order (the prompter shows them), the run goes on in
// the log window, and the results come back to the grid afterwards. What the questions changed
// (a target folder chosen, the trash advice silenced) is kept in the settings.
#pragma once

#include <QObject>
#include <QString>

namespace quillane {

class ActionLogDialog;
class AppSettings;
class DesktopServices;
class Env;
class Prompter;
class ScanController;

class ActionCommands : public QObject {
  Q_OBJECT

 public:
  struct Services {
    Env& env;
    AppSettings& settings;
    Prompter& prompter;
    DesktopServices& desktop;
    ScanController& scans;
  };
  ActionCommands(Services services, QWidget* owner, QObject* parent = nullptr);

  // The caption of the log window for the chosen action.
  static QString LogCaption(int action);
  // "Perform": asks, runs the action in the log window, and hands the results back.
  void Perform();

 signals:
  // The run is about to take the results: views let go of them (and the preview of its file).
  void RunStarting();
  // The log window is up (tests drive it through this).
  void LogShown(ActionLogDialog& log);
  // The run has ended and the log window closed: the results may have lost records.
  void RunEnded();

 private:
  Env& env_;
  AppSettings& settings_;
  Prompter& prompter_;
  DesktopServices& desktop_;
  ScanController& scans_;
  QWidget* owner_;
};

}  // namespace quillane
