/*
 * Feeds argument lists straight to ParseCommandLine and checks what comes back, so no scan runs
 * and no project is opened. The parser returns an optional: empty when the usage is refused, with
 * the reason in the caller's error string, otherwise a command whose scan or open part holds the
 * parsed values. One test walks a table of refused lines; the other parses accepted lines and
 * compares the fields. Argument lists leave out the program name and start at the command.
 */
#include "cli/CliOptions.h"

#include <gtest/gtest.h>

namespace quillane {
namespace {

// Refusal has two halves here: no value is returned, and the error text names the problem. A
// change to the wording of a message in the parser therefore needs the same change in this table.
TEST(CliOptionsTest, BadUsageIsRefusedWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    // A fragment that must occur somewhere in the error, not the whole text, so some rows quote
    // just the part that matters to them.
    const char* message;
  };
  // The similarity rows sit around the accepted range of 30 to 100: 20 is below it, 100.5 just
  // above, and 95x starts with a good number but has a tail. The nan row matters because every
  // ordered comparison with NaN is false, so a plain test for below 30 or above 100 would let it
  // through. Among the dates, 2021-04-31 has the right form but April has 30 days.
  const Case cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command \"frobnicate\""},
      {{"scan"}, "no folder to scan given"},
      {{"scan", "--bogus", "/tmp"}, "unknown option \"--bogus\""},
      {{"scan", "--similarity", "20", "/tmp"},
       "--similarity must be a number from 30 to 100, not \"20\""},
      {{"scan", "--similarity", "100.5", "/tmp"}, "not \"100.5\""},
      {{"scan", "--similarity", "nan", "/tmp"}, "not \"nan\""},
      {{"scan", "--similarity", "95x", "/tmp"}, "not \"95x\""},
      {{"scan", "/tmp", "--similarity"}, "option --similarity needs a value"},
      {{"scan", "--method", "fuzzy", "/tmp"}, "unknown method \"fuzzy\""},
      {{"scan", "--quiet=yes", "/tmp"}, "option --quiet takes no value"},
      {{"scan", "--export=", "/tmp"}, "--export needs a file name"},
      {{"scan", "--date-type", "born", "/tmp"}, "unknown date type \"born\""},
      {{"open"}, "no project file given"},
      {{"scan", "--autocheck", "oldest", "/t"}, "unknown auto-check rule \"oldest\""},
      {{"scan", "--keep-smaller", "10G", "/t"},
       "--keep-smaller needs a size such as 10, 10K or 10M"},
      {{"scan", "--keep-bigger", "99999999999", "/t"}, "--keep-bigger needs a size"},
      {{"scan", "--keep-ext", "raw", "/t"}, "--keep-ext needs extensions such as .raw,.psd"},
      {{"scan", "--filter-older", "2021-04-31", "/t"}, "--filter-older needs a date YYYY-MM-DD"},
      {{"scan", "--filter-newer", "2021-01-01:born", "/t"}, "--filter-newer needs a date"},
      {{"scan", "--filter-mode", "maybe", "/t"}, "--filter-mode is exclude or include"},
      {{"scan", "--sort", "colour", "/t"}, "unknown sort column \"colour\""},
      {{"open", "a.qwpj", "b.qwpj"}, "give one project file"},
  };
  for (const Case& c : cases) {
    std::string error;
    // If a bad line is accepted, the expected fragment is printed to tell which row it was.
    EXPECT_FALSE(ParseCommandLine(c.args, error).has_value()) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// Each ASSERT_TRUE on a result comes before it is dereferenced, since reading an empty optional is
// undefined behaviour.
TEST(CliOptionsTest, ScanOptions) {
  std::string error;
  auto p = ParseCommandLine({"scan",
                             "--method",
                             "names",
                             "--similarity=87.5",
                             "--same-ext",
                             "--ignore-ext",
                             "--no-recurse",
                             "--no-protect",
                             "--include-empty",
                             "--log",
                             "-q",
                             "--no-self-scan",
                             "/x",
                             "--exclude-from-autocheck",
                             "/y",
                             "--export",
                             "a.csv",
                             "--export=b.xml",
                             "/a",
                             "--",
                             "--odd"},
                            error);
  ASSERT_TRUE(p.has_value()) << error;
  const ScanArgs& o = p->scan;
  EXPECT_EQ(o.method, CompareMethod::SimilarNames);
  EXPECT_FLOAT_EQ(*o.similarity, 87.5f);
  EXPECT_EQ(o.same_ext, true);
  EXPECT_EQ(o.ignore_ext, true);
  EXPECT_EQ(o.recurse, false);
  EXPECT_EQ(o.protect, false);
  // The option is stored in the opposite sense: asking to include empty files turns skipping off.
  EXPECT_EQ(o.skip_empty, false);
  EXPECT_EQ(o.log, true);
  EXPECT_TRUE(o.quiet);
  EXPECT_EQ(o.no_self_scan_folders, std::vector<std::string>{"/x"});
  EXPECT_EQ(o.exclude_from_auto_check_folders, std::vector<std::string>{"/y"});
  // A repeated option adds to the list instead of replacing it: a.csv, then b.xml, joined by a
  // semicolon in the order given, whether the value follows a space or an equals sign.
  EXPECT_EQ(o.export_list, "a.csv;b.xml");
  // After a bare -- even a word starting with dashes is a folder, so --odd is no unknown option.
  // The folders /x and /y were consumed as option values and do not appear here.
  EXPECT_EQ(o.folders, (std::vector<std::string>{"/a", "--odd"}));

  auto m = ParseCommandLine({"scan", "--autocheck", "shorter-name", "--keep-ext", ".raw,*.PSD",
                             "--keep-smaller", "10K", "--filter-older", "2020-02-29:modified",
                             "--sort", "similarity:desc", "--filter-folder", "/x", "/t"},
                            error);
  ASSERT_TRUE(m.has_value()) << error;
  EXPECT_EQ(m->scan.auto_check, AutoCheckRule::ShorterName);
  // A missing star is put in front, one already there is not doubled, the comma becomes a bar and
  // the case of the letters is kept.
  EXPECT_EQ(m->scan.keep_ext, "*.raw|*.PSD");
  EXPECT_EQ(m->scan.keep_smaller->value, 10);
  EXPECT_EQ(m->scan.keep_smaller->unit, SizeUnit::KiB);
  EXPECT_EQ(m->scan.filter_older->kind, DateKind::Modified);
  // The DOS date layout in the upper 16 bits: years since 1980 (2020 gives 40), month 2, day 29.
  // The lower half, the time, is zero. 2020 is a leap year, so the day is accepted.
  EXPECT_EQ(m->scan.filter_older->packed, (40 << 25 | 2 << 21 | 29 << 16));
  EXPECT_EQ(m->scan.sort_column, SortColumn::Similarity);
  EXPECT_TRUE(m->scan.sort_descending);
  EXPECT_EQ(m->scan.filter_folders, std::vector<std::string>{"/x"});

  auto d = ParseCommandLine({"scan", "/only"}, error);
  ASSERT_TRUE(d.has_value());
  EXPECT_FALSE(d->scan.method.has_value());  // not given: the settings decide
  EXPECT_FALSE(d->scan.similarity.has_value());
  auto open =
      ParseCommandLine({"open", "p.qwpj", "--date-type", "modified", "--export", "x.csv"}, error);
  ASSERT_TRUE(open.has_value()) << error;
  EXPECT_EQ(open->command, Command::Open);
  EXPECT_EQ(open->open.project, "p.qwpj");
  EXPECT_EQ(open->open.date_kind, DateKind::Modified);
  EXPECT_EQ(open->open.export_list, "x.csv");
  // A flagged folder alone is a folder to scan.
  EXPECT_TRUE(ParseCommandLine({"scan", "--no-self-scan", "/x"}, error).has_value());
  // Neither needs a folder or a project file after it.
  EXPECT_EQ(ParseCommandLine({"--version"}, error)->command, Command::Version);
  EXPECT_EQ(ParseCommandLine({"--help"}, error)->command, Command::Help);
}

}  // namespace
}  // namespace quillane
