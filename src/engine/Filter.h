// TFilter: the user's scan filter. During the walk it decides, file by file, whether a file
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

class TFilter : public TScanFilter {
 public:
  explicit TFilter(int32_t today = 0);

  // Store a list text and rebuild its list (split at "|" only).
  void SetExcludeExt(const std::string& text);
  void SetExcludeFileNameWords(const std::string& text);
  void SetExcludeFolderNameWords(const std::string& text);

  // The file-name word test: a word occurs in the name without its extension (ASCII lowered),
  // or that name matches the word as a mask.
  bool NameMatches(const std::string& fileName) const;

  bool Enabled() const override { return EnableFilter; }
  int Mode() const override { return FilterMode; }
  bool Matches(const std::string& folder, const TSearchRec& entry) const override;
  const std::vector<std::string>& FilterFolders() const override { return Folders; }

  std::string FiltExcludeExt;
  std::string FiltExcludeFileNameWords;
  std::string FiltExcludeFolderNameWords;
  bool EnableFilter = false;
  std::vector<std::string> ExtList;
  std::vector<std::string> FileNameWordList;
  std::vector<std::string> FolderNameWordList;
  std::vector<std::string> Folders;  // each ending with "/"
  bool FiltDoNotMarkSmallerFileSize = false;
  int64_t FiltSmallerFileSize = 0;
  uint8_t FiltSmallerFileSizeType = 0;  // 0 bytes, 1 KiB, 2 MiB
  bool FiltDoNotMarkBiggerFileSize = false;
  int64_t FiltBiggerFileSize = 0;
  uint8_t FiltBiggerFileSizeType = 0;
  bool FiltDoNotMarkOlderFiles = false;
  int32_t FiltOlderFilesDate = 0;  // packed DOS date-time
  bool FiltDoNotMarkNewerFiles = false;
  int32_t FiltNewerFilesDate = 0;
  bool FiltDoNotMarkFileNames = false;
  bool FiltDoNotMarkFolderNames = false;
  uint8_t FilterDateOlderType = 0;  // 0 created, 1 modified, 2 accessed
  uint8_t FilterDateNewerType = 0;
  uint8_t FilterMode = 0;  // 0 "Exclude matches", 1 "Include only matches"
};

// A size bound in bytes: value shifted by its unit (0 bytes, 1 KiB, 2 MiB); -1 for another unit.
int64_t SizeBound(int64_t value, uint8_t unit);

// Whether a list of "*.ext" items names the extension ext (".jpg", or "" for none), without
// regard to ASCII case.
bool ExtensionListed(const std::vector<std::string>& list, std::string_view ext);

}  // namespace quillane
