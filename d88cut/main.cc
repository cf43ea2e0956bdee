/*
 * Cuts the single image named on the command line, with tellCutEvent reporting the events. Help
 * and version requests are answered first; otherwise anything but exactly one operand prints the
 * usage line and returns 1.
 */
#include <cstdio>

#include "cli/arguments.h"
#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/standard_options.h"
#include "cli/standard_output.h"
#include "cutting/cutter.h"
#include "d88/d88_image.h"
#include "d88cut/cut_telling.h"
#include "d88cut/help_text.h"

namespace {

// Only the whole command line can be an option: any single argument else is
// the image, whatever it looks like.
const cli::Option kOptions[] = {cli::kHelpRow, cli::kVersionRow};

}  // namespace

int main(int argc, char** argv) {
  cli::takeArguments(&argc, &argv);
  const cli::CommandLine line =
      cli::parseCommandLine(argc, argv, kOptions, cli::ParseMode::kStrict);
  if (cli::answerStandardOption(line, "d88cut", d88cut::cutterHelp())) {
    return cli::finishStandardOutput("d88cut") ? 0 : 1;
  }
  if (line.operands.size() != 1) {
    std::fprintf(stderr, "Usage: %s [d88file]\n",
                 argc > 0 ? cli::shownName(argv[0]).c_str() : "d88cut");
    return 1;
  }
  cli::treatFileSizeLimitAsWriteError();
  d88::D88Image image;
  const int status = cutting::cutImage(image, line.operands.front().c_str(), d88cut::tellCutEvent);
  // The cut's own status counts only when standard output could be finished; a failure there gives
  // 1 even after a successful cut.
  return cli::finishStandardOutput("d88cut") ? status : 1;
}
