/*
 * Shows the auto-check rule and the date it compares in two combo boxes, and passes the clicks of
 * its three buttons on as signals. The settings hold the values and the boxes display them: a
 * choice is written to AppSettings, whose Changed signal leads back to ShowSettings. A new rule is
 * first tested against the scan method, and a refused one never reaches the settings.
 */
#include "gui/marking/MarkingPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "gui/common/EnumItems.h"
#include "gui/common/Prompter.h"
#include "gui/common/Text.h"
#include "gui/settings/AppSettings.h"
#include "marking/AutoCheck.h"

namespace quillane {

MarkingPanel::MarkingPanel(AppSettings& settings, Prompter& prompter, QWidget* parent)
    : QWidget(parent), settings_(settings), prompter_(prompter) {
  rule_box_ = new QComboBox(this);
  rule_box_->setObjectName(QStringLiteral("AutoCheckCombo"));
  rule_box_->addItems(AutoCheckRuleItems());
  rule_box_->setAccessibleName(QStringLiteral("Auto-check rule"));
  auto* rule_label = new QLabel(QStringLiteral("&Check:"), this);
  // The buddy makes the label's mnemonic, Alt+C, move the focus to the rule box.
  rule_label->setBuddy(rule_box_);
  date_box_ = new QComboBox(this);
  date_box_->setObjectName(QStringLiteral("DateType"));
  date_box_->addItems(DateKindItems());
  date_box_->setAccessibleName(QStringLiteral("Date compared"));

  auto_check_ = new QPushButton(QStringLiteral("&Autocheck"), this);
  auto_check_->setObjectName(QStringLiteral("AutoCheckButton"));
  auto* advanced = new QPushButton(QStringLiteral("Ad&vanced..."), this);
  advanced->setObjectName(QStringLiteral("AutoAdvanced"));
  advanced->setToolTip(QStringLiteral("Files the auto-check never marks"));
  auto* clear = new QPushButton(QStringLiteral("U&ncheck All"), this);
  clear->setObjectName(QStringLiteral("ClearButton"));

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(rule_label, 0, 0);
  grid->addWidget(rule_box_, 0, 1, 1, 2);
  grid->addWidget(date_box_, 1, 1, 1, 2);
  grid->addWidget(auto_check_, 2, 0, 1, 1);
  grid->addWidget(advanced, 2, 1);
  grid->addWidget(clear, 2, 2);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);

  ShowSettings();
  connect(&settings_, &AppSettings::Changed, this, &MarkingPanel::ShowSettings);
  connect(rule_box_, &QComboBox::currentIndexChanged, this, &MarkingPanel::ChooseRule);
  connect(date_box_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // DateKindAt has to undo what ItemIndex does in ShowSettings, so both must agree with the
    // order of DateKindItems.
    settings_.Update([&](AppSettings::Values& v) { v.options.marking.date_kind = DateKindAt(index); });
  });
  connect(auto_check_, &QPushButton::clicked, this, &MarkingPanel::AutoCheckRequested);
  connect(advanced, &QPushButton::clicked, this, &MarkingPanel::ExclusionsRequested);
  connect(clear, &QPushButton::clicked, this, &MarkingPanel::UncheckAllRequested);
}

void MarkingPanel::ShowSettings() {
  const MarkingOptions& marking = settings_.Options().marking;
  // Setting an index emits currentIndexChanged, which would be taken for a user's choice and
  // written back to the settings; the blockers prevent that until the method returns.
  const QSignalBlocker b1(rule_box_), b2(date_box_);
  rule_box_->setCurrentIndex(ItemIndex(marking.rule));
  rule_box_->setToolTip(rule_box_->currentText());
  date_box_->setCurrentIndex(ItemIndex(marking.date_kind));
  // Under any other rule the box is hidden, but date_kind keeps its value and shows again when
  // Older or Newer is chosen.
  date_box_->setVisible(marking.rule == AutoCheckRule::Older ||
                        marking.rule == AutoCheckRule::Newer);
}

void MarkingPanel::ChooseRule(int index) {
  const AutoCheckRule rule = AutoCheckRuleAt(index);
  // The box already shows the new rule while the settings still hold the old one, so ShowSettings
  // is enough to undo the choice. If Older is stored and Newer is refused, the box returns to
  // Older before the error appears, and nothing is saved.
  if (Status allowed = CheckAutoCheckRule(settings_.Options().scan.method, rule); !allowed.Ok()) {
    ShowSettings();  // the rule chosen before stays
    prompter_.Error(FromBytes(allowed.Message()), window());
    return;
  }
  settings_.Update([&](AppSettings::Values& v) { v.options.marking.rule = rule; });
}

}  // namespace quillane
