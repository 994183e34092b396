#include <string>

#include "actions/FileHelpers.h"
#include "cli/Listing.h"
#include "cli/ScanCommand.h"
#include "engine/PathOps.h"
#include "persistence/Project.h"
#include "persistence/SettingsIo.h"

namespace quillane {

bool LoadProjectOrReport(const std::string& project, Env& env, ScanResult& finder,
                         Settings& settings, std::string& path, CliIo& io) {
  path = AbsolutePath(project, env.WorkingFolder());
  std::string error = LoadProject(path, env, finder, settings);
  if (error.empty()) return true;
  std::fprintf(io.err, "quillane-cli: cannot open \"%s\": %s\n", EscapeControl(project).c_str(),
               error.c_str());
  return false;
}

int RunOpenCommand(const OpenArgs& options, Env& env, CliIo& io) {
  Settings settings(env);
  if (options.use_stored_settings)
    LoadSettings(settings, SettingsStore(env, SettingsStore::DefaultPath(env)), env);
  if (options.date_type) settings.compare_date_type = static_cast<uint8_t>(*options.date_type);
  ScanResult finder;
  std::string path;
  if (!LoadProjectOrReport(options.project, env, finder, settings, path, io)) return 1;
  Project project;
  project.file_name = path;
  project.is_modified = false;
  int status = 0;
  if (!options.export_list.empty() &&
      !RunExports(finder, settings, env, project, options.export_list, io))
    status = 1;
  PrintGroups(finder, options.listing, options.omit_first, io.out);
  Totals totals = finder.GetTotals();
  std::fprintf(io.err,
               "%zu duplicate groups, %lld duplicate files (%lld bytes); keeping one file per "
               "group would free %s.\n",
               finder.groups.size(), static_cast<long long>(totals.total_count),
               static_cast<long long>(totals.total_size),
               FormatByteSize(FreeableBytes(finder)).c_str());
  return status;
}

}  // namespace quillane
