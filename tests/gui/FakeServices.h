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
  bool TrayAvailable() override { return tray; }
  void SetTaskbarProgress(TaskbarState state, double fraction) override {
    last_state = state;
    last_fraction = fraction;
  }
  bool PowerActionAllowed(PowerAction action) override { return allowed.contains(int(action)); }
  bool tray = false;
  QSet<int> allowed;  // the power actions allowed
  QStringList opened;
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

  std::deque<bool> answers;  // for Confirm, in order; No once they run out
  bool warning_answer = true;
  bool silence_warning = true;
  QStringList errors, questions, warnings, summaries;
};

}  // namespace quillane
