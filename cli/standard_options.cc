#include "cli/standard_options.h"

#include <cstdio>

#include "cli/console.h"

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

bool answerStandardOption(const CommandLine& line, const char* name,
                          const messages::Message& help) {
  if (line.has(kHelpOption)) {
    printHelp(help);
    return true;
  }
  if (line.has(kVersionOption)) {
    printVersion(name);
    return true;
  }
  return false;
}

// A failed write shows in stdout's error flag, which the caller checks.
void printHelp(const messages::Message& help) { writeMessage(stdout, help.english, help.japanese); }

void printVersion(const char* name) {
  std::printf("%s %s\n%s", name, kVersion, kCopyrightAndLicence);
}

}  // namespace cli
