// FilterSettings: the user's scan filter. During the walk it decides, file by file, whether a file
// takes part in the scan: in mode 0 ("Exclude matches") a file that meets any active criterion
// is left out; in mode 1 ("Include only matches") a file takes part only when it meets every
// active criterion. The settings store loads and saves it with the other settings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ScanFilter.h"

namespace quillane {

class FilterSettings : public ScanFilter {
 public:
  explicit FilterSettings(int32_t today = 0);

  // Store a list text and rebuild its list (split at "|" only).
  void SetExcludeExt(const std::string& text);
  void SetExcludeFileNameWords(const std::string& text);
  void SetExcludeFolderNameWords(const std::string& text);

  // The file-name word test: a word occurs in the name without its extension (ASCII lowered),
  // or that name matches the word as a mask.
  bool NameMatches(const std::string& file_name) const;

  bool Enabled() const override { return enable_filter; }
  int Mode() const override { return filter_mode; }
  bool Matches(const std::string& folder, const WalkEntry& entry) const override;
  const std::vector<std::string>& FilterFolders() const override { return folders; }

  std::string filt_exclude_ext;
  std::string filt_exclude_file_name_words;
  std::string filt_exclude_folder_name_words;
  bool enable_filter = false;
  std::vector<std::string> ext_list;
  std::vector<std::string> file_name_word_list;
  std::vector<std::string> folder_name_word_list;
  std::vector<std::string> folders;  // each ending with "/"
  bool filt_do_not_mark_smaller_file_size = false;
  int64_t filt_smaller_file_size = 0;
  uint8_t filt_smaller_file_size_type = 0;  // 0 bytes, 1 KiB, 2 MiB
  bool filt_do_not_mark_bigger_file_size = false;
  int64_t filt_bigger_file_size = 0;
  uint8_t filt_bigger_file_size_type = 0;
  bool filt_do_not_mark_older_files = false;
  int32_t filt_older_files_date = 0;  // packed DOS date-time
  bool filt_do_not_mark_newer_files = false;
  int32_t filt_newer_files_date = 0;
  bool filt_do_not_mark_file_names = false;
  bool filt_do_not_mark_folder_names = false;
  uint8_t filter_date_older_type = 0;  // 0 created, 1 modified, 2 accessed
  uint8_t filter_date_newer_type = 0;
  uint8_t filter_mode = 0;  // 0 "Exclude matches", 1 "Include only matches"
};

// A size bound in bytes: value shifted by its unit (0 bytes, 1 KiB, 2 MiB); -1 for another unit.
int64_t SizeBound(int64_t value, uint8_t unit);

// Whether a list of "*.ext" items names the extension ext (".jpg", or "" for none), without
// regard to ASCII case.
bool ExtensionListed(const std::vector<std::string>& list, std::string_view ext);

}  // namespace quillane
