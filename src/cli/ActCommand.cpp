#include <csignal>
#include <string>
#include <unordered_set>

#include "actions/ActionRun.h"
#include "actions/FileHelpers.h"
#include "cli/ScanCommand.h"
#include "engine/PathOps.h"
#include "engine/Text.h"
#include "persistence/Project.h"

namespace quillane {
namespace {

volatile std::sig_atomic_t stopRequested = 0;
extern "C" void OnActInterrupt(int) {
  stopRequested = 1;
  std::signal(SIGINT, SIG_DFL);
}

// The question as the command line shows it: the box's line breaks as plain ones.
std::string Plain(std::string text) {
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

// What the run would do, file by file, in its order.
void PrintPlan(const TDFinder& finder, const TSettings& settings, std::FILE* out) {
  std::unordered_set<std::string> usedNames;
  for (const auto& g : finder.Groups) {
    const TDImage* kept = nullptr;
    for (const TDImage* r : g->Items)
      if (r->State == 0 && kept == nullptr) kept = r;
    for (size_t k = g->Count(); k-- > 0;) {
      const TDImage* r = g->Items[k];
      if (r->State == 0) continue;
      std::string path = r->FullPath();
      switch (settings.PerformAction) {
        case paRecycle:
          std::fprintf(out, "trash %s\n", path.c_str());
          break;
        case paDelete:
          std::fprintf(out, "delete %s\n", path.c_str());
          break;
        case paMove:
        case paCopy: {
          TTargetPath t =
              TargetPathFor(path, settings.MoveToFolder, settings.KeepFolderStructure, usedNames);
          std::fprintf(out, "%s %s -> %s\n", settings.PerformAction == paMove ? "move" : "copy",
                       path.c_str(), t.Path.c_str());
          break;
        }
        default:
          if (kept == nullptr)
            std::fprintf(out, "skip %s (group %d has no unmarked file)\n", path.c_str(), g->Number);
          else
            std::fprintf(out, "link %s -> %s\n", path.c_str(), kept->FullPath().c_str());
      }
    }
  }
}

}  // namespace

int RunActCommand(const TActOptions& options, TEnv& env, TCliIo& io) {
  TSettings settings(env);
  TDFinder finder;
  std::string path;
  if (!LoadProjectOrReport(options.Project, env, finder, settings, path, io)) return 1;
  settings.PerformAction = static_cast<uint8_t>(options.Action);
  settings.KeepFolderStructure = !options.Flat;
  settings.DeleteEmptyFolders = options.DeleteEmptyFolders;
  if (!options.Target.empty())
    settings.MoveToFolder = WithTrailingSlash(AbsolutePath(options.Target, env.WorkingFolder()));

  if (MarkedCount(finder) == 0) {
    std::fprintf(io.Err, "quillane-cli: %s\n", kNoFilesChecked);
    return 1;
  }
  if (options.DryRun) {
    PrintPlan(finder, settings, io.Out);
    return 0;
  }
  if (!options.Yes && !io.InputIsTerminal) {
    std::fprintf(io.Err,
                 "quillane-cli: not acting without --yes: standard input is not a terminal to ask "
                 "on (--dry-run shows what would happen)\n");
    return 2;
  }
  if (!options.Yes) PrintPlan(finder, settings, io.Out);
  std::fflush(io.Out);

  if (auto warning = WholeGroupWarning(finder); warning && !Ask(*warning, options, io)) return 1;
  if (auto advice = RecycleAdvice(options.Action); advice && !Ask(*advice, options, io)) return 1;
  bool transfer = options.Action == paMove || options.Action == paCopy;
  if (transfer) {
    TFileInfo info;
    if (env.Stat(settings.MoveToFolder, true, info) != 0) {
      if (!Ask(kCreateTargetQuestion, options, io)) return 1;
      if (env.CreateFolders(settings.MoveToFolder) != 0) {
        std::fprintf(io.Err, "quillane-cli: %s\n", kCannotCreateTarget);
        return 1;
      }
    }
  }
  if (!Ask(PerformQuestion(options.Action, settings.MoveToFolder), options, io)) return 1;

  TActionHooks hooks;
  hooks.Confirm = [&](const std::string& q) { return Ask(q, options, io); };
  hooks.Log = [&](const std::string& line) {
    std::fprintf(io.Out, "%s\n", line.c_str());
    std::fflush(io.Out);
  };
  hooks.Stop = [] { return stopRequested != 0; };
  stopRequested = 0;
  auto previous = std::signal(SIGINT, OnActInterrupt);
  TActionOutcome outcome = RunAction(finder, settings, env, hooks);
  std::signal(SIGINT, previous == SIG_ERR ? SIG_DFL : previous);

  // The files that are left (failed, changed, or not reached) stay marked in the project.
  TProject project;
  project.FileName = path;
  if (int err = project.SaveProject(finder, settings, env); err != 0) {
    std::fprintf(io.Err, "quillane-cli: cannot save \"%s\": %s\n", path.c_str(),
                 ErrorText(err).c_str());
    return 1;
  }
  size_t left = outcome.Total - outcome.Handled;
  std::fprintf(io.Err, "%s: %zu of %zu marked files handled, %zu failed, %zu left marked.\n",
               ActionWord(options.Action), outcome.Handled, outcome.Total, outcome.Failed, left);
  return outcome.Ran && left == 0 ? 0 : 1;
}

}  // namespace quillane
