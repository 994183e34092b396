// PreviewCommands: the preview as the window wires it — the panel follows the grid's current
// row (with "PreviewOfficeFiles" as it is now), and "View", Enter, a double click or a click on
// the panel's picture open the preview window on that row while the panel lets go of its file.
#pragma once

#include <QObject>

class QWidget;

namespace quillane {

class AppSettings;
class Env;
class PreviewPanel;
class PreviewWindow;
class Prompter;
class ResultsView;

class PreviewCommands : public QObject {
  Q_OBJECT

 public:
  struct Services {
    Env& env;
    AppSettings& settings;
    Prompter& prompter;
  };
  PreviewCommands(Services services, ResultsView& grid, PreviewPanel& panel, QWidget* owner);

  PreviewWindow& Window() { return *window_; }
  // The preview window on the grid's current row.
  void OpenWindow();

 private:
  void ShowCurrentRow();

  AppSettings& settings_;
  ResultsView& grid_;
  PreviewPanel& panel_;
  PreviewWindow* window_;
};

}  // namespace quillane
