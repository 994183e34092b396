// Helpers of the Windows platform: text between UTF-8 (inside the program) and UTF-16 (the
// system's wide calls), the long-path form every call receives, and system error codes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Env.h"

namespace quillane {

std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

// The form a wide call receives: "\\?\C:\dir\file" or "\\?\UNC\server\share\file", with either
// separator accepted in path, "." and ".." resolved, so that paths over MAX_PATH work. A
// relative path is taken from the working folder.
std::wstring LongPath(const std::string& path);
// A path the system gave back, without its long-path prefix ("\\?\UNC\" becomes "\\").
std::string ShortForm(std::wstring_view path);

// folder + name with one separator between them (either separator counts as one).
std::string JoinPath(const std::string& folder, const std::string& name);

// The error value the core sees for a system error code: the matching errno where the core acts
// on one (a name that exists, a missing file, another volume ...), else the code itself, marked
// so that it cannot be mistaken for an errno value.
int ErrnoFromWin32(DWORD code);
inline int LastError() { return ErrnoFromWin32(GetLastError()); }

// Seconds and nanoseconds since 1970 from a FILETIME.
void FromFileTime(const FILETIME& time, int64_t& seconds, int64_t& nanoseconds);
FILETIME ToFileTime(int64_t seconds, int64_t nanoseconds);

// Information on an open handle (files and folders alike).
int InfoFromHandle(HANDLE handle, FileInfo& info);
// Whether a reparse point of this tag leads to another entry (a symbolic link or a junction).
bool IsLinkReparseTag(DWORD tag);

}  // namespace quillane
