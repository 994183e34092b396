/*
 * Turns the marked files of the results into an ordered list of steps, and words those steps for a
 * dry run and for the log. For each group the planner looks up the first unmarked file, then gives
 * each marked file either the action's own step or a Skip step with a cause and a reason. The
 * steps hold plain pointers to records and groups owned by the results, so a plan must not be used
 * once those are gone. The text functions work from a finished step alone.
 */
#include "actions/ActionPlan.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "actions/FileHelpers.h"
#include "engine/PathOps.h"
#include "engine/Text.h"

namespace quillane {

// The length test leaves out the folder itself: with /data scanned, /data/a.txt passes and /data
// does not. A folder entry is tried under both its path and its target, so a file listed under
// either spelling is found. With no folders and no roots the answer is false, which makes the
// planner skip the file.
bool InScannedFolder(const ScanResult& results, std::string_view path) {
  for (const ScanFolder& f : results.folders)
    for (const std::string& folder : {f.path, f.target})
      if (IsPathUnder(path, folder) && path.size() > folder.size()) return true;
  for (const std::string& root : results.scanned_roots)
    if (IsPathUnder(path, root) && path.size() > root.size()) return true;
  return false;
}

namespace {

// Link leaves the switch by break, so the final return serves it and would also serve a value
// outside the enum.
StepKind KindOf(ActionKind action) {
  switch (action) {
    case ActionKind::Trash:
      return StepKind::Trash;
    case ActionKind::Delete:
      return StepKind::Delete;
    case ActionKind::Move:
      return StepKind::Move;
    case ActionKind::Copy:
      return StepKind::Copy;
    case ActionKind::HardLink:
      return StepKind::HardLink;
    case ActionKind::Clone:
      return StepKind::Clone;
    case ActionKind::Link:
      break;
  }
  return StepKind::Link;
}

// The buffer must hold the longest text with the widest group number: the NotIdentical sentence
// takes 74 characters plus up to 11 for an int, 85 in all. Returning the buffer copies it into the
// string, so nothing points at the local array afterwards.
std::string SkipReason(SkipCause cause, int group) {
  char line[96];
  switch (cause) {
    case SkipCause::OutsideScannedFolders:
      return "it lies outside every scanned folder";
    case SkipCause::SizesDiffer:
      std::snprintf(line, sizeof line, "the files of group %d differ in size", group);
      return line;
    case SkipCause::NothingToLinkTo:
      std::snprintf(line, sizeof line, "group %d has no unmarked file to link to", group);
      return line;
    case SkipCause::LinkTargetOutside:
      return "the file to link it to lies outside every scanned folder";
    case SkipCause::NotIdentical:
      std::snprintf(line, sizeof line,
                    "the files of group %d are alike, not identical, and cannot share one content",
                    group);
      return line;
    case SkipCause::None:
      break;
  }
  return "";
}

// The first file's size stands for the group. An empty group never reaches front() and counts as
// one size.
bool OneSize(const DuplicateGroup& group) {
  for (const FileRecord* r : group.items)
    if (r->size != group.items.front()->size) return false;
  return true;
}

}  // namespace

ActionPlan PlanAction(const ScanResult& results, const ActionOptions& options,
                      const ScanOptions& scan) {
  ActionPlan plan;
  plan.action = options.action;
  plan.method = scan.method;
  plan.equal_content = scan.method == CompareMethod::EqualContent;
  // The setting is a percentage and the plan keeps a fraction: 95 becomes 0.95.
  plan.similarity_threshold = scan.similarity / 100.0;
  plan.protect_system = scan.protect_system;
  const StepKind kind = KindOf(plan.action);
  const bool transfer = kind == StepKind::Move || kind == StepKind::Copy;
  const bool linked =
      kind == StepKind::Link || kind == StepKind::HardLink || kind == StepKind::Clone;
  if (transfer) plan.target_folder = WithTrailingSeparator(TrimBlanks(options.target_folder));
  // Lives across all groups rather than one, because every moved or copied file goes below the
  // same target folder.
  std::unordered_set<std::string> used_names;
  // Results without scanned roots are taken as coming from a project, which below makes each group
  // of identical files count as found from the cache.
  const bool from_project = results.scanned_roots.empty();
  for (const auto& g : results.groups) {
    // The first unmarked file in the group's order is the one that links, hard links and clones
    // point at. It stays null when the whole group is marked.
    const FileRecord* kept = nullptr;
    for (const FileRecord* r : g->items)
      if (!r->Marked()) {
        kept = r;
        break;
      }
    const bool sizes_differ = plan.equal_content && !OneSize(*g);
    // A group whose hashes came from the hash cache, or from a project (which cannot say where
    // its hashes came from), is not trusted to hold one content.
    const bool from_cache =
        plan.equal_content &&
        (from_project || std::any_of(g->items.begin(), g->items.end(),
                                     [](const FileRecord* m) { return m->hashed_from_cache; }));
    for (size_t k = g->Count(); k-- > 0;) {
      FileRecord* r = g->items[k];
      if (!r->Marked()) continue;
      ActionStep step;
      step.record = r;
      step.group = g.get();
      step.source = r->FullPath();
      step.kind = kind;
      step.planned = kind;
      // Asked for only with Trash and Move: a delete and the links compare the bytes in any case,
      // and a copy leaves its source in place.
      step.compare_bytes = from_cache && (kind == StepKind::Trash || kind == StepKind::Move);
      // The first condition that holds gives the cause, so a file outside the scanned folders is
      // reported as such even if its group's sizes differ too. The NotIdentical branch needs a
      // kept file; a fully marked group falls through to the linked branch and gets
      // NothingToLinkTo.
      if (!InScannedFolder(results, step.source)) {
        step.cause = SkipCause::OutsideScannedFolders;
      } else if (sizes_differ) {
        step.cause = SkipCause::SizesDiffer;
      } else if (SharesContent(plan.action) && kept != nullptr &&
                 !(plan.equal_content ||
                   (plan.method == CompareMethod::SimilarContent && r->similarity >= 1.0f &&
                    kept->similarity >= 1.0f && r->size == kept->size))) {
        // Only files of one content may become one file or share their blocks.
        step.cause = SkipCause::NotIdentical;
      } else if (linked) {
        if (kept == nullptr) {
          step.cause = SkipCause::NothingToLinkTo;
        } else if (!InScannedFolder(results, kept->FullPath())) {
          step.cause = SkipCause::LinkTargetOutside;
        } else {
          step.target = kept->FullPath();
          step.link_target = kept;
        }
      } else if (transfer) {
        TargetPath t = TargetPathFor(step.source, plan.target_folder, options.keep_folder_structure,
                                     used_names);
        step.target = t.path;
        if (t.renamed) {
          std::string name(r->Name());
          std::string renamed = t.path.substr(NativePathStyle().LastSeparator(t.path) + 1);
          // "renmed" as the action log has always spelt it: scripts search the log for it.
          step.notice =
              "File " + name + " already exists in target location - renmed to " + renamed;
        }
      }
      // A skipped step loses its kind but keeps it in planned, which the log line needs later. A
      // renaming notice cannot be present here, since the transfer branch sets no cause.
      if (step.cause != SkipCause::None) {
        step.kind = StepKind::Skip;
        step.target.clear();
        step.reason = SkipReason(step.cause, g->number);
      }
      plan.steps.push_back(std::move(step));
    }
  }
  return plan;
}

std::string DescribeStep(const ActionStep& step) {
  switch (step.kind) {
    case StepKind::Trash:
      return "trash " + step.source;
    case StepKind::Delete:
      return "delete " + step.source;
    case StepKind::Move:
      return "move " + step.source + " -> " + step.target;
    case StepKind::Copy:
      return "copy " + step.source + " -> " + step.target;
    case StepKind::Link:
      return "link " + step.source + " -> " + step.target;
    case StepKind::HardLink:
      return "hardlink " + step.source + " -> " + step.target;
    case StepKind::Clone:
      return "clone " + step.source + " -> " + step.target;
    case StepKind::Skip:
      break;
  }
  return "skip " + step.source + " (" + step.reason + ")";
}

std::string SkipLogLine(const ActionStep& step) {
  // Only symbolic links have this sentence. A hard link or clone without a kept file takes the
  // general form, such as "Left alone, group 3 has no unmarked file to link to: /data/a.txt".
  if (step.cause == SkipCause::NothingToLinkTo && step.planned == StepKind::Link) {
    char line[128];
    // "symboilc" as the action log has always spelt it: scripts search the log for it.
    std::snprintf(line, sizeof line,
                  "Group %d doesn't contain an unchecked file to create symboilc links to.",
                  step.group != nullptr ? step.group->number : 0);
    return line;
  }
  return "Left alone, " + step.reason + ": " + step.source;
}

std::string DescribeDone(const ActionStep& step) {
  switch (step.kind) {
    case StepKind::Trash:
      return "trashed " + step.source;
    case StepKind::Delete:
      return "deleted " + step.source;
    case StepKind::Move:
      return "moved " + step.source + " -> " + step.target;
    case StepKind::Copy:
      return "copied " + step.source + " -> " + step.target;
    case StepKind::Link:
      return "linked " + step.source + " -> " + step.target;
    case StepKind::HardLink:
      return "hardlinked " + step.source + " -> " + step.target;
    case StepKind::Clone:
      return "cloned " + step.source + " -> " + step.target;
    case StepKind::Skip:
      break;
  }
  return "skipped " + step.source;
}

}  // namespace quillane
