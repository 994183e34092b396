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

bool SetState(FileRecord& r, uint8_t state) {
  bool changed = r.state != state;
  r.state = state;
  return changed;
}

}  // namespace

Selection AllRecords(const ScanResult& finder) {
  Selection all;
  for (const auto& g : finder.groups)
    for (FileRecord* r : g->items)
      all.push_back(r);
  return all;
}

bool SelectionHasUserMark(const Selection& selection) {
  for (const FileRecord* r : selection)
    if (r->state == 2) return true;
  return false;
}

bool CheckSelected(const Selection& selection) {
  bool changed = false;
  for (FileRecord* r : selection)
    changed |= SetState(*r, 2);
  return changed;
}

std::optional<std::string> UncheckSelectedQuestion(const Selection& selection) {
  if (!SelectionHasUserMark(selection)) return std::nullopt;
  return kUserMarks + kMayUncheck + "Are you sure that you want to uncheck the selected files?";
}

bool UncheckSelected(const Selection& selection) {
  bool changed = false;
  for (FileRecord* r : selection)
    changed |= SetState(*r, 0);
  return changed;
}

std::optional<std::string> InvertSelectedQuestion(const Selection& selection) {
  if (!SelectionHasUserMark(selection)) return std::nullopt;
  return kUserMarks + kMayUncheck +
         "Are you sure that you want to invert the checked state of the selected files?";
}

bool InvertSelected(const Selection& selection) {
  for (FileRecord* r : selection)
    r->state = r->state != 0 ? 0 : 2;
  return !selection.empty();
}

std::optional<std::string> CheckAllExceptExcludedQuestion(const Selection& selection) {
  if (!SelectionHasUserMark(selection)) return std::nullopt;
  return kUserMarks + kMayUncheck +
         "Are you sure that you want to check all except the excluded files?";
}

bool CheckAllExceptExcluded(const ScanResult& finder, const Settings& settings) {
  bool any = false;
  for (FileRecord* r : AllRecords(finder)) {
    bool keep = IsExcludedFromAutoCheck(settings, *r) ||
                finder.FolderHasFlag(r->Folder(), kExcludeFromAutoCheck);
    r->state = keep ? 0 : 2;
    any = true;
  }
  return any;
}

std::optional<std::string> UncheckAllQuestion(const ScanResult& finder) {
  if (!finder.AnyUserMarked()) return std::nullopt;
  return kUserMarks + "Are you sure that you want to uncheck all files?";
}

bool UncheckAll(const ScanResult& finder) {
  Selection all = AllRecords(finder);
  UncheckSelected(all);
  return !all.empty();
}

bool CheckAllExceptFirst(const ScanResult& finder) {
  bool changed = false;
  for (const auto& g : finder.groups)
    for (size_t i = 0; i < g->Count(); ++i)
      changed |= SetState(*g->items[i], i == 0 ? 0 : 2);
  return changed;
}

bool MeetsQuickCheck(const Settings& s, const FileRecord& r) {
  int active = 0;
  auto criterion = [&](bool on, auto met) {
    if (!on) return true;
    ++active;
    return static_cast<bool>(met());
  };
  std::string path = r.FullPath();
  bool meets =
      criterion(!s.quick_check_folders.empty(),
                [&] {
                  for (const std::string& f : s.quick_check_folders)
                    if (IsPathUnder(path, WithTrailingSlash(f))) return true;
                  return false;
                }) &&
      criterion(!s.quick_check_ext_list.empty(),
                [&] { return ExtensionListed(s.quick_check_ext_list, r.ExtView()); }) &&
      criterion(s.quick_check_smaller_files,
                [&] {
                  int64_t bound = SizeBound(s.quick_check_smaller_file_size,
                                            s.quick_check_smaller_file_size_type);
                  return s.quick_check_smaller_file_size > 0 && bound >= 0 && r.size < bound;
                }) &&
      criterion(s.quick_check_bigger_files,
                [&] {
                  int64_t bound = SizeBound(s.quick_check_bigger_file_size,
                                            s.quick_check_bigger_file_size_type);
                  return bound >= 0 && r.size > bound;
                }) &&
      criterion(s.quick_check_older_files,
                [&] {
                  return DosDateBefore(r.DateOf(s.quick_date_older_type),
                                       s.quick_check_older_files_date);
                }) &&
      criterion(s.quick_check_newer_files,
                [&] {
                  return DosDateBefore(s.quick_check_newer_files_date,
                                       r.DateOf(s.quick_date_newer_type));
                }) &&
      criterion(s.quick_check_file_names_bool, [&] {
        return MatchesAnyWord(WordsSubject(path, s.quick_match_full_path),
                              s.quick_check_file_name_words_list);
      });
  return meets && active > 0;
}

bool QuickCheck(const ScanResult& finder, const Settings& settings, bool check) {
  bool changed = false;
  for (FileRecord* r : AllRecords(finder))
    if (MeetsQuickCheck(settings, *r)) changed |= SetState(*r, check ? 2 : 0);
  return changed;
}

}  // namespace quillane
