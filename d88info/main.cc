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
#include "d88info/merged_report.h"
#include "d88info/printed_report.h"
#include "d88info/progress_line.h"
#include "d88info/set_table.h"
#include "diskset/file_kind.h"
#include "diskset/named_dump.h"
#include "diskset/open_dump.h"
#include "report/disk_report.h"
#include "text/finding.h"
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
  for (const collection::UnlistedFolder& folder : search.unlisted) {
    cli::flushStandardOutput();
    cli::printMessage(stderr, "d88info: cannot open %s: %s\n",
                      report::printablePath(folder.path.c_str()),
                      collection::unlistedReason(folder));
  }
  return !search.unlisted.empty();
}

// What an archive passed over and any fault it ended in, on stderr: true when
// the run fails for it.
bool sayArchiveNotes(const collection::ArchiveReading& reading) {
  cli::flushStandardOutput();
  for (const text::Finding& note : collection::archiveNotes(reading, "d88info")) {
    cli::printFinding(stderr, note);
  }
  return collection::archiveFailed(reading);
}

void sayPassedOver(const std::string& path) {
  cli::flushStandardOutput();
  cli::printMessage(stderr, "d88info: %s: no disk image; passed over\n",
                    report::printablePath(path.c_str()).c_str());
}

// With -v: each link and each thing that is no file or folder a walk passed over.
void sayPassedBy(const collection::InputSearch& search, const RunOptions& run) {
  if (!run.verbose) return;
  for (const collection::PassedEntry& passed : search.passedBy) {
    cli::flushStandardOutput();
    const std::string name = report::printablePath(passed.path.c_str());
    if (passed.link) {
      cli::printMessage(stderr, "d88info: %s: is a link; not followed\n", name);
      continue;
    }
    const char* kind = N_("neither a file nor a folder");
    switch (diskset::fileKindAt(passed.path.c_str())) {
      case diskset::FileKind::kCharacterDevice: kind = N_("a character device"); break;
      case diskset::FileKind::kBlockDevice: kind = N_("a block device"); break;
      case diskset::FileKind::kFifo: kind = N_("a FIFO"); break;
      case diskset::FileKind::kSocket: kind = N_("a socket"); break;
      default: break;
    }
    cli::printMessage(stderr, "d88info: %s: is %s, not a file; passed over\n", name,
                      text::Finding(kind));
  }
}

void sayOverBudget(const std::string& path, const diskset::BuildBudget& budget) {
  cli::flushStandardOutput();
  cli::printMessage(stderr, "d88info: %s: %s; it is left out\n",
                    report::printablePath(path.c_str()), diskset::overBudgetFinding(budget));
}

// True when `file`, read from `path`, is an archive: each of its entries that is a disk image is
// opened and handed to `report` as ARCHIVE:ENTRY; the others are counted in
// *passedOver; a disk built from another format, or an entry read as D88, is charged to
// the run's *budget.
// What the archive passed over, or a fault it ended in, is said.
template <typename Report>
bool reportArchive(d88::FileSource& file, const std::string& path, const RunOptions& run,
                   diskset::BuildBudget* budget, int* passedOver, int* status, Report report) {
  const collection::ArchiveReading archived = collection::readArchive(
      file, path, [&](const std::string& name, std::vector<std::uint8_t> bytes) {
        auto image = std::make_unique<report::OpenedImage>();
        image->setBytes = diskset::heldDumpBytes(bytes);
        if (!diskset::openDump(image->image, diskset::heldEntry(std::move(bytes)), &image->opening,
                               budget)) {
          return;
        }
        // A dump the budget refused is named, whatever its D88 reading looks like.
        if (!image->opening.overBudget && !diskset::holdsSetDisk(image->image) &&
            !collection::looksLikeImage(image->image, image->opening, image->setBytes)) {
          ++*passedOver;
          if (run.verbose) sayPassedOver(name);
          return;
        }
        // The entry is charged as d88merge charges it, which keeps it.
        if (!budget->take(diskset::heldEntryBytes(image->opening, image->setBytes))) {
          image->opening.overBudget = true;
        }
        report(name, std::move(image));
      });
  if (!archived.isArchive) return false;
  if (sayArchiveNotes(archived)) *status = 1;
  return true;
}

