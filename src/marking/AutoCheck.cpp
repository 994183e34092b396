/*
 * Decides which files of each duplicate group get marked. PrecheckAutoCheck reports an error or a
 * question without touching marks; AutoCheckAll then passes each non-empty group to
 * AutoCheckGroup, which flags exclusions, finds the best key among the remaining candidates and
 * marks against it. DropSingleFileGroups shrinks the results, and the last two functions keep the
 * size rules away from equal-content scans.
 */
#include "marking/AutoCheck.h"

#include <algorithm>
#include <limits>

#include "marking/Exclusions.h"

namespace quillane {

AutoCheckPrecheck PrecheckAutoCheck(const ScanResult& results, bool from_button) {
  AutoCheckPrecheck result;
  if (from_button && !results.folders.empty()) {
    size_t flagged = 0;
    for (const ScanFolder& f : results.folders)
      if (results.InFolderExcludedFromAutoCheck(f.path)) ++flagged;
    // Only a full count is an error: with 2 of 3 folders flagged the third can still supply
    // candidates. The test for an empty list above keeps 0 == 0 from counting as full.
    if (flagged == results.folders.size()) {
      result.error = Status::Error(kNothingToSelect);
      return result;
    }
  }
  if (results.AnyUserMarked()) result.question = kAutoCheckUserMarksQuestion;
  return result;
}

namespace {

// The key a rule compares. Dates become unsigned values (chronological order); every key fits
// an int64, and "best" of the keep-largest rules starts below every key, so a group of keys all
// equal to the smallest possible value still keeps a file.
int64_t Key(const FileRecord& r, AutoCheckRule rule, DateKind date_kind) {
  switch (rule) {
    case AutoCheckRule::Smaller:
    case AutoCheckRule::Bigger:
      return r.size;
    case AutoCheckRule::Older:
    case AutoCheckRule::Newer:
      return static_cast<int64_t>(static_cast<uint32_t>(r.DateOf(date_kind)));
    case AutoCheckRule::ShorterName:
    case AutoCheckRule::LongerName:
      return r.NameLength();
    default:
      return r.FolderLength();
  }
}

// A rule names the files to mark, so the kept one lies at the other end: Smaller marks the smaller
// files and keeps the largest.
bool KeepsLargest(AutoCheckRule rule) {
  return rule == AutoCheckRule::Smaller || rule == AutoCheckRule::Older ||
         rule == AutoCheckRule::ShorterName || rule == AutoCheckRule::ShorterPath;
}

}  // namespace

void AutoCheckGroup(const ScanResult& results, const MarkingOptions& options,
                    DuplicateGroup& group) {
  const AutoCheckRule rule = options.rule;
  size_t excluded = 0;
  for (FileRecord* r : group.items) {
    // Resetting comes before the test for AutoCheckRule::None, so that rule clears earlier marks
    // and refreshes both flags but marks nothing.
    r->mark = Mark::None;
    r->excluded_by_rule = IsExcludedFromAutoCheck(options, *r);
    r->in_excluded_folder = results.InFolderExcludedFromAutoCheck(r->Folder());
    if (r->excluded_by_rule || r->in_excluded_folder) ++excluded;
  }
  if (rule == AutoCheckRule::None) return;
  const bool largest = KeepsLargest(rule);
  auto candidate = [](const FileRecord* r) {
    return !r->excluded_by_rule && !r->in_excluded_folder;
  };
  int64_t best =
      largest ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  for (const FileRecord* r : group.items) {
    if (!candidate(r)) continue;
    int64_t k = Key(*r, rule, options.date_kind);
    best = largest ? std::max(best, k) : std::min(best, k);
  }
  size_t tied = 0;
  for (const FileRecord* r : group.items)
    if (candidate(r) && Key(*r, rule, options.date_kind) == best) ++tied;
  // With Smaller and sizes 10, 30, 30, best is 30 and tied is 2: the 10 is marked, the first 30
  // has n 1 < 2 and is marked, the second has n 2 and stays. An excluded file in the group would
  // stay instead, so the second 30 would be marked too.
  size_t n = 0;
  for (FileRecord* r : group.items) {
    if (!candidate(r)) continue;
    int64_t k = Key(*r, rule, options.date_kind);
    if (k != best) {
      r->mark = Mark::ByRule;  // worse than the best
    } else {
      ++n;
      // Of the best-keyed files the last in group order stays, unless an excluded file stays.
      if (n < tied || excluded > 0) r->mark = Mark::ByRule;
    }
  }
}

void AutoCheckAll(const ScanResult& results, const MarkingOptions& options) {
  for (const auto& g : results.groups)
    if (g->Count() > 0) AutoCheckGroup(results, options, *g);
}

size_t DropSingleFileGroups(ScanResult& results) {
  size_t dropped = 0;
  std::vector<const FileRecord*> doomed;
  std::erase_if(results.groups, [&](const std::unique_ptr<DuplicateGroup>& g) {
    if (g->Count() != 1) return false;
    // The record outlives its group for a moment: erase_if destroys the group, so the back pointer
    // is cleared here and the address kept for the removal below.
    doomed.push_back(g->items[0]);
    g->items[0]->group = nullptr;
    ++dropped;
    return true;
  });
  if (!doomed.empty()) {
    // Records are matched by address, not by content, and the sorted order is what binary_search
    // relies on.
    std::sort(doomed.begin(), doomed.end());
    results.RemoveFiles(
        [&](const FileRecord& r) { return std::binary_search(doomed.begin(), doomed.end(), &r); });
  }
  return dropped;
}

Status CheckAutoCheckRule(CompareMethod method, AutoCheckRule rule) {
  if (method == CompareMethod::EqualContent &&
      (rule == AutoCheckRule::Smaller || rule == AutoCheckRule::Bigger))
    return Status::Error(kNotApplicableInEqualMode);
  return {};
}

AutoCheckRule RuleForMethod(CompareMethod method, AutoCheckRule rule) {
  // Older passes the check with either kind of method, so the fallback is itself valid.
  return CheckAutoCheckRule(method, rule).Ok() ? rule : AutoCheckRule::Older;
}

}  // namespace quillane
