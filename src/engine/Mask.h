// File masks: "*" any run of characters, "?" one character, "[...]" one character of a set
// ("[a-c]" ranges, "[!...]" or "[^...]" the complement). Letters compare without regard to
// ASCII case. Characters are Unicode code points; a byte that is not valid UTF-8 is one of its
// own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillane {

bool MatchesMask(std::string_view text, std::string_view mask);

// The word test of the filter, the exclusions and the quick check: true when a word (lowered in
// ASCII) occurs in the text (already lowered) or the whole text matches it as a mask. An empty
// word never matches by occurrence.
bool MatchesWord(std::string_view lowered_text, std::string_view word);
// MatchesWord for any word of the list.
bool MatchesAnyWord(std::string_view lowered_text, const std::vector<std::string>& words);

}  // namespace quillane
