/*
 * Lays out the status text and the progress bar in a QStatusBar and keeps the task bar in step
 * with them. The progress bar is itself the record of the state: Show and Rest change it first,
 * then MirrorOnTaskbar reads it back to pick the task bar's state. Code that moves the bar by
 * another way must call MirrorOnTaskbar too, or the two drift apart.
 */
#include "gui/shell/StatusArea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

#include "gui/common/DesktopServices.h"
#include "gui/scan/ScanController.h"

namespace quillane {

StatusArea::StatusArea(QStatusBar& bar, DesktopServices& desktop)
    : QObject(&bar), status_bar_(bar), desktop_(desktop) {
  // No accessible name of its own: screen readers read the text itself.
  text_ = new QLabel(&bar);
  text_->setObjectName(QStringLiteral("StatusText"));
  bar.addWidget(text_, 1);
  auto* progress_panel = new QWidget(&bar);
  progress_panel->setFixedWidth(380);
  auto* layout = new QHBoxLayout(progress_panel);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* caption = new QLabel(QStringLiteral("Progress:"), progress_panel);
  layout->addWidget(caption);
  bar_ = new QProgressBar(progress_panel);
  bar_->setAccessibleName(QStringLiteral("Progress:"));
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  bar_->setMaximumHeight(14);
  caption->setBuddy(bar_);
  layout->addWidget(bar_, 1);
  bar.addPermanentWidget(progress_panel);
}

void StatusArea::SetText(const QString& text) {
  text_->setText(text);
}

QString StatusArea::Text() const {
  return text_->text();
}

// A display may change only a part: Keep leaves the bar, an unset status leaves the text, and
// empty details leave both tooltips.
void StatusArea::Show(const ProgressDisplay& display) {
  switch (display.bar) {
    case ProgressDisplay::Bar::Busy:
      bar_->setRange(0, 0);
      break;
    case ProgressDisplay::Bar::Range:
      bar_->setRange(0, display.bar_maximum);
      bar_->setValue(display.bar_value);
      break;
    case ProgressDisplay::Bar::Keep:
      break;
  }
  if (display.status) text_->setText(*display.status);
  if (!display.details.isEmpty()) {
    text_->setToolTip(display.details);
    status_bar_.setToolTip(display.details);
  }
  MirrorOnTaskbar();
}

void StatusArea::Rest() {
  // The range is set again as well, because after busy work it is 0 to 0.
  bar_->setRange(0, 100);
  bar_->setValue(0);
  status_bar_.setToolTip(QString());
  MirrorOnTaskbar();
}

void StatusArea::MirrorOnTaskbar() {
  using State = DesktopServices::TaskbarState;
  // Busy is tested first: an empty range would otherwise pass for "at the minimum" and report
  // None. Past both tests the divisor is above zero; 50 in a range of 0 to 200 gives 0.25.
  if (bar_->maximum() == 0)
    desktop_.SetTaskbarProgress(State::Busy, 0);
  else if (bar_->value() <= bar_->minimum())
    desktop_.SetTaskbarProgress(State::None, 0);
  else
    desktop_.SetTaskbarProgress(State::Fraction, double(bar_->value() - bar_->minimum()) /
                                                     (bar_->maximum() - bar_->minimum()));
}

void StatusArea::ShowBusy(const QString& text) {
  if (text.isEmpty()) {
    Rest();
  } else {
    ProgressDisplay busy;
    busy.bar = ProgressDisplay::Bar::Busy;
    Show(busy);
  }
  SetText(text);
}

}  // namespace quillane
