// The "Scan" panel: the compare method, the similarity, the after-scan choice, the two
// extension options and the large button that starts (or, during a scan, stops) a scan. Each
// control changes its setting through AppSettings at once.
#pragma once

#include <QList>
#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QToolButton;

namespace quillane {

class AppSettings;

class ScanPanel : public QWidget {
  Q_OBJECT

 public:
  // start and stop: the window's scan commands, which the button shows in turn.
  ScanPanel(AppSettings& settings, QAction* start, QAction* stop, QWidget* parent = nullptr);

  // The controls a scan may not change are off while it runs, and the button stops it.
  void SetScanning(bool scanning);

  QComboBox& MethodBox() { return *method_box_; }
  QDoubleSpinBox& SimilarityBox() { return *similarity_box_; }
  QComboBox& AfterScanBox() { return *after_scan_box_; }
  QCheckBox& SameExtensionBox() { return *same_ext_box_; }
  QCheckBox& IgnoreExtensionBox() { return *ignore_ext_box_; }
  QToolButton& ScanButton() { return *scan_button_; }

 private:
  // Every control from the settings (at the start, and when a project brings its options).
  void ShowSettings();
  void ApplyEnabling();

  AppSettings& settings_;
  QAction* start_;
  QAction* stop_;
  bool scanning_ = false;
  QComboBox* method_box_;
  QDoubleSpinBox* similarity_box_;
  QComboBox* after_scan_box_;
  QCheckBox* same_ext_box_;
  QCheckBox* ignore_ext_box_;
  QToolButton* scan_button_;
  QList<QWidget*> scan_time_controls_;  // off while a scan runs
};

}  // namespace quillane
