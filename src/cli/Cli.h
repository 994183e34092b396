// The command line's entry point, separate from main() so that tests can run it.
#pragma once

#include <string>
#include <vector>

#include "cli/ScanCommand.h"
#include "platform/Env.h"

namespace quillane {

// Runs the command line with the arguments after the program name; returns the exit status.
int RunCli(const std::vector<std::string>& args, Env& env, CliIo& io);

}  // namespace quillane
