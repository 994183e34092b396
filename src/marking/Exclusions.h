// The auto-check exclusions: files the rules must never mark, by extension, name words, size and
// date. Pure tests on the settings and one record.
#pragma once

#include <string_view>

#include "engine/FileRecord.h"
#include "engine/Settings.h"

namespace quillane {

// True when auto-check must leave this file alone; the first rule that holds decides.
bool IsExcludedFromAutoCheck(const Settings& settings, const FileRecord& record);

// The name-words test for a full path: a word occurs in the file name (without its extension,
// ASCII lowered) or that name matches the word as a mask. With "Match full path"
// ("DoNotMarkFolders") the words see the whole path (still without the extension).
bool MatchesExcludedNameWords(const Settings& settings, std::string_view full_path);

// The text a word list is tested against: the name or, with fullPath, the whole path, without
// the extension, ASCII lowered.
std::string WordsSubject(std::string_view path, bool full_path);

}  // namespace quillane
