// Runs one scan with a chosen compare method and reports the time of each phase, the pairs whose
// similarity was computed against all pairs, and the peak memory.
//
//   method_bench ROOT [equal|similar|names|size] [SIMILARITY] [--include-empty]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/PathOps.h"
#include "engine/ScanWorker.h"

namespace {

using Clock = std::chrono::steady_clock;
// The steps receive only the scan context, so the start of the comparison and the real method
// reach them through these globals.
Clock::time_point compare_start;
const quillane::MethodSteps* real = nullptr;

// This wrapper is always installed, so a method without a preprocess step is handled here instead.
void Preprocess(quillane::ScanContext& c) {
  if (real->preprocess != nullptr) real->preprocess(c);
}
// The time is stamped before handing over, which puts the walk and preprocessing on one side and
// the comparison on the other.
void Compare(quillane::ScanContext& c) {
  compare_start = Clock::now();
  real->compare(c);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quillane;
  if (argc < 2) {
    std::fprintf(
        stderr,
        "usage: method_bench ROOT [equal|similar|names|size] [SIMILARITY] [--include-empty]\n");
    return 2;
  }
  std::string method = argc > 2 ? argv[2] : "equal";
  const char* names[] = {"equal", "similar", "names", "size"};
  int mode = -1;
  // The position in names is cast to CompareMethod below, so the list must keep the enum's order;
  // "similar" gives 1.
  for (int i = 0; i < 4; ++i)
    if (method == names[i]) mode = i;
  if (mode < 0) return 2;
  Env& env = Env::Default();
  ScanOptions options;
  options.method = static_cast<CompareMethod>(mode);
  if (argc > 3) options.similarity = static_cast<float>(std::atof(argv[3]));
  for (int i = 2; i < argc; ++i)
    if (std::string(argv[i]) == "--include-empty") options.skip_empty_files = false;
  options.protect_system = false;
  // Must be set before Execute, since both wrappers call through it.
  real = CompareMethodFor(options.method);
  const MethodSteps timed{Preprocess, Compare};
  ScanResult results;
  results.AddFolder(AbsolutePath(argv[1], env.WorkingFolder()));
  FolderWalker walker(env);
  ScanWorker worker(results, options, walker, env);
  // The worker keeps a pointer, so timed has to live until Execute returns.
  worker.method_override = &timed;
  auto start = Clock::now();
  worker.Execute();
  auto end = Clock::now();
  const ScanCounters& counters = worker.Counters();
  // Held as a double so that n * (n - 1) / 2 cannot overflow an integer. 1000 records make 499500
  // pairs, and 4995 compared pairs print as 1.0000%.
  double n = counters.file_count.load();
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  std::printf("method %s, similarity %.1f, %u workers\n", method.c_str(), options.similarity,
              env.LogicalProcessors());
  std::printf("records            %.0f\n", n);
  std::printf("walk+preprocess s  %.3f\n",
              std::chrono::duration<double>(compare_start - start).count());
  double compare = std::chrono::duration<double>(end - compare_start).count();
  std::printf("compare s          %.3f\n", compare);
  std::printf("pairs compared     %llu of %.0f (%.4f%%)\n",
              static_cast<unsigned long long>(counters.compared_pairs.load()), n * (n - 1) / 2,
              n > 1 ? counters.compared_pairs.load() * 100.0 / (n * (n - 1) / 2) : 0.0);
  if (compare > 0)
    std::printf("pairs per second   %.0f\n", counters.compared_pairs.load() / compare);
  std::printf("groups             %zu\n", results.groups.size());
  // Linux gives ru_maxrss in KiB, so dividing by 1024 yields MiB.
  std::printf("peak RSS MiB       %.1f\n", u.ru_maxrss / 1024.0);
  return 0;
}
