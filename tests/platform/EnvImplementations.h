// The Env implementations the contract suite runs against, with what it needs to know of each
// system: the hard names its file systems hold and where its trash keeps what it took.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Env.h"

namespace quillane {

struct Implementation {
  const char* name;
  std::function<Env&()> env;
  // Names that are hard for programs but valid on this system's file systems.
  std::vector<std::string> odd_names;
  // Where the trash that MoveToTrash used keeps the file it took (home_trash given); the
  // content found there, or nothing.
  std::function<std::vector<std::string>(const std::string& home_trash)> trash_contents;
  // Whether the trash takes a file whose path is beyond the system's limit; where it does not,
  // such a file stays where it is and the trash says why.
  bool trash_takes_long_paths;
};

// Names the implementation in test output.
inline void PrintTo(const Implementation& implementation, std::ostream* out) {
  *out << implementation.name;
}

std::vector<Implementation> SystemImplementations();

}  // namespace quillane
