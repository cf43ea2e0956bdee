/*
 * Runs one merge from the command line and gives the exit status. Help and version text goes to
 * standard output, a usage error to standard error with its own status, and only a valid line
 * reaches mergeFiles.
 */
#include <cstdio>

#include "mergetool/command_line.h"
#include "mergetool/help_text.h"
#include "mergetool/merge_tool.h"
#include "program/command_line.h"
#include "program/standard_options.h"
#include "program/standard_output.h"

int main(int argc, char** argv) {
  const mergetool::CommandLine line = mergetool::parseCommandLine(argc, argv);
  using Action = mergetool::CommandLine::Action;
  if (line.action == Action::kHelp || line.action == Action::kVersion) {
    if (line.action == Action::kHelp) {
      std::fputs(mergetool::kMergeHelp, stdout);
    } else {
      program::printVersion("d88merge");
    }
    return program::finishStandardOutput("d88merge") ? 0 : 1;
  }
  if (line.action == Action::kUsageError) {
    std::fprintf(stderr, "d88merge: %s\nTry 'd88merge --help'.\n", line.error.c_str());
    return program::kUsageErrorStatus;
  }
  program::treatFileSizeLimitAsWriteError();
  const int status = mergetool::mergeFiles(line.output, line.inputs);
  // A failure to finish standard output gives 1, whatever the merge returned.
  return program::finishStandardOutput("d88merge") ? status : 1;
}
