// The action on the marked files: trash, delete, move, copy or replace by symbolic links. The
// checks before it (what to ask the user), and the run itself, which carries out a plan
// (ActionPlan.h), lets every file pass the checks of ActionChecks.h at the moment it is
// touched, reports through callbacks and, at its end, takes the records of the files it dealt
// with out of the results.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "actions/ActionPlan.h"
#include "engine/ScanResult.h"
#include "platform/Env.h"

namespace quillane {

// "Delete", "Move", "Copy", "Create Symbolic Links", "Create Hard Links" or "Share Blocks".
const char* ActionWord(ActionKind action);

// ---- before the run ----
inline constexpr const char* kNoFilesChecked = "You have not checked any files!";
inline constexpr const char* kChooseTargetFirst = "Please choose target folder first!";
inline constexpr const char* kCreateTargetQuestion =
    "Target folder doesn't exist! Do you want to create it?";
inline constexpr const char* kCannotCreateTarget = "Unable to create the target folder directory!";

// A text written for the Recycle Bin, with the platform's name of its trash instead.
std::string WithTrashName(std::string text, const std::string& trash_name);
// The warning about groups whose every file is marked, or nothing.
std::optional<std::string> WholeGroupWarning(const ScanResult& results);
// The advice to use the trash, for a permanent delete or a move.
std::optional<std::string> RecycleAdvice(ActionKind action, const std::string& trash_name);
size_t MarkedCount(const ScanResult& results);
// Before trashing files on removable media or network drives.
std::string RemovableMediaQuestion(const std::string& trash_name);
// The question that confirms the action.
std::string PerformQuestion(ActionKind action, const std::string& target_folder,
                            const std::string& trash_name);

// ---- the run ----
// Status, Progress and Stop are called on the thread that runs the action. Log and Done are
// called one at a time, in the plan's order, possibly from the run's worker threads.
struct ActionHooks {
  std::function<void(const std::string& line)> log;
  std::function<void(const ActionStep& step)> done;  // a file the step dealt with
  std::function<void(const std::string& status)> status;
  std::function<void(size_t done, size_t total)> progress;
  std::function<bool()> stop;  // polled between files
};

struct ActionOutcome {
  bool ran = false;    // false: it ended before any file (no target, no room on it)
  size_t total = 0;    // marked files
  size_t handled = 0;  // dealt with: trashed, deleted, moved, copied, linked, or found missing
  size_t failed = 0;   // reported as "Cannot ...", or left alone by a check
  size_t left = 0;     // left alone by the plan, or not reached because the run was stopped
  // Hard links and shared blocks: the bytes of the files that now share the kept file's
  // content, and the free space the run gave back on their file systems (-1 when the system
  // could not tell).
  int64_t shared_bytes = 0;
  int64_t freed_bytes = -1;
};

// What the run would do now, one line per step, after every check that changes nothing on the
// disk (bytes compared included): the step's own line ("delete PATH" ...) for a file that
// passes, else the line the run would log for it ("File not found: PATH", "File changed since
// the scan: PATH", "Left alone, ..."); a Skip step as planned.
std::vector<std::string> DryRun(const ScanResult& results, const ActionPlan& plan, Env& env);

// Carries out the plan over the marked files of results, each file only after it passed the checks.
// Failed and untouched files stay marked in the results; the others leave them (after Copy
// every record stays, but that of a file found missing). Files that already were one file with,
// or lay on the same blocks as, the file a hard link or a clone would join them to are passed
// over without a word and leave the results too. A kept file that hard links joined keeps its
// record, with its state after the links.
ActionOutcome RunAction(ScanResult& results, const ActionPlan& plan, const ActionOptions& options,
                        Env& env, const ActionHooks& hooks);
// Plans the options' action and runs it.
ActionOutcome RunAction(ScanResult& results, const ActionOptions& options, const ScanOptions& scan,
                        Env& env, const ActionHooks& hooks);

}  // namespace quillane
