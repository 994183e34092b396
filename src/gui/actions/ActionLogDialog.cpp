/*
 * Shows a running action without letting its threads touch a widget. StartRun gives the session
 * hooks that write into a locked Shared block; a timer on the window's thread calls Drain, which
 * empties that block into the list, the status line and the progress bar. When Drain finds the
 * session no longer running, it calls EndRun, which turns the window into a closable log. The
 * flags started_, ended_, stop_asked_ and close_when_ended_ belong to the window's thread and
 * decide what the button, Esc and a second start do.
 */
#include "gui/actions/ActionLogDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QAbstractListModel>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <mutex>

#include "gui/common/DesktopServices.h"
#include "gui/common/Prompter.h"
#include "gui/common/Text.h"
#include "platform/Env.h"
#include "session/ActionSession.h"

namespace quillane {

// The log's lines as the list shows them: the bytes kept, shown as text; lines only ever join at
// the end, so a view draws only what is on screen however long the log grows.
class ActionLogDialog::LogModel : public QAbstractListModel {
 public:
  explicit LogModel(QObject* parent) : QAbstractListModel(parent) {}
  const std::vector<std::string>& Lines() const { return lines_; }
  // Moves the strings out of more, so the caller must read them beforehand. Qt wants the inclusive
  // range of new rows announced first: with 3 lines kept and 2 arriving it is 3 to 4. An empty
  // batch would give a last row before the first, hence the early return.
  void Append(std::vector<std::string>& more) {
    if (more.empty()) return;
    const int first = static_cast<int>(lines_.size());
    beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
    lines_.insert(lines_.end(), std::make_move_iterator(more.begin()),
                  std::make_move_iterator(more.end()));
    endInsertRows();
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole))
      return {};
    return FromBytes(lines_[static_cast<size_t>(index.row())]);
  }

 private:
  std::vector<std::string> lines_;
};

// The mutex guards every field. Lines pile up until taken, while status and progress hold just the
// latest value with a flag: three status texts between two timer turns show as the last one.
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
  model_ = new LogModel(this);
  log_ = new QListView(this);
  log_->setObjectName(QStringLiteral("ErrorMemo"));
  log_->setModel(model_);
  // Lets the view measure one row instead of the whole log, which keeps long logs quick.
  log_->setUniformItemSizes(true);
  log_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  log_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A line too long for the window keeps both ends (the file's name) and shows whole in its
  // hint.
  log_->setTextElideMode(Qt::ElideMiddle);
  log_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  log_->setAccessibleName(QStringLiteral("Messages"));
  // Ctrl+C copies the selected lines.
  auto* copy = new QAction(QStringLiteral("Copy"), log_);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  log_->addAction(copy);
  connect(copy, &QAction::triggered, this, [this] {
    QModelIndexList rows = log_->selectionModel()->selectedRows();
    // The selection may list rows in the order they were picked; sorting puts the copied text in
    // log order.
    std::sort(rows.begin(), rows.end());
    QStringList text;
    for (const QModelIndex& row : rows) text.append(row.data().toString());
    QGuiApplication::clipboard()->setText(text.join(QLatin1Char('\n')));
  });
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
  // Override cursors form a stack, so this pops only what StartRun pushed and EndRun has not
  // popped yet.
  if (started_ && !ended_) QApplication::restoreOverrideCursor();
}

// Showing the window again before the timer fires queues a second call, which StartRun turns away
// through started_.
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
  // The hooks capture this pointer and not the dialog, so they keep the block alive and reach no
  // member of the window.
  std::shared_ptr<Shared> shared = shared_;
  hooks.log = [shared](const std::string& line) {
    std::lock_guard<std::mutex> guard(shared->mutex);
    shared->lines.push_back(line);
  };
  // Each file dealt with gets its line, as the problems do.
  hooks.done = [shared](const ActionStep& step) {
    std::string line = DescribeDone(step);
    line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    std::lock_guard<std::mutex> guard(shared->mutex);
    shared->lines.push_back(std::move(line));
  };
  hooks.status = [shared](const std::string& status) {
    std::lock_guard<std::mutex> guard(shared->mutex);
    shared->status = status;
    shared->status_changed = true;
  };
  // After 5 of 8, a closing report of 0 of 8 leaves done at 5.
  hooks.progress = [shared](size_t done, size_t total) {
    std::lock_guard<std::mutex> guard(shared->mutex);
    // The most files dealt with: the run's last report (0 of all) leaves the bar where the
    // files got.
    shared->done = std::max(shared->done, done);
    shared->total = total;
    shared->progress_changed = true;
  };
  session_.Start(std::move(hooks));
  timer_.start();
}

void ActionLogDialog::Drain() {
  // Whether the run had ended before the last lines were taken: then they are all here.
  const bool finished = !session_.Running();
  std::vector<std::string> taken;
  std::string status;
  bool status_changed = false, progress_changed = false;
  size_t done = 0, total = 0;
  {
    // Held just for the swap and a few copies; the slower widget work happens after the block, so
    // the run's threads do not wait for drawing.
    std::lock_guard<std::mutex> guard(shared_->mutex);
    taken.swap(shared_->lines);
    status_changed = std::exchange(shared_->status_changed, false);
    status = shared_->status;
    progress_changed = std::exchange(shared_->progress_changed, false);
    done = shared_->done;
    total = shared_->total;
  }
  // A line that begins with a web address becomes the page behind the error codes button; the last
  // such line wins. The search must precede Append, which empties the strings.
  if (!taken.empty()) {
    for (const std::string& line : taken)
      if (line.rfind("https://", 0) == 0 || line.rfind("http://", 0) == 0)
        error_page_ = FromBytes(line);
    // One insertion per turn; the view follows the end.
    model_->Append(taken);
    log_->scrollToBottom();
  }
  if (status_changed) status_->setText(FromBytes(status));
  // A total of 0 would set the range 0 to 0, which Qt draws as busy. Both numbers are capped
  // because the bar takes int.
  if (progress_changed && total > 0) {
    progress_->setRange(0, static_cast<int>(std::min<size_t>(total, INT32_MAX)));
    progress_->setValue(static_cast<int>(std::min<size_t>(done, INT32_MAX)));
  }
  if (finished) EndRun();
}

// Waits first, so that RunEnded and the closing of the window come after the run is over. A
// requested close is honoured last, once listeners have heard the signal.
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
  log_->scrollToBottom();
  emit RunEnded();
  if (close_when_ended_) accept();
}

// The first press during a run asks it to stop and keeps the window open. A second press, with the
// run still finishing, only notes the wish to close, which EndRun fulfils; after the end a press
// closes at once.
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

// During a run this neither stops it nor closes the window; it leaves a note for EndRun. Before
// the start there is nothing to wait for, so the dialog closes directly.
void ActionLogDialog::reject() {
  if (ended_ || !started_) {
    QDialog::reject();
    return;
  }
  close_when_ended_ = true;
}

const std::vector<std::string>& ActionLogDialog::Lines() const {
  return model_->Lines();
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
  // QSaveFile writes to a temporary file and replaces the target on commit. The first short write
  // ends the loop and skips commit, so an existing log of that name keeps its old content.
  QSaveFile file(path);
  bool written = file.open(QIODevice::WriteOnly);
  for (const std::string& line : model_->Lines()) {
    if (!written) break;
    written = file.write(line.data(), static_cast<qint64>(line.size())) ==
                  static_cast<qint64>(line.size()) &&
              file.write("\n", 1) == 1;
  }
  if (!written || !file.commit())
    prompter_.Error(QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()), this);
}

}  // namespace quillane
