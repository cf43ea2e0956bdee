/*
 * Runs one merge from the command line. The arguments are read into a request; help, version and
 * usage errors are answered at once, and only a merge request reaches mergeFiles.
 */
#include <cstdio>

#include "cli/arguments.h"
#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/standard_options.h"
#include "cli/standard_output.h"
#include "d88merge/help_text.h"
#include "d88merge/merge_options.h"
#include "d88merge/merge_tool.h"

int main(int argc, char** argv) {
  cli::takeArguments(&argc, &argv);
  cli::returnLargeBuffersWhenFreed();
  const d88merge::MergeRequest request = d88merge::readMergeRequest(argc, argv);
  using Action = d88merge::MergeRequest::Action;
  if (request.action == Action::kHelp || request.action == Action::kVersion) {
    if (request.action == Action::kHelp) {
      cli::printHelp(d88merge::mergeHelp());
    } else {
      cli::printVersion("d88merge");
    }
    return cli::finishStandardOutput("d88merge") ? 0 : 1;
  }
  if (request.action == Action::kUsageError) {
    cli::printFinding(stderr, request.error);
    cli::printMessage(stderr, "Try 'd88merge --help'.\n");
    return cli::kUsageErrorStatus;
  }
  cli::treatFileSizeLimitAsWriteError();
  const int status = d88merge::mergeFiles(request.output, request.inputs, request.force);
  // The status of mergeFiles counts only if standard output can be finished; when that fails the
  // run exits with 1, even after a merge that returned 0.
  return cli::finishStandardOutput("d88merge") ? status : 1;
}
