// Running the command line in tests: arguments in, exit status and both streams out, against a
// temporary tree and a fault-injecting system.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "engine/DosDateTime.h"
#include "persistence/Project.h"
#include "persistence/XmlText.h"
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
  // A file element as a scan would write it, its size and dates read from the file itself (or
  // from size_from).
  std::string FileElement(const std::string& path, int mark, const std::string& size_from = "",
                          const std::string& similarity = "1") {
    FileInfo info;
    std::string real = size_from.empty() ? path : size_from;
    if (env_.Stat(real.substr(0, real.find('\0')), false, info) != 0) info = FileInfo();
    return "<F FS=\"" + std::to_string(info.size) + "\" FN=\"" + EscapeXml(EncodeXmlText(path)) +
           "\" C=\"" + std::to_string(mark) + "\" S=\"" + similarity + "\" CFD=\"" +
           std::to_string(DosDateTimeFromUtc(info.created_utc)) + "\" FD=\"" +
           std::to_string(DosDateTimeFromUtc(info.modified_utc)) + "\" AFD=\"" +
           std::to_string(DosDateTimeFromUtc(info.accessed_utc)) + "\" />";
  }
  // Writes the project p.qwpj of the method (0 identical content, 1 similar content) with one
  // group and the scanned folders.
  void WriteProject(const std::string& group, const std::vector<std::string>& folders,
                    int mode = 0) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Project><Mode>" +
                      std::to_string(mode) +
                      "</Mode><Similarity>95"
                      "</Similarity><DoNotCompareExt>False</DoNotCompareExt><ScanEqualExtOnly>False"
                      "</ScanEqualExtOnly><G ID=\"1\">" +
                      group + "</G><Folders>";
    for (const std::string& folder : folders)
      xml += "<Folder V=\"0\">" + EscapeXml(folder) + "</Folder>";
    xml += "</Folders></Project>";
    std::string body = ScrambleText(xml);
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
      bytes[static_cast<size_t>(i)] = static_cast<char>(body.size() >> (8 * i));
    tree_.Write("p.qwpj", bytes + body);
  }
  void WriteProject(const std::string& group, const std::string& folder, int mode = 0) {
    WriteProject(group, std::vector<std::string>{folder}, mode);
  }
  TempTree tree_;
  TempTree cache_tree_;  // the hash cache's, outside the scanned tree
  FaultEnv env_;
};

}  // namespace quillane::test
