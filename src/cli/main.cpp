#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Cli.h"

int main(int argc, char** argv) {
  // Dates follow the user's locale; numbers in files are always written with ".". Only the
  // time formats are loaded: the character tables would cost memory and are not used.
  std::setlocale(LC_TIME, "");
  quillane::Env& env = quillane::Env::Default();
  const std::vector<std::string> args = env.ProgramArguments(argc, argv);
  quillane::CliIo io;
  io.show_progress = env.IsTerminal(2);
  io.input_is_terminal = env.IsTerminal(0);
  // Large output buffer: a scan may print millions of paths.
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  int status = quillane::RunCli(args, env, io);
  std::fflush(stdout);
  return status;
}
