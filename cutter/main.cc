/*
 * Runs the command line of d88cut: it answers a standard option or cuts the one image named.
 */
#include <cstdio>

#include "cutter/cutter.h"
#include "cutter/help_text.h"
#include "d88/d88_image.h"
#include "program/standard_options.h"
#include "program/standard_output.h"

namespace {

// Lives for the whole run; its destructor closes the image at exit.
d88::D88Image image;

}  // namespace

int main(int argc, char** argv) {
  if (program::answerStandardOption(argc, argv, "d88cut", cutter::kCutterHelp)) {
    return program::finishStandardOutput("d88cut") ? 0 : 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s [d88file]\n", argc > 0 ? argv[0] : "d88cut");
    return 1;
  }
  program::treatFileSizeLimitAsWriteError();
  const int status = cutter::cutImage(image, argv[1]);
  // Output that could not be finished turns even a successful cut into exit status 1.
  return program::finishStandardOutput("d88cut") ? status : 1;
}
