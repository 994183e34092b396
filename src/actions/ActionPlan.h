// The plan of an action run: which marked file gets what, in which order, and which files are
// left alone before the run starts and why. A plan is a plain value built from the results and
// the settings without touching the file system, so a dry run prints exactly what the run will
// then try, file by file; the checks of ActionChecks.h decide at the moment of acting whether
// each step may go ahead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "actions/ActionOptions.h"
#include "engine/ScanOptions.h"
#include "engine/ScanResult.h"

namespace quillane {

enum class StepKind : uint8_t { Trash, Delete, Move, Copy, Link, HardLink, Clone, Skip };

// The steps that act towards one file their group keeps, named by the plan: a link to it, a
// hard link of it, its blocks shared.
inline bool PointsAtTarget(StepKind kind) {
  return kind == StepKind::Link || kind == StepKind::HardLink || kind == StepKind::Clone;
}
// The steps that join a file to the kept one: a hard link, shared blocks.
inline bool SharesContent(StepKind kind) {
  return kind == StepKind::HardLink || kind == StepKind::Clone;
}

// Why a Skip step leaves its file alone.
enum class SkipCause : uint8_t {
  None,
  OutsideScannedFolders,  // the file lies outside every scanned folder
  SizesDiffer,            // its group of identical files holds files of different sizes
  NothingToLinkTo,        // a link, and its group has no unmarked file
  LinkTargetOutside,      // a link, and the file to point at lies outside every scanned folder
  NotIdentical,           // a hard link or shared blocks, and the group's files are only alike
};

struct ActionStep {
  StepKind kind = StepKind::Skip;
  StepKind planned = StepKind::Skip;  // the action's kind, also for a Skip step
  FileRecord* record = nullptr;  // the marked file
  const DuplicateGroup* group = nullptr;
  std::string source;  // its full path
  // Move and Copy: where the file goes. Link, HardLink and Clone: the full path of the group's
  // first unmarked file, which the link will point at or whose blocks the file will share.
  std::string target;
  const FileRecord* link_target = nullptr;  // Link, HardLink and Clone: that file's record
  // Trash or move of identical files whose group's hashes came from the hash cache (or from a
  // project): the bytes are compared with the kept file's first, as a delete does.
  bool compare_bytes = false;
  std::string notice;  // a line for the log when the step is taken (a target name changed)
  SkipCause cause = SkipCause::None;
  std::string reason;  // Skip: why the file is left alone ("it lies outside ...")
};

struct ActionPlan {
  ActionKind action = ActionKind::Trash;
  std::string target_folder;  // Move and Copy, ending with a separator
  // The method that found the groups: with identical content ("100% Equal Files") a delete and
  // a link first compare the marked file's bytes with those of a file the group keeps; with
  // similar content they compare the bytes of files found 100 % alike, else they compute the
  // similarity afresh, which must still reach similarity_threshold.
  CompareMethod method = CompareMethod::EqualContent;
  bool equal_content = false;
  double similarity_threshold = 0;  // a fraction
  // The scan kept out of the folders it protects (system trees, other users' homes, the user's
  // own settings, data and cache): no file there is acted on.
  bool protect_system = true;
  // Every marked file, group by group in the results' order, the files of a group from the last
  // to the first.
  std::vector<ActionStep> steps;
};

// The plan of the options' action over the marked files of results, found by method. A file is
// left alone (a Skip step with
// its reason) when it lies outside every scanned folder, when its group of identical files
// holds files of different sizes, and for a link when its group has no unmarked file or that
// file lies outside every scanned folder.
ActionPlan PlanAction(const ScanResult& results, const ActionOptions& options,
                      const ScanOptions& scan);

// True when path lies in a scanned folder of results (a folder-list entry, or a folder the
// latest scan started from).
bool InScannedFolder(const ScanResult& results, std::string_view path);

// One line saying what a step will do: "trash PATH", "delete PATH", "move PATH -> TARGET",
// "copy PATH -> TARGET", "link PATH -> TARGET", "hardlink PATH -> TARGET", "clone PATH ->
// TARGET", or "skip PATH (REASON)".
std::string DescribeStep(const ActionStep& step);
// The log line of a Skip step.
std::string SkipLogLine(const ActionStep& step);
// The same in the past tense, for a step done: "trashed PATH", "moved PATH -> TARGET" ...
std::string DescribeDone(const ActionStep& step);

}  // namespace quillane
