/*
 * Reports on one disk image to standard output. Help and version requests are answered first, then
 * an unknown option or a wrong operand count ends the run with kUsageErrorStatus, and only then is
 * the image reported on. A failure to open, read or write gives status 1.
 */
#include <cstdio>
#include <string>

#include "info/disk_report.h"
#include "info/help_text.h"
#include "program/command_line.h"
#include "program/standard_options.h"
#include "program/standard_output.h"

namespace {

constexpr char kTryHelp[] = "Try 'd88info --help'.\n";

}  // namespace

int main(int argc, char** argv) {
  const program::CommandLine line = program::parseCommandLine(argc, argv, {"--sectors"});
  // --help, then --version, answer whatever else the command line holds.
  if (line.help || line.version) {
    if (line.help) {
      std::fputs(info::kInfoHelp, stdout);
    } else {
      program::printVersion("d88info");
    }
    return program::finishStandardOutput("d88info") ? 0 : 1;
  }
  if (!line.unknownOption.empty()) {
    std::fprintf(stderr, "d88info: unknown option '%s'\n%s",
                 info::printablePath(line.unknownOption.c_str()).c_str(), kTryHelp);
    return program::kUsageErrorStatus;
  }
  // One image a run.
  if (line.operands.size() != 1) {
    // With argc 0, argv[0] is a null pointer, so the fixed name stands in for it.
    const char* invoked = argc > 0 ? argv[0] : "d88info";
    std::fprintf(stderr, "Usage: %s [--sectors] IMAGE\n%s", info::printablePath(invoked).c_str(),
                 kTryHelp);
    return program::kUsageErrorStatus;
  }
  info::ReportOptions options;
  options.sectors = line.has("--sectors");
  const char* path = line.operands.front().c_str();
  program::treatFileSizeLimitAsWriteError();
  std::string error;
  bool unreadable = false;
  if (!info::reportImage(path, options, stdout, &error, &unreadable)) {
    // Report text already buffered goes out before the message, which keeps the two in order when
    // both streams share a terminal.
    program::flushStandardOutput();
    std::fprintf(stderr, "d88info: cannot open %s: %s\n", info::printablePath(path).c_str(),
                 error.c_str());
    return 1;
  }
  // A part that could not be read is told in the report and by the status.
  return program::finishStandardOutput("d88info") && !unreadable ? 0 : 1;
}
