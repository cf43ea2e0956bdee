// The options every command-line user tries first: --help, -h and --version.
#ifndef CLI_STANDARD_OPTIONS_H_
#define CLI_STANDARD_OPTIONS_H_

namespace cli {

// The version of the programs, "1.0.0" and the like.
extern const char kVersion[];

// When the command line is exactly one argument, --help or -h, prints `help`
// on stdout; when it is exactly --version, prints "NAME VERSION" and the
// copyright and licence lines. True when it printed, false (printing nothing)
// for every other command line.
bool answerStandardOption(int argc, char** argv, const char* name, const char* help);

// Prints "NAME VERSION" and the copyright and licence lines on stdout.
void printVersion(const char* name);

}  // namespace cli

#endif  // CLI_STANDARD_OPTIONS_H_
