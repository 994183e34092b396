#include "marking/Marks.h"

#include "engine/DosDateTime.h"
#include "engine/Filter.h"
#include "engine/Mask.h"
#include "engine/PathOps.h"
#include "engine/Text.h"
#include "marking/Exclusions.h"

namespace quillane {
namespace {

const std::string kUserMarks = "You have checked some files manually.\r\n";
const std::string kMayUncheck = "This operation may uncheck some of them.\r\n\r\n";

bool SetState(TDImage& r, uint8_t state) {
  bool changed = r.State != state;
  r.State = state;
  return changed;
}

}  // namespace

TSelection AllRecords(const TDFinder& finder) {
  TSelection all;
  for (const auto& g : finder.Groups)
    for (TDImage* r : g->Items)
      all.push_back(r);
  return all;
}

bool SelectionHasUserMark(const TSelection& selection) {
  for (const TDImage* r : selection)
    if (r->State == 2) return true;
  return false;
}

bool CheckSelected(const TSelection& selection) {
  bool changed = false;
  for (TDImage* r : selection)
    changed |= SetState(*r, 2);
  return changed;
}

std::optional<std::string> UncheckSelectedQuestion(const TSelection& selection) {
  if (!SelectionHasUserMark(selection)) return std::nullopt;
  return kUserMarks + kMayUncheck + "Are you sure that you want to uncheck the selected files?";
}

bool UncheckSelected(const TSelection& selection) {
  bool changed = false;
  for (TDImage* r : selection)
    changed |= SetState(*r, 0);
  return changed;
}

std::optional<std::string> InvertSelectedQuestion(const TSelection& selection) {
  if (!SelectionHasUserMark(selection)) return std::nullopt;
  return kUserMarks + kMayUncheck +
         "Are you sure that you want to invert the checked state of the selected files?";
}

bool InvertSelected(const TSelection& selection) {
  for (TDImage* r : selection)
    r->State = r->State != 0 ? 0 : 2;
  return !selection.empty();
}

std::optional<std::string> CheckAllExceptExcludedQuestion(const TSelection& selection) {
  if (!SelectionHasUserMark(selection)) return std::nullopt;
  return kUserMarks + kMayUncheck +
         "Are you sure that you want to check all except the excluded files?";
}

bool CheckAllExceptExcluded(const TDFinder& finder, const TSettings& settings) {
  bool any = false;
  for (TDImage* r : AllRecords(finder)) {
    bool keep = IsExcludedFromAutoCheck(settings, *r) ||
                finder.FolderHasFlag(r->Folder(), kExcludeFromAutoCheck);
    r->State = keep ? 0 : 2;
    any = true;
  }
  return any;
}

std::optional<std::string> UncheckAllQuestion(const TDFinder& finder) {
  if (!finder.AnyUserMarked()) return std::nullopt;
  return kUserMarks + "Are you sure that you want to uncheck all files?";
}

bool UncheckAll(const TDFinder& finder) {
  TSelection all = AllRecords(finder);
  UncheckSelected(all);
  return !all.empty();
}

bool CheckAllExceptFirst(const TDFinder& finder) {
  bool changed = false;
  for (const auto& g : finder.Groups)
    for (size_t i = 0; i < g->Count(); ++i)
      changed |= SetState(*g->Items[i], i == 0 ? 0 : 2);
  return changed;
}

bool MeetsQuickCheck(const TSettings& s, const TDImage& r) {
  int active = 0;
  auto criterion = [&](bool on, auto met) {
    if (!on) return true;
    ++active;
    return static_cast<bool>(met());
  };
  std::string path = r.FullPath();
  bool meets =
      criterion(!s.QuickCheckFolders.empty(),
                [&] {
                  for (const std::string& f : s.QuickCheckFolders)
                    if (IsPathUnder(path, WithTrailingSlash(f))) return true;
                  return false;
                }) &&
      criterion(!s.QuickCheckExtList.empty(),
                [&] { return ExtensionListed(s.QuickCheckExtList, r.ExtView()); }) &&
      criterion(s.QuickCheckSmallerFiles,
                [&] {
                  int64_t bound =
                      SizeBound(s.QuickCheckSmallerFileSize, s.QuickCheckSmallerFileSizeType);
                  return s.QuickCheckSmallerFileSize > 0 && bound >= 0 && r.Size < bound;
                }) &&
      criterion(s.QuickCheckBiggerFiles,
                [&] {
                  int64_t bound =
                      SizeBound(s.QuickCheckBiggerFileSize, s.QuickCheckBiggerFileSizeType);
                  return bound >= 0 && r.Size > bound;
                }) &&
      criterion(s.QuickCheckOlderFiles,
                [&] {
                  return DosDateBefore(r.DateOf(s.QuickDateOlderType), s.QuickCheckOlderFilesDate);
                }) &&
      criterion(s.QuickCheckNewerFiles,
                [&] {
                  return DosDateBefore(s.QuickCheckNewerFilesDate, r.DateOf(s.QuickDateNewerType));
                }) &&
      criterion(s.QuickCheckFileNamesBool, [&] {
        return MatchesAnyWord(WordsSubject(path, s.QuickMatchFullPath),
                              s.QuickCheckFileNameWordsList);
      });
  return meets && active > 0;
}

bool QuickCheck(const TDFinder& finder, const TSettings& settings, bool check) {
  bool changed = false;
  for (TDImage* r : AllRecords(finder))
    if (MeetsQuickCheck(settings, *r)) changed |= SetState(*r, check ? 2 : 0);
  return changed;
}

}  // namespace quillane
