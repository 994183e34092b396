// Running the command line in tests: arguments in, exit status and both streams out, against a
// temporary tree and a fault-injecting system.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane::test {

struct CliRun {
  int status;
  std::string out, err;
};

class CliTest : public ::testing::Test {
 protected:
  CliTest() {
    env_.config_home = tree_.Path("config/");
    env_.data_home = tree_.Path("data/");
    env_.cache_home = cache_tree_.Root();
  }
  // Runs the command line; answers, when given, are what the user types on a terminal.
  CliRun Run(std::vector<std::string> args, const char* answers = nullptr) {
    CliIo io;
    io.out = std::tmpfile();
    io.err = std::tmpfile();
    io.in = std::tmpfile();
    if (answers != nullptr) {
      std::fputs(answers, io.in);
      std::rewind(io.in);
      io.input_is_terminal = true;
    }
    int status = RunCli(args, env_, io);
    std::fclose(io.in);
    return {status, ReadAll(io.out), ReadAll(io.err)};
  }
  static std::string ReadAll(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
      s.append(buffer, n);
    std::fclose(f);
    return s;
  }
  static bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  TempTree tree_;
  TempTree cache_tree_;  // the hash cache's, outside the scanned tree
  FaultEnv env_;
};

}  // namespace quillane::test
