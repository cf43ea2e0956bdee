// The options every command-line user tries first: --help, -h and --version.
#ifndef CUTTER_STANDARD_OPTIONS_H_
#define CUTTER_STANDARD_OPTIONS_H_

namespace cutter {

// The version of the programs, "1.0.0" and the like.
extern const char kVersion[];

// d88cut's answer to --help and -h.
extern const char kCutterHelp[];

// When the command line is exactly one argument, --help or -h, prints `help`
// on stdout; when it is exactly --version, prints "NAME VERSION". True when it
// printed, false (printing nothing) for every other command line.
bool answerStandardOption(int argc, char** argv, const char* name, const char* help);

}  // namespace cutter

#endif  // CUTTER_STANDARD_OPTIONS_H_
