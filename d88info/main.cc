#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_reader.h"
#include "cli/arguments.h"
#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/standard_options.h"
#include "cli/standard_output.h"
#include "collection/archive_entries.h"
#include "collection/collection_reading.h"
#include "collection/copy_summary.h"
#include "collection/input_search.h"
#include "d88/byte_source.h"
#include "d88info/help_text.h"
#include "d88info/merge_verdict.h"
#include "d88info/printed_report.h"
#include "d88info/progress_line.h"
#include "d88info/set_table.h"
#include "diskset/file_kind.h"
#include "diskset/open_dump.h"
#include "report/disk_report.h"
#include "text/format.h"

namespace {

constexpr int kSectorsOption = 0;
constexpr int kSetOption = 1;
constexpr int kJobsOption = 2;
constexpr int kVerboseOption = 3;
// clang-format off
const cli::Option kOptions[] = {
  {kSectorsOption, "sectors", '\0', false},
  {kSetOption, "set", '\0', false},
  {kJobsOption, "jobs", 'j', true},
  {kVerboseOption, "verbose", 'v', false},
  cli::kHelpRow,
  cli::kVersionRow,
};
// clang-format on

struct RunOptions {
  report::ReportOptions report;
  bool verbose = false;
  int jobs = 1;
};

// What a folder's walk met that is said on stderr: folders that cannot be
// listed, or hold no file.
bool reportUnlisted(const collection::InputSearch& search) {
  const char* pattern = "d88info: cannot open %s: %s\n";
  for (const collection::UnlistedFolder& folder : search.unlisted) {
    cli::flushStandardOutput();
    const std::string name = report::printablePath(folder.path.c_str());
    const std::string english = text::format(pattern, name.c_str(), folder.why.c_str());
    const std::string japanese =
        text::format(cli::japaneseOr(pattern), name.c_str(), cli::japaneseOr(folder.why.c_str()));
    cli::writeMessage(stderr, english.c_str(), japanese.c_str());
  }
  return !search.unlisted.empty();
}

void sayPassedOver(const std::string& path) {
  cli::flushStandardOutput();
  cli::printMessage(stderr, "d88info: %s: no disk image; passed over\n",
                    report::printablePath(path.c_str()).c_str());
}

// True when `file`, read from `path`, is an archive: each of its entries that is a disk image is
// opened and handed to `report` as ARCHIVE:ENTRY; the others are counted in
// *passedOver; a disk built from another format is charged to the run's *budget.
// What the archive passed over, or a fault it ended in, is said.
template <typename Report>
bool reportArchive(d88::FileSource& file, const std::string& path, const RunOptions& run,
                   diskset::BuildBudget* budget, int* passedOver, int* status, Report report) {
  const collection::ArchiveReading archived = collection::readArchive(
      file, path, [&](const std::string& name, std::vector<std::uint8_t> bytes) {
        auto image = std::make_unique<report::OpenedImage>();
        image->setBytes = static_cast<std::int64_t>(bytes.size());
        auto entry = std::make_unique<d88::OwnedMemorySource>(std::move(bytes));
        if (!diskset::openDump(image->image, std::move(entry), &image->opening, budget)) {
          return;
        }
        if (!diskset::holdsSetDisk(image->image) &&
            !collection::looksLikeImage(image->image, image->opening, image->setBytes)) {
          ++*passedOver;
          if (run.verbose) sayPassedOver(name);
          return;
        }
        report(name, std::move(image));
      });
  if (!archived.isArchive) return false;
  cli::flushStandardOutput();
  if (collection::sayArchiveNotes(archived, "d88info", stderr)) *status = 1;
  return true;
}

// Several images: each reported as one alone is, then what a merge of them would
// make of each disk found more than once. Files met in folders that are no disk
// image are counted and passed over. Returns the exit status.
int reportSeveralImages(const collection::InputSearch& search, const RunOptions& run) {
  cli::treatFileSizeLimitAsWriteError();
  int status = reportUnlisted(search) ? 1 : 0;
  std::vector<std::unique_ptr<report::OpenedImage>> opened;
  std::vector<std::string> names;
  // What the dumps of other formats build, over all the images.
  diskset::BuildBudget budget;
  int passedOver = 0;
  bool first = true;
  // Reports one image opened; false when it is left out.
  auto reportOne = [&](const std::string& path, std::unique_ptr<report::OpenedImage> image) {
    if (!first) std::fputs("\n", stdout);
    first = false;
    if (image->opening.overBudget) {
      cli::flushStandardOutput();
      std::fprintf(stderr, "d88info: %s: %s; it is left out\n",
                   report::printablePath(path.c_str()).c_str(),
                   diskset::overBudgetText(budget).c_str());
      status = 1;
      return;
    }
    // A part that could not be read is told in the report and by the status.
    if (d88info::printOpenedImage(path.c_str(), *image, run.report, stdout)) status = 1;
    // Only a disk of the set takes part in the merged verdicts: any other image
    // is let go at once, so that a folder of many costs no memory or descriptor.
    if (!diskset::holdsSetDisk(image->image)) return;
    opened.push_back(std::move(image));
    names.push_back(path);
  };
  for (const collection::FoundInput& input : search.inputs) {
    const std::string& path = input.path;
    // Each file is opened once, as an archive or else as an image; what is no
    // file (a device, a FIFO) is never opened, and openImage says what it is.
    std::unique_ptr<d88::FileSource> file;
    if (diskset::fileKindAt(path.c_str()) == diskset::FileKind::kFileOrUnknown) {
      file = d88::FileSource::open(path.c_str());
    }
    if (file != nullptr &&
        reportArchive(*file, path, run, &budget, &passedOver, &status,
                      [&](const std::string& name, std::unique_ptr<report::OpenedImage> image) {
                        reportOne(name, std::move(image));
                      })) {
      continue;
    }
    std::string error;
    auto image = std::make_unique<report::OpenedImage>();
    const bool open =
        report::openImage(path.c_str(), std::move(file), image.get(), &error, &budget);
    if (open && !input.named) {
      if (!diskset::holdsSetDisk(image->image) &&
          !collection::looksLikeImage(image->image, image->opening, image->sourceSize)) {
        ++passedOver;
        if (run.verbose) sayPassedOver(path);
        continue;
      }
    }
    if (!open) {
      if (!first) std::fputs("\n", stdout);
      first = false;
      cli::flushStandardOutput();
      cli::printMessage(stderr, "d88info: cannot open %s: %s\n",
                        report::printablePath(path.c_str()).c_str(), error.c_str());
      status = 1;
      continue;
    }
    reportOne(path, std::move(image));
  }
  if (!search.inputs.empty()) d88info::reportMergedVerdicts(names, opened, stdout);
  if (passedOver > 0) {
    cli::printMessage(stdout, "\nPassed over, no disk image: %d\n", passedOver);
  }
  return cli::finishStandardOutput("d88info") ? status : 1;
}

// --set: every input read on the threads asked for, then one table.
int reportSet(const collection::InputSearch& search, const RunOptions& run) {
  cli::treatFileSizeLimitAsWriteError();
  int status = reportUnlisted(search) ? 1 : 0;
  d88info::ProgressLine progress;
  const std::vector<collection::InputRead> reads =
      collection::readInputs(search.inputs, run.jobs, collection::readArchive,
                             [&progress](const collection::Progress& now) { progress.show(now); });
  progress.clear();
  for (const collection::InputRead& read : reads) {
    if (read.kind == collection::InputRead::Kind::kUnreadable) {
      cli::printMessage(stderr, "d88info: cannot open %s: %s\n",
                        report::printablePath(read.path.c_str()).c_str(), read.why.c_str());
      status = 1;
    } else if (read.kind == collection::InputRead::Kind::kNoImage && run.verbose) {
      sayPassedOver(read.path);
    }
    for (const collection::ImageRead& image : read.images) {
      if (image.readFault) status = 1;
    }
    if (collection::sayArchiveNotes(read.archive, "d88info", stderr)) status = 1;
    for (const auto& [name, why] : read.unreadable) {
      cli::printMessage(stderr, "d88info: cannot open %s: %s\n",
                        report::printablePath(name.c_str()).c_str(), why.c_str());
      status = 1;
    }
    if (run.verbose) {
      for (const std::string& name : read.noImage) sayPassedOver(name);
    }
  }
  d88info::printSetTable(reads, stdout);
  return cli::finishStandardOutput("d88info") ? status : 1;
}

// The value of --jobs: a count of threads from 1 to 1024, or 0 when it is none.
int jobsOf(const std::string& value) {
  if (value.empty() || value.size() > 4) return 0;
  for (char c : value) {
    if (c < '0' || c > '9') return 0;
  }
  const int jobs = std::atoi(value.c_str());
  return jobs >= 1 && jobs <= 1024 ? jobs : 0;
}

bool isArchive(const std::string& path) {
  if (diskset::fileKindAt(path.c_str()) != diskset::FileKind::kFileOrUnknown) return false;
  std::unique_ptr<d88::FileSource> file = d88::FileSource::open(path.c_str());
  return file != nullptr && archive::ArchiveReader::open(*file) != nullptr;
}

int usageError(const char* pattern, const std::string& argument) {
  cli::printMessage(stderr, pattern, report::printablePath(argument.c_str()).c_str());
  cli::printMessage(stderr, "Try 'd88info --help'.\n");
  return cli::kUsageErrorStatus;
}

}  // namespace

