#include "cli/Cli.h"

#include "cli/CliOptions.h"
#include "cli/Version.h"

namespace quillane {

int RunCli(const std::vector<std::string>& args, TEnv& env, TCliIo& io) {
  std::string error;
  auto parsed = ParseCommandLine(args, error);
  if (!parsed) {
    std::fprintf(io.Err, "quillane-cli: %s\n\n%s", error.c_str(), kUsageText);
    return 2;
  }
  switch (parsed->Command) {
    case TCommand::Help:
      std::fputs(kUsageText, io.Out);
      return 0;
    case TCommand::Version:
      std::fprintf(io.Out, "quillane-cli %s\n", kVersionText);
      return 0;
    case TCommand::Scan:
      return RunScanCommand(parsed->Scan, env, io);
    case TCommand::Open:
      return RunOpenCommand(parsed->Open, env, io);
    case TCommand::Act:
      return RunActCommand(parsed->Act, env, io);
  }
  return 2;
}

}  // namespace quillane
