#include <cstdio>

#include "cli/command_line.h"
#include "cli/standard_options.h"
#include "cli/standard_output.h"
#include "d88merge/command_line.h"
#include "d88merge/help_text.h"
#include "d88merge/merge_tool.h"

int main(int argc, char** argv) {
  const d88merge::CommandLine line = d88merge::parseCommandLine(argc, argv);
  using Action = d88merge::CommandLine::Action;
  if (line.action == Action::kHelp || line.action == Action::kVersion) {
    if (line.action == Action::kHelp) {
      std::fputs(d88merge::kMergeHelp, stdout);
    } else {
      cli::printVersion("d88merge");
    }
    return cli::finishStandardOutput("d88merge") ? 0 : 1;
  }
  if (line.action == Action::kUsageError) {
    std::fprintf(stderr, "d88merge: %s\nTry 'd88merge --help'.\n", line.error.c_str());
    return cli::kUsageErrorStatus;
  }
  cli::treatFileSizeLimitAsWriteError();
  const int status = d88merge::mergeFiles(line.output, line.inputs);
  return cli::finishStandardOutput("d88merge") ? status : 1;
}
