// The marking commands of the user: quick check by criteria and the commands on selected (or
// all) records. Every mark set here is a user mark (Mark::ByUser). A command that may undo user
// marks first returns the question the caller must ask; the command itself changes the marks
// and tells whether anything changed (the project is then modified).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/ScanResult.h"
#include "marking/MarkingOptions.h"

namespace quillane {

using Selection = std::vector<FileRecord*>;

// Every record of every group, in group order.
Selection AllRecords(const ScanResult& results);

bool SelectionHasUserMark(const Selection& selection);

// "Check Selected": every record gets a user mark. No question.
bool CheckSelected(const Selection& selection);

std::optional<std::string> UncheckSelectedQuestion(const Selection& selection);
// "Uncheck Selected": every record loses its mark.
bool UncheckSelected(const Selection& selection);

std::optional<std::string> InvertSelectedQuestion(const Selection& selection);
// "Invert Selected": a marked record loses its mark, an unmarked one gets a user mark.
bool InvertSelected(const Selection& selection);

std::optional<std::string> CheckAllExceptExcludedQuestion(const Selection& selection);
// "Check All Except Excluded": a user mark for every record that is neither excluded by the
// rules nor in a folder flagged "exclude from auto-check", no mark for the others.
bool CheckAllExceptExcluded(const ScanResult& results, const MarkingOptions& options);

std::optional<std::string> UncheckAllQuestion(const ScanResult& results);
// "Uncheck All": every record loses its mark.
bool UncheckAll(const ScanResult& results);

// "Check All Except First in Group": the first record of each group unmarked, the others
// marked by the user.
bool CheckAllExceptFirst(const ScanResult& results);

// The quick check's criteria: true when the record meets every active one (folders: the file
// lies in one of the folders or below; extensions; sizes and dates with their units and date
// kinds; name words, which see the full path with "QuickMatchFullPath"). With no active
// criterion nothing meets them.
bool MeetsQuickCheck(const MarkingOptions& options, const FileRecord& record);
// "Check" (user marks) and "Uncheck" of the quick check for the records that meet the criteria.
bool QuickCheck(const ScanResult& results, const MarkingOptions& options, bool check);

}  // namespace quillane
