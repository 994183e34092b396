// Open files and folders of the Windows platform.
#pragma once

#include <memory>
#include <string>

#include "platform/Env.h"

namespace quillane {

// Opens a regular file for reading, never through a link at its last component; other programs
// may keep reading, writing and renaming it meanwhile.
int WinOpenForReading(const std::string& path, std::unique_ptr<ReadableFile>& file);
int WinOpenFolderHandle(const std::string& path, std::unique_ptr<FolderHandle>& folder);
// Starts an atomic file for path; a symbolic link at path is written through to its target.
int WinCreateAtomicFile(const std::string& path, std::unique_ptr<AtomicFile>& file);
// Renames without replacing (EEXIST) unless replace; EXDEV across volumes.
int WinRename(const std::string& from, const std::string& to, bool replace);
// Moves a file into the Recycle Bin; a file the bin cannot take is left where it is.
int WinMoveToRecycleBin(const std::string& path);
// Information on path; follow_links decides whether a link describes itself or its target.
int WinStat(const std::string& path, bool follow_links, FileInfo& info);

}  // namespace quillane
