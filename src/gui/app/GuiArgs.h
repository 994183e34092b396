// The desktop program's command line: quillane [FOLDER...] [PROJECT.qwpj] [-exp LIST] [-s] [--scan]
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillane {

struct GuiArgs {
  std::vector<std::string> folders;  // added to the folder list as a drop adds them
  std::string project;               // a ".qwpj" file to open
  std::string export_list;           // -exp: ";"-separated files written after each scan
  bool quit_after_scan = false;      // -s: no results shown; ends after the scan when anything else is given
  bool scan_at_start = false;        // --scan: starts a scan as soon as the window shows, unattended
  bool show_help = false;            // --help or -h: the usage, and nothing else
  bool show_version = false;         // --version: the version, and nothing else
  int argument_count = 0;            // the arguments given, program name excluded
};

// What --help prints.
const char* GuiUsage();

// The arguments after the program name; nothing and an error text for an unknown option or a
// "-exp" without its list. "-exp" and "-s" are recognised in any letter case. Everything after
// "--" is a folder or a project.
std::optional<GuiArgs> ParseGuiArgs(const std::vector<std::string>& args, std::string& error);

}  // namespace quillane
