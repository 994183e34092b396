// The marking commands of the user: quick check by criteria and the commands on selected (or
// all) records. Every mark set here is a user mark (State 2). A command that may undo user
// marks first returns the question the caller must ask; the command itself changes the states
// and tells whether anything changed (the project is then modified).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/DFinder.h"
#include "engine/Settings.h"

namespace quillane {

using TSelection = std::vector<TDImage*>;

// Every record of every group, in group order.
TSelection AllRecords(const TDFinder& finder);

bool SelectionHasUserMark(const TSelection& selection);

// "Check Selected": every record gets 2. No question.
bool CheckSelected(const TSelection& selection);

std::optional<std::string> UncheckSelectedQuestion(const TSelection& selection);
// "Uncheck Selected": every record gets 0.
bool UncheckSelected(const TSelection& selection);

std::optional<std::string> InvertSelectedQuestion(const TSelection& selection);
// "Invert Selected": a marked record becomes 0, an unmarked one 2.
bool InvertSelected(const TSelection& selection);

std::optional<std::string> CheckAllExceptExcludedQuestion(const TSelection& selection);
// "Check All Except Excluded": 2 for every record that is neither excluded by the rules nor in
// a folder flagged "exclude from auto-check", 0 for the others.
bool CheckAllExceptExcluded(const TDFinder& finder, const TSettings& settings);

std::optional<std::string> UncheckAllQuestion(const TDFinder& finder);
// "Uncheck All": every record gets 0.
bool UncheckAll(const TDFinder& finder);

// "Check All Except First in Group": the first record of each group 0, the others 2.
bool CheckAllExceptFirst(const TDFinder& finder);

// The quick check's criteria: true when the record meets every active one (folders: the file
// lies in one of the folders or below; extensions; sizes and dates with their units and date
// types; name words, which see the full path with "QuickMatchFullPath"). With no active
// criterion nothing meets them.
bool MeetsQuickCheck(const TSettings& settings, const TDImage& record);
// "Check" (2) and "Uncheck" (0) of the quick check for the records that meet the criteria.
bool QuickCheck(const TDFinder& finder, const TSettings& settings, bool check);

}  // namespace quillane
