/*
 * Turns the program's arguments into one CommandLine: a merge with its output and inputs, a
 * request for help or the version, or a usage error with its text. Parser walks the arguments
 * once, and its long and short forms both end in take(), which alone records the output. The first
 * answer or error ends the walk, so arguments after it are never looked at.
 */
#include "mergetool/command_line.h"

#include <cstring>

namespace mergetool {

namespace {

using Action = CommandLine::Action;

CommandLine usageError(const std::string& error) {
  CommandLine line;
  line.action = Action::kUsageError;
  line.error = error;
  return line;
}

CommandLine answer(Action action) {
  CommandLine line;
  line.action = action;
  return line;
}

// The long options, each known by any prefix of its name: no two share a first
// letter.
struct LongOption {
  const char* name;
  bool takesValue;
  char shortName;
};
// clang-format off
const LongOption kLongOptions[] = {
  {"help",    false, 'h'},
  {"output",  true,  'o'},
  {"version", false, 'V'},
};
// clang-format on

const LongOption* findLongOption(const std::string& name) {
  // A comparison of zero characters succeeds, so without this an empty name, as in "--=x", would
  // pick the first option.
  if (name.empty()) return nullptr;
  for (const LongOption& option : kLongOptions) {
    if (std::strncmp(option.name, name.c_str(), name.size()) == 0) return &option;
  }
  return nullptr;
}

class Parser {
 public:
  Parser(int argc, char** argv) : argc_(argc), argv_(argv) {}

  CommandLine parse() {
    bool optionsEnded = false;
    for (index_ = 1; index_ < argc_; ++index_) {
      const std::string arg = argv_[index_];
      // A lone "-" and an empty argument count as inputs, and after "--" so does everything, such
      // as a file named "-o".
      if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
        line_.inputs.push_back(arg);
      } else if (arg == "--") {
        optionsEnded = true;
      } else if (arg[1] == '-') {
        if (!takeLong(arg)) return line_;
      } else if (!takeShorts(arg)) {
        return line_;
      }
    }
    // Checked before the inputs, so a run with no arguments is told of the missing output.
    if (!outputGiven_) return usageError("no output file given (-o OUTPUT)");
    if (line_.inputs.empty()) return usageError("no input image given");
    line_.action = Action::kMerge;
    return line_;
  }

 private:
  // False when the parse is over: an answer or an error stands in line_.
  bool take(char option, const std::string& value) {
    switch (option) {
      case 'h': line_ = answer(Action::kHelp); return false;
      case 'V': line_ = answer(Action::kVersion); return false;
      default: break;
    }
    if (outputGiven_) {
      line_ = usageError("more than one output file given");
      return false;
    }
    if (value.empty()) {
      line_ = usageError("the output file name is empty");
      return false;
    }
    outputGiven_ = true;
    line_.output = value;
    return true;
  }

  bool takeLong(const std::string& arg) {
    const std::size_t equals = arg.find('=');
    // For "--output=a=b" the first '=' is at 8, so the name is the 6 characters from 2 and the
    // value is "a=b". Without '=', npos as the length takes the rest.
    const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
    const LongOption* option = findLongOption(name);
    if (option == nullptr) {
      line_ = usageError("unknown option '" + arg.substr(0, equals) + "'");
      return false;
    }
    const std::string full = std::string("--") + option->name;
    if (!option->takesValue) {
      if (equals != std::string::npos) {
        line_ = usageError("option '" + full + "' takes no value");
        return false;
      }
      return take(option->shortName, "");
    }
    if (equals != std::string::npos) return take(option->shortName, arg.substr(equals + 1));
    if (index_ + 1 >= argc_) {
      line_ = usageError("option '" + full + "' needs a value");
      return false;
    }
    // The increment makes parse() step over the value, which is taken as it stands: "--output
    // --help" names a file "--help".
    return take(option->shortName, argv_[++index_]);
  }

  // What follows 'o' is never read as more options: "-oh" names the output "h".
  bool takeShorts(const std::string& arg) {
    for (std::size_t i = 1; i < arg.size(); ++i) {
      const char option = arg[i];
      if (option == 'h') return take('h', "");
      if (option != 'o') {
        line_ = usageError(std::string("unknown option '-") + option + "'");
        return false;
      }
      // The rest of the argument is the value, or else the next argument is.
      if (i + 1 < arg.size()) return take('o', arg.substr(i + 1));
      if (index_ + 1 >= argc_) {
        line_ = usageError("option '-o' needs a value");
        return false;
      }
      return take('o', argv_[++index_]);
    }
    return true;
  }

  const int argc_;
  char** const argv_;
  int index_ = 1;
  bool outputGiven_ = false;
  CommandLine line_;
};

}  // namespace

CommandLine parseCommandLine(int argc, char** argv) { return Parser(argc, argv).parse(); }

}  // namespace mergetool
