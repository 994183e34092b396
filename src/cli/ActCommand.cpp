#include <atomic>
#include <chrono>
#include <csignal>
#include <string>

#include "actions/ActionRun.h"
#include "cli/Listing.h"
#include "cli/ScanCommand.h"
#include "engine/PathOps.h"
#include "engine/Text.h"
#include "persistence/Project.h"
#include "session/ActionSession.h"
#include "session/Settings.h"

namespace quillane {
namespace {

// A lock-free atomic, which a signal handler may set, and which runs of the command in other
// threads (as the tests make) may share.
std::atomic<int> stop_requested{0};
static_assert(std::atomic<int>::is_always_lock_free);
extern "C" void OnActInterrupt(int) {
  stop_requested = 1;
  std::signal(SIGINT, SIG_DFL);
}

// The question as the command line shows it: the box's line breaks as plain ones.
std::string Plain(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

// Asks on the terminal; --yes answers yes.
bool Ask(const std::string& question, const ActArgs& options, CliIo& io) {
  std::fprintf(io.err, "%s [y/N] ", Plain(question).c_str());
  if (options.yes) {
    std::fprintf(io.err, "y\n");
    return true;
  }
  std::fflush(io.err);
  char line[64];
  if (std::fgets(line, sizeof line, io.in) == nullptr) return false;
  std::string answer = TrimBlanks(line);
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

int Declined(CliIo& io) {
  std::fprintf(io.err, "quillane-cli: nothing was done.\n");
  return 1;
}

}  // namespace

int RunActCommand(const ActArgs& options, Env& env, CliIo& io) {
  const std::string path = AbsolutePath(options.project, env.WorkingFolder());
  // Two runs on one project take turns: each reads what the other saved. The lock is beside the
  // file itself, so that two names of one project share it.
  std::string real = path;
  if (env.CanonicalPath(path, real) != 0) real = path;
  std::unique_ptr<FileLock> lock;
  if (!options.dry_run) {
    if (int err = env.LockFile(real + ".lock", lock); err != 0) {
      std::fprintf(io.err, "quillane-cli: cannot lock \"%s\": %s\n", EscapeControl(path).c_str(),
                   ErrorText(err).c_str());
      return 1;
    }
  }
  Settings settings(env);
  if (options.use_stored_settings)
    LoadSettings(settings, SettingsStore(env, SettingsStore::DefaultPath(env)), env);
  ScanResult results;
  std::string loaded;
  if (!LoadProjectOrReport(options.project, env, results, settings.scan, loaded, io)) return 1;
  if (MarkedCount(results) == 0) {
    std::fprintf(io.err, "quillane-cli: %s\n", kNoFilesChecked);
    return 1;
  }

  ActionRequest request;
  request.actions = settings.actions;
  request.actions.action = *options.action;
  request.actions.keep_folder_structure = !options.flat;
  request.actions.delete_empty_folders = options.delete_empty_folders;
  request.actions.priority = settings.scan.priority;
  request.actions.target_folder = options.target;
  request.scan = settings.scan;
  request.drop_single_file_groups = settings.marking.drop_single_file_groups;
  request.project_path = loaded;
  request.other_runs = options.no_wait ? OtherRuns::Refuse : OtherRuns::Wait;
  ActionSession session(env, results, std::move(request));

  // One plan: printed by the dry run and for the question, carried out by the run.
  auto print_plan = [&] {
    for (const ActionStep& step : session.Plan().steps)
      std::fprintf(io.out, "%s\n", EscapeControl(DescribeStep(step)).c_str());
    std::fflush(io.out);
  };
  if (options.dry_run) {
    // Every check that changes nothing runs now: the lines are what the run would do.
    for (const std::string& line : session.DryRun())
      std::fprintf(io.out, "%s\n", EscapeControl(line).c_str());
    return 0;
  }
  if (!options.yes && !io.input_is_terminal) {
    std::fprintf(io.err,
                 "quillane-cli: not acting without --yes: standard input is not a terminal to ask "
                 "on (--dry-run shows what would happen)\n");
    return 2;
  }
  if (!options.yes) print_plan();

  // The session asks what the run needs; the terminal answers (no folder picker here).
  const Readiness ready = session.Prepare([&](const ActionQuestion& q) {
    ActionAnswer answer;
    switch (q.kind) {
      case QuestionKind::Refusal:
        std::fprintf(io.err, "quillane-cli: %s\n", q.text.c_str());
        break;
      case QuestionKind::ChooseFolder:
        break;
      default:
        answer.go_on = Ask(q.text, options, io);
    }
    return answer;
  });
  if (ready == Readiness::Declined) return Declined(io);
  if (ready == Readiness::Refused) return 1;

  // What was done goes to standard output, file by file; problems to standard error.
  ActionHooks hooks;
  hooks.log = [&](const std::string& line) {
    if (line.empty()) return;
    std::fprintf(io.err, "%s\n", EscapeControl(line).c_str());
    std::fflush(io.err);
  };
  hooks.done = [&](const ActionStep& step) {
    std::fprintf(io.out, "%s\n", EscapeControl(DescribeDone(step)).c_str());
    std::fflush(io.out);
  };
  stop_requested = 0;
  auto previous = std::signal(SIGINT, OnActInterrupt);
  session.Start(std::move(hooks));
  // The signal handler only sets the flag; the run is stopped from here.
  while (!session.WaitFor(std::chrono::milliseconds(100)))
    if (stop_requested != 0) session.Stop();
  const ActionEnd end = session.Finish();
  std::signal(SIGINT, previous == SIG_ERR ? SIG_DFL : previous);

  // What is left (failed, changed, or not reached) stays marked in the project.
  if (!end.saved.Ok()) {
    std::fprintf(io.err, "quillane-cli: cannot save \"%s\": %s\n", EscapeControl(loaded).c_str(),
                 ErrorText(end.saved.Code()).c_str());
    return 1;
  }
  const ActionOutcome& outcome = end.outcome;
  std::fprintf(io.err,
               "%s: %zu of %zu marked files handled, %zu failed, %zu left alone; %zu files stay "
               "marked in \"%s\".\n",
               ActionWord(*options.action), outcome.handled, outcome.total, outcome.failed,
               outcome.left, MarkedCount(results), EscapeControl(loaded).c_str());
  return outcome.ran && outcome.failed == 0 && outcome.left == 0 ? 0 : 1;
}

}  // namespace quillane
