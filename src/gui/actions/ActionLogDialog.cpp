#include "gui/actions/ActionLogDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>

#include "gui/common/DesktopServices.h"
#include "gui/common/Prompter.h"
#include "gui/common/Text.h"
#include "platform/Env.h"
#include "session/ActionSession.h"

namespace quillane {

struct ActionLogDialog::Shared {
  std::mutex mutex;
  std::vector<std::string> lines;  // not shown yet
  std::string status;
  bool status_changed = false;
  size_t done = 0;
  size_t total = 0;
  bool progress_changed = false;
};

ActionLogDialog::ActionLogDialog(ActionSession& session, const QString& caption, Env& env,
                                 Prompter& prompter, DesktopServices& desktop, QWidget* parent)
    : QDialog(parent),
      session_(session),
      env_(env),
      prompter_(prompter),
      desktop_(desktop),
      shared_(std::make_shared<Shared>()) {
  setObjectName(QStringLiteral("DeleteFilesForm"));
  setWindowTitle(caption);
  setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowContextHelpButtonHint);
  resize(560, 360);
  status_ = new QLabel(this);
  status_->setAlignment(Qt::AlignCenter);
  status_->setAccessibleName(QStringLiteral("Status"));
  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  auto* messages = new QLabel(QStringLiteral("&Messages:"), this);
  log_ = new QPlainTextEdit(this);
  log_->setObjectName(QStringLiteral("ErrorMemo"));
  log_->setReadOnly(true);
  log_->setLineWrapMode(QPlainTextEdit::NoWrap);
  log_->setAccessibleName(QStringLiteral("Messages"));
  messages->setBuddy(log_);
  progress_ = new QProgressBar(this);
  progress_->setAccessibleName(QStringLiteral("Progress"));
  progress_->setRange(0, 0);  // busy until the run counts its files
  save_log_ = new QPushButton(QStringLiteral("&Save Log..."), this);
  save_log_->setEnabled(false);
  error_codes_ = new QPushButton(QStringLiteral("&Error Codes Information"), this);
  error_codes_->hide();
  stop_ = new QPushButton(QStringLiteral("Stop"), this);
  stop_->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(status_);
  layout->addWidget(rule);
  layout->addWidget(messages);
  layout->addWidget(log_, 1);
  layout->addWidget(progress_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(save_log_);
  buttons->addWidget(error_codes_);
  buttons->addStretch(1);
  buttons->addWidget(stop_);
  layout->addLayout(buttons);

  connect(stop_, &QPushButton::clicked, this, &ActionLogDialog::StopOrClose);
  connect(save_log_, &QPushButton::clicked, this, &ActionLogDialog::SaveLog);
  connect(error_codes_, &QPushButton::clicked, this,
          [this] { desktop_.OpenUrl(QUrl(error_page_)); });
  timer_.setInterval(50);
  connect(&timer_, &QTimer::timeout, this, &ActionLogDialog::Drain);
}

ActionLogDialog::~ActionLogDialog() {
  // The window never outlives its run.
  session_.Stop();
  session_.Wait();
  if (started_ && !ended_) QApplication::restoreOverrideCursor();
}

void ActionLogDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Once the window is on screen.
  if (!started_) QTimer::singleShot(0, this, &ActionLogDialog::StartRun);
}

void ActionLogDialog::StartRun() {
  if (started_) return;
  started_ = true;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  ActionHooks hooks;
  std::shared_ptr<Shared> shared = shared_;
  hooks.log = [shared](const std::string& line) {
    std::lock_guard<std::mutex> guard(shared->mutex);
    shared->lines.push_back(line);
  };
  hooks.status = [shared](const std::string& status) {
    std::lock_guard<std::mutex> guard(shared->mutex);
    shared->status = status;
    shared->status_changed = true;
  };
  hooks.progress = [shared](size_t done, size_t total) {
    std::lock_guard<std::mutex> guard(shared->mutex);
    shared->done = done;
    shared->total = total;
    shared->progress_changed = true;
  };
  session_.Start(std::move(hooks));
  timer_.start();
}

void ActionLogDialog::Drain() {
  // Whether the run had ended before the last lines were taken: then they are all here.
  const bool finished = !session_.Running();
  std::vector<std::string> lines;
  std::string status;
  bool status_changed = false, progress_changed = false;
  size_t done = 0, total = 0;
  {
    std::lock_guard<std::mutex> guard(shared_->mutex);
    lines.swap(shared_->lines);
    status_changed = std::exchange(shared_->status_changed, false);
    status = shared_->status;
    progress_changed = std::exchange(shared_->progress_changed, false);
    done = shared_->done;
    total = shared_->total;
  }
  if (!lines.empty()) {
    QString batch;
    bool at_start = lines_.empty();  // the log shows exactly the lines taken before
    for (const std::string& line : lines) {
      if (!at_start) batch += QLatin1Char('\n');
      at_start = false;
      batch += FromBytes(line);
      if (line.rfind("https://", 0) == 0 || line.rfind("http://", 0) == 0)
        error_page_ = FromBytes(line);
    }
    // One insertion per batch; the view follows the end.
    QTextCursor end(log_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(batch);
    log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
    lines_.insert(lines_.end(), std::make_move_iterator(lines.begin()),
                  std::make_move_iterator(lines.end()));
  }
  if (status_changed) status_->setText(FromBytes(status));
  if (progress_changed && total > 0) {
    // The bar never runs back: the run's last report (0 of all) leaves it where the files got.
    shown_done_ = std::max(shown_done_, done);
    progress_->setRange(0, static_cast<int>(std::min<size_t>(total, INT32_MAX)));
    progress_->setValue(static_cast<int>(std::min<size_t>(shown_done_, INT32_MAX)));
  }
  if (finished) EndRun();
}

void ActionLogDialog::EndRun() {
  if (ended_) return;
  session_.Wait();
  ended_ = true;
  timer_.stop();
  QApplication::restoreOverrideCursor();
  if (progress_->maximum() == 0) progress_->setRange(0, 1);  // no file was counted
  save_log_->setEnabled(true);
  stop_->setText(QStringLiteral("Close"));
  if (!error_page_.isEmpty()) error_codes_->show();
  emit RunEnded();
  if (close_when_ended_) accept();
}

void ActionLogDialog::StopOrClose() {
  if (ended_) {
    accept();
    return;
  }
  if (!stop_asked_) {
    // Files already handed to the workers are finished.
    stop_asked_ = true;
    session_.Stop();
    stop_->setText(QStringLiteral("Close"));
    return;
  }
  close_when_ended_ = true;
}

void ActionLogDialog::reject() {
  if (ended_ || !started_) {
    QDialog::reject();
    return;
  }
  close_when_ended_ = true;
}

QString ActionLogDialog::StatusText() const {
  return status_->text();
}

void ActionLogDialog::SaveLog() {
  const QString documents = PathText(env_.DocumentsFolder());
  const QString path = prompter_.ChooseFileToSave(
      QStringLiteral("Save Log File"), QStringLiteral("Log Files (*.log)"), QStringLiteral("log"),
      documents + QStringLiteral("QWPJ_LogFile.log"), this);
  if (path.isEmpty()) return;
  QSaveFile file(path);
  bool written = file.open(QIODevice::WriteOnly);
  for (const std::string& line : lines_) {
    if (!written) break;
    written = file.write(line.data(), static_cast<qint64>(line.size())) ==
                  static_cast<qint64>(line.size()) &&
              file.write("\n", 1) == 1;
  }
  if (!written || !file.commit())
    prompter_.Error(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()), this);
}

}  // namespace quillane
