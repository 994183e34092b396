/*
 * Turns the arguments after the program name into a ParsedCommandLine, or into an error message
 * and an empty result, and holds the help texts. Each command builds a table of option specs whose
 * apply functions hold references into that result; ParseArguments walks the arguments, looks each
 * option up in the table and lets its function check and store the value at once. Rules that span
 * several options, such as a move needing a target, are checked once the walk is over. Nothing
 * here prints or touches a file: the caller gets the text or the message. The help texts are plain
 * literals beside the tables, so a change to one has to be made by hand in the other.
 */
#include "cli/CliOptions.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "engine/DosDateTime.h"

namespace quillane {

namespace {

// Each text block ends with its own line break, so the "\n" put between blocks when they are
// joined shows as one blank line.
const char* const kSynopsis =
    "Usage:\n"
    "  quillane-cli scan [options] FOLDER...\n"
    "  quillane-cli open PROJECT.qwpj [--export LIST] [--date-type TYPE] [--settings]\n"
    "                    [--print0 | --json] [--omit-first] [--marked]\n"
    "  quillane-cli act PROJECT.qwpj --action ACTION [--target DIR] [--flat]\n"
    "                   [--delete-empty-folders] [--dry-run] [--yes] [--no-wait] [--settings]\n"
    "  quillane-cli COMMAND --help\n"
    "  quillane-cli --version | --help\n";

const char* const kScanOptions =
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
    "  --reference FOLDER                  both: the files of FOLDER are compared only with\n"
    "                                      files elsewhere and never marked (repeatable)\n"
    "  --date-type created|modified|accessed  the date the exports and date rules use\n"
    "  --export LIST                       write the result to the files of LIST, separated\n"
    "                                      by \";\" (.csv, .xml, .qwpj); {DATE} and {TIME}\n"
    "                                      are expanded\n"
    "  --settings                          start from your stored settings, not the defaults\n"
    "  --sort COLUMN[:desc]                order groups and files by name, folder, size,\n"
    "                                      created, modified, accessed, similarity or group\n"
    "  --log                               write the scan log to the documents folder\n"
    "  --no-cache                          read every file, neither using nor filling the\n"
    "                                      hash cache of earlier scans\n"
    "  --quiet                             no progress line\n";

// The rule words stand here in pairs of opposites, not in the order of the numbers 0-8. The
// numbers follow the table in ParseRule, where 0 is none and 3 is older.
const char* const kMarkingOptions =
    "Marking (marked files are printed with a leading *):\n"
    "  --autocheck RULE                    mark all but one file of each group: older, newer,\n"
    "                                      smaller, bigger, shorter-name, longer-name,\n"
    "                                      shorter-path, longer-path, none (or 0-8)\n"
    "  --keep-ext .raw,.psd                never mark files with these extensions\n"
    "  --keep-words WORDS                  never mark files whose names hold a word (copy|bak)\n"
    "  --keep-smaller SIZE                 never mark files smaller than SIZE (10, 10K, 10M)\n"
    "  --keep-bigger SIZE                  never mark files bigger than SIZE\n";

const char* const kFilterOptions =
    "Filter (any of these switches it on):\n"
    "  --filter-mode exclude|include       leave out matching files, or take only them\n"
    "  --filter-ext .tmp,.log              extensions\n"
    "  --filter-folder FOLDER              folders (repeatable)\n"
    "  --filter-folder-words WORDS         words in folder paths (a|b)\n"
    "  --filter-name-words WORDS           words in file names (a|b)\n"
    "  --filter-smaller SIZE, --filter-bigger SIZE\n"
    "  --filter-older DATE[:TYPE], --filter-newer DATE[:TYPE]   DATE is YYYY-MM-DD, TYPE\n"
    "                                      created (default), modified or accessed\n";

// One text for the help of both scan and open, so an option described here has to be in the tables
// of both commands.
const char* const kListingOptions =
    "Output (scan and open):\n"
    "  --print0                            every path followed by a NUL, an empty entry\n"
    "                                      between groups (for xargs -0)\n"
    "  --json                              the groups as JSON: paths, sizes, marks, similarity\n"
    "  --omit-first                        leave out the file each group keeps: its first\n"
    "                                      unmarked file where files are marked, else its\n"
    "                                      first file\n"
    "  --marked                            only the marked files\n";

const char* const kOpenOptions =
    "Open options:\n"
    "  --export LIST                       convert the project to the files of LIST\n"
    "  --date-type created|modified|accessed  the date the exports show\n"
    "  --settings                          start from your stored settings\n";

const char* const kActOptions =
    "Act (on the marked files of a project; the rest is saved back to the project):\n"
    "  --action ACTION                     trash, delete (permanently), move, copy, link\n"
    "                                      (replace each by a symbolic link to the group's\n"
    "                                      first unmarked file), hardlink (replace each by a\n"
    "                                      hard link of that file: its own owner, mode and\n"
    "                                      times are not kept) or clone (each keeps its name,\n"
    "                                      owner, mode and times and shares that file's disk\n"
    "                                      blocks, where the file system can: btrfs, XFS)\n"
    "  --target DIR                        where move and copy put the files\n"
    "  --flat                              move or copy into DIR itself, not below the\n"
    "                                      files' own folder paths\n"
    "  --delete-empty-folders              remove the folders a delete or move left empty\n"
    "  --dry-run                           show what would happen; touch nothing\n"
    "  --yes                               do not ask (needed when input is no terminal)\n"
    "  --no-wait                           when another action run of yours is under way,\n"
    "                                      exit with status 1 instead of waiting for it\n"
    "  --settings                          start from your stored settings\n";

// Shown only by the help of act, which has exit statuses of its own; the full usage text leaves
// this block out.
const char* const kActChecks =
    "Just before a file is touched it must still be the file the scan saw (size and times),\n"
    "reached without a symbolic link on its path, and its group must still keep an unchanged\n"
    "file; before a delete or a link of identical files, the bytes of both are compared. A\n"
    "file that fails a check is left alone and stays marked. A hard link or clone run ends\n"
    "with the bytes now shared and the free space it gave back. One line per file handled goes\n"
    "to standard output, problems to standard error. Exit status: 0 every marked file was\n"
    "handled, 1 some failed or were left, 2 bad usage.\n";

const char* const kStatusText =
    "The groups go to standard output, one full path per line, a blank line between groups;\n"
    "the summary and the progress go to standard error. Exit status: 0 done, 1 the scan could\n"
    "not run or a file could not be read or written, 2 bad usage, 130 stopped with Ctrl+C.\n";

}  // namespace

// The text is put together on the first call and kept until the program ends, so the returned
// reference stays valid and later calls cost nothing. The options of open and the checks of act
// are not part of it; they appear in the help of their own commands.
const std::string& UsageText() {
  // The first piece has to be a std::string: two C string pointers cannot be added, while a string
  // takes the others one after another.
  static const std::string kText = std::string(kSynopsis) + "\n" + kScanOptions + "\n" +
                                   kMarkingOptions + "\n" + kFilterOptions + "\n" +
                                   kListingOptions + "\n" + kActOptions + "\n" + kStatusText;
  return kText;
}

// A topic that is none of the three commands, the empty one included, gets the full usage text
// rather than an error. The first call builds all three texts, whichever is asked for.
const std::string& CommandHelp(const std::string& command) {
  static const std::string kScan =
      std::string("Usage: quillane-cli scan [options] FOLDER...\n\n") +
      "Scans the folders and their subfolders and prints every group of alike files.\n\n" +
      kScanOptions + "\n" + kMarkingOptions + "\n" + kFilterOptions + "\n" + kListingOptions +
      "\n" + kStatusText;
  static const std::string kOpen =
      std::string("Usage: quillane-cli open PROJECT.qwpj [options]\n\n") +
      "Reads a project saved by scan --export and prints its groups.\n\n" + kOpenOptions + "\n" +
      kListingOptions;
  static const std::string kAct =
      std::string("Usage: quillane-cli act PROJECT.qwpj --action ACTION [options]\n\n") +
      "Carries out one action on the marked files of a project.\n\n" + kActOptions + "\n" +
      kActChecks;
  if (command == "scan") return kScan;
  if (command == "open") return kOpen;
  if (command == "act") return kAct;
  return UsageText();
}

namespace {

// The position of v in a table of names; false when it is not there.
template <typename E, size_t N>
bool ParseName(const char* const (&names)[N], const std::string& v, E& value, int first = 0) {
  // The array's length is part of its type, so no count has to be kept in step with the table. The
  // match is exact and with case. When nothing matches, value keeps what it held.
  for (size_t i = 0; i < N; ++i) {
    if (v == names[i]) {
      // The position becomes the enum value, so moving a name within its table silently changes
      // its meaning. first shifts enums that do not start at 0: with first = 1, the third name, at
      // index 2, becomes 3.
      value = static_cast<E>(static_cast<int>(i) + first);
      return true;
    }
  }
  return false;
}

// In the order of CompareMethod.
bool ParseMethod(const std::string& v, CompareMethod& method) {
  static const char* const kNames[] = {"equal", "similar", "names", "size"};
  return ParseName(kNames, v, method);
}

// In the order of DateKind.
bool ParseDateKind(const std::string& v, DateKind& kind) {
  static const char* const kNames[] = {"created", "modified", "accessed"};
  return ParseName(kNames, v, kind);
}

// Splits a size into a number and a unit without multiplying them: "10K" gives value 10 with unit
// KiB. size may be partly written when this returns false, so callers pass a local and copy it
// only on success.
bool ParseSize(const std::string& v, SizeArg& size) {
  if (v.empty()) return false;
  std::string digits = v;
  size.unit = SizeUnit::Bytes;
  char last = digits.back();
  if (last == 'K' || last == 'k') size.unit = SizeUnit::KiB;
  if (last == 'M' || last == 'm') size.unit = SizeUnit::MiB;
  if (size.unit != SizeUnit::Bytes) digits.pop_back();
  // Refuses a lone "K", whose digits are empty once the unit is gone, and also signs, blanks and
  // decimal points. At most ten digits, leading zeros included, always fit the 64 bits strtoll
  // returns, so it cannot overflow.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
      digits.size() > 10)
    return false;
  size.value = std::strtoll(digits.c_str(), nullptr, 10);
  // The limit is on the number as written, before its unit counts: "2147483647M" passes, while
  // 2147483648, also ten digits long, is refused here.
  return size.value <= 2147483647;  // the settings keep 32 bits
}

// Takes a date with an optional kind after the first colon: "2010-05-31:modified" becomes that day
// with kind Modified, and without a colon the kind is Created. A colon with nothing behind it is
// refused, as the empty kind is no known name.
bool ParseDate(const std::string& v, DateArg& bound) {
  std::string date = v;
  bound.kind = DateKind::Created;
  size_t colon = v.find(':');
  if (colon != std::string::npos) {
    date = v.substr(0, colon);
    if (!ParseDateKind(v.substr(colon + 1), bound.kind)) return false;
  }
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // tail is there to catch text after the day. "2010-1-311" is ten characters long too, but its
  // last 1 is read into tail, which makes four conversions instead of three, and the date is
  // refused.
  if (date.size() != 10 || std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3)
    return false;
  // A packed DOS date counts its years from 1980 in seven bits, so it ends at 2107. The check has
  // to come before the packing, which has no room for other years.
  if (y < 1980 || y > 2107) return false;
  bound.packed = PackDosDateTime({y, m, d, 0, 0, 0});
  CalendarTime check;
  return UnpackDosDateTime(bound.packed, check);  // no 31 April
}

// ".raw,.psd" (or "*.raw,*.psd") as the stored form "*.raw|*.psd".
bool ParseExtensions(const std::string& v, std::string& stored) {
  stored.clear();
  size_t start = 0;
  for (;;) {
    size_t comma = v.find(',', start);
    // Without a further comma the count is npos, which makes substr take the rest of the string.
    std::string item = v.substr(start, comma == std::string::npos ? comma : comma - start);
    if (item.starts_with("*")) item.erase(0, 1);
    // One bad item refuses the whole list: "raw" has no dot, "." has nothing behind it, and a
    // trailing comma as in ".raw," leaves an empty last item.
    if (item.size() < 2 || item[0] != '.') return false;
    if (!stored.empty()) stored += '|';
    // The star dropped above is put back here, so both ways of writing end up alike: ".raw,*.psd"
    // is stored as "*.raw|*.psd".
    stored += "*" + item;
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// In the order of AutoCheckRule, which is also that of the numbers 0-8 the rules are stored as.
bool ParseRule(const std::string& v, AutoCheckRule& rule) {
  static const char* const kNames[] = {"none",        "smaller",      "bigger",
                                       "older",       "newer",        "shorter-name",
                                       "longer-name", "shorter-path", "longer-path"};
  // A single digit is taken as the stored number itself, so "3" and "older" give the same rule.
  // Anything longer, such as "10", goes on to the names and is refused there.
  if (v.size() == 1 && v[0] >= '0' && v[0] <= '8') {
    rule = static_cast<AutoCheckRule>(v[0] - '0');
    return true;
  }
  return ParseName(kNames, v, rule);
}

// In the order of SortColumn, which starts at 1.
bool ParseSortColumn(const std::string& v, SortColumn& column, bool& descending) {
  static const char* const kNames[] = {"name",     "folder",   "size",       "created",
                                       "modified", "accessed", "similarity", "group"};
  std::string name = v;
  // Reset on each call, so a later --sort replaces the direction along with the column: after
  // "size:desc", a second --sort name sorts ascending.
  descending = false;
  if (name.ends_with(":desc")) {
    descending = true;
    // Cuts the five characters of ":desc", so "size:desc" leaves "size", which stands at index 2
    // and becomes column 3.
    name.resize(name.size() - 5);
  } else if (name.ends_with(":asc")) {
    name.resize(name.size() - 4);
  }
  return ParseName(kNames, name, column, 1);
}

bool ParseSimilarity(const std::string& v, float& out) {
  if (v.empty()) return false;
  char* end = nullptr;
  double d = std::strtod(v.c_str(), &end);
  // The end pointer must have reached the end of the text, which refuses "95%". The range is
  // written as a negated "inside" test because strtod also reads "nan": each comparison with it is
  // false, so it is refused, where a test for "below 30 or above 100" would let it through.
  if (end == nullptr || *end != '\0' || !(d >= 30.0 && d <= 100.0)) return false;
  out = static_cast<float>(d);
  return true;
}

// One option of a command: its name, whether it takes a value, and what it does with it
// (returning an error message, or "" when all is well).
struct OptionSpec {
  // Compared in full, dashes included. Only the pointer is kept, so it has to outlive the table;
  // the tables below use literals.
  const char* name;
  bool takes_value;
  // Gets an empty string when the option takes no value. It is called once for each time the
  // option appears, in command line order.
  std::function<std::string(const std::string&)> apply;
};

// Parses options and positional arguments; "--" ends the options.
bool ParseArguments(const std::vector<std::string>& args, size_t first,
                    const std::vector<OptionSpec>& options, std::vector<std::string>& positional,
                    std::string& error) {
  bool options_ended = false;
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Options and positional arguments may be mixed, so "act p.qwpj --yes" and "act --yes p.qwpj"
    // are the same. A lone "-" and an empty argument count as positional, and so does everything
    // after "--", which is how a folder whose name starts with a dash can be given.
    if (options_ended || arg.empty() || arg[0] != '-' || arg == "-") {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    std::string name = arg, value;
    bool inline_value = false;
    size_t eq = arg.find('=');
    // Only names with two dashes are split, and at the first "=": "--target=a=b" gives the value
    // "a=b". An argument such as "-q=x" stays whole and is then reported as unknown.
    if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inline_value = true;
    }
    const OptionSpec* option = nullptr;
    // Names must match in full; there are no abbreviations. The loop does not stop at a match, so
    // of two entries with one name the last would be used.
    for (const OptionSpec& o : options)
      if (name == o.name) option = &o;
    if (option == nullptr) {
      error = "unknown option \"" + arg + "\"";
      return false;
    }
    // The next argument is taken as the value whatever it looks like, so a value may start with a
    // dash. "--target=" counts as a value given, an empty one, and takes nothing from the next
    // argument.
    if (option->takes_value && !inline_value) {
      if (i + 1 >= args.size()) {
        error = "option " + name + " needs a value";
        return false;
      }
      // Moving i on here keeps the loop from reading the value again as an argument of its own.
      value = args[++i];
    } else if (!option->takes_value && inline_value) {
      error = "option " + name + " takes no value";
      return false;
    }
    // The value is stored at once, so an option that holds one value keeps the last one given.
    // When a later argument fails, the earlier ones have already written to their targets; the
    // caller then drops the whole result.
    error = option->apply(value);
    if (!error.empty()) return false;
  }
  return true;
}

// For switches that set a fixed value. The target is optional, so an option that was not given
// stays empty, which can be told from one that set false.
std::function<std::string(const std::string&)> Set(std::optional<bool>& target, bool value) {
  // The target is held by reference, here and in the helpers below: it has to stay where it is for
  // as long as the returned function may be called. The value is copied, as the parameter is gone
  // by then.
  return [&target, value](const std::string&) {
    target = value;
    return std::string();
  };
}

// An option without a value that sets a flag.
std::function<std::string(const std::string&)> Flag(bool& target) {
  return [&target](const std::string&) {
    target = true;
    return std::string();
  };
}

// A repeatable option whose values are collected.
std::function<std::string(const std::string&)> Collect(std::vector<std::string>& target) {
  return [&target](const std::string& v) {
    target.push_back(v);
    return std::string();
  };
}

std::function<std::string(const std::string&)> DateKindOption(std::optional<DateKind>& target) {
  return [&target](const std::string& v) {
    DateKind kind = DateKind::Created;
    if (!ParseDateKind(v, kind))
      return "unknown date type \"" + v + "\" (use created, modified or accessed)";
    // Written only once the name is known to be good, so a bad value leaves the target as it was.
    target = kind;
    return std::string();
  };
}

std::function<std::string(const std::string&)> SizeOption(const char* name,
                                                          std::optional<SizeArg>& target) {
  // name is copied as a pointer, not as text, so callers pass a literal. It is needed for the
  // message, because one helper serves several options.
  return [name, &target](const std::string& v) {
    SizeArg size;
    if (!ParseSize(v, size))
      return std::string(name) + " needs a size such as 10, 10K or 10M, not \"" + v + "\"";
    target = size;
    return std::string();
  };
}

std::function<std::string(const std::string&)> DateOption(const char* name,
                                                          std::optional<DateArg>& target) {
  return [name, &target](const std::string& v) {
    DateArg bound;
    if (!ParseDate(v, bound))
      return std::string(name) +
             " needs a date YYYY-MM-DD (1980-2107), optionally followed by "
             ":created, :modified or :accessed, not \"" +
             v + "\"";
    target = bound;
    return std::string();
  };
}

std::function<std::string(const std::string&)> ExtensionsOption(
    const char* name, std::optional<std::string>& target) {
  return [name, &target](const std::string& v) {
    std::string stored;
    if (!ParseExtensions(v, stored))
      return std::string(name) + " needs extensions such as .raw,.psd, not \"" + v + "\"";
    target = stored;
    return std::string();
  };
}

std::function<std::string(const std::string&)> TextOption(std::optional<std::string>& target) {
  // Any text is accepted, the empty one too: "--keep-words=" sets an empty string, which is not
  // the same as leaving the option out.
  return [&target](const std::string& v) {
    target = v;
    return std::string();
  };
}

// Export targets are chosen by their extensions (compared with case); a name that fits none
// would write nothing, so it is refused before the scan.
std::function<std::string(const std::string&)> ExportOption(std::string& target) {
  return [&target](const std::string& v) {
    if (v.empty()) return std::string("--export needs a file name");
    size_t start = 0;
    for (;;) {
      size_t semicolon = v.find(';', start);
      std::string item =
          v.substr(start, semicolon == std::string::npos ? semicolon : semicolon - start);
      // Empty items are passed over, so "a.csv;" is accepted. Each other item must end in one of
      // the three extensions, and the first that does not refuses the whole value before anything
      // is stored.
      if (!item.empty() && !item.ends_with(".csv") && !item.ends_with(".xml") &&
          !item.ends_with(".qwpj"))
        return "--export writes .csv, .xml and .qwpj files, not \"" + item + "\"";
      if (semicolon == std::string::npos) break;
      start = semicolon + 1;
    }
    // A repeated --export adds to the list instead of replacing it: "--export a.csv --export
    // b.xml" gives "a.csv;b.xml".
    target = target.empty() ? v : target + ";" + v;
    return std::string();
  };
}

std::function<std::string(const std::string&)> ListingOption(Listing& target, Listing value) {
  return [&target, value](const std::string&) {
    // Human stands for "none chosen yet", so the target has to start with it. Giving the same
    // option twice is fine; the second of two different ones is refused, in either order.
    if (target != Listing::Human && target != value)
      return std::string("--print0 and --json cannot be used together");
    target = value;
    return std::string();
  };
}

// True when the arguments of a command ask for its help (before any "--").
bool AsksForHelp(const std::vector<std::string>& args) {
  // Starts behind the command name. The option table is not consulted, so "--help" counts even
  // where a value is expected, and it wins over mistakes elsewhere: "scan --bogus --help" shows
  // the help.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--") return false;
    if (args[i] == "--help" || args[i] == "-h") return true;
  }
  return false;
}

}  // namespace

