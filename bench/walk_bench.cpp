// Walks a folder tree the way a scan does (every file becomes a record) and reports the speed of
// the walk and the memory each record costs.
//
//   walk_bench ROOT
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/PathOps.h"
#include "engine/ScanWorker.h"

namespace {

using Clock = std::chrono::steady_clock;

long PeakRssKb() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The second number in statm is the resident page count, turned into KiB by taking a page as 4
// KiB: 500 pages give 2000. If the file cannot be opened or parsed, the result is 0.
long CurrentRssKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4;
}

Clock::time_point walk_end;
size_t records = 0;
long rss_after_walk = 0;

// Takes the place of the method's preprocess step. The clock is read first, so reading the memory
// figure does not count as walking.
void AfterWalk(quillane::ScanContext& context) {
  walk_end = Clock::now();
  records = context.results.files.size();
  rss_after_walk = CurrentRssKb();
}
void NoComparison(quillane::ScanContext&) {}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: walk_bench ROOT\n");
    return 2;
  }
  using namespace quillane;
  Env& env = Env::Default();
  ScanOptions options;
  options.method = CompareMethod::EqualContent;  // records enter the size index
  options.skip_empty_files = false;
  options.protect_system = false;
  ScanResult results;
  results.AddFolder(AbsolutePath(argv[1], env.WorkingFolder()));
  FolderWalker walker(env);
  const MethodSteps method{AfterWalk, NoComparison};
  // Taken before the worker exists, so whatever it allocates and still holds after the walk is
  // spread over the records too.
  long baseline = CurrentRssKb();
  ScanWorker worker(results, options, walker, env);
  worker.method_override = &method;
  auto start = Clock::now();
  worker.Execute();
  // Ends at the moment AfterWalk stored, not when Execute returned.
  double seconds = std::chrono::duration<double>(walk_end - start).count();
  long peak = PeakRssKb();
  std::printf("files          %zu\n", records);
  std::printf("walk seconds   %.3f\n", seconds);
  std::printf("files/second   %.0f\n", records / seconds);
  std::printf("peak RSS       %.1f MiB\n", peak / 1024.0);
  std::printf("RSS after walk %.1f MiB\n", rss_after_walk / 1024.0);
  // Guards the division. Growth of 20000 KiB over 100000 records prints 204.8.
  if (records > 0)
    std::printf("bytes/record   %.1f (RSS after the walk less the RSS before, per record)\n",
                (rss_after_walk - baseline) * 1024.0 / records);
  return 0;
}
