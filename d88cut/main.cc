#include <cstdio>

#include "cli/standard_options.h"
#include "cli/standard_output.h"
#include "cutting/cutter.h"
#include "d88/d88_image.h"
#include "d88cut/help_text.h"

namespace {

// Lives for the whole run; its destructor closes the image at exit.
d88::D88Image image;

}  // namespace

int main(int argc, char** argv) {
  if (cli::answerStandardOption(argc, argv, "d88cut", d88cut::kCutterHelp)) {
    return cli::finishStandardOutput("d88cut") ? 0 : 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s [d88file]\n", argc > 0 ? argv[0] : "d88cut");
    return 1;
  }
  cli::treatFileSizeLimitAsWriteError();
  const int status = cutting::cutImage(image, argv[1]);
  return cli::finishStandardOutput("d88cut") ? status : 1;
}
