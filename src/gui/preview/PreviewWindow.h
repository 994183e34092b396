// PreviewWindow: the large window that shows one file of the results at a time. "Previous" and
// "Next" (Page Up / Left, Page Down / Right) step through the grid's rows, moving its selection;
// "Mark as duplicate" (Enter, C) marks or unmarks the shown file as the user; clicks zoom a
// picture in and out; "Side by side" (S) sets the file the group keeps beside it — pictures
// zoomed and moved together, texts with the lines that differ marked. Esc closes it. Its place
// is kept between runs.
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QSplitter;
class QStackedWidget;

namespace quillane {

class AppSettings;
class Env;
class FileRecord;
class PreviewWidget;
class Prompter;
class ResultsView;
class TextCompareView;

class PreviewWindow : public QDialog {
  Q_OBJECT

 public:
  // Reads "PreviewOfficeFiles" once, as the window is made.
  PreviewWindow(Env& env, ResultsView& grid, AppSettings& settings, Prompter& prompter,
                QWidget* parent = nullptr);
  ~PreviewWindow() override;

  // Shows the grid's row (selecting it) and runs the window until it is closed; a file that
  // is gone is said ("File not found!") and the window does not open.
  void Open(int row);

  int CurrentRow() const { return current_row_; }
  const FileRecord* CurrentFile() const { return current_; }
  PreviewWidget& Preview() { return *main_; }
  PreviewWidget& Partner() { return *partner_; }
  TextCompareView& TextCompare() { return *text_compare_; }
  QPushButton& PreviousButton() { return *previous_; }
  QPushButton& NextButton() { return *next_; }
  QCheckBox& DuplicateBox() { return *duplicate_; }
  QCheckBox& SideBySideBox() { return *side_by_side_; }
  QLabel& ZoomLabel() { return *zoom_; }

  void Step(int rows);
  // Enter and C: the shown file's mark the other way.
  void ToggleMark();

 protected:
  void done(int result) override;

 private:
  // Shows the file of the current row; false when it is gone (the window then closes).
  bool ShowCurrent();
  void ShowPartner();
  void ShowZoom(double zoom);
  void SavePlacement();

  Env& env_;
  ResultsView& grid_;
  AppSettings& settings_;
  Prompter& prompter_;
  int current_row_ = -1;
  const FileRecord* current_ = nullptr;
  QStackedWidget* views_;
  QSplitter* pair_;
  PreviewWidget* main_;
  PreviewWidget* partner_;
  QWidget* partner_box_ = nullptr;  // the partner under its name
  QLabel* main_name_ = nullptr;
  QLabel* partner_name_ = nullptr;
  TextCompareView* text_compare_;
  QLabel* zoom_;
  QPushButton* previous_;
  QPushButton* next_;
  QCheckBox* duplicate_;
  QCheckBox* side_by_side_;
  bool placed_ = false;
};

}  // namespace quillane
