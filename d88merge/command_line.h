// d88merge's command line, read by the GNU conventions: options anywhere, "--"
// ending them, long options by any unambiguous prefix, short ones grouped.
#ifndef D88MERGE_COMMAND_LINE_H_
#define D88MERGE_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace d88merge {

struct CommandLine {
  enum class Action {
    kMerge,
    kHelp,        // --help or -h was given
    kVersion,     // --version was given, and no --help
    kUsageError,  // `error` says what is wrong
  };
  Action action = Action::kUsageError;
  std::string error;
  std::string output;
  std::vector<std::string> inputs;
};

// Reads argv[1..argc-1]. --help or -h, then --version, answer whatever else the
// command line holds; otherwise the first error met is the one reported.
CommandLine parseCommandLine(int argc, char** argv);

}  // namespace d88merge

#endif  // D88MERGE_COMMAND_LINE_H_
