// Criteria on files: folders, words in folder paths, extensions, words in names, size bounds
// and date bounds. The scan filter, the auto-check exclusions and the quick check test files
// against one FileCriteria each; how the criteria combine, and the few points where their
// rules differ, are chosen at each use (CriteriaRules).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FileRecord.h"

namespace quillane {

// A list the user types as one text, items joined by "|" ("*.jpg|*.png", "copy|DSC*"). Only
// the bar separates; blanks inside an item are kept.
struct WordList {
  std::string text;
  std::vector<std::string> items;

  // Stores the text and splits it.
  void Set(const std::string& joined);
  bool empty() const { return items.empty(); }
};

enum class SizeUnit : uint8_t { Bytes, KiB, MiB };

int64_t SizeInBytes(int64_t value, SizeUnit unit);

struct SizeLimit {
  bool on = false;
  int64_t value = 0;  // in unit (0..2147483647 as stored)
  SizeUnit unit = SizeUnit::Bytes;
};

struct DateLimit {
  bool on = false;
  int32_t date = 0;  // packed DOS date-time
  DateKind kind = DateKind::Created;
};

// What the criteria see of a file.
struct FileFacts {
  std::string_view folder;  // ends with a separator
  std::string_view name;
  int64_t size = 0;
  std::array<int32_t, 3> dates{};  // packed, indexed by DateKind

  static FileFacts Of(const FileRecord& record);
  static FileFacts Of(std::string_view folder, const WalkEntry& entry);
  int32_t Date(DateKind kind) const { return dates[static_cast<size_t>(kind)]; }
};

enum class Combine : uint8_t {
  AnyOf,  // a file meets the criteria when it meets one of the active ones
  AllOf,  // ... when it meets every active one
};

// How one use of the criteria reads them.
struct CriteriaRules {
  Combine combine = Combine::AnyOf;
  // Whether an upper size bound of 0 is a criterion ("bigger than 0 bytes"). A lower bound of
  // 0 never is (no file is smaller), though it counts as active under AllOf.
  bool zero_upper_bound_counts = true;
  // Under AllOf, whether a file meets criteria of which none is active.
  bool nothing_active_meets = false;
};

struct FileCriteria {
  // The file lies in one of them or below; each ends with a separator.
  std::vector<std::string> folders;
  // Words in the folder path; with the folders one criterion, "the file's folder".
  bool folder_words_on = false;
  WordList folder_words;
  WordList extensions;  // "*.ext" items, ASCII case ignored; a criterion when not empty
  bool name_words_on = false;
  WordList name_words;                    // words or masks in the name without its extension
  bool name_words_see_full_path = false;  // the words see the whole path (still no extension)
  SizeLimit smaller;                      // size below the bound
  SizeLimit bigger;                       // size above the bound
  DateLimit older;                        // date before the bound
  DateLimit newer;                        // date after the bound

  bool Matches(const FileFacts& file, const CriteriaRules& rules) const;
};

// The names one use of the criteria stores them under (see VisitCriteriaSettings); nullptr for
// what that use does not store.
struct CriteriaSettingNames {
  struct Bound {
    const char* on;
    const char* value;
    const char* unit;  // the size unit, or the date kind
  };
  const char* folders = nullptr;  // a key of its own, the folders numbered from 0
  const char* folder_words_on = nullptr;
  const char* folder_words = nullptr;
  const char* extensions = nullptr;
  const char* name_words_on = nullptr;
  const char* name_words = nullptr;
  const char* name_words_see_full_path = nullptr;
  // Whether the word lists keep their items when the stored text is empty.
  bool lists_survive_empty_text = false;
  Bound smaller{}, bigger{}, older{}, newer{};
};

// The stored settings of one use of the criteria, as calls on a store visitor (see
// persistence/SettingsIo.h).
template <typename Visitor>
void VisitCriteriaSettings(Visitor& v, FileCriteria& c, const CriteriaSettingNames& n) {
  if (n.folders != nullptr) v.Folders(n.folders, c.folders);
  if (n.folder_words_on != nullptr) v.Bool(n.folder_words_on, c.folder_words_on, false);
  if (n.folder_words != nullptr)
    v.Words(n.folder_words, c.folder_words, n.lists_survive_empty_text);
  v.Words(n.extensions, c.extensions, n.lists_survive_empty_text);
  v.Bool(n.name_words_on, c.name_words_on, false);
  v.Words(n.name_words, c.name_words, n.lists_survive_empty_text);
  if (n.name_words_see_full_path != nullptr)
    v.Bool(n.name_words_see_full_path, c.name_words_see_full_path, false);
  for (auto [names, limit] : {std::pair{n.smaller, &c.smaller}, std::pair{n.bigger, &c.bigger}}) {
    v.Bool(names.on, limit->on, false);
    v.Size(names.value, limit->value);
    v.Enum(names.unit, limit->unit, SizeUnit::Bytes, SizeUnit::MiB);
  }
  for (auto [names, limit] : {std::pair{n.older, &c.older}, std::pair{n.newer, &c.newer}}) {
    v.Bool(names.on, limit->on, false);
    v.Date(names.value, limit->date);
    v.Enum(names.unit, limit->kind, DateKind::Created, DateKind::Accessed);
  }
}

// Whether a list of "*.ext" items names the extension ext (".jpg", or "" for none), without
// regard to ASCII case.
bool ExtensionListed(const std::vector<std::string>& list, std::string_view ext);

// The text a word list is tested against: the file name or, with full_path, the whole path,
// without the extension, ASCII lowered.
std::string WordsSubject(std::string_view path, bool full_path);

}  // namespace quillane
