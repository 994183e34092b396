// Helpers of the file helpers' tests: files as the action checks hand them over.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "actions/ActionChecks.h"
#include "platform/Env.h"
#include "platform/PathStyle.h"

namespace quillane {

namespace fs = std::filesystem;

inline bool Exists(const std::string& p) {
  return fs::exists(fs::symlink_status(p));
}

inline std::unique_ptr<FolderHandle> Folder(Env& env, const std::string& path) {
  std::unique_ptr<FolderHandle> folder;
  EXPECT_EQ(env.OpenFolderHandle(path, folder), 0) << path;
  return folder;
}

// A file as the checks hand it to the actions.
inline CheckedFile Checked(Env& env, const std::string& path) {
  CheckedFile c;
  size_t slash = NativePathStyle().LastSeparator(path);
  c.folder = Folder(env, path.substr(0, slash + 1));
  c.name = path.substr(slash + 1);
  EXPECT_EQ(c.folder->StatEntry(c.name, c.info), 0) << path;
  c.verdict = Verdict::Go;
  return c;
}

inline size_t Entries(const std::string& folder) {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace quillane
