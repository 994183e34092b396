#include <string>

#include "actions/FileHelpers.h"
#include "cli/Listing.h"
#include "cli/ScanCommand.h"
#include "engine/PathOps.h"
#include "persistence/Project.h"
#include "persistence/SettingsIo.h"

namespace quillane {

bool LoadProjectOrReport(const std::string& project, TEnv& env, TDFinder& finder,
                         TSettings& settings, std::string& path, TCliIo& io) {
  path = AbsolutePath(project, env.WorkingFolder());
  std::string error = LoadProject(path, env, finder, settings);
  if (error.empty()) return true;
  std::fprintf(io.Err, "quillane-cli: cannot open \"%s\": %s\n", EscapeControl(project).c_str(),
               error.c_str());
  return false;
}

int RunOpenCommand(const TOpenOptions& options, TEnv& env, TCliIo& io) {
  TSettings settings(env);
  if (options.UseStoredSettings)
    LoadSettings(settings, TSettingsStore(env, TSettingsStore::DefaultPath(env)), env);
  if (options.DateType) settings.CompareDateType = static_cast<uint8_t>(*options.DateType);
  TDFinder finder;
  std::string path;
  if (!LoadProjectOrReport(options.Project, env, finder, settings, path, io)) return 1;
  TProject project;
  project.FileName = path;
  project.IsModified = false;
  int status = 0;
  if (!options.Export.empty() && !RunExports(finder, settings, env, project, options.Export, io))
    status = 1;
  PrintGroups(finder, options.Listing, options.OmitFirst, io.Out);
  TTotals totals = finder.GetTotals();
  std::fprintf(io.Err,
               "%zu duplicate groups, %lld duplicate files (%lld bytes); keeping one file per "
               "group would free %s.\n",
               finder.Groups.size(), static_cast<long long>(totals.TotalCount),
               static_cast<long long>(totals.TotalSize),
               FormatByteSize(FreeableBytes(finder)).c_str());
  return status;
}

}  // namespace quillane
