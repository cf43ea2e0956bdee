// The options every command-line user tries first: --help, -h and --version.
#ifndef CLI_STANDARD_OPTIONS_H_
#define CLI_STANDARD_OPTIONS_H_

#include "cli/command_line.h"
#include "messages/catalogue.h"

namespace cli {

// The version of the programs, "1.0.0" and the like.
extern const char kVersion[];

// When `line` holds --help (kHelpOption), prints `help` on stdout in the
// user's language (cli::writeMessage); else when it
// holds --version, prints "NAME VERSION" and the copyright and licence lines.
// True when it printed, false (printing nothing) otherwise.
bool answerStandardOption(const CommandLine& line, const char* name, const messages::Message& help);

// Prints `help` on stdout in the user's language.
void printHelp(const messages::Message& help);

// Prints "NAME VERSION" and the copyright and licence lines on stdout.
void printVersion(const char* name);

}  // namespace cli

#endif  // CLI_STANDARD_OPTIONS_H_
