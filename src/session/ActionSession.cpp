/*
 * Takes one action on the marked files from the questions before it to the saving after it.
 * Prepare puts the questions and settles the plan, Start runs the plan on a thread of its own
 * under a lock that keeps the user's runs apart, and Finish joins the thread, tidies the results
 * and saves the project. The thread uses the results, the plan and the outcome without holding the
 * mutex, so nothing else may touch them until Wait has returned; the atomic flags are what both
 * sides share meanwhile.
 */
#include "session/ActionSession.h"

#include <cerrno>

#include "actions/FileHelpers.h"
#include "engine/PathOps.h"
#include "engine/Text.h"
#include "marking/AutoCheck.h"
#include "persistence/Project.h"
#include "platform/PathStyle.h"

namespace quillane {
namespace {

// The target as the run uses it: absolute, ending with a separator; "" for none.
std::string RunTarget(const std::string& given, Env& env) {
  // Blanks alone must stay "" and not be completed to a path, since Prepare asks for a folder only
  // when the target is empty.
  const std::string trimmed = TrimBlanks(given);
  if (trimmed.empty()) return "";
  return WithTrailingSeparator(AbsolutePath(trimmed, env.WorkingFolder()));
}

// Takes the user's run lock; "" when held, else the line that says why the run did not start.
std::string TakeRunLock(Env& env, OtherRuns other_runs, const ActionHooks& hooks,
                        const std::atomic<bool>& stop, std::unique_ptr<FileLock>& lock) {
  const std::string path = ActionRunLockPath(env);
  if (path.empty()) return "Cannot run: there is no folder to hold the run's lock in.";
  bool told = false;
  for (;;) {
    // The lock is tried before stop is looked at, and only EWOULDBLOCK, a lock held elsewhere,
    // leads to another round. A stop during the wait is noticed after the current 100 ms sleep.
    const int err = env.TryLockFile(path, lock);
    if (err == 0) return "";
    if (err != EWOULDBLOCK)
      return "Cannot run: the lock \"" + path + "\" cannot be taken: " + ErrorText(err);
    if (other_runs == OtherRuns::Refuse)
      return "Another action run of yours is under way; nothing was done.";
    // Said once per wait, not in every round.
    if (!told && hooks.log) hooks.log("Waiting for another action run of yours to end...");
    told = true;
    if (stop.load()) return "Stopped while waiting for another action run; nothing was done.";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

constexpr const char* kUnprotectedScanQuestion =
    "These files come from a scan with \"Protect system files and folders\" off: some may lie "
    "in system folders, in other users' homes or among your own settings.\r\n\r\nDo you "
    "still want to continue?";

}  // namespace

// Every run of the user has to arrive at the same path, or two runs would not exclude each other.
// The runtime and cache folders are used as plain prefixes, so they must end with a separator. ""
// means that there is no place for the lock.
std::string ActionRunLockPath(Env& env) {
  const std::string runtime = env.RuntimeFolder();
  if (!runtime.empty()) return runtime + "quillane-actions.lock";
  const std::string cache = env.CacheFolder();
  if (cache.empty()) return "";
  const std::string folder = cache + "quillane" + NativePathStyle().Separator();
  if (env.CreateFolders(folder) != 0) return "";
  return folder + "actions.lock";
}

ActionSession::ActionSession(Env& env, ScanResult& results, ActionRequest request)
    : env_(env), results_(results), request_(std::move(request)) {
  request_.actions.target_folder = RunTarget(request_.actions.target_folder, env_);
  // Gives Start a plan even if Prepare is not called; it needs the target made absolute above.
  plan_ = PlanAction(results_, request_.actions, request_.scan);
}

// The thread works on members of this object, so it must be joined before they are destroyed.
ActionSession::~ActionSession() {
  Stop();
  Wait();
}

// The first refusal or "no" ends the questions. What was settled before it stays: a silenced
// warning, a chosen target, even a target folder just created.
Readiness ActionSession::Prepare(const Asker& ask) {
  ActionOptions& o = request_.actions;
  const ActionKind action = o.action;
  const std::string trash = env_.TrashName();
  auto asked = [&](QuestionTopic topic, QuestionKind kind, const std::string& text) {
    return ask(ActionQuestion{topic, kind, text});
  };
  // Tells the user why the action cannot go ahead; the answer is not looked at.
  auto refuse = [&](QuestionTopic topic, const char* text) {
    asked(topic, QuestionKind::Refusal, text);
    return Readiness::Refused;
  };

  if (o.show_whole_group_warning) {
    if (auto warning = WholeGroupWarning(results_);
        warning && !asked(QuestionTopic::WholeGroupsMarked, QuestionKind::YesNoList, *warning).go_on)
      return Readiness::Declined;
  }
  if (o.show_move_warning) {
    if (auto advice = RecycleAdvice(action, trash)) {
      const ActionAnswer answer =
          asked(QuestionTopic::RecycleAdvice, QuestionKind::WarningWithSilence, *advice);
      // Noted before the answer itself is tested, so the warning stays silenced even if the user
      // declines this time.
      if (answer.silenced) o.show_move_warning = false;
      if (!answer.go_on) return Readiness::Declined;
    }
  }
  if (MarkedCount(results_) == 0) return refuse(QuestionTopic::NothingMarked, kNoFilesChecked);

  if (action == ActionKind::Move || action == ActionKind::Copy) {
    if (o.target_folder.empty())
      o.target_folder = RunTarget(asked(QuestionTopic::ChooseTarget, QuestionKind::ChooseFolder,
                                        "Select target folder")
                                      .folder,
                                  env_);
    if (o.target_folder.empty()) return refuse(QuestionTopic::NoTargetChosen, kChooseTargetFirst);
    FileInfo info;
    if (env_.Stat(o.target_folder, true, info) != 0) {
      if (!asked(QuestionTopic::CreateTarget, QuestionKind::YesNo, kCreateTargetQuestion).go_on)
        return Readiness::Declined;
      if (env_.CreateFolders(o.target_folder) != 0)
        return refuse(QuestionTopic::CannotCreateTarget, kCannotCreateTarget);
    }
  }
  if (!request_.scan.protect_system &&
      !asked(QuestionTopic::UnprotectedScan, QuestionKind::YesNo, kUnprotectedScanQuestion).go_on)
    return Readiness::Declined;
  if (!asked(QuestionTopic::Perform, QuestionKind::YesNo,
             PerformQuestion(action, o.target_folder, trash))
           .go_on)
    return Readiness::Declined;
  // The drives are looked at only for Trash, and the question comes up only if some file is not on
  // a fixed drive.
  if (action == ActionKind::Trash && !AllOnFixedDrives(env_, results_) &&
      !asked(QuestionTopic::RemovableMedia, QuestionKind::YesNo, RemovableMediaQuestion(trash))
           .go_on)
    return Readiness::Declined;
  // Planned again because the target may have been chosen only now, after the constructor made its
  // plan.
  plan_ = PlanAction(results_, o, request_.scan);
  return Readiness::Ready;
}

void ActionSession::Start(ActionHooks hooks) {
  // Assigning to a std::thread that is still joinable ends the program, so an earlier run is
  // joined first.
  Wait();
  stop_.store(false);
  // Set before the thread exists; set inside it, a WaitFor right after Start could find false and
  // report the run as over.
  running_.store(true);
  // Replaces any stop hook the caller supplied, so that RunAction follows this session's flag.
  hooks.stop = [this] { return stop_.load(); };
  run_ = std::thread([this, hooks = std::move(hooks)] {
    std::unique_ptr<FileLock> run_lock;
    const std::string refused = TakeRunLock(env_, request_.other_runs, hooks, stop_, run_lock);
    if (refused.empty()) {
      outcome_ = RunAction(results_, plan_, request_.actions, env_, hooks);
    } else {
      // A run that never started reports all its steps as left: with 5 planned, total and left are
      // both 5.
      outcome_ = ActionOutcome();
      outcome_.total = plan_.steps.size();
      outcome_.left = outcome_.total;
      if (hooks.log) hooks.log(refused);
    }
    // Released before running_ turns false, so whoever sees this run ended can start the next
    // without meeting its lock.
    run_lock.reset();
    {
      // Under the mutex, so the change cannot fall between the test in WaitFor and its wait, where
      // the signal would be missed.
      MutexLock guard(&mutex_);
      running_.store(false);
    }
    ended_.SignalAll();
  });
}

void ActionSession::Wait() {
  if (run_.joinable()) run_.join();
}

bool ActionSession::WaitFor(std::chrono::milliseconds time) {
  // Fixed once, so waking early does not lengthen the total wait.
  const auto deadline = std::chrono::steady_clock::now() + time;
  {
    MutexLock guard(&mutex_);
    // On a timeout the flag is read once more, as the run may have ended just then. A true result
    // does not join the thread; Finish still does that before it reads the outcome.
    while (running_.load())
      if (!ended_.WaitUntil(mutex_, deadline)) return !running_.load();
  }
  return true;
}

ActionEnd ActionSession::Finish() {
  Wait();
  ActionEnd end;
  end.outcome = outcome_;
  // A second call returns the same outcome but neither drops groups nor saves again, so its saved
  // field is not filled in.
  if (finished_) return end;
  finished_ = true;
  // As the window rebuilds its results after a run.
  if (request_.actions.action != ActionKind::Copy && request_.drop_single_file_groups)
    DropSingleFileGroups(results_);
  // Comes after the dropping, so the project is saved with the groups that remain.
  if (!request_.project_path.empty()) {
    Project project;
    project.file_name = request_.project_path;
    end.saved = project.SaveProject(results_, request_.scan, env_);
  }
  return end;
}

}  // namespace quillane
