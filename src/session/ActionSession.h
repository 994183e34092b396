// ActionSession: an action on the marked files as a front end drives it, the twin of
// ScanSession. The front end hands over the request; Prepare asks, in their fixed order, the
// questions the run needs (as data, through a callback, so the window shows boxes and the
// command line prints lines); Start carries out the plan on a thread of its own, reporting each
// file as it is dealt with; Stop asks it to end before the next file; Finish updates the results
// and saves the project when the request names one.
//
// Threads: Prepare, Start, Wait, Finish and the destructor belong to the front end's thread;
// Stop, Running and WaitFor may be called from any thread. The run's callbacks are called on the
// run's threads, one at a time, in the plan's order. The results belong to the run from Start
// until Wait (or Finish) returns: the front end shows none of them meanwhile. Destroying a
// session stops a run and waits for it; files already handed to the workers are finished.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "actions/ActionOptions.h"
#include "actions/ActionPlan.h"
#include "actions/ActionRun.h"
#include "engine/ScanOptions.h"
#include "engine/Mutex.h"
#include "engine/ScanResult.h"
#include "engine/Status.h"
#include "platform/Env.h"

namespace quillane {

// What a run does when another action run of the same user is under way: every run holds the
// user's run lock from its first file to its last.
enum class OtherRuns : uint8_t { Wait, Refuse };

struct ActionRequest {
  // The action, its target and options, and the two warnings' settings. The target folder is
  // taken from the working folder when relative.
  ActionOptions actions;
  // The options the results were found with: the method decides whether bytes are compared
  // before a delete or a link, and a saved project keeps them.
  ScanOptions scan;
  // Groups left with one file leave the results after the run (not after a copy).
  bool drop_single_file_groups = false;
  // Where the results are saved after the run; "" saves nothing.
  std::string project_path;
  OtherRuns other_runs = OtherRuns::Wait;
};

// The lock one action run of the user holds at a time: in the runtime folder, else in the
// program's cache folder.
std::string ActionRunLockPath(Env& env);

// How the front end is to ask.
enum class QuestionKind : uint8_t {
  YesNo,                // "Confirm", Yes and No: Yes goes on
  YesNoList,            // the same, the text in a box that scrolls (it may list many groups)
  WarningWithSilence,   // a warning with OK, Cancel and "Don't show this message again"
  ChooseFolder,         // the front end may let the user pick a folder; none chosen is fine
  Refusal,              // "Error" with OK: the run does not start
};

// What a question is about.
enum class QuestionTopic : uint8_t {
  WholeGroupsMarked,   // groups whose every file is marked
  RecycleAdvice,       // use the trash rather than delete or move
  NothingMarked,       // "You have not checked any files!"
  ChooseTarget,        // no target folder yet
  NoTargetChosen,      // "Please choose target folder first!"
  CreateTarget,        // the target folder does not exist
  CannotCreateTarget,  // "Unable to create the target folder directory!"
  UnprotectedScan,     // the files come from a scan that looked into protected folders
  Perform,             // the question that confirms the action
  RemovableMedia,      // trashing files on removable media or network drives
};

struct ActionQuestion {
  QuestionTopic topic = QuestionTopic::Perform;
  QuestionKind kind = QuestionKind::YesNo;
  std::string text;  // lines broken by "\r\n", as the boxes show them
};

struct ActionAnswer {
  bool go_on = false;   // Yes or OK
  bool silenced = false;  // WarningWithSilence: the box was ticked
  std::string folder;   // ChooseFolder: the folder chosen, "" for none
};

enum class Readiness : uint8_t { Ready, Declined, Refused };

struct ActionEnd {
  ActionOutcome outcome;
  Status saved;  // saving the project, when the request named one
};

class ActionSession {
 public:
  ActionSession(Env& env, ScanResult& results, ActionRequest request);
  ~ActionSession();
  ActionSession(const ActionSession&) = delete;
  ActionSession& operator=(const ActionSession&) = delete;

  // What the run would do now, file by file (the dry run prints it; the run carries out the
  // plan Prepare makes, the same unless a question changed the target).
  const ActionPlan& Plan() const { return plan_; }
  // The plan as the run would carry it out now (see DryRun in ActionRun.h).
  std::vector<std::string> DryRun() const { return quillane::DryRun(results_, plan_, env_); }
  // The options as the questions left them: a target folder chosen, the trash advice silenced
  // ("HideMoveWarningMsg"). The front end keeps them in its settings.
  const ActionOptions& Options() const { return request_.actions; }

  using Asker = std::function<ActionAnswer(const ActionQuestion&)>;
  // Asks, in this order and each only when it applies: the groups marked whole (when that
  // warning is on), the trash advice before a delete or move (when on; ticking its box turns it
  // off whatever the answer), nothing marked (a refusal), the target folder of a move or copy
  // (chosen, created after asking, or a refusal), a scan that looked into protected folders,
  // the action itself, and for the trash files on
  // removable media or network drives. A No or Cancel ends with Declined, a refusal with Refused;
  // the folder made for the target stays. Then the plan is made anew.
  Readiness Prepare(const Asker& ask);

  // Carries out the plan on a thread of its own, once it holds the user's run lock (waiting for
  // another run, saying so through hooks.log, or refusing as the request says). hooks.stop is
  // the session's own (Stop), which also ends the wait.
  void Start(ActionHooks hooks);
  // Asks the run to end before its next file.
  void Stop() { stop_.store(true); }
  bool Running() const { return running_.load(); }
  // Waits until the run has ended (front end's thread).
  void Wait();
  // Waits at most this long; true once the run has ended. Any thread.
  bool WaitFor(std::chrono::milliseconds time);

  // After the run: groups left with one file go (when asked, not after a copy) and the project
  // is saved (when named).
  ActionEnd Finish();

 private:
  Env& env_;
  ScanResult& results_;
  ActionRequest request_;
  ActionPlan plan_;
  std::thread run_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  Mutex mutex_;  // with ended_, lets WaitFor sleep until the run ends
  CondVar ended_;
  ActionOutcome outcome_;  // written by the run, read after it was joined
  bool finished_ = false;
};

}  // namespace quillane
