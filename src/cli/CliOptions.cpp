#include "cli/CliOptions.h"

#include <cstdlib>

namespace quillane {

const char* const kUsageText =
    "Usage:\n"
    "  quillane-cli scan [options] FOLDER...\n"
    "  quillane-cli --version | --help\n"
    "\n"
    "Scan options:\n"
    "  --method equal|similar|names|size   compare method, default equal\n"
    "  --similarity PCT                    30-100, default 95 (similar and names)\n"
    "  --same-ext                          compare only files with the same extension\n"
    "  --ignore-ext                        names: compare names without their extension\n"
    "  --no-recurse                        do not scan subfolders\n"
    "  --no-protect                        also scan system and program folders\n"
    "  --include-empty                     also compare files of 0 bytes\n"
    "  --no-self-scan FOLDER               do not compare the files of FOLDER with each other,\n"
    "                                      only with files elsewhere (repeatable; FOLDER is\n"
    "                                      scanned too)\n"
    "  --exclude-from-autocheck FOLDER     never mark files of FOLDER by rule (repeatable;\n"
    "                                      FOLDER is scanned too)\n"
    "  --export LIST                       write the result to the files of LIST, separated\n"
    "                                      by \";\" (.csv); {DATE} and {TIME} are expanded\n"
    "  --log                               write the scan log to the documents folder\n"
    "  --quiet                             no progress line\n"
    "\n"
    "The groups go to standard output, one full path per line, a blank line between groups;\n"
    "the summary and the progress go to standard error. Exit status: 0 done, 1 the scan could\n"
    "not run, 2 bad usage, 130 stopped with Ctrl+C.\n";

namespace {

bool ParseMethod(const std::string& v, int& mode) {
  static const char* const kNames[] = {"equal", "similar", "names", "size"};
  for (int i = 0; i < 4; ++i) {
    if (v == kNames[i]) {
      mode = i;
      return true;
    }
  }
  return false;
}

bool ParseSimilarity(const std::string& v, float& out) {
  if (v.empty()) return false;
  char* end = nullptr;
  double d = std::strtod(v.c_str(), &end);
  if (end == nullptr || *end != '\0' || !(d >= 30.0 && d <= 100.0)) return false;
  out = static_cast<float>(d);
  return true;
}

}  // namespace

std::optional<TParsedCommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                                   std::string& error) {
  TParsedCommandLine result;
  if (args.empty()) {
    error = "no command given";
    return std::nullopt;
  }
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    result.Command = TCommand::Help;
    return result;
  }
  if (command == "--version") {
    result.Command = TCommand::Version;
    return result;
  }
  if (command != "scan") {
    error = "unknown command \"" + command + "\"";
    return std::nullopt;
  }
  result.Command = TCommand::Scan;
  TScanOptions& o = result.Scan;
  bool optionsEnded = false;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string arg = args[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      o.Folders.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg, value;
    bool inlineValue = false;
    size_t eq = arg.find('=');
    if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inlineValue = true;
    }
    auto takeValue = [&]() -> bool {
      if (inlineValue) return true;
      if (i + 1 >= args.size()) {
        error = "option " + name + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    auto flag = [&](bool& target) -> bool {
      if (inlineValue) {
        error = "option " + name + " takes no value";
        return false;
      }
      target = true;
      return true;
    };
    bool ok = true;
    if (name == "--method") {
      ok = takeValue();
      if (ok && !ParseMethod(value, o.FindMode)) {
        error = "unknown method \"" + value + "\" (use equal, similar, names or size)";
        ok = false;
      }
    } else if (name == "--similarity") {
      ok = takeValue();
      if (ok && !ParseSimilarity(value, o.Similarity)) {
        error = "--similarity must be a number from 30 to 100, not \"" + value + "\"";
        ok = false;
      }
    } else if (name == "--same-ext") {
      ok = flag(o.SameExt);
    } else if (name == "--ignore-ext") {
      ok = flag(o.IgnoreExt);
    } else if (name == "--no-recurse") {
      ok = flag(o.NoRecurse);
    } else if (name == "--no-protect") {
      ok = flag(o.NoProtect);
    } else if (name == "--include-empty") {
      ok = flag(o.IncludeEmpty);
    } else if (name == "--log") {
      ok = flag(o.Log);
    } else if (name == "--quiet" || name == "-q") {
      ok = flag(o.Quiet);
    } else if (name == "--no-self-scan") {
      ok = takeValue();
      if (ok) o.NoSelfScanFolders.push_back(value);
    } else if (name == "--exclude-from-autocheck") {
      ok = takeValue();
      if (ok) o.ExcludeFromAutoCheckFolders.push_back(value);
    } else if (name == "--export") {
      ok = takeValue();
      if (ok && value.empty()) {
        error = "--export needs a file name";
        ok = false;
      }
      if (ok) o.Export = o.Export.empty() ? value : o.Export + ";" + value;
    } else {
      error = "unknown option \"" + arg + "\"";
      ok = false;
    }
    if (!ok) return std::nullopt;
  }
  if (o.Folders.empty() && o.NoSelfScanFolders.empty() && o.ExcludeFromAutoCheckFolders.empty()) {
    error = "no folder to scan given";
    return std::nullopt;
  }
  return result;
}

}  // namespace quillane
