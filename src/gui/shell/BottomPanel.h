// BottomPanel: the panel under the results grid — the " Autocheck && Delete / Move or Copy " box
// with the marking and the action controls, and the " Preview " box.
#pragma once

#include <QWidget>

class QGroupBox;

namespace quillane {

class ActionPanel;
class AppSettings;
class MarkingPanel;
class Prompter;

class BottomPanel : public QWidget {
  Q_OBJECT

 public:
  BottomPanel(AppSettings& settings, Prompter& prompter, const QString& trash_name,
              QWidget* parent = nullptr);

  MarkingPanel& Marking() { return *marking_; }
  ActionPanel& Actions() { return *actions_; }
  QGroupBox& PreviewBox() { return *preview_box_; }

 private:
  MarkingPanel* marking_;
  ActionPanel* actions_;
  QGroupBox* preview_box_;
};

}  // namespace quillane
