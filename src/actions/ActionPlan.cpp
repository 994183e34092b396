#include "actions/ActionPlan.h"

#include <cstdio>
#include <unordered_set>

#include "actions/FileHelpers.h"
#include "engine/PathOps.h"
#include "engine/Text.h"

namespace quillane {

bool InScannedFolder(const TDFinder& finder, std::string_view path) {
  for (const TScanFolder& f : finder.folders)
    if (IsPathUnder(path, f.path) && path.size() > f.path.size()) return true;
  for (const std::string& root : finder.scanned_roots)
    if (IsPathUnder(path, root) && path.size() > root.size()) return true;
  return false;
}

namespace {

TStepKind KindOf(int action) {
  switch (action) {
    case paRecycle:
      return TStepKind::Trash;
    case paDelete:
      return TStepKind::Delete;
    case paMove:
      return TStepKind::Move;
    case paCopy:
      return TStepKind::Copy;
    default:
      return TStepKind::Link;
  }
}

std::string SkipReason(TSkipCause cause, int group) {
  char line[96];
  switch (cause) {
    case TSkipCause::OutsideScannedFolders:
      return "it lies outside every scanned folder";
    case TSkipCause::SizesDiffer:
      std::snprintf(line, sizeof line, "the files of group %d differ in size", group);
      return line;
    case TSkipCause::NothingToLinkTo:
      std::snprintf(line, sizeof line, "group %d has no unmarked file to link to", group);
      return line;
    case TSkipCause::LinkTargetOutside:
      return "the file to link it to lies outside every scanned folder";
    case TSkipCause::None:
      break;
  }
  return "";
}

bool OneSize(const TDGroup& group) {
  for (const TDImage* r : group.items)
    if (r->size != group.items.front()->size) return false;
  return true;
}

}  // namespace

TActionPlan PlanAction(const TDFinder& finder, const TSettings& settings) {
  TActionPlan plan;
  plan.action = settings.perform_action;
  plan.equal_content = settings.find_mode == 0;
  const TStepKind kind = KindOf(plan.action);
  const bool transfer = kind == TStepKind::Move || kind == TStepKind::Copy;
  if (transfer) plan.target_folder = WithTrailingSlash(TrimBlanks(settings.move_to_folder));
  std::unordered_set<std::string> used_names;
  for (const auto& g : finder.groups) {
    const TDImage* kept = nullptr;
    for (const TDImage* r : g->items)
      if (r->state == 0) {
        kept = r;
        break;
      }
    const bool sizes_differ = plan.equal_content && !OneSize(*g);
    for (size_t k = g->Count(); k-- > 0;) {
      TDImage* r = g->items[k];
      if (r->state == 0) continue;
      TActionStep step;
      step.record = r;
      step.group = g.get();
      step.source = r->FullPath();
      step.kind = kind;
      if (!InScannedFolder(finder, step.source)) {
        step.cause = TSkipCause::OutsideScannedFolders;
      } else if (sizes_differ) {
        step.cause = TSkipCause::SizesDiffer;
      } else if (kind == TStepKind::Link) {
        if (kept == nullptr) {
          step.cause = TSkipCause::NothingToLinkTo;
        } else if (!InScannedFolder(finder, kept->FullPath())) {
          step.cause = TSkipCause::LinkTargetOutside;
        } else {
          step.target = kept->FullPath();
          step.link_target = kept;
        }
      } else if (transfer) {
        TTargetPath t = TargetPathFor(step.source, plan.target_folder,
                                      settings.keep_folder_structure, used_names);
        step.target = t.path;
        if (t.renamed) {
          std::string name(r->Name());
          std::string renamed = t.path.substr(t.path.rfind('/') + 1);
          step.notice =
              "File " + name + " already exists in target location - renmed to " + renamed;
        }
      }
      if (step.cause != TSkipCause::None) {
        step.kind = TStepKind::Skip;
        step.target.clear();
        step.reason = SkipReason(step.cause, g->number);
      }
      plan.steps.push_back(std::move(step));
    }
  }
  return plan;
}

std::string DescribeStep(const TActionStep& step) {
  switch (step.kind) {
    case TStepKind::Trash:
      return "trash " + step.source;
    case TStepKind::Delete:
      return "delete " + step.source;
    case TStepKind::Move:
      return "move " + step.source + " -> " + step.target;
    case TStepKind::Copy:
      return "copy " + step.source + " -> " + step.target;
    case TStepKind::Link:
      return "link " + step.source + " -> " + step.target;
    case TStepKind::Skip:
      break;
  }
  return "skip " + step.source + " (" + step.reason + ")";
}

std::string SkipLogLine(const TActionStep& step) {
  if (step.cause == TSkipCause::NothingToLinkTo) {
    char line[128];
    std::snprintf(line, sizeof line,
                  "Group %d doesn't contain an unchecked file to create symboilc links to.",
                  step.group != nullptr ? step.group->number : 0);
    return line;
  }
  return "Left alone, " + step.reason + ": " + step.source;
}

std::string DescribeDone(const TActionStep& step) {
  switch (step.kind) {
    case TStepKind::Trash:
      return "trashed " + step.source;
    case TStepKind::Delete:
      return "deleted " + step.source;
    case TStepKind::Move:
      return "moved " + step.source + " -> " + step.target;
    case TStepKind::Copy:
      return "copied " + step.source + " -> " + step.target;
    case TStepKind::Link:
      return "linked " + step.source + " -> " + step.target;
    case TStepKind::Skip:
      break;
  }
  return "skipped " + step.source;
}

}  // namespace quillane
