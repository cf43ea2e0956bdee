// Taking a command line apart by a table of options: the GNU rules every
// program reads by, and the strict reading of a one-operand command line.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/wording.h"

namespace {

using cli::OptionProblem;
using cli::ParseMode;
using Words = std::vector<std::string>;

// The ids tie a parsed option to its row in kTable. They must differ from the ids of the help and
// version rows in the same table, because shown() takes the first row whose id matches.
enum TestOption { kOutput, kForce, kSectors, kSeek, kAll, kAllDisks };

// "sectors" and "seek" share "se"; "all" begins "all-disks".
// clang-format off
const cli::Option kTable[] = {
  {kOutput,   "output",    'o',  true},
  {kForce,    "force",     'f',  false},
  {kSectors,  "sectors",   '\0', false},
  {kSeek,     "seek",      's',  true},
  {kAll,      "all",       'a',  false},
  {kAllDisks, "all-disks", '\0', false},
  cli::kHelpRow,
  cli::kVersionRow,
};
// clang-format on

cli::CommandLine parse(const Words& args, ParseMode mode = ParseMode::kGnu) {
  // The first word stands for the program's name, as in main(), so argc is one more than the
  // number of arguments.
  std::vector<const char*> argv = {"tool"};
  // The pointers borrow from args, and argv itself ends with this function. Callers pass
  // temporaries and go on using the result, so they rely on the CommandLine keeping strings of its
  // own.
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return cli::parseCommandLine(static_cast<int>(argv.size()), argv.data(), kTable, mode);
}

// One option as the cases write it: "output=a.d88", "force", "unknown -x".
std::string shown(const cli::GivenOption& given) {
  // A fault is looked at first: such an option is shown by its name with the dashes, while a sound
  // one is shown by its row's long name without them.
  switch (given.problem) {
    case OptionProblem::kUnknown: return "unknown " + given.name;
    case OptionProblem::kAmbiguous: return "ambiguous " + given.name;
    case OptionProblem::kMissingValue: return "needs a value " + given.name;
    case OptionProblem::kUnwantedValue: return "takes none " + given.name;
    case OptionProblem::kNone: break;
  }
  for (const cli::Option& row : kTable) {
    // The '=' appears whenever the row takes a value, so an empty value shows as "output=" and is
    // not mistaken for an option without one.
    if (row.id == given.id) return row.longName + (row.takesValue ? "=" + given.value : "");
  }
  // Reached when an id has no row. The text then turns up in the failed comparison with the id in
  // it.
  return "no row " + std::to_string(given.id);
}

// Keeps the order of the command line, faults among the sound options, so the cases check the
// place of each as well.
Words shownOptions(const cli::CommandLine& line) {
  Words words;
  for (const cli::GivenOption& given : line.options) words.push_back(shown(given));
  return words;
}

// The expected options are written as shown() gives them. Options and operands are compared as
// separate lists, so a case says nothing about their order relative to each other.
struct Case {
  const char* what;
  Words args;
  Words options;
  Words operands;
};

// The checks are not fatal, so one wrong case does not hide those after it, and the trace names
// the case that failed.
void expectCases(const std::vector<Case>& cases, ParseMode mode) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const cli::CommandLine line = parse(c.args, mode);
    EXPECT_EQ(shownOptions(line), c.options);
    EXPECT_EQ(line.operands, c.operands);
  }
}

// An option with a value takes whatever comes next, be it the rest of its group or the following
// word. So "-of" is output with the value "f" and not two options, and in "--output -- -f" the
// dashes are the value, which leaves -f an option.
TEST(ParseCommandLine, ReadsEverySpellingOfAnOptionAndItsValue) {
  expectCases(
      {
          {"nothing", {}, {}, {}},
          {"operands only", {"a.d88", "b.d88"}, {}, {"a.d88", "b.d88"}},
          {"--opt=value", {"--output=a.d88"}, {"output=a.d88"}, {}},
          {"--opt value", {"--output", "a.d88", "b"}, {"output=a.d88"}, {"b"}},
          {"-o value", {"-o", "a.d88"}, {"output=a.d88"}, {}},
          {"-ovalue", {"-oa.d88"}, {"output=a.d88"}, {}},
          {"a group ending in an option with a value",
           {"-fo", "a.d88"},
           {"force", "output=a.d88"},
           {}},
          {"a group's rest as the value", {"-foa.d88"}, {"force", "output=a.d88"}, {}},
          {"letters after -o are its value", {"-of"}, {"output=f"}, {}},
          {"a value that looks like an option", {"-o", "--force"}, {"output=--force"}, {}},
          {"-- as a value ends nothing", {"--output", "--", "-f"}, {"output=--", "force"}, {}},
          {"an empty value", {"--output=", "-o", ""}, {"output=", "output="}, {}},
          {"a value after = holding =", {"--seek=a=b"}, {"seek=a=b"}, {}},
          {"each option as often as given", {"-f", "--force", "-ff"}, Words(4, "force"), {}},
          {"the standard options", {"-h", "--help", "--version"}, {"help", "help", "version"}, {}},
      },
      ParseMode::kGnu);
}

