// What the program writes that differs from system to system, as the tests expect it: the
// error part of the action log's lines, and the path a move or copy keeping the folder
// structure gives a file.
#pragma once

#include <cstdio>
#include <string>

#include "platform/Env.h"
#include "platform/PathStyle.h"

namespace quillane::test {

// " ( Error code: 0x...; Message: ... )" for an error the core acts on (an errno value).
inline std::string ErrorPart(int error) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(SystemErrorCode(error)));
  return std::string(" ( Error code: 0x") + hex + "; Message: " + ErrorText(error) + " )";
}

// A path without its root (drive, share or "/"), from the separator that ends the root: what a
// move or copy that keeps the folder structure puts below the target folder.
inline std::string Unrooted(const std::string& path) {
  return path.substr(NativePathStyle().RootLength(path) - 1);
}

}  // namespace quillane::test
