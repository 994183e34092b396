// The folder walker's test fixture: a walker over a temporary tree that records what it reports.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/FolderWalker.h"
#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {

using test::FaultEnv;
using test::TempTree;

class FolderWalkerTest : public ::testing::Test {
 protected:
  FolderWalkerTest() : walker_(env_) {
    walker_.recurse = true;
    walker_.filters = {"*.*"};
    walker_.on_new_file_event = [this](const SharedText& folder, const WalkEntry& entry) {
      reported_.push_back(std::string(folder.View()) + entry.name);
      sizes_.push_back(entry.info.size);
    };
    walker_.on_new_path = [this](FolderWalker&, const std::string& path, size_t) {
      folders_.push_back(path);
    };
  }
  void Walk(std::vector<std::string> roots = {}) {
    if (roots.empty()) roots = {tree_.Root()};
    walker_.folders = roots;
    walker_.Execute();
  }
  bool Reported(const std::string& relative) const {
    return std::count(reported_.begin(), reported_.end(), tree_.Path(relative)) == 1;
  }
  TempTree tree_;
  FaultEnv env_;
  FolderWalker walker_;
  std::vector<std::string> reported_;
  std::vector<int64_t> sizes_;
  std::vector<std::string> folders_;
};

}  // namespace quillane
