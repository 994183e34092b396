// The folder walker's test fixture: a walker over a temporary tree that records what it reports.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/FolderWalker.h"
#include "engine/ParallelFor.h"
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

// The walker's rules hold alike for the walking thread alone (1) and with helper threads, which
// open the queued folders and read their first entries ahead of their turn.
class FolderWalkerThreadsTest : public FolderWalkerTest,
                                public ::testing::WithParamInterface<unsigned> {
 protected:
  FolderWalkerThreadsTest() {
    if (GetParam() > 1) {
      helpers_ = std::make_unique<ParallelFor>(GetParam());
      walker_.parallel = helpers_.get();
    }
  }
  std::unique_ptr<ParallelFor> helpers_;
};

}  // namespace quillane
