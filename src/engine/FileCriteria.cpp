/*
 * Reduces a file, whether a scanned record or an entry met on the walk, to one set of facts and
 * decides whether these meet a set of criteria. Matches counts the criteria that are active and
 * those that are met, and the caller's rules turn the two counts into the verdict. The helpers for
 * sizes, extensions and words bring stored settings and file names into comparable form first.
 * Nothing here touches the disk or keeps state between calls.
 */
#include "engine/FileCriteria.h"

#include <algorithm>

#include "engine/DosDateTime.h"
#include "engine/Mask.h"
#include "engine/PathOps.h"
#include "engine/Text.h"

namespace quillane {

void WordList::Set(const std::string& joined) {
  text = joined;
  items = SplitBar(joined);
}

// The product is formed in 64 bits: the largest stored value, 2147483647, in MiB stays near 2^51.
int64_t SizeInBytes(int64_t value, SizeUnit unit) {
  switch (unit) {
    case SizeUnit::KiB:
      return value * 1024;
    case SizeUnit::MiB:
      return value * 1048576;
    case SizeUnit::Bytes:
      break;
  }
  return value;
}

// Folder and name are views, so the facts must not outlive the text they were made from. The dates
// stand in DateKind order, because Date() indexes by it.
FileFacts FileFacts::Of(const FileRecord& record) {
  return {record.Folder(),
          record.Name(),
          record.size,
          {record.created, record.modified, record.accessed}};
}

FileFacts FileFacts::Of(std::string_view folder, const WalkEntry& entry) {
  return {folder,
          entry.name,
          entry.info.size,
          {DosDateTimeFromUtc(entry.info.created_utc), DosDateTimeFromUtc(entry.info.modified_utc),
           DosDateTimeFromUtc(entry.info.accessed_utc)}};
}

// The item is one character longer than ext: "*.jpg" (5) fits ".jpg" (4). An empty ext therefore
// fits only the item "*", which names files without an extension, not all files.
bool ExtensionListed(const std::vector<std::string>& list, std::string_view ext) {
  for (const std::string& item : list)
    if (item.size() == ext.size() + 1 && item[0] == '*' &&
        EqualsIgnoringAsciiCase(std::string_view(item).substr(1), ext))
      return true;
  return false;
}

std::string WordsSubject(std::string_view path, bool full_path) {
  size_t slash = NativePathStyle().LastSeparator(path);
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Searched in the name alone, so a dot in a folder cuts nothing: "d/a.b/pic.jpg" has 13 - (7 -
  // 3) = 9 characters kept, "d/a.b/pic".
  size_t dot = name.rfind('.');
  size_t name_end = dot == std::string_view::npos ? path.size() : path.size() - (name.size() - dot);
  std::string_view subject =
      full_path ? path.substr(0, name_end)
                : name.substr(0, dot == std::string_view::npos ? name.size() : dot);
  return LowerAscii(subject);
}

bool FileCriteria::Matches(const FileFacts& file, const CriteriaRules& rules) const {
  int active = 0, met = 0;
  // Each active criterion is tested as it comes; under AnyOf the first one met decides.
  auto criterion = [&](bool on, auto test) {
    if (!on) return false;
    ++active;
    bool hit = test();
    if (hit) ++met;
    // Under AllOf this is false even on a hit, so the chain of || below runs through every
    // criterion and the counts are complete.
    return hit && rules.combine == Combine::AnyOf;
  };
  auto folder_hit = [&] {
    if (std::any_of(folders.begin(), folders.end(),
                    [&](const std::string& f) { return IsPathUnder(file.folder, f); }))
      return true;
    return folder_words_on && MatchesAnyWord(LowerAscii(file.folder), folder_words.items);
  };
  auto extension = [&] {
    size_t dot = file.name.rfind('.');
    return ExtensionListed(extensions.items, dot == std::string_view::npos ? std::string_view()
                                                                           : file.name.substr(dot));
  };
  auto name_words_hit = [&] {
    std::string path = name_words_see_full_path ? std::string(file.folder) + std::string(file.name)
                                                : std::string(file.name);
    return MatchesAnyWord(WordsSubject(path, name_words_see_full_path), name_words.items);
  };
  auto below = [&] {
    // Strict: with 10 KiB a file of 10240 bytes is not below.
    return smaller.value > 0 && file.size < SizeInBytes(smaller.value, smaller.unit);
  };
  auto above = [&] {
    return (bigger.value > 0 || rules.zero_upper_bound_counts) &&
           file.size > SizeInBytes(bigger.value, bigger.unit);
  };
  // Dates compare as unsigned values: their chronological order.
  auto before = [&] { return DosDateBefore(file.Date(older.kind), older.date); };
  auto after = [&] { return DosDateBefore(newer.date, file.Date(newer.kind)); };

  if (criterion(!folders.empty() || folder_words_on, folder_hit) ||
      criterion(!extensions.empty(), extension) || criterion(name_words_on, name_words_hit) ||
      criterion(smaller.on, below) || criterion(bigger.on, above) || criterion(older.on, before) ||
      criterion(newer.on, after))
    return true;
  if (rules.combine == Combine::AnyOf) return false;
  // With nothing active 0 == 0 holds, so the rule decides alone.
  return met == active && (active > 0 || rules.nothing_active_meets);
}

}  // namespace quillane
