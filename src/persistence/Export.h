// Exports of a scan result: a CSV table and a plain XML file, one line per file record, and the
// driver that writes a ";"-separated list of targets chosen by their extensions.
#pragma once

#include <functional>
#include <string>

#include "engine/FileRecord.h"
#include "engine/ScanResult.h"
#include "engine/Status.h"
#include "platform/Env.h"

namespace quillane {

// Each writes the whole current result to path, replacing the file only once it is complete;
// a failure says "cannot write "PATH": reason".
Status ExportCsv(const ScanResult& results, DateKind date_kind, Env& env, const std::string& path);
Status ExportXml(const ScanResult& results, DateKind date_kind, Env& env, const std::string& path);

// "{DATE}" and "{TIME}" (in capitals) replaced by the current local date and time in the user's
// formats with "-" as separators. A tag in lower case is left as it is.
std::string ExpandDateTimeTags(Env& env, const std::string& name);

// Writes every target of the ";"-separated list: ".csv" and ".xml" by the export writers,
// ".qwpj" through save_project (when given); other extensions (compared with case) write
// nothing. Stops at the first failure and reports it.
using SaveProjectFunction = std::function<Status(const std::string& path)>;
Status ExportFiles(const ScanResult& results, DateKind date_kind, Env& env, const std::string& list,
                   const SaveProjectFunction& save_project = {});

}  // namespace quillane
