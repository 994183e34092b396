// Walks a folder tree the way a scan does (every file becomes a record) and reports the speed of
// the walk and the memory each record costs.
//
//   walk_bench ROOT
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/DFinderThread.h"
#include "engine/PathOps.h"

namespace {

using Clock = std::chrono::steady_clock;

long PeakRssKb() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

long CurrentRssKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4;
}

Clock::time_point walkEnd;
size_t records = 0;
long rssAfterWalk = 0;

void AfterWalk(quillane::TScanContext& context) {
  walkEnd = Clock::now();
  records = context.Finder.Files.size();
  rssAfterWalk = CurrentRssKb();
}
void NoComparison(quillane::TScanContext&) {}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: walk_bench ROOT\n");
    return 2;
  }
  using namespace quillane;
  TEnv& env = TEnv::Default();
  TSettings settings(env);
  settings.FindMode = 0;  // records enter the size index, as in an equal-content scan
  settings.SkipZeroFiles = false;
  settings.ProtectSysFiles = false;
  TDFinder finder;
  finder.AddFolder(AbsolutePath(argv[1], env.WorkingFolder()));
  TFindFile walker(env);
  const TCompareMethod method{AfterWalk, NoComparison};
  long baseline = CurrentRssKb();
  TDFinderThread worker(finder, settings, walker, env);
  worker.MethodOverride = &method;
  auto start = Clock::now();
  worker.Execute();
  double seconds = std::chrono::duration<double>(walkEnd - start).count();
  long peak = PeakRssKb();
  std::printf("files          %zu\n", records);
  std::printf("walk seconds   %.3f\n", seconds);
  std::printf("files/second   %.0f\n", records / seconds);
  std::printf("peak RSS       %.1f MiB\n", peak / 1024.0);
  std::printf("RSS after walk %.1f MiB\n", rssAfterWalk / 1024.0);
  if (records > 0)
    std::printf("bytes/record   %.1f (RSS after the walk less the RSS before, per record)\n",
                (rssAfterWalk - baseline) * 1024.0 / records);
  return 0;
}
