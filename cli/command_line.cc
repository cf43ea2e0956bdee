/*
 * Takes a command line apart by looking each dashed argument up in the caller's table of rows.
 * parseCommandLine makes a Parser for a single pass, and parseGnu or parseStrict fills its line_
 * and returns it. A faulty option does not stop the pass: the fault is stored in that option's
 * GivenOption beside the good ones, for firstProblem to find and describeProblem to word. The
 * table is searched from its first row, so among equal names the earlier row wins.
 */
#include "cli/command_line.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace cli {

namespace {

// Keeps pointers to the caller's argv and table, not copies, so both must outlive it. line_ only
// grows, so one Parser serves one parse.
class Parser {
 public:
  Parser(int argc, const char* const* argv, const Option* options, std::size_t count)
      : argc_(argc), argv_(argv), rows_(options), end_(options + count) {}

  CommandLine parseGnu() {
    bool optionsEnded = false;
    // index_ is a member because nextValue moves it past an argument taken as a value, which this
    // loop then never sees: in "-o --", with -o taking a value, "--" is that value and does not
    // end the options.
    for (index_ = 1; index_ < argc_; ++index_) {
      const std::string arg = argv_[index_];
      // The size test comes before arg[0] and arg[1] are looked at, and makes an empty argument an
      // operand as it does "-".
      if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
        line_.operands.push_back(arg);
      } else if (arg == "--") {
        optionsEnded = true;
      } else if (arg[1] == '-') {
        takeLong(arg);
      } else {
        takeShorts(arg);
      }
    }
    return line_;
  }

  CommandLine parseStrict() {
    if (argc_ == 2) {
      const std::string arg = argv_[1];
      for (const Option* row = rows_; row != end_; ++row) {
        if (row->takesValue) continue;
        const bool isLong = row->longName != nullptr && arg == std::string("--") + row->longName;
        const bool isShort = row->shortName != '\0' && arg == std::string{'-', row->shortName};
        if (isLong || isShort) {
          GivenOption given;
          given.id = row->id;
          given.name = given.argument = arg;
          line_.options.push_back(given);
          return line_;
        }
      }
    }
    // Also reached when the single argument matched no row, so a mistyped option becomes an
    // operand and strict parsing reports no problem.
    for (int i = 1; i < argc_; ++i) line_.operands.push_back(argv_[i]);
    return line_;
  }

 private:
  // The row whose long name is `name`, else the one row it is a prefix of.
  // Else *problem says why none is, and *candidates the rows it is a prefix of.
  const Option* findLong(const std::string& name, OptionProblem* problem,
                         std::vector<std::string>* candidates) const {
    const Option* found = nullptr;
    std::vector<std::string> prefixOf;
    for (const Option* row = rows_; row != end_; ++row) {
      if (row->longName == nullptr) continue;
      // An exact name wins even after earlier rows matched as prefixes: with rows "settle" and
      // "set", "--set" returns the second.
      if (name == row->longName) return row;
      if (!name.empty() && std::strncmp(row->longName, name.c_str(), name.size()) == 0) {
        found = row;
        prefixOf.push_back(std::string("--") + row->longName);
      }
    }
    // `found` holds the last row that matched, so it is the answer only when it was the sole one.
    if (prefixOf.size() == 1) return found;
    *problem = prefixOf.empty() ? OptionProblem::kUnknown : OptionProblem::kAmbiguous;
    *candidates = std::move(prefixOf);
    return nullptr;
  }

  const Option* findShort(char name) const {
    for (const Option* row = rows_; row != end_; ++row) {
      if (row->shortName != '\0' && row->shortName == name) return row;
    }
    return nullptr;
  }

  // The argument after the option's, as its value; false when there is none.
  bool nextValue(std::string* value) {
    // The value is taken whatever it looks like, a leading "-" included.
    if (index_ + 1 >= argc_) return false;
    *value = argv_[++index_];
    return true;
  }

  void takeLong(const std::string& arg) {
    const std::size_t equals = arg.find('=');
    const bool valueJoined = equals != std::string::npos;
    GivenOption given;
    given.argument = arg;
    // For "--out=a.d88" `equals` is 5, so three characters from position 2 give "out".
    const std::string name = arg.substr(2, valueJoined ? equals - 2 : std::string::npos);
    const Option* row = findLong(name, &given.problem, &given.candidates);
    if (row == nullptr) {
      given.name = "--" + name;
      line_.options.push_back(given);
      return;
    }
    given.id = row->id;
    given.name = std::string("--") + row->longName;
    if (!row->takesValue) {
      if (valueJoined) given.problem = OptionProblem::kUnwantedValue;
    } else if (valueJoined) {
      // "--output=" gives an empty value and no problem; the next argument is left alone.
      given.value = arg.substr(equals + 1);
    } else if (!nextValue(&given.value)) {
      given.problem = OptionProblem::kMissingValue;
    }
    line_.options.push_back(given);
  }

  void takeShorts(const std::string& arg) {
    for (std::size_t i = 1; i < arg.size(); ++i) {
      GivenOption given;
      given.argument = arg;
      given.name = std::string{'-', arg[i]};
      const Option* row = findShort(arg[i]);
      if (row == nullptr) {
        given.problem = OptionProblem::kUnknown;
        line_.options.push_back(given);
        // An unknown letter does not end the group; the letters after it are still looked up.
        continue;
      }
      given.id = row->id;
      if (!row->takesValue) {
        line_.options.push_back(given);
        continue;
      }
      // The rest of the argument is the value, or else the next argument is.
      given.value = arg.substr(i + 1);
      // With -h plain and -o taking a value, "-hofile" gives -o the value "file", while "-ho"
      // leaves nothing and takes the next argument.
      if (given.value.empty() && !nextValue(&given.value)) {
        given.problem = OptionProblem::kMissingValue;
      }
      line_.options.push_back(given);
      return;
    }
  }

  const int argc_;
  const char* const* const argv_;
  const Option* const rows_;
  const Option* const end_;
  int index_ = 1;
  CommandLine line_;
};

}  // namespace

bool CommandLine::has(int id) const {
  for (const GivenOption& given : options) {
    // The problem is tested as well as the id, because an unknown option keeps the default id 0,
    // which a row may use.
    if (given.problem == OptionProblem::kNone && given.id == id) return true;
  }
  return false;
}

const GivenOption* CommandLine::firstProblem() const {
  for (const GivenOption& given : options) {
    // The pointer is into `options`, so it holds only while that vector lives unchanged.
    if (given.problem != OptionProblem::kNone) return &given;
  }
  return nullptr;
}

CommandLine parseCommandLine(int argc, const char* const* argv, const Option* options,
                             std::size_t count, ParseMode mode) {
  Parser parser(argc, argv, options, count);
  return mode == ParseMode::kStrict ? parser.parseStrict() : parser.parseGnu();
}

text::Finding describeProblem(const GivenOption& given, const char* program) {
  const std::string& name = given.name;
  switch (given.problem) {
    case OptionProblem::kNone: break;
    case OptionProblem::kUnknown: return text::Finding("%s: unknown option '%s'\n", program, name);
    case OptionProblem::kAmbiguous:
      return text::Finding("%s: option '%s' is ambiguous: %s\n", program, name,
                           text::List{given.candidates});
    case OptionProblem::kMissingValue:
      return text::Finding("%s: option '%s' needs a value\n", program, name);
    case OptionProblem::kUnwantedValue:
      return text::Finding("%s: option '%s' takes no value\n", program, name);
  }
  return text::Finding();
}

}  // namespace cli
