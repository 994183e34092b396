#include "engine/Filter.h"

#include <algorithm>

#include "engine/DImage.h"
#include "engine/DosDateTime.h"
#include "engine/Mask.h"
#include "engine/PathOps.h"
#include "engine/Text.h"

namespace quillane {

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

bool ExtensionListed(const std::vector<std::string>& list, std::string_view ext) {
  for (const std::string& item : list)
    if (item.size() == ext.size() + 1 && item[0] == '*' &&
        EqualsIgnoringAsciiCase(std::string_view(item).substr(1), ext))
      return true;
  return false;
}

TFilter::TFilter(int32_t today) : FiltOlderFilesDate(today), FiltNewerFilesDate(today) {}

void TFilter::SetExcludeExt(const std::string& text) {
  FiltExcludeExt = text;
  ExtList = SplitBar(text);
}

void TFilter::SetExcludeFileNameWords(const std::string& text) {
  FiltExcludeFileNameWords = text;
  FileNameWordList = SplitBar(text);
}

void TFilter::SetExcludeFolderNameWords(const std::string& text) {
  FiltExcludeFolderNameWords = text;
  FolderNameWordList = SplitBar(text);
}

bool TFilter::NameMatches(const std::string& fileName) const {
  size_t dot = fileName.rfind('.');
  std::string base = LowerAscii(dot == std::string::npos ? fileName : fileName.substr(0, dot));
  return MatchesAnyWord(base, FileNameWordList);
}

namespace {

int32_t EntryDate(const TSearchRec& entry, uint8_t type) {
  switch (type) {
    case dtModified:
      return DosDateTimeFromUtc(entry.Info.ModifiedUtc);
    case dtAccessed:
      return DosDateTimeFromUtc(entry.Info.AccessedUtc);
    default:
      return DosDateTimeFromUtc(entry.Info.CreatedUtc);
  }
}

}  // namespace

bool TFilter::Matches(const std::string& folder, const TSearchRec& entry) const {
  // The folder list and the folder-name words are one criterion: "the file's folder".
  bool folderCriterion = !Folders.empty() || FiltDoNotMarkFolderNames;
  bool folderHit = std::any_of(Folders.begin(), Folders.end(),
                               [&](const std::string& f) { return IsPathUnder(folder, f); });
  if (!folderHit && FiltDoNotMarkFolderNames)
    folderHit = MatchesAnyWord(LowerAscii(folder), FolderNameWordList);
  size_t dot = entry.Name.rfind('.');
  bool extHit =
      ExtensionListed(ExtList, dot == std::string::npos ? std::string_view()
                                                        : std::string_view(entry.Name).substr(dot));
  bool nameHit = FiltDoNotMarkFileNames && NameMatches(entry.Name);
  int64_t size = entry.Info.Size;
  int64_t smaller = SizeBound(FiltSmallerFileSize, FiltSmallerFileSizeType);
  bool smallerHit =
      FiltDoNotMarkSmallerFileSize && FiltSmallerFileSize > 0 && smaller >= 0 && size < smaller;
  int64_t bigger = SizeBound(FiltBiggerFileSize, FiltBiggerFileSizeType);
  bool biggerHit = FiltDoNotMarkBiggerFileSize && bigger >= 0 && size > bigger;
  // Dates compare as unsigned values, which is their chronological order.
  bool olderHit = FiltDoNotMarkOlderFiles &&
                  DosDateBefore(EntryDate(entry, FilterDateOlderType), FiltOlderFilesDate);
  bool newerHit = FiltDoNotMarkNewerFiles &&
                  DosDateBefore(FiltNewerFilesDate, EntryDate(entry, FilterDateNewerType));

  if (FilterMode == 0)
    return folderHit || extHit || nameHit || smallerHit || biggerHit || olderHit || newerHit;
  int active = (folderCriterion ? 1 : 0) + (!ExtList.empty() ? 1 : 0) +
               (FiltDoNotMarkFileNames ? 1 : 0) + (FiltDoNotMarkSmallerFileSize ? 1 : 0) +
               (FiltDoNotMarkBiggerFileSize ? 1 : 0) + (FiltDoNotMarkOlderFiles ? 1 : 0) +
               (FiltDoNotMarkNewerFiles ? 1 : 0);
  int met = (folderHit ? 1 : 0) + (extHit ? 1 : 0) + (nameHit ? 1 : 0) + (smallerHit ? 1 : 0) +
            (biggerHit ? 1 : 0) + (olderHit ? 1 : 0) + (newerHit ? 1 : 0);
  return met == active;
}

}  // namespace quillane
