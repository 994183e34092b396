// BottomPanel: the panel under the results grid — the " Autocheck && Delete / Move or Copy " box
// with the marking controls (the action controls join them) and the " Preview " box.
#pragma once

#include <QWidget>

class QGroupBox;

namespace quillane {

class AppSettings;
class MarkingPanel;
class Prompter;

class BottomPanel : public QWidget {
  Q_OBJECT

 public:
  BottomPanel(AppSettings& settings, Prompter& prompter, QWidget* parent = nullptr);

  MarkingPanel& Marking() { return *marking_; }
  QGroupBox& PreviewBox() { return *preview_box_; }

 private:
  MarkingPanel* marking_;
  QGroupBox* preview_box_;
};

}  // namespace quillane
