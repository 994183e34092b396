// How the command line prints results: a listing for people (control characters escaped, so no
// name can pass for another line), NUL-separated paths and JSON for scripts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/CliOptions.h"
#include "engine/ScanResult.h"

namespace quillane {

// A name or path for a line of text: line breaks, tabs, other control characters (C1 ones, as
// UTF-8 holds them, byte by byte: \xc2\x9b) and (on POSIX, where it can be part of a name) the
// backslash escaped (\n, \t, \r, \\, \x1b ...); every other byte as it is.
std::string EscapeControl(std::string_view text);

// A JSON string (quotes included) of bytes: valid UTF-8 as it is, control characters escaped,
// and each byte that is no UTF-8 as \udcXX (the low surrogate of 0xDC00 + the byte, as Python's
// "surrogateescape" decodes it), so that the exact bytes can be restored.
std::string JsonString(std::string_view bytes);

// Whether a listing with this filter shows the group's file at index.
bool Shown(const DuplicateGroup& group, size_t index, const ListingFilter& filter);

// Prints every group in the chosen form, its files as the filter says. False when the output
// could not be written (a full disk, a closed pipe).
bool PrintGroups(const ScanResult& results, Listing listing, const ListingFilter& filter,
                 std::FILE* out);

// The summary line after the groups: "N duplicate groups found, M duplicate files (B bytes);
// keeping one file per group would free S." with groups_word in place of "duplicate groups
// found".
void PrintTotals(const ScanResult& results, std::string_view groups_word, std::FILE* err);

}  // namespace quillane
