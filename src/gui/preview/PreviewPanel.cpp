/*
 * Delays the loading of a file until the selection rests, then passes its path to the preview
 * widget. ShowFile stores the record and path and starts a timer, LoadPending takes the path when
 * it fires, and ClearPreview undoes both steps.
 */
#include "gui/preview/PreviewPanel.h"

#include <QCheckBox>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/FileRecord.h"
#include "gui/preview/PreviewWidget.h"

namespace quillane {

// Long enough for a key held down in the grid to pass over the rows it skips.
constexpr int kSettleMilliseconds = 120;

PreviewPanel::PreviewPanel(Env& env, QWidget* parent)
    : QWidget(parent),
      preview_(new PreviewWidget(env, PreviewWidget::Place::Panel, this)),
      enable_(new QCheckBox(QStringLiteral("Enable preview"), this)),
      settle_(new QTimer(this)) {
  enable_->setChecked(true);
  enable_->setAccessibleName(QStringLiteral("Enable preview"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(preview_, 1);
  column->addWidget(enable_);
  settle_->setSingleShot(true);
  settle_->setInterval(kSettleMilliseconds);
  connect(settle_, &QTimer::timeout, this, &PreviewPanel::LoadPending);
  connect(enable_, &QCheckBox::toggled, this, [this](bool on) {
    // Switching off clears at once; switching on loads nothing until the next ShowFile.
    if (!on) ClearPreview();
  });
  connect(preview_, &PreviewWidget::Clicked, this, [this] {
    // The record is null after ClearPreview, and a click then asks for nothing.
    if (record_ != nullptr) emit OpenRequested(record_);
  });
}

void PreviewPanel::SetOfficeDocuments(bool on) {
  preview_->SetOfficeDocuments(on);
}

bool PreviewPanel::IsPreviewEnabled() const {
  return enable_->isChecked();
}

void PreviewPanel::ShowFile(const FileRecord* record) {
  if (!IsPreviewEnabled()) return;
  if (record == nullptr) {
    ClearPreview();
    return;
  }
  record_ = record;
  pending_ = record->FullPath();
  // Starting a running timer restarts it: rows passed 50 ms apart each overwrite the path, and
  // only the last one loads, 120 ms after it was set.
  settle_->start();
}

void PreviewPanel::LoadPending() {
  if (pending_.empty() || !IsPreviewEnabled()) return;
  const std::string path = std::move(pending_);
  pending_.clear();
  preview_->Show(path);
}

void PreviewPanel::ClearPreview() {
  // The timer stops first, or a load still waiting would open a file just after it was let go.
  settle_->stop();
  pending_.clear();
  // The panel does not own the record, so the pointer must be dropped before the record goes away.
  record_ = nullptr;
  preview_->Clear();
}

}  // namespace quillane
