#include "EnvImplementations.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "support/TempTree.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;

// The Recycle Bin's files that came from the test's own tree (the folder holding home_trash's
// "data/Trash/"): the bin is shared by every test. Under Wine the bin is the freedesktop.org
// trash of the Unix side ($XDG_DATA_HOME/Trash, reached through drive Z:), whose ".trashinfo"
// files name where each file came from; the shell's own view of the bin cannot be listed there.
std::vector<std::string> RecycleBinContents(const std::string& home_trash) {
  std::vector<std::string> out;
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home == nullptr) return out;
  std::string tree = home_trash.substr(0, home_trash.rfind("data/Trash/"));
  while (!tree.empty() && (tree.back() == '/' || tree.back() == '\\'))
    tree.pop_back();
  const std::string tree_name = "/" + tree.substr(tree.find_last_of("/\\") + 1) + "/";
  const std::string trash = std::string("Z:") + data_home + "/Trash/";
  if (!fs::exists(test::NativePath(trash + "info"))) return out;
  for (const auto& e : fs::directory_iterator(test::NativePath(trash + "info"))) {
    const std::u8string info_name = e.path().filename().u8string();
    std::string info;
    Env::Default().ReadWholeFile(trash + "info/" + std::string(info_name.begin(), info_name.end()),
                                 1 << 20, info);
    if (info.find(tree_name) == std::string::npos) continue;
    const std::string name(info_name.begin(), info_name.end() - std::string_view(".trashinfo").size());
    std::string content;
    Env::Default().ReadWholeFile(trash + "files/" + name, 1 << 20, content);
    out.push_back(content);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::vector<Implementation> SystemImplementations() {
  // The Recycle Bin takes nothing beyond MAX_PATH.
  return {{"System", []() -> Env& { return Env::Default(); }, test::OddNames(), RecycleBinContents,
           false}};
}

}  // namespace quillane
