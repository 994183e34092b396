// The "scan" command: builds the folder list and settings from the options, runs a scan on the
// worker thread while showing its progress, and prints the groups.
#pragma once

#include <cstdio>

#include "cli/CliOptions.h"
#include "engine/ScanResult.h"
#include "persistence/Project.h"
#include "platform/Env.h"

namespace quillane {

struct CliIo {
  std::FILE* out = stdout;  // the groups
  std::FILE* err = stderr;  // messages, summary, progress
  std::FILE* in = stdin;    // answers to questions
  bool show_progress = false;
  bool input_is_terminal = false;
};

// Exit status: 0 done, 1 the scan could not run, 130 stopped by the user.
int RunScanCommand(const ScanArgs& options, Env& env, CliIo& io);

// What Ctrl+C does (tests call it): the running scan stops and the command exits with 130.
void RequestInterrupt();

// Writes the ";"-separated export list (a ".qwpj" with the scan options); reports a failure on
// the error stream and returns false.
bool RunExports(const ScanResult& result, const ScanOptions& scan, DateKind date_kind, Env& env,
                const std::string& list, CliIo& io);

// Reads the project named on the command line into result and its compare options into scan;
// on failure reports it naming the file and the reason, and returns false. path receives the
// absolute path.
bool LoadProjectOrReport(const std::string& project, Env& env, ScanResult& result,
                         ScanOptions& scan, std::string& path, CliIo& io);

// The "act" command: the action on a project's marked files. Exit status: 0 every marked file
// was handled, 1 some failed or were left (they stay marked in the saved project), 2 bad usage.
int RunActCommand(const ActArgs& options, Env& env, CliIo& io);

// The "open" command: reads a project, prints its groups and runs its export list.
// Exit status: 0 done, 1 the project or an export could not be read or written.
int RunOpenCommand(const OpenArgs& options, Env& env, CliIo& io);

}  // namespace quillane
