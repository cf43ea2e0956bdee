/*
 * Turns the argument vector into a MergeRequest. The shared parser splits the line by the table of
 * options, then one pass over the given options stops at the first error, and the checks for a
 * missing output or input come only after that pass.
 */
#include "d88merge/merge_options.h"

#include <utility>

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

MergeRequest answer(Action action, text::Finding error = text::Finding()) {
  MergeRequest request;
  request.action = action;
  request.error = std::move(error);
  return request;
}

}  // namespace

MergeRequest readMergeRequest(int argc, const char* const* argv) {
  const cli::CommandLine line = cli::parseCommandLine(argc, argv, kOptions);
  if (line.has(cli::kHelpOption)) return answer(Action::kHelp);
  if (line.has(cli::kVersionOption)) return answer(Action::kVersion);
  MergeRequest request;
  bool outputGiven = false;
  for (const cli::GivenOption& given : line.options) {
    if (given.problem != cli::OptionProblem::kNone) {
      return answer(Action::kUsageError, cli::describeProblem(given, "d88merge"));
    }
    if (given.id == kForceOption) {
      request.force = true;
    } else if (given.id != kOutputOption) {
      // Keeps the branches below to -o alone: an id that is neither option must not have its value
      // taken as the output name.
      continue;
    } else if (outputGiven) {
      // With "-o a -o b" the second -o finds outputGiven set by the first and ends here, even when
      // both name the same file.
      return answer(Action::kUsageError,
                    text::Finding("d88merge: more than one output file given\n"));
    } else if (given.value.empty()) {
      return answer(Action::kUsageError,
                    text::Finding("d88merge: the output file name is empty\n"));
    } else {
      outputGiven = true;
      request.output = given.value;
    }
  }
  if (!outputGiven) {
    return answer(Action::kUsageError,
                  text::Finding("d88merge: no output file given (-o OUTPUT)\n"));
  }
  if (line.operands.empty()) {
    return answer(Action::kUsageError, text::Finding("d88merge: no input image given\n"));
  }
  request.inputs = line.operands;
  request.action = Action::kMerge;
  return request;
}

}  // namespace d88merge