// Several images: each reported as one alone is, then what a merge of them would
// make of each disk found more than once. Files met in folders that are no disk
// image are counted and passed over. Returns the exit status.
int reportSeveralImages(const collection::InputSearch& search, const RunOptions& run) {
  cli::treatFileSizeLimitAsWriteError();
  int status = reportUnlisted(search) ? 1 : 0;
  sayPassedBy(search, run);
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
      sayOverBudget(path, budget);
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
    text::Finding error;
    auto image = std::make_unique<report::OpenedImage>();
    const bool open =
        report::openImage(path.c_str(), std::move(file), image.get(), &error, &budget);
    if (open && !input.named && !image->opening.overBudget) {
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
                        report::printablePath(path.c_str()).c_str(), error);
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
  sayPassedBy(search, run);
  d88info::ProgressLine progress;
  collection::ThreadShortfall shortfall;
  std::vector<collection::InputRead> reads = collection::readInputs(
      search.inputs, run.jobs, collection::readArchive,
      [&progress](const collection::Progress& now) { progress.show(now); }, &shortfall);
  progress.clear();
  if (!shortfall.why.empty()) {
    cli::printMessage(stderr, "d88info: cannot start more threads than %d: %s; those read on\n",
                      shortfall.started, text::systemText(shortfall.why, text::Finding()));
  }
  // A file under several names is read and counted once.
  for (const collection::SameFile& same : collection::takeOutSameFiles(&reads)) {
    cli::printMessage(stderr, "d88info: %s: the same file as %s; read once\n",
                      report::printablePath(same.path.c_str()),
                      report::printablePath(same.readAs.c_str()));
  }
  for (const collection::InputRead& read : reads) {
    if (read.kind == collection::InputRead::Kind::kUnreadable) {
      cli::printMessage(stderr, "d88info: cannot open %s: %s\n",
                        report::printablePath(read.path.c_str()).c_str(), read.why);
      status = 1;
    } else if (read.kind == collection::InputRead::Kind::kNoImage && run.verbose) {
      sayPassedOver(read.path);
    }
    if (sayArchiveNotes(read.archive)) status = 1;
    for (const collection::ImageRead& image : read.images) {
      if (image.partFault.empty()) continue;
      cli::printMessage(stderr, "d88info: %s: %s; the other tracks are read\n",
                        report::printablePath(image.name.c_str()).c_str(), image.partFault);
      status = 1;
    }
    for (const auto& [name, why] : read.unreadable) {
      cli::printMessage(stderr, "d88info: cannot open %s: %s\n",
                        report::printablePath(name.c_str()).c_str(), why);
      status = 1;
    }
    if (run.verbose) {
      for (const std::string& name : read.noImage) sayPassedOver(name);
    }
    for (const std::string& name : read.overBudget) {
      sayOverBudget(name, diskset::BuildBudget());
      status = 1;
    }
    if (read.leftOutWhole) {
      cli::printMessage(stderr,
                        "d88info: %s: d88merge reads an archive whole, and this one holds a dump "
                        "past the budget; its other copies are left out\n",
                        report::printablePath(read.path.c_str()).c_str());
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
  return file != nullptr && archive::ArchiveReader::open(*file, archive::kProgramBounds) != nullptr;
}

int usageError(const char* pattern, const std::string& argument) {
  cli::printMessage(stderr, pattern, report::printablePath(argument.c_str()).c_str());
  cli::printMessage(stderr, "Try 'd88info --help'.\n");
  return cli::kUsageErrorStatus;
}

}  // namespace

int main(int argc, char** argv) {
  cli::takeArguments(&argc, &argv);
  cli::returnLargeBuffersWhenFreed();
  const cli::CommandLine line = cli::parseCommandLine(argc, argv, kOptions);
  // --help, then --version, answer whatever else the command line holds.
  if (cli::answerStandardOption(line, "d88info", d88info::infoHelp())) {
    return cli::finishStandardOutput("d88info") ? 0 : 1;
  }
  // Every fault is named as an unknown option, by the whole argument, but for
  // --jobs without its count and a prefix of several options, which names them.
  if (const cli::GivenOption* wrong = line.firstProblem()) {
    if (wrong->id == kJobsOption && wrong->problem == cli::OptionProblem::kMissingValue) {
      return usageError(N_("d88info: option '%s' needs a number of threads\n"), wrong->name);
    }
    if (wrong->problem == cli::OptionProblem::kAmbiguous) {
      cli::printFinding(stderr, cli::describeProblem(*wrong, "d88info"));
      cli::printMessage(stderr, "Try 'd88info --help'.\n");
      return cli::kUsageErrorStatus;
    }
    return usageError(N_("d88info: unknown option '%s'\n"), wrong->argument);
  }
  RunOptions run;
  run.report.sectors = line.has(kSectorsOption);
  run.verbose = line.has(kVerboseOption);
  run.jobs = collection::defaultJobs();
  for (const cli::GivenOption& given : line.options) {
    if (given.id != kJobsOption) continue;
    run.jobs = jobsOf(given.value);
    if (run.jobs == 0)
      return usageError(N_("d88info: invalid number of threads '%s'\n"), given.value);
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
  text::Finding error;
  bool unreadable = false;
  if (!d88info::printImage(path, run.report, stdout, &error, &unreadable)) {
    cli::flushStandardOutput();
    cli::printMessage(stderr, "d88info: cannot open %s: %s\n", report::printablePath(path).c_str(),
                      error);
    return 1;
  }
  // A part that could not be read is told in the report and by the status.
  return cli::finishStandardOutput("d88info") && !unreadable ? 0 : 1;
}
