// Path operations shared by the walker, the scan worker and the marking rules. Folders end
// with "/"; paths compare exactly, as POSIX file systems tell letter case apart.
#pragma once

#include <string>
#include <string_view>

#include "platform/Env.h"

namespace quillane {

// True when root is not empty and path starts with it.
bool IsPathUnder(std::string_view path, std::string_view root);

// A folder that is a symbolic link resolves to its canonical path with a trailing "/"; any other
// existing entry to path itself; a failure (no such entry, a dangling link) to "".
std::string ResolveLinkTarget(Env& env, const std::string& path);

enum class SpecialFolderKind { Profile, Desktop, Documents, Program };
// The folder with a trailing "/", or "" when the system cannot name it.
std::string SpecialFolder(Env& env, SpecialFolderKind id);

// The parent of a folder or file path, with a trailing "/" ("/" for the root).
std::string ParentFolder(std::string_view path);

// An absolute form of path without "." and ".." components and repeated separators, built
// from the text alone (links are not resolved). A relative path is taken from working_folder.
std::string AbsolutePath(std::string_view path, std::string_view working_folder);

}  // namespace quillane