// Returns an empty optional exactly when error has been given a message. parsing, which may be
// null, receives the command being parsed, so that a caller can tell whose arguments a message is
// about; it stays empty for the help and version forms and for an unknown command.
std::optional<ParsedCommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                                  std::string& error, std::string* parsing) {
  ParsedCommandLine result;
  if (parsing != nullptr) parsing->clear();
  if (args.empty()) {
    error = "no command given";
    return std::nullopt;
  }
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    result.command = Command::Help;
    // Only the word form takes a topic: "help scan" asks for the help of scan, while "--help scan"
    // leaves the topic empty. The topic is not checked here; CommandHelp answers an unknown one
    // with the full usage.
    if (args.size() > 1 && command == "help") result.help_topic = args[1];
    return result;
  }
  if (command == "--version" || command == "-V") {
    result.command = Command::Version;
    return result;
  }
  if (command == "scan" || command == "open" || command == "act") {
    // Set before anything below can fail, so it is filled in for each error in the command's own
    // arguments.
    if (parsing != nullptr) *parsing = command;
    if (AsksForHelp(args)) {
      result.command = Command::Help;
      result.help_topic = command;
      return result;
    }
  }
  std::vector<std::string> positional;
  if (command == "scan") {
    result.command = Command::Scan;
    // The option functions below write through this reference straight into result, which
    // therefore has to stay in place until ParseArguments has returned.
    ScanArgs& o = result.scan;
    const std::vector<OptionSpec> options = {
        {"--method", true,
         [&](const std::string& v) {
           // Both returns of these functions have to be std::string, since the return type is
           // deduced from them; hence std::string() for success rather than "".
           CompareMethod method = CompareMethod::EqualContent;
           if (!ParseMethod(v, method))
             return "unknown method \"" + v + "\" (use equal, similar, names or size)";
           o.method = method;
           return std::string();
         }},
        {"--similarity", true,
         [&](const std::string& v) {
           float s = 0;
           if (!ParseSimilarity(v, s))
             return "--similarity must be a number from 30 to 100, not \"" + v + "\"";
           o.similarity = s;
           return std::string();
         }},
        {"--same-ext", false, Set(o.same_ext, true)},
        {"--ignore-ext", false, Set(o.ignore_ext, true)},
        {"--no-recurse", false, Set(o.recurse, false)},
        {"--no-protect", false, Set(o.protect, false)},
        {"--no-cache", false, Set(o.use_hash_cache, false)},
        {"--include-empty", false, Set(o.skip_empty, false)},
        {"--log", false, Set(o.log, true)},
        {"--quiet", false, Flag(o.quiet)},
        {"-q", false, Flag(o.quiet)},
        {"--settings", false, Flag(o.use_stored_settings)},
        {"--date-type", true, DateKindOption(o.date_kind)},
        {"--no-self-scan", true, Collect(o.no_self_scan_folders)},
        {"--exclude-from-autocheck", true, Collect(o.exclude_from_auto_check_folders)},
        {"--reference", true, Collect(o.reference_folders)},
        {"--export", true, ExportOption(o.export_list)},
        {"--print0", false, ListingOption(o.listing, Listing::Print0)},
        {"--json", false, ListingOption(o.listing, Listing::Json)},
        {"--omit-first", false, Flag(o.filter.omit_kept)},
        {"--marked", false, Flag(o.filter.marked_only)},
        {"--autocheck", true,
         [&](const std::string& v) {
           AutoCheckRule rule = AutoCheckRule::None;
           if (!ParseRule(v, rule)) return "unknown auto-check rule \"" + v + "\"";
           o.auto_check = rule;
           return std::string();
         }},
        {"--keep-ext", true, ExtensionsOption("--keep-ext", o.keep_ext)},
        {"--keep-words", true, TextOption(o.keep_words)},
        {"--keep-smaller", true, SizeOption("--keep-smaller", o.keep_smaller)},
        {"--keep-bigger", true, SizeOption("--keep-bigger", o.keep_bigger)},
        {"--filter-mode", true,
         [&](const std::string& v) {
           if (v != "exclude" && v != "include")
             return "--filter-mode is exclude or include, not \"" + v + "\"";
           o.filter_mode =
               v == "exclude" ? FilterMode::ExcludeMatches : FilterMode::IncludeOnlyMatches;
           return std::string();
         }},
        {"--filter-ext", true, ExtensionsOption("--filter-ext", o.filter_ext)},
        {"--filter-folder", true, Collect(o.filter_folders)},
        {"--filter-folder-words", true, TextOption(o.filter_folder_words)},
        {"--filter-name-words", true, TextOption(o.filter_name_words)},
        {"--filter-smaller", true, SizeOption("--filter-smaller", o.filter_smaller)},
        {"--filter-bigger", true, SizeOption("--filter-bigger", o.filter_bigger)},
        {"--filter-older", true, DateOption("--filter-older", o.filter_older)},
        {"--filter-newer", true, DateOption("--filter-newer", o.filter_newer)},
        {"--sort", true,
         [&](const std::string& v) {
           SortColumn column = SortColumn::Group;
           // The direction goes straight into the result while the column passes through a local.
           // A refused column may thus leave the direction changed, which does not matter because
           // the whole result is dropped on an error.
           if (!ParseSortColumn(v, column, o.sort_descending))
             return "unknown sort column \"" + v + "\" (use name, folder, size, created, " +
                    "modified, accessed, similarity or group, with :desc for descending)";
           o.sort_column = column;
           return std::string();
         }},
    };
    if (!ParseArguments(args, 1, options, positional, error)) return std::nullopt;
    o.folders = positional;
    // The three folder options name folders that are scanned too, so "scan --reference A" is
    // complete without a positional folder. It is an error only when all four lists are empty.
    if (o.folders.empty() && o.no_self_scan_folders.empty() &&
        o.exclude_from_auto_check_folders.empty() && o.reference_folders.empty()) {
      error = "no folder to scan given";
      return std::nullopt;
    }
    return result;
  }
  if (command == "open") {
    result.command = Command::Open;
    OpenArgs& o = result.open;
    const std::vector<OptionSpec> options = {
        {"--export", true, ExportOption(o.export_list)},
        {"--date-type", true, DateKindOption(o.date_kind)},
        {"--settings", false, Flag(o.use_stored_settings)},
        {"--print0", false, ListingOption(o.listing, Listing::Print0)},
        {"--json", false, ListingOption(o.listing, Listing::Json)},
        {"--omit-first", false, Flag(o.filter.omit_kept)},
        {"--marked", false, Flag(o.filter.marked_only)},
    };
    if (!ParseArguments(args, 1, options, positional, error)) return std::nullopt;
    // Exactly one project: none and several are both refused, each with its own message.
    if (positional.size() != 1) {
      error = positional.empty() ? "no project file given" : "give one project file";
      return std::nullopt;
    }
    o.project = positional[0];
    return result;
  }
  if (command == "act") {
    result.command = Command::Act;
    ActArgs& o = result.act;
    const std::vector<OptionSpec> options = {
        {"--action", true,
         [&](const std::string& v) {
           // In the order of ActionKind.
           static const char* const kNames[] = {"trash", "delete",   "move", "copy",
                                                "link",  "hardlink", "clone"};
           // Only a starting value for the local; it is never used as a default, because a name
           // that is not in the table returns an error before the action is stored.
           ActionKind action = ActionKind::Trash;
           if (!ParseName(kNames, v, action))
             return "unknown action \"" + v +
                    "\" (use trash, delete, move, copy, link, hardlink or clone)";
           o.action = action;
           return std::string();
         }},
        {"--target", true,
         [&](const std::string& v) {
           o.target = v;
           return std::string();
         }},
        {"--flat", false, Flag(o.flat)},
        {"--delete-empty-folders", false, Flag(o.delete_empty_folders)},
        {"--dry-run", false, Flag(o.dry_run)},
        {"--yes", false, Flag(o.yes)},
        {"--no-wait", false, Flag(o.no_wait)},
        {"--settings", false, Flag(o.use_stored_settings)},
    };
    if (!ParseArguments(args, 1, options, positional, error)) return std::nullopt;
    if (positional.size() != 1) {
      error = positional.empty() ? "no project file given" : "give one project file";
      return std::nullopt;
    }
    // There is no default action: the optional stays empty unless --action was given, and it is
    // tested before the line below reads it.
    if (!o.action) {
      error = "--action is needed";
      return std::nullopt;
    }
    // An empty target is the same as none, so "--target=" is refused for move and copy too. The
    // other actions pass with or without a target.
    if ((*o.action == ActionKind::Move || *o.action == ActionKind::Copy) && o.target.empty()) {
      error = "Please choose target folder first! (--target DIR)";
      return std::nullopt;
    }
    o.project = positional[0];
    return result;
  }
  // Also reached when an option stands before the command: the first argument has to be the
  // command, so "--yes act p.qwpj" reports "--yes" as unknown.
  error = "unknown command \"" + command + "\"";
  return std::nullopt;
}

}  // namespace quillane
