// The program's arguments in the text the programs hold names in.
#ifndef CLI_ARGUMENTS_H_
#define CLI_ARGUMENTS_H_

namespace cli {

// Sets *argc and *argv to the program's arguments: on Windows in UTF-8, from
// the system's UTF-16 command line (GetCommandLineW), so that a name outside
// the ANSI code page arrives whole; elsewhere as they were given. Called once,
// first thing in main; the new argv lives as long as the program.
void takeArguments(int* argc, char*** argv);

}  // namespace cli

#endif  // CLI_ARGUMENTS_H_
