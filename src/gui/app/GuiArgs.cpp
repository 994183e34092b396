/*
 * Turns the argument strings into a GuiArgs in one pass from left to right. Options are tried
 * before names, so an argument reaches the project and folder branches only when it is no option
 * or follows "--". The first error ends the pass with its text in error and no result.
 */
#include "gui/app/GuiArgs.h"

#include <algorithm>
#include <string_view>

namespace quillane {
namespace {

// ASCII letters compared without regard to case.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool EndsWithProjectSuffix(std::string_view arg) {
  // Longer than five characters, so a bare ".qwpj" counts as a folder while "a.qwpj" is a project.
  return arg.size() > 5 && SameIgnoringCase(arg.substr(arg.size() - 5), ".qwpj");
}

}  // namespace

const char* GuiUsage() {
  return "Usage: quillane [FOLDER...] [PROJECT.qwpj] [-exp LIST] [-s] [--scan]\n"
         "\n"
         "Opens the window with the folders in its folder list, or the project.\n"
         "  --scan      start a scan at once, unattended: no notices, questions answered\n"
         "              and said on standard error, a scan that cannot start ends the program\n"
         "              with status 1\n"
         "  -exp LIST   after each scan, write the results to the \";\"-separated files of\n"
         "              LIST (.csv, .xml, .qwpj; {DATE} and {TIME} in a name are expanded)\n"
         "  -s          show no results; with anything else given, end after the scan\n"
         "  --version   print the version\n"
         "  --help      print this help\n";
}

std::optional<GuiArgs> ParseGuiArgs(const std::vector<std::string>& args, std::string& error) {
  GuiArgs parsed;
  parsed.argument_count = static_cast<int>(args.size());
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only the first "--" is consumed; a second one falls through to the folders.
    if (!options_ended && arg == "--") {
      options_ended = true;
    } else if (!options_ended && SameIgnoringCase(arg, "-exp")) {
      if (i + 1 >= args.size()) {
        error = "-exp needs a list of files to export to";
        return std::nullopt;
      }
      // Takes the next argument whatever it looks like: "-exp -s" exports to "-s" and sets no quit
      // flag.
      parsed.export_list = args[++i];
    } else if (!options_ended && SameIgnoringCase(arg, "-s")) {
      parsed.quit_after_scan = true;
    } else if (!options_ended && arg == "--scan") {
      parsed.scan_at_start = true;
    } else if (!options_ended && (arg == "--help" || arg == "-h")) {
      // Parsing goes on, so an unknown option after --help still fails.
      parsed.show_help = true;
    } else if (!options_ended && arg == "--version") {
      parsed.show_version = true;
    } else if (!options_ended && arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is too short for this branch and ends up as a folder.
      error = "unknown option \"" + arg + "\"";
      return std::nullopt;
    } else if (EndsWithProjectSuffix(arg) && parsed.project.empty()) {
      // Only the first project is taken; a second ".qwpj" name goes to the folders.
      parsed.project = arg;
    } else {
      parsed.folders.push_back(arg);
    }
  }
  return parsed;
}

}  // namespace quillane
