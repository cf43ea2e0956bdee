// The command line of the programs that write test images: -h or --help, the
// program's own flags, "--" to end the options, and its operands. Anything else
// that begins with "-" is refused, so that a mistyped option never becomes the
// name of a file written.
#ifndef TESTIMAGES_TOOL_COMMAND_LINE_H_
#define TESTIMAGES_TOOL_COMMAND_LINE_H_

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace toolcli {

// Exit statuses: a wrong command line is 2, as for d88info and d88merge.
constexpr int kDone = 0;
constexpr int kWriteFailed = 1;
constexpr int kWrongCommandLine = 2;

struct Flag {
  const char* name;  // "--damaged"
  bool* set;         // made true when the flag is given
};

struct Tool {
  const char* name;   // the program's name, as messages give it
  const char* usage;  // the line after "Usage: NAME "
  const char* help;   // what it does and its options, after the usage line
};

inline void printUsage(const Tool& tool, std::FILE* to) {
  std::fprintf(to, "Usage: %s %s\n", tool.name, tool.usage);
}

// A wrong command line: `why` and the usage on standard error.
inline int refuse(const Tool& tool, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", tool.name, why.c_str());
  printUsage(tool, stderr);
  std::fprintf(stderr, "'%s --help' tells more.\n", tool.name);
  return kWrongCommandLine;
}

// Reads argv into the flags and `operands`. Returns -1 when the program is to
// go on, or else the status to exit with: 0 after printing the help, 2 after
// refusing an unknown option.
inline int parse(const Tool& tool, int argc, char** argv, const std::vector<Flag>& flags,
                 std::vector<std::string>* operands) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
      operands->push_back(arg);
      continue;
    }
    if (std::strcmp(arg, "--") == 0) {
      optionsEnded = true;
      continue;
    }
    if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
      printUsage(tool, stdout);
      std::fputs(tool.help, stdout);
      return kDone;
    }
    bool known = false;
    for (const Flag& flag : flags) {
      if (std::strcmp(arg, flag.name) == 0) {
        *flag.set = true;
        known = true;
      }
    }
    if (!known) return refuse(tool, std::string("unknown option ") + arg);
  }
  return -1;
}

// The whole of `text` as a number from `low` to `high`.
inline bool parseCount(const std::string& text, int low, int high, int* out) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  *out = static_cast<int>(value);
  return true;
}

}  // namespace toolcli

#endif  // TESTIMAGES_TOOL_COMMAND_LINE_H_
