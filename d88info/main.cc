#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/standard_options.h"
#include "cli/standard_output.h"
#include "d88info/help_text.h"
#include "d88info/merge_verdict.h"
#include "d88info/printed_report.h"
#include "diskset/open_dump.h"
#include "report/disk_report.h"

namespace {

constexpr int kSectorsOption = 0;
// clang-format off
const cli::Option kOptions[] = {
  {kSectorsOption, "sectors", '\0', false},
  cli::kHelpRow,
  cli::kVersionRow,
};
// clang-format on

// Several images: each reported as one alone is, then what a merge of them would
// make of each disk found more than once. Returns the exit status.
int reportSeveralImages(const std::vector<std::string>& images,
                        const report::ReportOptions& options) {
  cli::treatFileSizeLimitAsWriteError();
  int status = 0;
  std::vector<std::unique_ptr<report::OpenedImage>> opened;
  std::vector<std::string> names;
  // What the dumps of other formats build, over all the images.
  diskset::BuildBudget budget;
  for (const std::string& path : images) {
    if (&path != &images.front()) std::fputs("\n", stdout);
    std::string error;
    auto image = std::make_unique<report::OpenedImage>();
    if (!report::openImage(path.c_str(), image.get(), &error, &budget)) {
      cli::flushStandardOutput();
      cli::printMessage(stderr, "d88info: cannot open %s: %s\n",
                        report::printablePath(path.c_str()).c_str(), error.c_str());
      status = 1;
      continue;
    }
    if (image->opening.overBudget) {
      cli::flushStandardOutput();
      std::fprintf(stderr, "d88info: %s: %s; it is left out\n",
                   report::printablePath(path.c_str()).c_str(),
                   diskset::overBudgetText(budget).c_str());
      status = 1;
      continue;
    }
    // A part that could not be read is told in the report and by the status.
    if (d88info::printOpenedImage(path.c_str(), *image, options, stdout)) status = 1;
    opened.push_back(std::move(image));
    names.push_back(path);
  }
  d88info::reportMergedVerdicts(names, opened, stdout);
  return cli::finishStandardOutput("d88info") ? status : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const cli::CommandLine line = cli::parseCommandLine(argc, argv, kOptions);
  // --help, then --version, answer whatever else the command line holds.
  if (cli::answerStandardOption(line, "d88info", d88info::infoHelp())) {
    return cli::finishStandardOutput("d88info") ? 0 : 1;
  }
  // Every fault is named as an unknown option, by the whole argument: d88info
  // takes no value, so "--sectors=1" is no option of its.
  if (const cli::GivenOption* wrong = line.firstProblem()) {
    cli::printMessage(stderr, "d88info: unknown option '%s'\n",
                      report::printablePath(wrong->argument.c_str()).c_str());
    cli::printMessage(stderr, "Try 'd88info --help'.\n");
    return cli::kUsageErrorStatus;
  }
  report::ReportOptions options;
  options.sectors = line.has(kSectorsOption);
  if (line.operands.size() > 1) return reportSeveralImages(line.operands, options);
  if (line.operands.empty()) {
    const char* invoked = argc > 0 ? argv[0] : "d88info";
    cli::printMessage(stderr, "Usage: %s [--sectors] IMAGE\n",
                      report::printablePath(invoked).c_str());
    cli::printMessage(stderr, "Try 'd88info --help'.\n");
    return cli::kUsageErrorStatus;
  }
  const char* path = line.operands.front().c_str();
  cli::treatFileSizeLimitAsWriteError();
  std::string error;
  bool unreadable = false;
  if (!d88info::printImage(path, options, stdout, &error, &unreadable)) {
    cli::flushStandardOutput();
    cli::printMessage(stderr, "d88info: cannot open %s: %s\n", report::printablePath(path).c_str(),
                      error.c_str());
    return 1;
  }
  // A part that could not be read is told in the report and by the status.
  return cli::finishStandardOutput("d88info") && !unreadable ? 0 : 1;
}
