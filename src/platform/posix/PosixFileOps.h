// The file actions of the POSIX platform: the freedesktop.org trash, and facts about the
// storage that holds a path.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Env.h"

namespace quillane {

// Moves the entry name of the open folder dir_fd (opened as folder_path) into its trash; see
// Env::MoveToTrash.
int PosixMoveEntryToTrash(int dir_fd, const std::string& folder_path, const std::string& name,
                          const std::string& home_trash);
int PosixMoveToTrash(const std::string& path, const std::string& home_trash);
DriveKind PosixDriveKind(const std::string& path);
int PosixFreeSpace(const std::string& path, int64_t& bytes);

}  // namespace quillane
