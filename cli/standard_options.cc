#include "cli/standard_options.h"

#include <cstdio>
#include <cstring>

namespace cli {

const char kVersion[] = D88CUT_VERSION;

namespace {

// What follows the "NAME VERSION" line of --version: the copyright and licence of LICENSE.
const char kCopyrightAndLicence[] =
    "Copyright (C) 2026 The d88cut developers\n"
    "License: MIT <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace

bool answerStandardOption(int argc, char** argv, const char* name, const char* help) {
  if (argc != 2) return false;
  const char* arg = argv[1];
  if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
    std::fputs(help, stdout);
    return true;
  }
  if (std::strcmp(arg, "--version") == 0) {
    printVersion(name);
    return true;
  }
  return false;
}

void printVersion(const char* name) {
  std::printf("%s %s\n%s", name, kVersion, kCopyrightAndLicence);
}

}  // namespace cli