// Operands do not end the options; "--" does, and is itself dropped. The words after it are
// operands whatever they look like, a second "--" included. A lone "-" is an operand too, but
// options may still follow it.
TEST(ParseCommandLine, TakesOptionsAnywhereUntilDoubleDash) {
  expectCases(
      {
          {"options among operands",
           {"a", "-f", "b", "--sectors"},
           {"force", "sectors"},
           {"a", "b"}},
          {"-- ends the options",
           {"-f", "--", "-o", "--force", "--"},
           {"force"},
           {"-o", "--force", "--"}},
          {"- alone is an operand", {"-", "-f"}, {"force"}, {"-"}},
          {"an operand after a value", {"-o", "out", "in"}, {"output=out"}, {"in"}},
      },
      ParseMode::kGnu);
}

// An exact name wins over a longer one, so "--all" is not ambiguous although "all-disks" begins
// with it, while "--al" fits both. Ambiguity is reported before the value is considered: "--al=1"
// is not faulted for its value, though neither candidate takes one.
TEST(ParseCommandLine, KnowsALongOptionByAnyUnambiguousPrefix) {
  expectCases(
      {
          {"prefixes",
           {"--out=x", "--f", "--sec", "--see", "y"},
           {"output=x", "force", "sectors", "seek=y"},
           {}},
          {"the standard options", {"--he", "--v"}, {"help", "version"}, {}},
          {"a whole name over the longer one it begins", {"--all"}, {"all"}, {}},
          {"a prefix of the longer name only", {"--all-"}, {"all-disks"}, {}},
          {"a prefix of two names", {"--se", "--al=1"}, {"ambiguous --se", "ambiguous --al"}, {}},
          {"longer than any name",
           {"--forced", "--sectorsx"},
           {"unknown --forced", "unknown --sectorsx"},
           {}},
          {"case counts", {"--FORCE"}, {"unknown --FORCE"}, {}},
      },
      ParseMode::kGnu);
}

// Parsing goes on after a fault, so "-fxf" still gives force twice around the unknown -x. A prefix
// that was resolved is named in full, "--out" as "--output". The empty name in "--=x" begins every
// long name, yet counts as unknown and not as ambiguous.
TEST(ParseCommandLine, KeepsEachFaultInItsPlace) {
  expectCases(
      {
          {"an unknown long option, named without its value",
           {"--frobnicate=3", "-f"},
           {"unknown --frobnicate", "force"},
           {}},
          {"an unknown short option within a group",
           {"-fxf"},
           {"force", "unknown -x", "force"},
           {}},
          {"an empty long name", {"--=x"}, {"unknown --"}, {}},
          {"a value missing at the end, short", {"a", "-o"}, {"needs a value -o"}, {"a"}},
          {"a value missing at the end, long and shortened",
           {"--out"},
           {"needs a value --output"},
           {}},
          {"a value to an option that takes none",
           {"--fo=yes", "--help=all"},
           {"takes none --force", "takes none --help"},
           {}},
          {"a short option knows no =", {"-f=x"}, {"force", "unknown -=", "unknown -x"}, {}},
      },
      ParseMode::kGnu);
}

