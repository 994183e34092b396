/*
 * Each call builds its dialog on the stack, blocks in exec() until the user answers, and turns the
 * button pressed into the return value. OwnerOf picks the parent window for every dialog here. The
 * short questions are QMessageBox boxes shown through ShowCentred, while texts that can grow long
 * go into a plain QDialog with a scrolling read-only field. Child widgets and layouts belong to
 * the dialog and go with it, so whatever the caller needs from them is read before the method
 * returns.
 */
#include "gui/common/Prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include "gui/common/CountdownDialog.h"

namespace quillane {
namespace {

// The owner: the given window, else the active window, else the first top-level window shown.
QWidget* OwnerOf(QWidget* owner) {
  // A caller may pass any child widget; its top-level window becomes the parent.
  if (owner != nullptr) return owner->window();
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) return w;
  // With no window shown the dialogs have no parent; ShowCentred then skips its centring and
  // leaves the place to Qt.
  return nullptr;
}

// Shows the box centred on its owner (it may lie partly off screen as its owner does).
int ShowCentred(QMessageBox& box) {
  box.setWindowModality(Qt::ApplicationModal);
  if (QWidget* owner = box.parentWidget()) {
    // The box has not been laid out before it is shown, so it takes its size here; otherwise the
    // centring below would use a wrong width and height.
    box.adjustSize();
    QRect frame = owner->frameGeometry();
    // For an owner frame at left 100 and 800 wide, a box 300 wide goes to 100 + (800 - 300) / 2 =
    // 350.
    box.move(frame.left() + (frame.width() - box.width()) / 2,
             frame.top() + (frame.height() - box.height()) / 2);
  }
  return box.exec();
}

// A question that only its buttons answer: Esc and the title bar's close leave it open.
class QuestionBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  // Only Esc is swallowed, since the base class could take it as an answer; other keys pass on, so
  // the buttons still work from the keyboard.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) return;
    QMessageBox::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

void MessageBoxPrompter::Error(const QString& text, QWidget* owner) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok,
                  OwnerOf(owner));
  ShowCentred(box);
}

bool MessageBoxPrompter::Confirm(const QString& text, QWidget* owner) {
  QuestionBox box(QMessageBox::Warning, QStringLiteral("Confirm"), text,
                  QMessageBox::Yes | QMessageBox::No, OwnerOf(owner));
  // Takes the close button off the title bar, where it would do nothing because closeEvent ignores
  // it. A close asked for in another way still ends there.
  box.setWindowFlags((box.windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);
  return ShowCentred(box) == QMessageBox::Yes;
}

bool MessageBoxPrompter::Retry(const QString& text, QWidget* owner) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text,
                  QMessageBox::Retry | QMessageBox::Cancel, OwnerOf(owner));
  // Esc and the title bar's close both come back as Cancel, so a caller that repeats while this is
  // true stops on either.
  box.setEscapeButton(QMessageBox::Cancel);
  return ShowCentred(box) == QMessageBox::Retry;
}

bool MessageBoxPrompter::WarnWithSilence(const QString& text, bool& silenced, QWidget* owner) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text,
                  QMessageBox::Ok | QMessageBox::Cancel, OwnerOf(owner));
  auto* check = new QCheckBox(QStringLiteral("&Don't show this message again."));
  // The box takes ownership of the check box, so its state has to be read while the box still
  // exists.
  box.setCheckBox(check);
  bool ok = ShowCentred(box) == QMessageBox::Ok;
  // Set whichever button ended the box: a tick followed by Cancel still reports true.
  silenced = check->isChecked();
  return ok;
}

void MessageBoxPrompter::ScanSummary(const QString& text, QWidget* owner) {
  QDialog dialog(OwnerOf(owner));
  dialog.setWindowTitle(QStringLiteral("Scan Finished"));
  dialog.setMinimumSize(400, 100);
  dialog.resize(566, 238);
  auto* layout = new QVBoxLayout(&dialog);
  // A plain text field shows the text literally, angle brackets included, and scrolls when the
  // lines do not fit.
  auto* memo = new QPlainTextEdit(text, &dialog);
  memo->setReadOnly(true);
  memo->setAccessibleName(QStringLiteral("Scan summary"));
  layout->addWidget(memo);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
  buttons->setCenterButtons(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  layout->addWidget(buttons);
  // The text field comes first in the tab order; with the focus on OK the keyboard closes the
  // summary at once.
  buttons->button(QDialogButtonBox::Ok)->setFocus();
  dialog.exec();
}

bool MessageBoxPrompter::Countdown(const QString& message, int seconds,
                                   const std::function<bool()>& at_zero, QWidget* owner) {
  // The answer travels in the dialog's result code: Accepted gives true, any other end false. The
  // dialog lives only inside this call, so what at_zero refers to must last until the return and
  // no longer.
  CountdownDialog dialog(message, seconds, at_zero, OwnerOf(owner));
  return dialog.exec() == QDialog::Accepted;
}

// Unlike Confirm, this dialog can be left by Esc or the title bar; both reject it and count as No.
bool MessageBoxPrompter::ConfirmList(const QString& text, QWidget* owner) {
  QDialog dialog(OwnerOf(owner));
  dialog.setWindowTitle(QStringLiteral("Confirm"));
  dialog.setMinimumSize(400, 100);
  dialog.resize(460, 260);
  auto* layout = new QVBoxLayout(&dialog);
  auto* memo = new QPlainTextEdit(text, &dialog);
  memo->setReadOnly(true);
  memo->setAccessibleName(QStringLiteral("Question"));
  // A bar that is always there keeps the text's width, and so its line breaks, the same for short
  // and long lists.
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(memo);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, &dialog);
  buttons->setCenterButtons(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  // No has the focus, so a key pressed out of habit does not agree to the whole list.
  buttons->button(QDialogButtonBox::No)->setFocus();
  return dialog.exec() == QDialog::Accepted;
}

QString MessageBoxPrompter::ChooseFolder(const QString& title, const QString& start,
                                         QWidget* owner) {
  return QFileDialog::getExistingDirectory(OwnerOf(owner), title, start);
}

QString MessageBoxPrompter::ChooseFileToOpen(const QString& title, const QString& filter,
                                             const QString& start, QWidget* owner) {
  // Qt wants the start folder before the filter, the reverse of this method's own order. All are
  // strings, so a swap would still compile.
  return QFileDialog::getOpenFileName(OwnerOf(owner), title, start, filter);
}

QString MessageBoxPrompter::ChooseFileToSave(const QString& title, const QString& filter,
                                             const QString& suffix, const QString& preset,
                                             QWidget* owner) {
  // The dialog is built by hand because the static getSaveFileName takes no default suffix. Qt's
  // own question before replacing a file stays on, as nothing here turns it off.
  QFileDialog dialog(OwnerOf(owner), title, preset, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // With the suffix "qwpj", a typed "photos" becomes "photos.qwpj"; a name that already has a
  // suffix is kept.
  dialog.setDefaultSuffix(suffix);
  if (!preset.isEmpty()) dialog.selectFile(preset);
  // Cancel and an empty selection both give an empty string; the second check also keeps front()
  // off an empty list.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().front();
}

}  // namespace quillane
