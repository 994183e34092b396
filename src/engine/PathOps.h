// Path operations shared by the walker, the scan worker and the marking rules. Folders end
// with the system's separator; paths compare as the system compares them (see PathStyle).
#pragma once

#include <string>
#include <string_view>

#include "engine/Status.h"
#include "platform/Env.h"
#include "platform/PathStyle.h"

namespace quillane {

// True when both name the same path as the system compares paths.
inline bool SamePath(std::string_view a, std::string_view b,
                     const PathStyle& style = NativePathStyle()) {
  return style.Equal(a, b);
}

// True when root is not empty and path starts with it.
bool IsPathUnder(std::string_view path, std::string_view root,
                 const PathStyle& style = NativePathStyle());

// A folder that is a symbolic link resolves to its canonical path with a trailing separator; any
// other existing entry to path itself; a failure (no such entry, a dangling link) to "".
std::string ResolveLinkTarget(Env& env, const std::string& path);

// Whether a folder the user names may join a folder list: it must exist and be a folder (a link
// to one counts). folder receives it absolute (taken from working_folder when relative), spelled
// as the user gave it, a link kept as a link, with a trailing separator. A refusal says why: "not
// a folder", or the system's text with its code.
Status FolderToAdd(Env& env, std::string_view given, std::string_view working_folder,
                   std::string& folder);

enum class SpecialFolderKind { Profile, Desktop, Documents, Program };
// The folder with a trailing separator, or "" when the system cannot name it.
std::string SpecialFolder(Env& env, SpecialFolderKind id);

// The parent of an absolute folder or file path, with a trailing separator (the root for the
// root itself).
std::string ParentFolder(std::string_view path, const PathStyle& style = NativePathStyle());

// An absolute form of path without "." and ".." components and repeated separators, built
// from the text alone (links are not resolved), spelled with the style's separator. A relative
// path is taken from working_folder (on Windows a path that starts with one separator from
// working_folder's drive). Windows roots read "C:\" and "\\server\share\"; the long-path
// prefix "\\?\" is dropped.
std::string AbsolutePath(std::string_view path, std::string_view working_folder,
                         const PathStyle& style = NativePathStyle());

}  // namespace quillane
