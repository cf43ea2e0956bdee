/*
 * Describes the options in a table, lets cli::parseCommandLine apply it, and checks what that
 * leaves open: one output name, not empty, and at least one input. The request keeps its default
 * action, a usage error, until every check has passed.
 */
#include "d88merge/merge_options.h"

#include "cli/command_line.h"

namespace d88merge {

namespace {

using Action = MergeRequest::Action;

enum OptionId { kOutputOption, kForceOption };

// clang-format off
const cli::Option kOptions[] = {
  {kOutputOption, "output", 'o', true},
  {kForceOption,  "force",  'f', false},
  cli::kHelpRow,
  cli::kVersionRow,
};
// clang-format on

MergeRequest answer(Action action, const std::string& error = "") {
  MergeRequest request;
  request.action = action;
  request.error = error;
  return request;
}

}  // namespace

MergeRequest readMergeRequest(int argc, const char* const* argv) {
  const cli::CommandLine line = cli::parseCommandLine(argc, argv, kOptions);
  // Asked before the loop looks at any problem, so that help and version win over errors anywhere
  // on the line.
  if (line.has(cli::kHelpOption)) return answer(Action::kHelp);
  if (line.has(cli::kVersionOption)) return answer(Action::kVersion);
  MergeRequest request;
  bool outputGiven = false;
  for (const cli::GivenOption& given : line.options) {
    // Comes before the id and value are used, and returns at once, which makes the first problem
    // in argument order the one told.
    if (given.problem != cli::OptionProblem::kNone) {
      return answer(Action::kUsageError, cli::describeProblem(given));
    }
    if (given.id == kForceOption) {
      request.force = true;
    } else if (given.id != kOutputOption) {
      continue;
    } else if (outputGiven) {
      return answer(Action::kUsageError, "more than one output file given");
    } else if (given.value.empty()) {
      return answer(Action::kUsageError, "the output file name is empty");
    } else {
      outputGiven = true;
      request.output = given.value;
    }
  }
  // Reached only when each option given was in order, so a faulty -o is told by its own error and
  // not as a missing output.
  if (!outputGiven) return answer(Action::kUsageError, "no output file given (-o OUTPUT)");
  if (line.operands.empty()) return answer(Action::kUsageError, "no input image given");
  request.inputs = line.operands;
  request.action = Action::kMerge;
  return request;
}

}  // namespace d88merge