int main(int argc, char** argv) {
  cli::takeArguments(&argc, &argv);
  const cli::CommandLine line = cli::parseCommandLine(argc, argv, kOptions);
  // --help, then --version, answer whatever else the command line holds.
  if (cli::answerStandardOption(line, "d88info", d88info::infoHelp())) {
    return cli::finishStandardOutput("d88info") ? 0 : 1;
  }
  // Every fault is named as an unknown option, by the whole argument, but for
  // --jobs without its count.
  if (const cli::GivenOption* wrong = line.firstProblem()) {
    if (wrong->id == kJobsOption && wrong->problem == cli::OptionProblem::kMissingValue) {
      return usageError("d88info: option '%s' needs a number of threads\n", wrong->name);
    }
    return usageError("d88info: unknown option '%s'\n", wrong->argument);
  }
  RunOptions run;
  run.report.sectors = line.has(kSectorsOption);
  run.verbose = line.has(kVerboseOption);
  run.jobs = collection::defaultJobs();
  for (const cli::GivenOption& given : line.options) {
    if (given.id != kJobsOption) continue;
    run.jobs = jobsOf(given.value);
    if (run.jobs == 0) return usageError("d88info: invalid number of threads '%s'\n", given.value);
  }
  if (line.operands.empty()) {
    const char* invoked = argc > 0 ? argv[0] : "d88info";
    cli::printMessage(stderr, "Usage: %s [--sectors] IMAGE\n",
                      report::printablePath(invoked).c_str());
    cli::printMessage(stderr, "Try 'd88info --help'.\n");
    return cli::kUsageErrorStatus;
  }
  const collection::InputSearch search = collection::findInputs(line.operands);
  if (line.has(kSetOption)) return reportSet(search, run);
  if (search.inputs.size() != 1 || !search.inputs.front().named || !search.unlisted.empty() ||
      isArchive(search.inputs.front().path)) {
    return reportSeveralImages(search, run);
  }
  const char* path = line.operands.front().c_str();
  cli::treatFileSizeLimitAsWriteError();
  std::string error;
  bool unreadable = false;
  if (!d88info::printImage(path, run.report, stdout, &error, &unreadable)) {
    cli::flushStandardOutput();
    cli::printMessage(stderr, "d88info: cannot open %s: %s\n", report::printablePath(path).c_str(),
                      error.c_str());
    return 1;
  }
  // A part that could not be read is told in the report and by the status.
  return cli::finishStandardOutput("d88info") && !unreadable ? 0 : 1;
}
