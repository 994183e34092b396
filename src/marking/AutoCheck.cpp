#include "marking/AutoCheck.h"

#include <algorithm>
#include <limits>

#include "marking/Exclusions.h"

namespace quillane {

TAutoCheckPrecheck PrecheckAutoCheck(const TDFinder& finder, bool fromButton) {
  TAutoCheckPrecheck result;
  if (fromButton && !finder.Folders.empty()) {
    size_t flagged = 0;
    for (const TScanFolder& f : finder.Folders)
      if (finder.FolderHasFlag(f.Path, kExcludeFromAutoCheck)) ++flagged;
    if (flagged == finder.Folders.size()) {
      result.Error = kNothingToSelect;
      return result;
    }
  }
  if (finder.AnyUserMarked()) result.Question = kAutoCheckUserMarksQuestion;
  return result;
}

namespace {

// The key a rule compares. Dates become unsigned values (chronological order); every key fits
// an int64, and "best" of the keep-largest rules starts below every key, so a group of keys all
// equal to the smallest possible value still keeps a file.
int64_t Key(const TDImage& r, int rule, int dateType) {
  switch (rule) {
    case acSmaller:
    case acBigger:
      return r.Size;
    case acOlder:
    case acNewer:
      return static_cast<int64_t>(static_cast<uint32_t>(r.DateOf(dateType)));
    case acShorterName:
    case acLongerName:
      return r.NameLength();
    default:
      return r.FolderLength();
  }
}

bool KeepsLargest(int rule) {
  return rule == acSmaller || rule == acOlder || rule == acShorterName || rule == acShorterPath;
}

}  // namespace

void AutoCheckGroup(const TDFinder& finder, const TSettings& settings, TDGroup& group) {
  const int rule = settings.AutoCheckType;
  size_t excluded = 0;
  for (TDImage* r : group.Items) {
    r->State = 0;
    r->ExcludedByRule = IsExcludedFromAutoCheck(settings, *r);
    r->InExcludedFolder = finder.FolderHasFlag(r->Folder(), kExcludeFromAutoCheck);
    if (r->ExcludedByRule || r->InExcludedFolder) ++excluded;
  }
  if (rule == acNone || rule > acLongerPath) return;
  const bool largest = KeepsLargest(rule);
  auto candidate = [](const TDImage* r) { return !r->ExcludedByRule && !r->InExcludedFolder; };
  int64_t best =
      largest ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  for (const TDImage* r : group.Items) {
    if (!candidate(r)) continue;
    int64_t k = Key(*r, rule, settings.CompareDateType);
    best = largest ? std::max(best, k) : std::min(best, k);
  }
  size_t tied = 0;
  for (const TDImage* r : group.Items)
    if (candidate(r) && Key(*r, rule, settings.CompareDateType) == best) ++tied;
  size_t n = 0;
  for (TDImage* r : group.Items) {
    if (!candidate(r)) continue;
    int64_t k = Key(*r, rule, settings.CompareDateType);
    if (k != best) {
      r->State = 1;  // worse than the best
    } else {
      ++n;
      // Of the best-keyed files the last in group order stays, unless an excluded file stays.
      if (n < tied || excluded > 0) r->State = 1;
    }
  }
}

void AutoCheckAll(const TDFinder& finder, const TSettings& settings) {
  for (const auto& g : finder.Groups)
    if (g->Count() > 0) AutoCheckGroup(finder, settings, *g);
}

size_t DropSingleFileGroups(TDFinder& finder) {
  size_t dropped = 0;
  std::vector<const TDImage*> doomed;
  std::erase_if(finder.Groups, [&](const std::unique_ptr<TDGroup>& g) {
    if (g->Count() != 1) return false;
    doomed.push_back(g->Items[0]);
    g->Items[0]->Group = nullptr;
    ++dropped;
    return true;
  });
  if (!doomed.empty()) {
    std::sort(doomed.begin(), doomed.end());
    finder.RemoveFiles(
        [&](const TDImage& r) { return std::binary_search(doomed.begin(), doomed.end(), &r); });
  }
  return dropped;
}

std::optional<std::string> CheckAutoCheckRule(int findMode, int rule) {
  if (findMode == 0 && (rule == acSmaller || rule == acBigger)) return kNotApplicableInEqualMode;
  return std::nullopt;
}

}  // namespace quillane
