// Exports of a scan result: a CSV table and a plain XML file, one line per file record, and the
// driver that writes a ";"-separated list of targets chosen by their extensions.
#pragma once

#include <functional>
#include <string>

#include "engine/ScanResult.h"
#include "engine/Settings.h"
#include "platform/Env.h"

namespace quillane {

struct ExportError {
  int code = 0;      // errno, 0 = success
  std::string path;  // the file that could not be written
};

// Each writes the whole current result to path, replacing the file only once it is complete.
// Returns 0 or errno.
int ExportCsv(const ScanResult& finder, const Settings& settings, Env& env,
              const std::string& path);
int ExportXml(const ScanResult& finder, const Settings& settings, Env& env,
              const std::string& path);

// "{DATE}" and "{TIME}" (in capitals) replaced by the current local date and time in the user's
// formats with "-" as separators. A tag in lower case is left as it is.
std::string ExpandDateTimeTags(Env& env, const std::string& name);

// Writes every target of the ";"-separated list: ".csv" and ".xml" by the export writers,
// ".qwpj" through saveProject (when given); other extensions (compared with case) write
// nothing. Stops at the first failure and reports it.
using SaveProjectFunction = std::function<int(const std::string& path)>;
ExportError ExportFiles(const ScanResult& finder, const Settings& settings, Env& env,
                        const std::string& list, const SaveProjectFunction& save_project = {});

}  // namespace quillane
