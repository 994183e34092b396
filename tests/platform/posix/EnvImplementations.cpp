/*
 * Gives the contract suite the default Env, paired with a reader that returns the trashed files'
 * contents and checks that each has its info record.
 */
#include "EnvImplementations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/TempTree.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;

// The freedesktop.org trash: "files/" holds the files, "info/" one ".trashinfo" each.
std::vector<std::string> FreedesktopTrashContents(const std::string& home_trash) {
  std::vector<std::string> out;
  // home_trash must end in a slash; a missing folder counts as empty, since iterating it would
  // throw.
  if (!fs::exists(home_trash + "files")) return out;
  for (const auto& e : fs::directory_iterator(home_trash + "files")) {
    EXPECT_TRUE(fs::exists(home_trash + "info/" + e.path().filename().string() + ".trashinfo"))
        << e.path();
    std::string content;
    Env::Default().ReadWholeFile(e.path().string(), 1 << 20, content);
    out.push_back(content);
  }
  // Directory iteration order is unspecified, so sorting makes the result comparable.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::vector<Implementation> SystemImplementations() {
  return {{"System", []() -> Env& { return Env::Default(); }, test::OddNames(),
           FreedesktopTrashContents, true}};
}

}  // namespace quillane
