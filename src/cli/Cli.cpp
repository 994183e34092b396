/*
 * Turns the program's arguments into one exit status. Parsing comes first: a failure ends here
 * with status 2, help and version are printed directly, and scan, open and act hand their parsed
 * arguments to their own handler, whose status is returned.
 */
#include "cli/Cli.h"

#include "cli/CliOptions.h"
#include "cli/Version.h"

namespace quillane {

int RunCli(const std::vector<std::string>& args, Env& env, CliIo& io) {
  std::string error, command;
  auto parsed = ParseCommandLine(args, error, &command);
  if (!parsed) {
    // One line and where to look, not the whole text.
    std::string help =
        command.empty() ? "quillane-cli --help" : "quillane-cli " + command + " --help";
    std::fprintf(io.err, "quillane-cli: %s\nTry '%s'.\n", error.c_str(), help.c_str());
    return 2;
  }
  switch (parsed->command) {
    case Command::Help:
      std::fputs(CommandHelp(parsed->help_topic).c_str(), io.out);
      return 0;
    case Command::Version:
      std::fprintf(io.out, "quillane-cli %s\n", kVersionText);
      return 0;
    case Command::Scan:
      return RunScanCommand(parsed->scan, env, io);
    case Command::Open:
      return RunOpenCommand(parsed->open, env, io);
    case Command::Act:
      return RunActCommand(parsed->act, env, io);
  }
  // Reached only if command holds no enumerator's value.
  return 2;
}

}  // namespace quillane
