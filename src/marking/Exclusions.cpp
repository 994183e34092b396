#include "marking/Exclusions.h"

#include "engine/DosDateTime.h"
#include "engine/Filter.h"
#include "engine/Mask.h"
#include "engine/Text.h"

namespace quillane {

std::string WordsSubject(std::string_view path, bool full_path) {
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  size_t name_end = dot == std::string_view::npos ? path.size() : path.size() - (name.size() - dot);
  std::string_view subject =
      full_path ? path.substr(0, name_end)
                : name.substr(0, dot == std::string_view::npos ? name.size() : dot);
  return LowerAscii(subject);
}

bool MatchesExcludedNameWords(const Settings& settings, std::string_view full_path) {
  return MatchesAnyWord(WordsSubject(full_path, settings.do_not_mark_folders),
                        settings.exclude_file_name_words_list);
}

bool IsExcludedFromAutoCheck(const Settings& s, const FileRecord& r) {
  if (ExtensionListed(s.exclude_ext_list, r.ExtView())) return true;
  if (s.do_not_mark_file_names && MatchesExcludedNameWords(s, r.FullPath())) return true;
  if (s.do_not_mark_smaller_file_size && s.smaller_file_size > 0) {
    int64_t bound = SizeBound(s.smaller_file_size, s.smaller_file_size_type);
    if (bound >= 0 && r.size < bound) return true;
  }
  if (s.do_not_mark_bigger_file_size && s.bigger_file_size > 0) {
    int64_t bound = SizeBound(s.bigger_file_size, s.bigger_file_size_type);
    if (bound >= 0 && r.size > bound) return true;
  }
  // Dates compare as unsigned values: their chronological order.
  if (s.do_not_mark_older_files &&
      DosDateBefore(r.DateOf(s.exclude_date_older_type), s.older_files_date))
    return true;
  if (s.do_not_mark_newer_files &&
      DosDateBefore(s.newer_files_date, r.DateOf(s.exclude_date_newer_type)))
    return true;
  return false;
}

}  // namespace quillane
