#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "info/disk_report.h"
#include "info/help_text.h"
#include "info/merge_verdict.h"
#include "program/standard_options.h"
#include "program/standard_output.h"

namespace {

// [--sectors] IMAGE IMAGE...: each image reported as one alone is, then what a
// merge of them would make of each disk found more than once. Returns the exit
// status, or -1 when the command line names fewer than two images or an option
// among them.
int reportSeveralImages(int argc, char** argv) {
  info::ReportOptions options;
  const int first = argc > 1 && std::strcmp(argv[1], "--sectors") == 0 ? 2 : 1;
  options.sectors = first == 2;
  if (argc - first < 2) return -1;
  for (int i = first; i < argc; ++i) {
    if (argv[i][0] == '-') return -1;
  }
  program::treatFileSizeLimitAsWriteError();
  int status = 0;
  std::vector<std::string> paths;
  for (int i = first; i < argc; ++i) {
    if (i > first) std::fputs("\n", stdout);
    std::string error;
    if (!info::reportImage(argv[i], options, stdout, &error)) {
      program::flushStandardOutput();
      std::fprintf(stderr, "d88info: cannot open %s: %s\n", info::printablePath(argv[i]).c_str(),
                   error.c_str());
      status = 1;
      continue;
    }
    paths.push_back(argv[i]);
  }
  info::reportMergedVerdicts(paths, stdout);
  return program::finishStandardOutput("d88info") ? status : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (program::answerStandardOption(argc, argv, "d88info", info::kInfoHelp)) {
    return program::finishStandardOutput("d88info") ? 0 : 1;
  }
  const int several = reportSeveralImages(argc, argv);
  if (several >= 0) return several;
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