// In this mode the line is either one option, spelled whole and taking no value, or operands
// throughout. What GNU mode would fault or split up, such as "-o" without its value or "-hf",
// comes back unchanged as an operand and raises no problem.
TEST(ParseCommandLine, StrictModeTakesOnlyAWholeLoneOption) {
  expectCases(
      {
          {"nothing", {}, {}, {}},
          {"--help alone", {"--help"}, {"help"}, {}},
          {"-h alone", {"-h"}, {"help"}, {}},
          {"--version alone", {"--version"}, {"version"}, {}},
          {"a program's own option alone", {"--force"}, {"force"}, {}},
          {"no prefix", {"--he"}, {}, {"--he"}},
          {"no group", {"-hf"}, {}, {"-hf"}},
          {"no value", {"--help=1"}, {}, {"--help=1"}},
          {"an option that takes a value is none", {"-o"}, {}, {"-o"}},
          {"not spelled so", {"-help"}, {}, {"-help"}},
          {"not alone", {"--help", "--version"}, {}, {"--help", "--version"}},
          {"-- is an operand", {"--"}, {}, {"--"}},
          {"- is an operand", {"-"}, {}, {"-"}},
      },
      ParseMode::kStrict);
}

TEST(ParseCommandLine, HasCountsOnlyOptionsGivenWithoutAFault) {
  // Of the three options here --force is sound, --help has a value it does not take, and -o lacks
  // the one it needs. The faulty two are in the list but do not count for has().
  const cli::CommandLine line = parse({"x", "--force", "--help=1", "-o"});
  EXPECT_TRUE(line.has(kForce));
  EXPECT_FALSE(line.has(cli::kHelpOption));
  EXPECT_FALSE(line.has(kOutput));
  EXPECT_FALSE(line.has(kSectors));
  ASSERT_NE(line.firstProblem(), nullptr);
  // The earlier of the two faults is the one returned. Its argument is the whole word as typed,
  // value included.
  EXPECT_EQ(line.firstProblem()->argument, "--help=1");
  // Without a fault the result is null; an operand is not one.
  EXPECT_EQ(parse({"-f", "x"}).firstProblem(), nullptr);
}

// The message and the argument can differ. For "-fy" the message names the one letter at fault,
// '-y', and for "--ou" the full '--output', while the argument remains the word from the command
// line.
TEST(DescribeProblem, SaysWhatIsWrongAsGnuProgramsDo) {
  struct Problem {
    Words args;
    const char* message;
    const char* argument;
  };
  const Problem problems[] = {
      {{"-x"}, "prog: unknown option '-x'\n", "-x"},
      {{"-fy"}, "prog: unknown option '-y'\n", "-fy"},
      {{"--frobnicate=3"}, "prog: unknown option '--frobnicate'\n", "--frobnicate=3"},
      {{"--se"}, "prog: option '--se' is ambiguous: --sectors, --seek\n", "--se"},
      {{"-o"}, "prog: option '-o' needs a value\n", "-o"},
      {{"--ou"}, "prog: option '--output' needs a value\n", "--ou"},
      {{"--he=all"}, "prog: option '--help' takes no value\n", "--he=all"},
  };
  for (const Problem& p : problems) {
    SCOPED_TRACE(p.args.front());
    const cli::CommandLine line = parse(p.args);
    const cli::GivenOption* problem = line.firstProblem();
    // Fatal, because the pointer is dereferenced just below.
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(
        messages::worded(cli::describeProblem(*problem, "prog"), messages::Language::kEnglish),
        p.message);
    EXPECT_EQ(problem->argument, p.argument);
  }
  // A sound option gives an empty message.
  EXPECT_TRUE(cli::describeProblem(parse({"-f"}).options.front(), "prog").empty());
  // The candidates of an ambiguous prefix, listed as Japanese lists them.
  const cli::CommandLine ambiguous = parse({"--se"});
  // The candidates come in the order of kTable and with their dashes, ready to be put into a
  // message.
  EXPECT_EQ(ambiguous.firstProblem()->candidates,
            (std::vector<std::string>{"--sectors", "--seek"}));
  // The same problem is worded in another language: the names stay as they are, but the list is
  // joined by the Japanese comma instead of a comma and a space.
  EXPECT_EQ(messages::worded(cli::describeProblem(*ambiguous.firstProblem(), "prog"),
                             messages::Language::kJapanese),
            "prog: オプション '--se' は曖昧です（候補: --sectors、--seek）\n");
}

}  // namespace
