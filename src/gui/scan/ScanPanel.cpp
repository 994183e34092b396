/*
 * Builds the form of scan settings and keeps it in step with AppSettings in both directions. An
 * edit in a control goes through AppSettings::Update; the Changed signal that follows runs
 * ShowSettings, which refills the controls with their signals blocked, so the round trip ends
 * there. ShowSettings and SetScanning both finish in ApplyEnabling, which works out from scanning_
 * and the stored method what can be used.
 */
#include "gui/scan/ScanPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/common/EnumItems.h"
#include "gui/settings/AppSettings.h"
#include "marking/AutoCheck.h"

namespace quillane {

ScanPanel::ScanPanel(AppSettings& settings, QAction* start, QAction* stop, QWidget* parent)
    : QWidget(parent), settings_(settings), start_(start), stop_(stop) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* title = new QLabel(QStringLiteral("Scan"), this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  layout->addWidget(title);

  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  method_box_ = new QComboBox(this);
  method_box_->addItems(MethodItems());
  method_box_->setAccessibleName(QStringLiteral("Method:"));
  auto* method_label = new QLabel(QStringLiteral("&Method:"), this);
  method_label->setBuddy(method_box_);
  form->addRow(method_label, method_box_);

  similarity_box_ = new QDoubleSpinBox(this);
  // The box keeps typed and set values within 30.0 to 100.0; one step of 0.1 matches the single
  // decimal it shows.
  similarity_box_->setRange(30.0, 100.0);
  similarity_box_->setSingleStep(0.1);
  similarity_box_->setDecimals(1);
  similarity_box_->setAccessibleName(QStringLiteral("Similarity:"));
  auto* similarity_row = new QHBoxLayout;
  similarity_row->addWidget(similarity_box_);
  auto* similarity_unit = new QLabel(QStringLiteral("% (or above)"), this);
  similarity_row->addWidget(similarity_unit, 1);
  auto* similarity_label = new QLabel(QStringLiteral("&Similarity:"), this);
  similarity_label->setBuddy(similarity_box_);
  form->addRow(similarity_label, similarity_row);
  auto* note = new QLabel(QStringLiteral("Note: Lower % causes slower scan"), this);
  note->setWordWrap(true);
  form->addRow(note);

  after_scan_box_ = new QComboBox(this);
  after_scan_box_->addItems(AfterScanItems());
  after_scan_box_->setAccessibleName(QStringLiteral("After scan:"));
  // The longest item need not fit: the list opens wide enough.
  after_scan_box_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  after_scan_box_->setMinimumContentsLength(12);
  auto* after_label = new QLabel(QStringLiteral("&After scan:"), this);
  after_label->setBuddy(after_scan_box_);
  form->addRow(after_label, after_scan_box_);
  layout->addLayout(form);

  same_ext_box_ = new QCheckBox(QStringLiteral("Compare only files with same extensions"), this);
  ignore_ext_box_ = new QCheckBox(QStringLiteral("Do not compare file extensions"), this);
  layout->addWidget(same_ext_box_);
  layout->addWidget(ignore_ext_box_);
  // The stretch takes up spare height, so the scan button stays at the bottom edge.
  layout->addStretch(1);

  scan_button_ = new QToolButton(this);
  scan_button_->setDefaultAction(start_);
  scan_button_->setIconSize(QSize(32, 32));
  scan_button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  scan_button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  scan_button_->setMinimumHeight(48);
  layout->addWidget(scan_button_);
  // What ApplyEnabling switches off and on by the scan alone. The similarity box and the "Do not
  // compare file extensions" box are left out because their state also depends on the method.
  scan_time_controls_ = {title,      method_label, method_box_, similarity_label, similarity_unit,
                         note,       after_label,  after_scan_box_, same_ext_box_};

  // The handlers are connected only after the controls are built and filled. Adding items to an
  // empty combo box selects the first one, and setRange lifts the spin box from 0 to 30; a handler
  // connected earlier would store both as the user's choices.
  ShowSettings();
  connect(&settings_, &AppSettings::Changed, this, &ScanPanel::ShowSettings);
  connect(method_box_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Qt reports -1 when the box has no current item, and there is no method to look up for that.
    if (index < 0) return;
    settings_.Update([&](AppSettings::Values& v) {
      const CompareMethod method = MethodAt(index);
      v.options.scan.method = method;
      // The marking rule is derived again from the new method inside the same Update, so listeners
      // get one Changed with method and rule already matching.
      v.options.marking.rule = RuleForMethod(method, v.options.marking.rule);
      // "Do not compare file extensions" belongs to the names method and is off with the others.
      if (method != CompareMethod::SimilarNames) v.options.scan.ignore_extensions = false;
    });
  });
  // The setting is a float: 85.3 is kept as about 85.300003, and the box rounds it back to 85.3
  // when ShowSettings puts it in again.
  connect(similarity_box_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
    settings_.Update(
        [&](AppSettings::Values& v) { v.options.scan.similarity = static_cast<float>(value); });
  });
  connect(same_ext_box_, &QCheckBox::toggled, this, [this](bool on) {
    settings_.Update([&](AppSettings::Values& v) { v.options.scan.same_extension_only = on; });
  });
  connect(ignore_ext_box_, &QCheckBox::toggled, this, [this](bool on) {
    settings_.Update([&](AppSettings::Values& v) { v.options.scan.ignore_extensions = on; });
  });
  connect(after_scan_box_, &QComboBox::currentIndexChanged, this, [this](int index) {
    settings_.Update([&](AppSettings::Values& v) { v.preferences.after_scan = AfterScanAt(index); });
  });
}

void ScanPanel::ShowSettings() {
  // The blockers last until the function returns. Without them each setter could call Update from
  // inside Changed, and a stored 85.27, which the box shows as 85.3, would be overwritten by its
  // rounded form.
  const QSignalBlocker b1(method_box_), b2(similarity_box_), b3(after_scan_box_),
      b4(same_ext_box_), b5(ignore_ext_box_);
  const ScanOptions& scan = settings_.Options().scan;
  method_box_->setCurrentIndex(ItemIndex(scan.method));
  similarity_box_->setValue(scan.similarity);
  after_scan_box_->setCurrentIndex(ItemIndex(settings_.Prefs().after_scan));
  same_ext_box_->setChecked(scan.same_extension_only);
  ignore_ext_box_->setChecked(scan.ignore_extensions);
  ApplyEnabling();
}

void ScanPanel::SetScanning(bool scanning) {
  scanning_ = scanning;
  // The button holds one action at a time: a second would count as a menu to drop down.
  scan_button_->removeAction(scanning ? start_ : stop_);
  // Also right for a repeated call with the same value: removing an action the button does not
  // hold does nothing, and the default action is simply set again.
  scan_button_->setDefaultAction(scanning ? stop_ : start_);
  ApplyEnabling();
}

void ScanPanel::ApplyEnabling() {
  for (QWidget* control : scan_time_controls_)
    control->setEnabled(!scanning_);
  // Read from the settings rather than from the box, so the answer is the same whichever caller
  // comes here.
  const CompareMethod method = settings_.Options().scan.method;
  // Needs both an idle scanner and a method that measures a degree of likeness: with
  // SimilarContent the box is off during the scan and on again after it.
  similarity_box_->setEnabled(!scanning_ && (method == CompareMethod::SimilarContent ||
                                             method == CompareMethod::SimilarNames));
  // Usable during a names scan too, as it always was.
  ignore_ext_box_->setEnabled(method == CompareMethod::SimilarNames);
}

}  // namespace quillane
