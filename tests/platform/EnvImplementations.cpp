/*
 * Offers the contract suite the default Env, with its trash behaviour supplied by test support
 * helpers.
 */
#include "EnvImplementations.h"

#include "support/TempTree.h"

namespace quillane {

std::vector<Implementation> SystemImplementations() {
  return {{"System", []() -> Env& { return Env::Default(); }, test::OddNames(), test::TrashContents,
           test::TrashTakesLongPaths()}};
}

}  // namespace quillane
