// The program's three standard message boxes (error, confirmation, retry), the dialogs that ask
// before a scan or an action, and the file and folder choosers, behind one interface, so that
// tests answer them without a person.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace quillane {

class Prompter {
 public:
  virtual ~Prompter() = default;
  // "Error", error icon, OK.
  virtual void Error(const QString& text, QWidget* owner = nullptr) = 0;
  // "Confirm", warning icon, Yes and No and no other way out; true for Yes.
  virtual bool Confirm(const QString& text, QWidget* owner = nullptr) = 0;
  // "Error", error icon, Retry and Cancel (Esc counts as Cancel); true for Retry.
  virtual bool Retry(const QString& text, QWidget* owner = nullptr) = 0;
  // A warning with OK and Cancel and a check box that silences it in future; true for OK.
  // silenced tells whether the box was ticked.
  virtual bool WarnWithSilence(const QString& text, bool& silenced, QWidget* owner = nullptr) = 0;
  // "Confirm" with Yes and No, the text in a box that scrolls (it may list many groups); true
  // for Yes.
  virtual bool ConfirmList(const QString& text, QWidget* owner = nullptr) = 0;
  // The scan summary ("Scan Finished"): its lines in a read-only text and an OK button.
  virtual void ScanSummary(const QString& text, QWidget* owner = nullptr) = 0;
  // A countdown the user may cancel (message's %1: the seconds left); at zero, at_zero acts and
  // tells whether it could. True when it acted, false when the user cancelled.
  virtual bool Countdown(const QString& message, int seconds, const std::function<bool()>& at_zero,
                         QWidget* owner = nullptr) = 0;

  // The choosers; each gives "" when the user cancels. filter: "QWPJ Files (*.qwpj);;All
  // Files (*)" and the like; suffix: added to a name typed without one.
  virtual QString ChooseFolder(const QString& title, const QString& start,
                               QWidget* owner = nullptr) = 0;
  virtual QString ChooseFileToOpen(const QString& title, const QString& filter,
                                   const QString& start, QWidget* owner = nullptr) = 0;
  // Asks before replacing an existing file.
  virtual QString ChooseFileToSave(const QString& title, const QString& filter,
                                   const QString& suffix, const QString& preset,
                                   QWidget* owner = nullptr) = 0;
};

// The real boxes, centred on the window the user works in.
class MessageBoxPrompter : public Prompter {
 public:
  void Error(const QString& text, QWidget* owner) override;
  bool Confirm(const QString& text, QWidget* owner) override;
  bool Retry(const QString& text, QWidget* owner) override;
  bool WarnWithSilence(const QString& text, bool& silenced, QWidget* owner) override;
  void ScanSummary(const QString& text, QWidget* owner) override;
  bool Countdown(const QString& message, int seconds, const std::function<bool()>& at_zero,
                 QWidget* owner) override;
  bool ConfirmList(const QString& text, QWidget* owner) override;
  QString ChooseFolder(const QString& title, const QString& start, QWidget* owner) override;
  QString ChooseFileToOpen(const QString& title, const QString& filter, const QString& start,
                           QWidget* owner) override;
  QString ChooseFileToSave(const QString& title, const QString& filter, const QString& suffix,
                           const QString& preset, QWidget* owner) override;
};

}  // namespace quillane
