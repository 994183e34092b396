/*
 * Carries out the chosen action on the marked files in one blocking call on the window's thread.
 * Perform copies the settings into a request, lets an ActionSession put its questions through the
 * prompter, then runs that session inside a modal ActionLogDialog and marks the results as
 * modified. The session is a local declared before the dialog, so it outlives it. RunStarting and
 * RunEnded bracket the time in which views must let go of the results.
 */
#include "gui/actions/ActionCommands.h"

#include <QWidget>

#include "engine/Text.h"
#include "gui/actions/ActionLogDialog.h"
#include "gui/common/Prompter.h"
#include "gui/common/Text.h"
#include "gui/scan/ScanController.h"
#include "gui/settings/AppSettings.h"
#include "session/ActionSession.h"

namespace quillane {
namespace {

// The core's texts break lines as "\r\n".
QString BoxText(const std::string& text) {
  QString shown = FromBytes(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

}  // namespace

ActionCommands::ActionCommands(Services services, QWidget* owner, QObject* parent)
    : QObject(parent),
      env_(services.env),
      settings_(services.settings),
      prompter_(services.prompter),
      desktop_(services.desktop),
      scans_(services.scans),
      owner_(owner) {}

// Link breaks out to the last return, which also serves an int that matches no case.
QString ActionCommands::LogCaption(int action) {
  switch (static_cast<ActionKind>(action)) {
    case ActionKind::Trash:
    case ActionKind::Delete:
      return QStringLiteral("Delete Files");
    case ActionKind::Move:
      return QStringLiteral("Move Files");
    case ActionKind::Copy:
      return QStringLiteral("Copy Files");
    case ActionKind::HardLink:
      return QStringLiteral("Create Hard Links");
    case ActionKind::Clone:
      return QStringLiteral("Share Disk Blocks");
    case ActionKind::Link:
      break;
  }
  return QStringLiteral("Create Symbolic Links");
}

// Returns without a signal while a scan runs or when Prepare is not Ready, so a listener that gets
// RunStarting can count on RunEnded following.
void ActionCommands::Perform() {
  if (scans_.Scanning()) return;
  const Settings& options = settings_.Options();
  ActionRequest request;
  request.actions = options.actions;
  request.actions.priority = options.scan.priority;
  request.scan = scans_.ResultOptions();
  request.drop_single_file_groups = options.marking.drop_single_file_groups;
  // Read before Prepare, because a question may fill the folder in. A folder already set stays as
  // it is in the settings, even when the session ends up with another.
  const bool target_was_empty = TrimBlanks(request.actions.target_folder).empty();
  ActionSession session(env_, scans_.Result(), request);

  const Readiness ready = session.Prepare([this](const ActionQuestion& q) {
    ActionAnswer answer;
    const QString text = BoxText(q.text);
    switch (q.kind) {
      case QuestionKind::YesNo:
        answer.go_on = prompter_.Confirm(text, owner_);
        break;
      case QuestionKind::YesNoList:
        answer.go_on = prompter_.ConfirmList(text, owner_);
        break;
      case QuestionKind::WarningWithSilence:
        answer.go_on = prompter_.WarnWithSilence(text, answer.silenced, owner_);
        break;
      case QuestionKind::ChooseFolder:
        answer.folder = PathBytes(prompter_.ChooseFolder(text, QString(), owner_));
        break;
      // A refusal only informs; the answer keeps its defaults.
      case QuestionKind::Refusal:
        prompter_.Error(text, owner_);
        break;
    }
    return answer;
  });
  // Kept whatever the run does: the advice silenced, a folder chosen when none was set.
  settings_.Update([&](AppSettings::Values& v) {
    v.options.actions.show_move_warning = session.Options().show_move_warning;
    if (target_was_empty && !session.Options().target_folder.empty())
      v.options.actions.target_folder = session.Options().target_folder;
  });
  if (ready != Readiness::Ready) return;

  emit RunStarting();
  ActionLogDialog log(session, LogCaption(static_cast<int>(request.actions.action)), env_,
                      prompter_, desktop_, owner_);
  log.setWindowModality(Qt::WindowModal);
  emit LogShown(log);
  log.exec();
  // Comes after exec, when the window is done with the run, and before RunEnded, whose listeners
  // look at the results again.
  session.Finish();
  scans_.SetModified(true);
  emit RunEnded();
}

}  // namespace quillane
