// The file actions of the POSIX platform: the freedesktop.org trash, and facts about the
// storage that holds a path.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Env.h"

namespace quillane {

// Moves the entry name of the open folder dirFd (opened as folderPath) into its trash; see
// TEnv::MoveToTrash.
int PosixMoveEntryToTrash(int dirFd, const std::string& folderPath, const std::string& name,
                          const std::string& homeTrash);
int PosixMoveToTrash(const std::string& path, const std::string& homeTrash);
TDriveKind PosixDriveKind(const std::string& path);
int PosixFreeSpace(const std::string& path, int64_t& bytes);

}  // namespace quillane
