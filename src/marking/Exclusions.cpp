#include "marking/Exclusions.h"

#include "engine/DosDateTime.h"
#include "engine/Filter.h"
#include "engine/Mask.h"
#include "engine/Text.h"

namespace quillane {

std::string WordsSubject(std::string_view path, bool fullPath) {
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  size_t nameEnd = dot == std::string_view::npos ? path.size() : path.size() - (name.size() - dot);
  std::string_view subject =
      fullPath ? path.substr(0, nameEnd)
               : name.substr(0, dot == std::string_view::npos ? name.size() : dot);
  return LowerAscii(subject);
}

bool MatchesExcludedNameWords(const TSettings& settings, std::string_view fullPath) {
  return MatchesAnyWord(WordsSubject(fullPath, settings.DoNotMarkFolders),
                        settings.ExcludeFileNameWordsList);
}

bool IsExcludedFromAutoCheck(const TSettings& s, const TDImage& r) {
  if (ExtensionListed(s.ExcludeExtList, r.ExtView())) return true;
  if (s.DoNotMarkFileNames && MatchesExcludedNameWords(s, r.FullPath())) return true;
  if (s.DoNotMarkSmallerFileSize && s.SmallerFileSize > 0) {
    int64_t bound = SizeBound(s.SmallerFileSize, s.SmallerFileSizeType);
    if (bound >= 0 && r.Size < bound) return true;
  }
  if (s.DoNotMarkBiggerFileSize && s.BiggerFileSize > 0) {
    int64_t bound = SizeBound(s.BiggerFileSize, s.BiggerFileSizeType);
    if (bound >= 0 && r.Size > bound) return true;
  }
  // Dates compare as unsigned values: their chronological order.
  if (s.DoNotMarkOlderFiles && DosDateBefore(r.DateOf(s.ExcludeDateOlderType), s.OlderFilesDate))
    return true;
  if (s.DoNotMarkNewerFiles && DosDateBefore(s.NewerFilesDate, r.DateOf(s.ExcludeDateNewerType)))
    return true;
  return false;
}

}  // namespace quillane
