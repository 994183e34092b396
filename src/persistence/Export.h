// Exports of a scan result: a CSV table and a plain XML file, one line per file record, and the
// driver that writes a ";"-separated list of targets chosen by their extensions.
#pragma once

#include <functional>
#include <string>

#include "engine/DFinder.h"
#include "engine/Settings.h"
#include "platform/Env.h"

namespace quillane {

struct TExportError {
  int code = 0;      // errno, 0 = success
  std::string path;  // the file that could not be written
};

// Each writes the whole current result to path, replacing the file only once it is complete.
// Returns 0 or errno.
int ExportCsv(const TDFinder& finder, const TSettings& settings, TEnv& env,
              const std::string& path);
int ExportXml(const TDFinder& finder, const TSettings& settings, TEnv& env,
              const std::string& path);

// "{DATE}" and "{TIME}" (in capitals) replaced by the current local date and time in the user's
// formats with "-" as separators. A tag in lower case is left as it is.
std::string ExpandDateTimeTags(TEnv& env, const std::string& name);

// Writes every target of the ";"-separated list: ".csv" and ".xml" by the export writers,
// ".qwpj" through saveProject (when given); other extensions (compared with case) write
// nothing. Stops at the first failure and reports it.
using TSaveProject = std::function<int(const std::string& path)>;
TExportError ExportFiles(const TDFinder& finder, const TSettings& settings, TEnv& env,
                         const std::string& list, const TSaveProject& save_project = {});

}  // namespace quillane
