/*
 * Reads the arguments in one pass and turns them into an action with its output and inputs, or an
 * error text. Parser notes help, version and the first error as it goes, and decides between them
 * only at the end, so a --help after a mistake still wins. Long and short options both end in
 * take(), which holds the rules on the output name.
 */
#include "d88merge/command_line.h"

#include <cstring>

namespace d88merge {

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
  // shortName is the letter take() goes by. 'V' serves only there: takeShorts knows 'h' and 'o'
  // alone, so -V is an unknown option.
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
  // An empty name is a prefix of every option, so "--=x" would otherwise match the first row.
  if (name.empty()) return nullptr;
  for (const LongOption& option : kLongOptions) {
    // Compares only as many characters as were typed: "out" finds "output", while "outputs" fails
    // at the end of the option's name.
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
      // A lone "-" and an empty argument are inputs too, as is everything after "--".
      if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
        line_.inputs.push_back(arg);
      } else if (arg == "--") {
        optionsEnded = true;
      } else if (arg[1] == '-') {
        takeLong(arg);
      } else {
        takeShorts(arg);
      }
    }
    // The order sets the precedence: help, version, the first error met, then a missing output,
    // then missing inputs. answer() and usageError() start from a fresh CommandLine, so nothing
    // half read goes out with them.
    if (help_) return answer(Action::kHelp);
    if (version_) return answer(Action::kVersion);
    if (!error_.empty()) return usageError(error_);
    if (!outputGiven_) return usageError("no output file given (-o OUTPUT)");
    if (line_.inputs.empty()) return usageError("no input image given");
    line_.action = Action::kMerge;
    return line_;
  }

 private:
  // Keeps the first error only: it is the one reported.
  void fail(const std::string& error) {
    if (error_.empty()) error_ = error;
  }

  void take(char option, const std::string& value) {
    if (option == 'h') {
      help_ = true;
    } else if (option == 'V') {
      version_ = true;
    } else if (outputGiven_) {
      fail("more than one output file given");
    } else if (value.empty()) {
      fail("the output file name is empty");
    } else {
      outputGiven_ = true;
      line_.output = value;
    }
  }

  // The argument after the option's, as its value; false when there is none.
  bool nextValue(std::string* value) {
    if (index_ + 1 >= argc_) return false;
    *value = argv_[++index_];
    return true;
  }

  void takeLong(const std::string& arg) {
    const std::size_t equals = arg.find('=');
    // Takes the name between the dashes and any '='. In "--out=x" the '=' is at 5, so 3 characters
    // from 2 give "out"; without '=' the count is npos and the rest is taken.
    const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
    const LongOption* option = findLongOption(name);
    if (option == nullptr) return fail("unknown option '" + arg.substr(0, equals) + "'");
    const std::string full = std::string("--") + option->name;
    if (!option->takesValue) {
      if (equals != std::string::npos) return fail("option '" + full + "' takes no value");
      return take(option->shortName, "");
    }
    std::string value;
    // "--output=" gives an empty value, which take() turns down, whereas a last "--output" has no
    // value at all and fails here.
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (!nextValue(&value)) {
      return fail("option '" + full + "' needs a value");
    }
    take(option->shortName, value);
  }

  // Reads grouped letters until an 'o', whose value ends the argument: "-hofile" asks for help and
  // names the output "file". An '=' is not special here, so "-o=x" names "=x".
  void takeShorts(const std::string& arg) {
    for (std::size_t i = 1; i < arg.size(); ++i) {
      const char option = arg[i];
      if (option == 'h') {
        take('h', "");
        continue;
      }
      if (option != 'o') return fail(std::string("unknown option '-") + option + "'");
      // The rest of the argument is the value, or else the next argument is.
      std::string value = arg.substr(i + 1);
      if (value.empty() && !nextValue(&value)) return fail("option '-o' needs a value");
      return take('o', value);
    }
  }

  const int argc_;
  char** const argv_;
  // A member, not a local of parse(), because nextValue() advances it too.
  int index_ = 1;
  bool help_ = false;
  bool version_ = false;
  bool outputGiven_ = false;
  std::string error_;
  CommandLine line_;
};

}  // namespace

CommandLine parseCommandLine(int argc, char** argv) { return Parser(argc, argv).parse(); }

}  // namespace d88merge
