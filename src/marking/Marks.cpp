/*
 * Carries out the user's marking commands by writing marks straight into the records that a
 * Selection points to, so those records must still exist when a command runs. The question
 * functions only read marks, and the commands never call them: the caller asks first, then runs
 * the command, which overwrites user marks without checking again. Commands on the whole result
 * reach the records through AllRecords or group by group.
 */
#include "marking/Marks.h"

#include "marking/Exclusions.h"

namespace quillane {
namespace {

const std::string kUserMarks = "You have checked some files manually.\r\n";
const std::string kMayUncheck = "This operation may uncheck some of them.\r\n\r\n";

// Compares before it writes, so a record that already has this mark counts as unchanged, while
// turning another kind of mark into ByUser counts as a change.
bool SetMark(FileRecord& r, Mark mark) {
  bool changed = r.mark != mark;
  r.mark = mark;
  return changed;
}

}  // namespace

Selection AllRecords(const ScanResult& results) {
  Selection all;
  for (const auto& g : results.groups)
    for (FileRecord* r : g->items)
      all.push_back(r);
  return all;
}

bool SelectionHasUserMark(const Selection& selection) {
  for (const FileRecord* r : selection)
    if (r->mark == Mark::ByUser) return true;
  return false;
}

bool CheckSelected(const Selection& selection) {
  // The |= below calls SetMark for every record; a short-circuiting || would stop marking after
  // the first change.
  bool changed = false;
  for (FileRecord* r : selection)
    changed |= SetMark(*r, Mark::ByUser);
  return changed;
}

std::optional<std::string> UncheckSelectedQuestion(const Selection& selection) {
  if (!SelectionHasUserMark(selection)) return std::nullopt;
  return kUserMarks + kMayUncheck + "Are you sure that you want to uncheck the selected files?";
}

bool UncheckSelected(const Selection& selection) {
  bool changed = false;
  for (FileRecord* r : selection)
    changed |= SetMark(*r, Mark::None);
  return changed;
}

std::optional<std::string> InvertSelectedQuestion(const Selection& selection) {
  if (!SelectionHasUserMark(selection)) return std::nullopt;
  return kUserMarks + kMayUncheck +
         "Are you sure that you want to invert the checked state of the selected files?";
}

bool InvertSelected(const Selection& selection) {
  for (FileRecord* r : selection)
    r->mark = r->Marked() ? Mark::None : Mark::ByUser;
  return !selection.empty();
}

std::optional<std::string> CheckAllExceptExcludedQuestion(const Selection& selection) {
  if (!SelectionHasUserMark(selection)) return std::nullopt;
  return kUserMarks + kMayUncheck +
         "Are you sure that you want to check all except the excluded files?";
}

bool CheckAllExceptExcluded(const ScanResult& results, const MarkingOptions& options) {
  bool any = false;
  for (FileRecord* r : AllRecords(results)) {
    bool keep =
        IsExcludedFromAutoCheck(options, *r) || results.InFolderExcludedFromAutoCheck(r->Folder());
    // An excluded record loses even a mark the user set. The result tells only that there were
    // records; old and new marks are not compared.
    r->mark = keep ? Mark::None : Mark::ByUser;
    any = true;
  }
  return any;
}

std::optional<std::string> UncheckAllQuestion(const ScanResult& results) {
  if (!results.AnyUserMarked()) return std::nullopt;
  return kUserMarks + "Are you sure that you want to uncheck all files?";
}

bool UncheckAll(const ScanResult& results) {
  Selection all = AllRecords(results);
  UncheckSelected(all);
  return !all.empty();
}

bool CheckAllExceptFirst(const ScanResult& results) {
  bool changed = false;
  // A group of three ends as None, ByUser, ByUser, and a group of one ends unmarked.
  for (const auto& g : results.groups)
    for (size_t i = 0; i < g->Count(); ++i)
      changed |= SetMark(*g->items[i], i == 0 ? Mark::None : Mark::ByUser);
  return changed;
}

bool MeetsQuickCheck(const MarkingOptions& options, const FileRecord& record) {
  CriteriaRules rules;
  rules.combine = Combine::AllOf;
  rules.zero_upper_bound_counts = true;
  // Keeps QuickCheck from changing every record when no criterion is active.
  rules.nothing_active_meets = false;
  return options.quick_check.Matches(FileFacts::Of(record), rules);
}

bool QuickCheck(const ScanResult& results, const MarkingOptions& options, bool check) {
  // Records that miss the criteria keep their marks, so successive quick checks add up.
  bool changed = false;
  for (FileRecord* r : AllRecords(results))
    if (MeetsQuickCheck(options, *r)) changed |= SetMark(*r, check ? Mark::ByUser : Mark::None);
  return changed;
}

}  // namespace quillane
