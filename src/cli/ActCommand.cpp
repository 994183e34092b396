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

volatile std::sig_atomic_t stopRequested = 0;
extern "C" void OnActInterrupt(int) {
  stopRequested = 1;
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
bool Ask(const std::string& question, const TActOptions& options, TCliIo& io) {
  std::fprintf(io.Err, "%s [y/N] ", Plain(question).c_str());
  if (options.Yes) {
    std::fprintf(io.Err, "y\n");
    return true;
  }
  std::fflush(io.Err);
  char line[64];
  if (std::fgets(line, sizeof line, io.In) == nullptr) return false;
  std::string answer = TrimBlanks(line);
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

int Declined(TCliIo& io) {
  std::fprintf(io.Err, "quillane-cli: nothing was done.\n");
  return 1;
}

}  // namespace

int RunActCommand(const TActOptions& options, TEnv& env, TCliIo& io) {
  const std::string path = AbsolutePath(options.Project, env.WorkingFolder());
  // Two runs on one project take turns: each reads what the other saved.
  std::unique_ptr<TFileLock> lock;
  if (!options.DryRun) {
    if (int err = env.LockFile(path + ".lock", lock); err != 0) {
      std::fprintf(io.Err, "quillane-cli: cannot lock \"%s\": %s\n", EscapeControl(path).c_str(),
                   ErrorText(err).c_str());
      return 1;
    }
  }
  TSettings settings(env);
  if (options.UseStoredSettings)
    LoadSettings(settings, TSettingsStore(env, TSettingsStore::DefaultPath(env)), env);
  TDFinder finder;
  std::string loaded;
  if (!LoadProjectOrReport(options.Project, env, finder, settings, loaded, io)) return 1;
  settings.PerformAction = static_cast<uint8_t>(options.Action);
  settings.KeepFolderStructure = !options.Flat;
  settings.DeleteEmptyFolders = options.DeleteEmptyFolders;
  if (!options.Target.empty())
    settings.MoveToFolder = WithTrailingSlash(AbsolutePath(options.Target, env.WorkingFolder()));

  if (MarkedCount(finder) == 0) {
    std::fprintf(io.Err, "quillane-cli: %s\n", kNoFilesChecked);
    return 1;
  }
  // One plan: printed by the dry run and for the question, carried out by the run.
  const TActionPlan plan = PlanAction(finder, settings);
  auto printPlan = [&] {
    for (const TActionStep& step : plan.Steps)
      std::fprintf(io.Out, "%s\n", EscapeControl(DescribeStep(step)).c_str());
    std::fflush(io.Out);
  };
  if (options.DryRun) {
    printPlan();
    return 0;
  }
  if (!options.Yes && !io.InputIsTerminal) {
    std::fprintf(io.Err,
                 "quillane-cli: not acting without --yes: standard input is not a terminal to ask "
                 "on (--dry-run shows what would happen)\n");
    return 2;
  }
  if (!options.Yes) printPlan();

  const std::string trash = env.TrashName();
  if (auto warning = WholeGroupWarning(finder); warning && !Ask(*warning, options, io))
    return Declined(io);
  if (auto advice = RecycleAdvice(options.Action, trash); advice && !Ask(*advice, options, io))
    return Declined(io);
  if (options.Action == paMove || options.Action == paCopy) {
    TFileInfo info;
    if (env.Stat(settings.MoveToFolder, true, info) != 0) {
      if (!Ask(kCreateTargetQuestion, options, io)) return Declined(io);
      if (env.CreateFolders(settings.MoveToFolder) != 0) {
        std::fprintf(io.Err, "quillane-cli: %s\n", kCannotCreateTarget);
        return 1;
      }
    }
  }
  if (!Ask(PerformQuestion(options.Action, settings.MoveToFolder, trash), options, io))
    return Declined(io);

  // What was done goes to standard output, file by file; problems to standard error.
  TActionHooks hooks;
  hooks.Confirm = [&](const std::string& q) { return Ask(q, options, io); };
  hooks.Retry = [&](const std::string& m) { return Ask(m + "\nTry again?", options, io); };
  hooks.Log = [&](const std::string& line) {
    if (line.empty()) return;
    std::fprintf(io.Err, "%s\n", EscapeControl(line).c_str());
    std::fflush(io.Err);
  };
  hooks.Done = [&](const TActionStep& step) {
    std::fprintf(io.Out, "%s\n", EscapeControl(DescribeDone(step)).c_str());
    std::fflush(io.Out);
  };
  hooks.Stop = [] { return stopRequested != 0; };
  stopRequested = 0;
  auto previous = std::signal(SIGINT, OnActInterrupt);
  TActionOutcome outcome = RunAction(finder, plan, settings, env, hooks);
  std::signal(SIGINT, previous == SIG_ERR ? SIG_DFL : previous);
  // As the window rebuilds its results after a run.
  if (options.Action != paCopy && settings.RemoveSingleFileGroups) DropSingleFileGroups(finder);

  // What is left (failed, changed, or not reached) stays marked in the project.
  TProject project;
  project.FileName = loaded;
  if (int err = project.SaveProject(finder, settings, env); err != 0) {
    std::fprintf(io.Err, "quillane-cli: cannot save \"%s\": %s\n", EscapeControl(loaded).c_str(),
                 ErrorText(err).c_str());
    return 1;
  }
  std::fprintf(io.Err,
               "%s: %zu of %zu marked files handled, %zu failed, %zu left alone; %zu files stay "
               "marked in \"%s\".\n",
               ActionWord(options.Action), outcome.Handled, outcome.Total, outcome.Failed,
               outcome.Left, MarkedCount(finder), EscapeControl(loaded).c_str());
  return outcome.Ran && outcome.Failed == 0 && outcome.Left == 0 ? 0 : 1;
}

}  // namespace quillane
