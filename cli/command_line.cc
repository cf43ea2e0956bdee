#include "cli/command_line.h"

#include <algorithm>

namespace cli {

bool CommandLine::has(const std::string& flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

CommandLine parseCommandLine(int argc, const char* const* argv,
                             const std::vector<std::string>& flags) {
  CommandLine line;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      line.operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (std::find(flags.begin(), flags.end(), arg) != flags.end()) {
      if (!line.has(arg)) line.flags.push_back(arg);
    } else if (line.unknownOption.empty()) {
      line.unknownOption = arg;
    }
  }
  return line;
}

}  // namespace cli
