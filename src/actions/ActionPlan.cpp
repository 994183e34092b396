#include "actions/ActionPlan.h"

#include <cstdio>
#include <unordered_set>

#include "actions/FileHelpers.h"
#include "engine/PathOps.h"
#include "engine/Text.h"

namespace quillane {

bool InScannedFolder(const TDFinder& finder, std::string_view path) {
  for (const TScanFolder& f : finder.Folders)
    if (IsPathUnder(path, f.Path) && path.size() > f.Path.size()) return true;
  for (const std::string& root : finder.ScannedRoots)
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
  for (const TDImage* r : group.Items)
    if (r->Size != group.Items.front()->Size) return false;
  return true;
}

}  // namespace

TActionPlan PlanAction(const TDFinder& finder, const TSettings& settings) {
  TActionPlan plan;
  plan.Action = settings.PerformAction;
  plan.EqualContent = settings.FindMode == 0;
  const TStepKind kind = KindOf(plan.Action);
  const bool transfer = kind == TStepKind::Move || kind == TStepKind::Copy;
  if (transfer) plan.TargetFolder = WithTrailingSlash(TrimBlanks(settings.MoveToFolder));
  std::unordered_set<std::string> usedNames;
  for (const auto& g : finder.Groups) {
    const TDImage* kept = nullptr;
    for (const TDImage* r : g->Items)
      if (r->State == 0) {
        kept = r;
        break;
      }
    const bool sizesDiffer = plan.EqualContent && !OneSize(*g);
    for (size_t k = g->Count(); k-- > 0;) {
      TDImage* r = g->Items[k];
      if (r->State == 0) continue;
      TActionStep step;
      step.Record = r;
      step.Group = g.get();
      step.Source = r->FullPath();
      step.Kind = kind;
      if (!InScannedFolder(finder, step.Source)) {
        step.Cause = TSkipCause::OutsideScannedFolders;
      } else if (sizesDiffer) {
        step.Cause = TSkipCause::SizesDiffer;
      } else if (kind == TStepKind::Link) {
        if (kept == nullptr) {
          step.Cause = TSkipCause::NothingToLinkTo;
        } else if (!InScannedFolder(finder, kept->FullPath())) {
          step.Cause = TSkipCause::LinkTargetOutside;
        } else {
          step.Target = kept->FullPath();
          step.LinkTarget = kept;
        }
      } else if (transfer) {
        TTargetPath t =
            TargetPathFor(step.Source, plan.TargetFolder, settings.KeepFolderStructure, usedNames);
        step.Target = t.Path;
        if (t.Renamed) {
          std::string name(r->Name());
          std::string renamed = t.Path.substr(t.Path.rfind('/') + 1);
          step.Notice =
              "File " + name + " already exists in target location - renmed to " + renamed;
        }
      }
      if (step.Cause != TSkipCause::None) {
        step.Kind = TStepKind::Skip;
        step.Target.clear();
        step.Reason = SkipReason(step.Cause, g->Number);
      }
      plan.Steps.push_back(std::move(step));
    }
  }
  return plan;
}

std::string DescribeStep(const TActionStep& step) {
  switch (step.Kind) {
    case TStepKind::Trash:
      return "trash " + step.Source;
    case TStepKind::Delete:
      return "delete " + step.Source;
    case TStepKind::Move:
      return "move " + step.Source + " -> " + step.Target;
    case TStepKind::Copy:
      return "copy " + step.Source + " -> " + step.Target;
    case TStepKind::Link:
      return "link " + step.Source + " -> " + step.Target;
    case TStepKind::Skip:
      break;
  }
  return "skip " + step.Source + " (" + step.Reason + ")";
}

std::string SkipLogLine(const TActionStep& step) {
  if (step.Cause == TSkipCause::NothingToLinkTo) {
    char line[128];
    std::snprintf(line, sizeof line,
                  "Group %d doesn't contain an unchecked file to create symboilc links to.",
                  step.Group != nullptr ? step.Group->Number : 0);
    return line;
  }
  return "Left alone, " + step.Reason + ": " + step.Source;
}

std::string DescribeDone(const TActionStep& step) {
  switch (step.Kind) {
    case TStepKind::Trash:
      return "trashed " + step.Source;
    case TStepKind::Delete:
      return "deleted " + step.Source;
    case TStepKind::Move:
      return "moved " + step.Source + " -> " + step.Target;
    case TStepKind::Copy:
      return "copied " + step.Source + " -> " + step.Target;
    case TStepKind::Link:
      return "linked " + step.Source + " -> " + step.Target;
    case TStepKind::Skip:
      break;
  }
  return "skipped " + step.Source;
}

}  // namespace quillane
