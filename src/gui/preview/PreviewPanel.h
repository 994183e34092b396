// PreviewPanel: the " Preview " box under the grid. It shows the file of the grid's current row
// once the selection has settled — a quick run of changes loads only the last one — unless
// "Enable preview" is off; a click on the picture asks for the preview window. Clear lets go of
// the file before anything moves, trashes or deletes it.
#pragma once

#include <QWidget>
#include <string>

class QCheckBox;
class QTimer;

namespace quillane {

class Env;
class FileRecord;
class PreviewWidget;

class PreviewPanel : public QWidget {
  Q_OBJECT

 public:
  PreviewPanel(Env& env, QWidget* parent = nullptr);

  // "PreviewOfficeFiles", read at every file shown.
  void SetOfficeDocuments(bool on);
  // Shows record's file soon (nothing while the preview is off); nullptr shows nothing.
  void ShowFile(const FileRecord* record);
  // Shows nothing and holds no file.
  void ClearPreview();
  bool IsPreviewEnabled() const;
  // The record last asked for, until ClearPreview.
  const FileRecord* Record() const { return record_; }

  PreviewWidget& Preview() { return *preview_; }
  QCheckBox& EnableBox() { return *enable_; }

 signals:
  // The picture was clicked: the preview window is to open on this record.
  void OpenRequested(const FileRecord* record);

 private:
  void LoadPending();

  PreviewWidget* preview_;
  QCheckBox* enable_;
  QTimer* settle_;
  const FileRecord* record_ = nullptr;
  std::string pending_;
};

}  // namespace quillane
