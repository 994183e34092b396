// The action on the marked files: trash, delete, move, copy or replace by symbolic links. The
// checks before it (what to ask the user), and the run itself, which reports through callbacks
// and, at its end, takes the records of the files it dealt with out of the results.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "engine/DFinder.h"
#include "engine/Settings.h"
#include "platform/Env.h"

namespace quillane {

// "PerformAction".
enum TPerformAction : uint8_t {
  paRecycle = 0,  // "Delete Checked Files To Recycle Bin"
  paDelete = 1,   // "Delete Checked Files"
  paMove = 2,     // "Move Checked Files"
  paCopy = 3,     // "Copy Checked Files"
  paLink = 4,     // "Create Symbolic Links"
};

// "Delete", "Move", "Copy" or "Create Symbolic Links".
const char* ActionWord(int action);

// ---- before the run ----
inline constexpr const char* kNoFilesChecked = "You have not checked any files!";
inline constexpr const char* kChooseTargetFirst = "Please choose target folder first!";
inline constexpr const char* kCreateTargetQuestion =
    "Target folder doesn't exist! Do you want to create it?";
inline constexpr const char* kCannotCreateTarget = "Unable to create the target folder directory!";

// The warning about groups whose every file is marked, or nothing.
std::optional<std::string> WholeGroupWarning(const TDFinder& finder);
// The advice to use the trash, for a permanent delete or a move.
std::optional<std::string> RecycleAdvice(int action);
size_t MarkedCount(const TDFinder& finder);
// The question that confirms the action.
std::string PerformQuestion(int action, const std::string& targetFolder);

// ---- the run ----
struct TActionHooks {
  std::function<bool(const std::string& question)> Confirm;  // Yes/No; none answers No
  std::function<bool(const std::string& message)> Retry;     // Retry/Cancel; none cancels
  std::function<void(const std::string& line)> Log;
  std::function<void(const std::string& status)> Status;
  std::function<void(size_t done, size_t total)> Progress;
  std::function<bool()> Stop;  // polled between files
};

struct TActionOutcome {
  bool Ran = false;    // false: it ended before any file (declined, no target, no room)
  size_t Total = 0;    // marked files
  size_t Handled = 0;  // dealt with: trashed, deleted, moved, copied, linked, or found missing
  size_t Failed = 0;   // reported as "Cannot ..."
};

// Runs "PerformAction" over every marked file, group by group, each group's files from the last
// to the first. Before a file is deleted, moved or replaced by a link its size and last-write
// time are compared with its record: a changed file is left alone and stays marked. Failed and
// untouched files stay marked in the results; the others leave them (after Copy every record
// stays).
TActionOutcome RunAction(TDFinder& finder, const TSettings& settings, TEnv& env,
                         const TActionHooks& hooks);

}  // namespace quillane
