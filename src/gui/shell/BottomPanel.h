// BottomPanel: the panel under the results grid — the " Autocheck && Delete / Move or Copy " box
// with the marking and the action controls, and the " Preview " box.
#pragma once

#include <QWidget>

class QGroupBox;

namespace quillane {

class ActionPanel;
class AppSettings;
class Env;
class MarkingPanel;
class PreviewPanel;
class Prompter;

class BottomPanel : public QWidget {
  Q_OBJECT

 public:
  BottomPanel(Env& env, AppSettings& settings, Prompter& prompter, const QString& trash_name,
              QWidget* parent = nullptr);

  MarkingPanel& Marking() { return *marking_; }
  ActionPanel& Actions() { return *actions_; }
  PreviewPanel& Preview() { return *preview_; }

 private:
  MarkingPanel* marking_;
  ActionPanel* actions_;
  PreviewPanel* preview_;
};

}  // namespace quillane
