// The file actions of the POSIX platform: renames that never replace, the freedesktop.org trash,
// and facts about the storage that holds a path.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Env.h"

namespace quillane {

int PosixRenameNoReplace(const std::string& from, const std::string& to);
int PosixMoveToTrash(const std::string& path, const std::string& homeTrash, TEnv& env);
TDriveKind PosixDriveKind(const std::string& path);
int PosixFreeSpace(const std::string& path, int64_t& bytes);

}  // namespace quillane
