// A command line taken apart by one table of options. Every program reads it by
// the GNU rules: options anywhere among the operands, "--" ending them, a long
// option known by any unambiguous prefix of its name, its value after "=" or in
// the next argument, short options grouped and a short option's value joined
// to it or in the next argument. A program whose command line is one operand
// and nothing else reads it strictly instead (ParseMode::kStrict).
#ifndef CLI_COMMAND_LINE_H_
#define CLI_COMMAND_LINE_H_

#include <cstddef>
#include <string>
#include <vector>

#include "text/finding.h"

namespace cli {

// The exit status for a command line the program refuses.
constexpr int kUsageErrorStatus = 2;

// One row of a program's table of options.
struct Option {
  int id;                // the program's own number for it, told back when it is given
  const char* longName;  // "output" for --output; nullptr when it has none
  char shortName;        // 'o' for -o; '\0' when it has none
  bool takesValue;
};

// The ids of the options every program takes, below any id of a program's own.
constexpr int kHelpOption = -1;
constexpr int kVersionOption = -2;
// --help or -h, and --version, as rows of a table.
constexpr Option kHelpRow = {kHelpOption, "help", 'h', false};
constexpr Option kVersionRow = {kVersionOption, "version", '\0', false};

enum class ParseMode {
  kGnu,
  // The command line is an option only when it is one argument spelled exactly
  // as a row's "--NAME" or "-N" (for a row that takes no value); every other
  // argument, "--" included, is an operand.
  kStrict,
};

enum class OptionProblem {
  kNone,
  kUnknown,        // no row has that name (or prefix, for a long one)
  kAmbiguous,      // the prefix begins the names of several rows, none exactly
  kMissingValue,   // the last argument is an option that takes a value
  kUnwantedValue,  // --NAME=VALUE for a row that takes no value
};

// One option as given, or the attempt at one.
struct GivenOption {
  // The row's id; meaningful only when `problem` is kNone, kMissingValue or
  // kUnwantedValue.
  int id = 0;
  std::string value;  // what follows "=", the rest of a group, or the next argument
  OptionProblem problem = OptionProblem::kNone;
  // The option as a message names it: "--output" for a known long option
  // however shortened, the text before any "=" for an unknown or ambiguous one,
  // "-o" for a short one.
  std::string name;
  // The whole argument it came from: "--out=a.d88", "-fo".
  std::string argument;
  // kAmbiguous: the options its prefix begins, "--sectors", "--set", in the
  // table's order.
  std::vector<std::string> candidates;
};

struct CommandLine {
  std::vector<GivenOption> options;   // every option given, in order
  std::vector<std::string> operands;  // every argument that is no option, in order

  // True when an option of that id was given without a problem.
  bool has(int id) const;
  // The first option given with a problem, or nullptr.
  const GivenOption* firstProblem() const;
};

// Takes argv[1] .. argv[argc - 1] apart by the rows options[0 .. count - 1]. In
// ParseMode::kGnu an argument that starts with "-" and is longer than "-" is an
// option, up to a "--" that ends the options; "-" alone is an operand.
CommandLine parseCommandLine(int argc, const char* const* argv, const Option* options,
                             std::size_t count, ParseMode mode = ParseMode::kGnu);

template <std::size_t N>
CommandLine parseCommandLine(int argc, const char* const* argv, const Option (&options)[N],
                             ParseMode mode = ParseMode::kGnu) {
  return parseCommandLine(argc, argv, options, N, mode);
}

// What is wrong with `given`, as GNU programs say it, a line led by `program`:
// "d88merge: unknown option '-x'", "d88merge: option '--output' needs a value",
// "d88info: option '--s' is ambiguous: --sectors, --set"...; an empty finding
// when nothing is.
text::Finding describeProblem(const GivenOption& given, const char* program);

}  // namespace cli

#endif  // CLI_COMMAND_LINE_H_
