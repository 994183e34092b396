/*
 * Opens a saved project, runs its export list and prints its groups without scanning. Settings are
 * built up in layers: stored settings first, then the date option, then the scan options read from
 * the project. A project that cannot be loaded ends the command, while a failed export or listing
 * only turns the status to 1 and the remaining steps still run.
 */
#include <string>

#include "cli/Listing.h"
#include "cli/ScanCommand.h"
#include "engine/PathOps.h"
#include "persistence/Project.h"
#include "session/Settings.h"

namespace quillane {

bool LoadProjectOrReport(const std::string& project, Env& env, ScanResult& result,
                         ScanOptions& scan, std::string& path, CliIo& io) {
  // Set before loading, so the caller has the absolute path even on failure. The message names the
  // project as the user typed it.
  path = AbsolutePath(project, env.WorkingFolder());
  Status loaded = LoadProject(path, env, result, scan);
  if (loaded.Ok()) return true;
  std::fprintf(io.err, "quillane-cli: cannot open \"%s\": %s\n", EscapeControl(project).c_str(),
               loaded.Message().c_str());
  return false;
}

int RunOpenCommand(const OpenArgs& options, Env& env, CliIo& io) {
  Settings settings(env);
  if (options.use_stored_settings)
    LoadSettings(settings, SettingsStore(env, SettingsStore::DefaultPath(env)), env);
  if (options.date_kind) settings.marking.date_kind = *options.date_kind;
  ScanResult results;
  std::string path;
  // Loading writes the project's options into settings.scan, so it must come before RunExports,
  // which passes them on to an exported project.
  if (!LoadProjectOrReport(options.project, env, results, settings.scan, path, io)) return 1;
  int status = 0;
  if (!options.export_list.empty() &&
      !RunExports(results, settings.scan, settings.marking.date_kind, env, options.export_list, io))
    status = 1;
  if (!PrintGroups(results, options.listing, options.filter, io.out)) {
    std::fprintf(io.err, "quillane-cli: cannot write the groups to standard output\n");
    status = 1;
  }
  PrintTotals(results, "duplicate groups", io.err);
  return status;
}

}  // namespace quillane
