// Commands on single records of the results: rename on disk, take records or whole groups out of
// the results, and send files to the trash.
#pragma once

#include <string>
#include <vector>

#include "engine/ScanResult.h"
#include "engine/Status.h"
#include "platform/Env.h"

namespace quillane {

inline constexpr const char* kRemoveFromListQuestion =
    "Do you want to remove the selected items from the list (no files will be deleted)?";
inline constexpr const char* kDeleteFromDiskQuestion =
    "Do you want to delete the selected file(s) from disk?";
inline constexpr const char* kRemoveGroupQuestion =
    "Do you want to remove the selected item's group from the list (no files will be deleted)?";

// Renames the record's file on disk to new_name + new_ext in the same folder (never over another
// file), then relocates the record. On failure nothing has changed, and the status says why.
Status RenameRecord(Env& env, FileRecord& record, const std::string& new_name,
                    const std::string& new_ext);

// Takes the records out of their groups and out of the results (no file is touched).
void RemoveRecords(ScanResult& results, const std::vector<FileRecord*>& selection);
// Takes the groups of the records, with all their records, out of the results.
void RemoveGroupsOf(ScanResult& results, const std::vector<FileRecord*>& selection);
// Sends each file to the trash, then takes its record out of the results whatever the trash
// said (a file that stays on disk simply leaves the list).
void DeleteFromDisk(Env& env, ScanResult& results, const std::vector<FileRecord*>& selection);

}  // namespace quillane
