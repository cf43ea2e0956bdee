#include <cstdio>
#include <cstring>
#include <string>

#include "info/disk_report.h"
#include "info/help_text.h"
#include "program/standard_options.h"
#include "program/standard_output.h"

int main(int argc, char** argv) {
  if (program::answerStandardOption(argc, argv, "d88info", info::kInfoHelp)) {
    return program::finishStandardOutput("d88info") ? 0 : 1;
  }
  const char* program = argc > 0 ? argv[0] : "d88info";
  info::ReportOptions options;
  // "--sectors" is the option, never an image: "./--sectors" names such a file.
  auto isImage = [](const char* arg) { return std::strcmp(arg, "--sectors") != 0; };
  const char* path = nullptr;
  if (argc == 2 && isImage(argv[1])) {
    path = argv[1];
  } else if (argc == 3 && std::strcmp(argv[1], "--sectors") == 0 && isImage(argv[2])) {
    options.sectors = true;
    path = argv[2];
  }
  if (path == nullptr) {
    std::fprintf(stderr, "Usage: %s [--sectors] IMAGE\n", info::printablePath(program).c_str());
    return 1;
  }
  program::treatFileSizeLimitAsWriteError();
  std::string error;
  if (!info::reportImage(path, options, stdout, &error)) {
    program::flushStandardOutput();
    std::fprintf(stderr, "d88info: cannot open %s: %s\n", info::printablePath(path).c_str(),
                 error.c_str());
    return 1;
  }
  return program::finishStandardOutput("d88info") ? 0 : 1;
}
