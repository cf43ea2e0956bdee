/*
 * Prints the help or version text on stdout when --help, -h or --version is the sole argument;
 * true tells the caller the command line is answered.
 */
#include "program/standard_options.h"

#include <cstdio>
#include <cstring>

namespace program {

const char kVersion[] = D88CUT_VERSION;

bool answerStandardOption(int argc, char** argv, const char* name, const char* help) {
  if (argc != 2) return false;
  const char* arg = argv[1];
  if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
    std::fputs(help, stdout);
    return true;
  }
  if (std::strcmp(arg, "--version") == 0) {
    std::printf("%s %s\n", name, kVersion);
    return true;
  }
  return false;
}

}  // namespace program
