/*
 * Decides whether a directory entry meets the user's filter criteria. The setters store each typed
 * text together with its split list, and matching reads only the lists, so a text changed without
 * its setter has no effect. Matches works out one hit per criterion and then combines them, by any
 * or by all, according to filter_mode.
 */
#include "engine/Filter.h"

#include <algorithm>

#include "engine/DosDateTime.h"
#include "engine/FileRecord.h"
#include "engine/Mask.h"
#include "engine/PathOps.h"
#include "engine/Text.h"

namespace quillane {

// Turns a bound into bytes: 3 with unit 2 is 3145728. An unknown unit gives -1, which Matches
// takes as a bound no file meets.
int64_t SizeBound(int64_t value, uint8_t unit) {
  switch (unit) {
    case 0:
      return value;
    case 1:
      return value * 1024;
    case 2:
      return value * 1048576;
    default:
      return -1;
  }
}

// The item is compared from its second character on, so "*.jpg" matches ".JPG". An item of just
// "*" matches only files without an extension, and "*.*" is no wildcard here.
bool ExtensionListed(const std::vector<std::string>& list, std::string_view ext) {
  for (const std::string& item : list)
    if (item.size() == ext.size() + 1 && item[0] == '*' &&
        EqualsIgnoringAsciiCase(std::string_view(item).substr(1), ext))
      return true;
  return false;
}

FilterSettings::FilterSettings(int32_t today)
    : filt_older_files_date(today), filt_newer_files_date(today) {}

void FilterSettings::SetExcludeExt(const std::string& text) {
  filt_exclude_ext = text;
  ext_list = SplitBar(text);
}

void FilterSettings::SetExcludeFileNameWords(const std::string& text) {
  filt_exclude_file_name_words = text;
  file_name_word_list = SplitBar(text);
}

void FilterSettings::SetExcludeFolderNameWords(const std::string& text) {
  filt_exclude_folder_name_words = text;
  folder_name_word_list = SplitBar(text);
}

bool FilterSettings::NameMatches(const std::string& file_name) const {
  // Only the last extension is cut: "Photo.Copy.JPG" is tested as "photo.copy", and ".profile" as
  // an empty text.
  size_t dot = file_name.rfind('.');
  std::string base = LowerAscii(dot == std::string::npos ? file_name : file_name.substr(0, dot));
  return MatchesAnyWord(base, file_name_word_list);
}

namespace {

// Converts to the packed form the date bounds are stored in. A type other than modified or
// accessed falls back to the creation date.
int32_t EntryDate(const WalkEntry& entry, uint8_t type) {
  switch (type) {
    case dtModified:
      return DosDateTimeFromUtc(entry.info.modified_utc);
    case dtAccessed:
      return DosDateTimeFromUtc(entry.info.accessed_utc);
    default:
      return DosDateTimeFromUtc(entry.info.created_utc);
  }
}

}  // namespace

bool FilterSettings::Matches(const std::string& folder, const WalkEntry& entry) const {
  // The folder list and the folder-name words are one criterion: "the file's folder".
  bool folder_criterion = !folders.empty() || filt_do_not_mark_folder_names;
  bool folder_hit = std::any_of(folders.begin(), folders.end(),
                                [&](const std::string& f) { return IsPathUnder(folder, f); });
  // The words are tried only when no listed folder holds the file, since one hit settles this
  // criterion.
  if (!folder_hit && filt_do_not_mark_folder_names)
    folder_hit = MatchesAnyWord(LowerAscii(folder), folder_name_word_list);
  size_t dot = entry.name.rfind('.');
  bool ext_hit = ExtensionListed(ext_list, dot == std::string::npos
                                               ? std::string_view()
                                               : std::string_view(entry.name).substr(dot));
  bool name_hit = filt_do_not_mark_file_names && NameMatches(entry.name);
  int64_t size = entry.info.size;
  int64_t smaller = SizeBound(filt_smaller_file_size, filt_smaller_file_size_type);
  bool smaller_hit = filt_do_not_mark_smaller_file_size && filt_smaller_file_size > 0 &&
                     smaller >= 0 && size < smaller;
  int64_t bigger = SizeBound(filt_bigger_file_size, filt_bigger_file_size_type);
  bool bigger_hit = filt_do_not_mark_bigger_file_size && bigger >= 0 && size > bigger;
  // Dates compare as unsigned values, which is their chronological order.
  bool older_hit = filt_do_not_mark_older_files &&
                   DosDateBefore(EntryDate(entry, filter_date_older_type), filt_older_files_date);
  bool newer_hit = filt_do_not_mark_newer_files &&
                   DosDateBefore(filt_newer_files_date, EntryDate(entry, filter_date_newer_type));

  if (filter_mode == 0)
    return folder_hit || ext_hit || name_hit || smaller_hit || bigger_hit || older_hit || newer_hit;
  // Each hit below requires its criterion to be active, so equal counts mean that every active one
  // was met. With an extension list and name words on, a file hitting only the extension has 1 of
  // 2 and fails. A lower size bound of 0 that is switched on counts as active but is never met, so
  // nothing matches; with no criterion active, 0 equals 0 and every entry matches.
  int active = (folder_criterion ? 1 : 0) + (!ext_list.empty() ? 1 : 0) +
               (filt_do_not_mark_file_names ? 1 : 0) +
               (filt_do_not_mark_smaller_file_size ? 1 : 0) +
               (filt_do_not_mark_bigger_file_size ? 1 : 0) +
               (filt_do_not_mark_older_files ? 1 : 0) + (filt_do_not_mark_newer_files ? 1 : 0);
  int met = (folder_hit ? 1 : 0) + (ext_hit ? 1 : 0) + (name_hit ? 1 : 0) + (smaller_hit ? 1 : 0) +
            (bigger_hit ? 1 : 0) + (older_hit ? 1 : 0) + (newer_hit ? 1 : 0);
  return met == active;
}

}  // namespace quillane
