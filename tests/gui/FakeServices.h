// Stand-ins for the desktop and the message boxes: they record what the window asked and answer
// as the test says.
#pragma once

#include <QSet>
#include <QStringList>
#include <deque>

#include "gui/common/DesktopServices.h"
#include "gui/common/Prompter.h"

namespace quillane {

class FakeDesktop : public DesktopServices {
 public:
  bool OpenUrl(const QUrl& url) override {
    opened.append(url.toString());
    return true;
  }
  bool OpenFile(std::string_view path) override {
    files_opened.append(Bytes(path));
    return true;
  }
  bool TrayAvailable() override { return tray; }
  void SetTaskbarProgress(TaskbarState state, double fraction) override {
    last_state = state;
    last_fraction = fraction;
  }
  bool PowerActionAllowed(PowerAction action) override { return allowed.contains(int(action)); }
  bool RequestPowerAction(PowerAction action) override {
    requested.append(int(action));
    return true;
  }
  bool ShowInFolder(std::string_view path) override {
    shown.append("folder " + Bytes(path));
    return true;
  }
  bool ShowProperties(std::string_view path) override {
    shown.append("properties " + Bytes(path));
    return properties_shown;
  }
  bool tray = false;
  bool properties_shown = true;  // false: no file manager shows them
  QStringList shown;      // the files shown in a folder or by their properties, as Bytes
  QSet<int> allowed;      // the power actions allowed
  QList<int> requested;  // the power actions asked for, in order
  QStringList opened;        // the addresses opened
  QStringList files_opened;  // the files opened with their programs
  // A path's own bytes, percent-encoded but for "/".
  static QString Bytes(std::string_view path) {
    return QString::fromLatin1(QByteArray(path.data(), qsizetype(path.size())).toPercentEncoding("/"));
  }
  TaskbarState last_state = TaskbarState::None;
  double last_fraction = 0;
};

class FakePrompter : public Prompter {
 public:
  void Error(const QString& text, QWidget*) override { errors.append(text); }
  bool Confirm(const QString& text, QWidget*) override {
    questions.append(text);
    if (answers.empty()) return false;
    bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool Retry(const QString& text, QWidget*) override {
    errors.append(text);
    return false;
  }
  bool WarnWithSilence(const QString& text, bool& silenced, QWidget*) override {
    warnings.append(text);
    silenced = silence_warning;
    return warning_answer;
  }
  void ScanSummary(const QString& text, QWidget*) override { summaries.append(text); }
  // Counts down at once: cancelled when the test says so, else at zero.
  bool Countdown(const QString& message, int seconds, const std::function<bool()>& at_zero,
                 QWidget*) override {
    countdowns.append(message.arg(seconds));
    if (cancel_countdown) return false;
    return at_zero();
  }

  bool ConfirmList(const QString& text, QWidget*) override {
    lists.append(text);
    return list_answer;
  }
  QString ChooseFolder(const QString& title, const QString&, QWidget*) override {
    choosers.append(title);
    return chosen_folder;
  }
  QString ChooseFileToOpen(const QString& title, const QString&, const QString&,
                           QWidget*) override {
    choosers.append(title);
    return chosen_file;
  }
  QString ChooseFileToSave(const QString& title, const QString&, const QString&,
                           const QString& preset, QWidget*) override {
    choosers.append(title);
    presets.append(preset);
    return chosen_file;
  }

  std::deque<bool> answers;  // for Confirm, in order; No once they run out
  bool warning_answer = true;
  bool silence_warning = true;
  bool cancel_countdown = false;
  bool list_answer = true;
  QString chosen_folder, chosen_file;  // what the choosers give ("" as cancelled)
  QStringList errors, questions, warnings, summaries, countdowns, lists, choosers, presets;
};

}  // namespace quillane
