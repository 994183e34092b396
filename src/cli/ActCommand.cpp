#include <csignal>
#include <string>

#include "actions/ActionRun.h"
#include "cli/Listing.h"
#include "cli/ScanCommand.h"
#include "engine/PathOps.h"
#include "engine/Text.h"
#include "marking/AutoCheck.h"
#include "persistence/Project.h"
#include "persistence/SettingsIo.h"

namespace quillane {
namespace {

volatile std::sig_atomic_t stop_requested = 0;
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
  // Two runs on one project take turns: each reads what the other saved.
  std::unique_ptr<FileLock> lock;
  if (!options.dry_run) {
    if (int err = env.LockFile(path + ".lock", lock); err != 0) {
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
  ActionOptions& actions = settings.actions;
  const ActionKind action = *options.action;
  actions.action = action;
  actions.keep_folder_structure = !options.flat;
  actions.delete_empty_folders = options.delete_empty_folders;
  actions.priority = settings.scan.priority;
  if (!options.target.empty())
    actions.target_folder =
        WithTrailingSeparator(AbsolutePath(options.target, env.WorkingFolder()));

  if (MarkedCount(results) == 0) {
    std::fprintf(io.err, "quillane-cli: %s\n", kNoFilesChecked);
    return 1;
  }
  // One plan: printed by the dry run and for the question, carried out by the run.
  const ActionPlan plan = PlanAction(results, actions, settings.scan.method);
  auto print_plan = [&] {
    for (const ActionStep& step : plan.steps)
      std::fprintf(io.out, "%s\n", EscapeControl(DescribeStep(step)).c_str());
    std::fflush(io.out);
  };
  if (options.dry_run) {
    print_plan();
    return 0;
  }
  if (!options.yes && !io.input_is_terminal) {
    std::fprintf(io.err,
                 "quillane-cli: not acting without --yes: standard input is not a terminal to ask "
                 "on (--dry-run shows what would happen)\n");
    return 2;
  }
  if (!options.yes) print_plan();

  const std::string trash = env.TrashName();
  if (auto warning = WholeGroupWarning(results); warning && !Ask(*warning, options, io))
    return Declined(io);
  if (auto advice = RecycleAdvice(action, trash); advice && !Ask(*advice, options, io))
    return Declined(io);
  if (action == ActionKind::Move || action == ActionKind::Copy) {
    FileInfo info;
    if (env.Stat(actions.target_folder, true, info) != 0) {
      if (!Ask(kCreateTargetQuestion, options, io)) return Declined(io);
      if (env.CreateFolders(actions.target_folder) != 0) {
        std::fprintf(io.err, "quillane-cli: %s\n", kCannotCreateTarget);
        return 1;
      }
    }
  }
  if (!Ask(PerformQuestion(action, actions.target_folder, trash), options, io)) return Declined(io);

  // What was done goes to standard output, file by file; problems to standard error.
  ActionHooks hooks;
  hooks.confirm = [&](const std::string& q) { return Ask(q, options, io); };
  hooks.retry = [&](const std::string& m) { return Ask(m + "\nTry again?", options, io); };
  hooks.log = [&](const std::string& line) {
    if (line.empty()) return;
    std::fprintf(io.err, "%s\n", EscapeControl(line).c_str());
    std::fflush(io.err);
  };
  hooks.done = [&](const ActionStep& step) {
    std::fprintf(io.out, "%s\n", EscapeControl(DescribeDone(step)).c_str());
    std::fflush(io.out);
  };
  hooks.stop = [] { return stop_requested != 0; };
  stop_requested = 0;
  auto previous = std::signal(SIGINT, OnActInterrupt);
  ActionOutcome outcome = RunAction(results, plan, actions, env, hooks);
  std::signal(SIGINT, previous == SIG_ERR ? SIG_DFL : previous);
  // As the window rebuilds its results after a run.
  if (action != ActionKind::Copy && settings.marking.drop_single_file_groups)
    DropSingleFileGroups(results);

  // What is left (failed, changed, or not reached) stays marked in the project.
  Project project;
  project.file_name = loaded;
  if (Status saved = project.SaveProject(results, settings.scan, env); !saved.Ok()) {
    std::fprintf(io.err, "quillane-cli: cannot save \"%s\": %s\n", EscapeControl(loaded).c_str(),
                 ErrorText(saved.Code()).c_str());
    return 1;
  }
  std::fprintf(io.err,
               "%s: %zu of %zu marked files handled, %zu failed, %zu left alone; %zu files stay "
               "marked in \"%s\".\n",
               ActionWord(action), outcome.handled, outcome.total, outcome.failed, outcome.left,
               MarkedCount(results), EscapeControl(loaded).c_str());
  return outcome.ran && outcome.failed == 0 && outcome.left == 0 ? 0 : 1;
}

}  // namespace quillane
