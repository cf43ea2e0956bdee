// A command line taken apart as GNU programs do: options anywhere among the
// operands, and "--" ending the options.
#ifndef CLI_COMMAND_LINE_H_
#define CLI_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace cli {

// The exit status for a command line the program refuses.
constexpr int kUsageErrorStatus = 2;

struct CommandLine {
  bool help = false;     // --help or -h was given
  bool version = false;  // --version was given
  // The program's own options given, each once, in the order first given.
  std::vector<std::string> flags;
  // Every argument that is no option, in order.
  std::vector<std::string> operands;
  // The first argument that stands as an option but is none of the program's;
  // empty when there is none.
  std::string unknownOption;

  bool has(const std::string& flag) const;
};

// Takes argv[1] .. argv[argc - 1] apart. An argument that starts with "-" and is
// longer than "-" is an option: --help, -h, --version, one of `flags`, or
// unknown. "--" ends the options: every argument after it is an operand, as is
// "-" alone.
CommandLine parseCommandLine(int argc, const char* const* argv,
                             const std::vector<std::string>& flags);

}  // namespace cli

#endif  // CLI_COMMAND_LINE_H_
