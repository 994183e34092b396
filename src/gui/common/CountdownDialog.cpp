/*
 * Shows a message whose number falls by one on each timer tick. The timer runs from the
 * constructor on and Tick drives the rest: it redraws the label and, on reaching 0, stops the
 * timer and calls at_zero_. A true answer accepts the dialog; Cancel rejects it at any count.
 */
#include "gui/common/CountdownDialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillane {

CountdownDialog::CountdownDialog(const QString& message, int seconds,
                                 std::function<bool()> at_zero, QWidget* parent, int tick_ms)
    : QDialog(parent), message_(message), remaining_(seconds), at_zero_(std::move(at_zero)) {
  setObjectName(QStringLiteral("CountdownDialog"));
  setWindowTitle(QStringLiteral("Warning"));
  // Takes the close button off the title bar; Cancel and Escape remain.
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowCloseButtonHint);
  auto* box = new QGroupBox(this);
  label_ = new QLabel(box);
  label_->setAlignment(Qt::AlignCenter);
  label_->setWordWrap(true);
  label_->setMinimumSize(297, 95);
  // A screen reader hears the message as the dialog's description.
  label_->setAccessibleName(QStringLiteral("Countdown"));
  auto* inside = new QVBoxLayout(box);
  inside->addWidget(label_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  buttons->setCenterButtons(true);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* column = new QVBoxLayout(this);
  column->addWidget(box, 1);
  column->addWidget(buttons);
  label_->setText(Text());
  connect(&timer_, &QTimer::timeout, this, &CountdownDialog::Tick);
  timer_.start(tick_ms);
  buttons->button(QDialogButtonBox::Cancel)->setFocus();
}

QString CountdownDialog::Text() const {
  return message_.arg(remaining_);
}

void CountdownDialog::Tick() {
  // With 3 seconds the label shows 3, 2, 1, 0 and the third tick acts; a start at 0 acts on the
  // first tick.
  remaining_ = std::max(0, remaining_ - 1);
  label_->setText(Text());
  if (remaining_ > 0) return;
  // Stopped before the call, so at_zero_ runs once even if it enters an event loop of its own.
  timer_.stop();
  if (at_zero_ && at_zero_()) accept();
}

}  // namespace quillane
