#include "d88merge/merge_tool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "cli/console.h"
#include "cli/standard_output.h"
#include "collection/archive_entries.h"
#include "collection/copy_summary.h"
#include "collection/input_search.h"
#include "d88/byte_source.h"
#include "d88/d88_image.h"
#include "d88/file_identity.h"
#include "d88merge/merge_report.h"
#include "diskset/catalogue.h"
#include "diskset/file_kind.h"
#include "diskset/named_dump.h"
#include "diskset/open_dump.h"
#include "merge/disk_merge.h"
#include "messages/language.h"
#include "output/output_file.h"
#include "text/finding.h"
#include "verdict/lookup_findings.h"

namespace d88merge {

namespace {

// A fault told in the catalogue's message `pattern` filled in with `values`,
// on standard error after what standard output holds.
template <typename... Values>
void fail(const char* pattern, const Values&... values) {
  cli::flushStandardOutput();
  cli::printMessage(stderr, pattern, values...);
}

text::Finding writeFailure(d88::WriteResult result) {
  switch (result) {
    case d88::WriteResult::kTooManyRecords:
      return text::Finding("a track holds more than 65535 records");
    case d88::WriteResult::kDataTooLong:
      return text::Finding("a record holds more than 65535 bytes");
    case d88::WriteResult::kDiskTooLarge:
      return text::Finding("a disk passes the largest size stored");
    default: return text::Finding();
  }
}

// The refusal of an output that is no file: a device, a FIFO, a socket.
void sayNoFile(const std::string& name, output::StoreResult result) {
  fail(N_("d88merge: %s: is %s, not a file; not replaced\n"), name, output::noFileKind(result));
}

long long offsetOf(const d88::ReadFault& fault) { return static_cast<long long>(fault.offset); }

// Says each failure to read that the merge met, as d88cut says it; true when
// there was one.
bool reportReadFaults(const std::vector<merge::Input>& inputs,
                      const std::vector<merge::MergedDisk>& disks,
                      const std::vector<merge::InputFault>& unread) {
  for (const merge::InputFault& unreadDisk : unread) {
    const std::string name = printableName(inputs[static_cast<std::size_t>(unreadDisk.input)].name);
    const int disk = static_cast<int>(unreadDisk.disk);
    const d88::ReadFault& fault = unreadDisk.fault;
    if (unreadDisk.track < 0) {
      fail(N_("d88merge: %s: cannot read the header of disk %d at offset %lld: %s; disk %d is "
              "passed over\n"),
           name, disk, offsetOf(fault), d88::readErrorFinding(fault.cause), disk);
    } else {
      const int track = static_cast<int>(unreadDisk.track);
      fail(N_("d88merge: %s: cannot read track %d at offset %lld: %s; disk %d is passed over\n"),
           name, track, offsetOf(fault), d88::readErrorFinding(fault.cause), disk);
    }
  }
  bool any = !unread.empty();
  for (const merge::MergedDisk& disk : disks) {
    for (const merge::SourceFault& fault : disk.readFaults) {
      const merge::Source& source = disk.sources[static_cast<std::size_t>(fault.source)];
      const std::string name = printableName(inputs[static_cast<std::size_t>(source.input)].name);
      const char letter = diskset::kDiskLabels[disk.row].letter;
      fail(N_("d88merge: %s: cannot read track %d at offset %lld: %s; disk %c takes nothing of it "
              "from there on\n"),
           name, static_cast<int>(fault.track), offsetOf(fault.fault),
           d88::readErrorFinding(fault.fault.cause), letter);
      any = true;
    }
  }
  return any;
}

text::List diskLetters(const std::vector<merge::MergedDisk>& disks) {
  text::List letters;
  for (const merge::MergedDisk& disk : disks) {
    letters.items.emplace_back(1, diskset::kDiskLabels[disk.row].letter);
  }
  return letters;
}

}  // namespace

int mergeFiles(const std::string& output, const std::vector<std::string>& inputs, bool replace) {
  std::vector<std::unique_ptr<d88::D88Image>> images;
  std::vector<merge::Input> sources;
  // Every input, under every name that leads to it: none is ever replaced. Its
  // identity comes from the very file the reader reads.
  output::ProtectedFile keep;
  // The inputs' volumes and index numbers: the same file named twice counts
  // once. Only these tell: two dumps alike in size and time are two dumps.
  std::vector<d88::FileIdentity> read;
  std::vector<const collection::FoundInput*> readAs;  // the input each was first read as
  diskset::BuildBudget budget;
  bool readFailed = false;
  // Folders are walked; what they hold that is no disk image is passed over.
  const collection::InputSearch search = collection::findInputs(inputs);
  for (const collection::UnlistedFolder& folder : search.unlisted) {
    fail(N_("d88merge: cannot open %s: %s\n"), printableName(folder.path),
         collection::unlistedReason(folder));
    return 1;
  }
  int passedOver = 0;
  // Opens one dump as an input: kFailed when the merge cannot go on.
  enum class DumpAdded { kAdded, kPassedOver, kFailed };
  auto addDump = [&](const std::string& path, std::unique_ptr<d88::ByteSource> source,
                     std::int64_t size, bool named) {
    // Each file it is read from (each stream file of a set) is an input too.
    keep.add(output::ProtectedFile::ofEvery(*source, path.c_str()));
    auto image = std::make_unique<d88::D88Image>();
    diskset::DumpOpening opening;
    const d88::ReadOutcome opened = diskset::openDump(*image, std::move(source), &opening, &budget);
    if (!opened) {
      const std::string name = printableName(path);
      const d88::ReadFault fault = opened.fault;
      fail(N_("d88merge: cannot open %s: cannot read at offset %lld: %s\n"), name, offsetOf(fault),
           d88::readErrorFinding(fault.cause));
      return DumpAdded::kFailed;
    }
    // A dump the budget refused is named, whatever its D88 reading looks like.
    if (!named && !opening.overBudget && !diskset::holdsSetDisk(*image) &&
        !collection::looksLikeImage(*image, opening, size)) {
      ++passedOver;
      return DumpAdded::kPassedOver;
    }
    if (opening.overBudget) {
      cli::flushStandardOutput();
      cli::printMessage(stderr,
                        "d88merge: %s: the disks built from the dumps would pass %lld MiB, the "
                        "most one run builds; nothing written\n",
                        printableName(path).c_str(), static_cast<long long>(budget.limit() >> 20));
      return DumpAdded::kFailed;
    }
    if (opening.readFault.failed) {
      const std::string name = printableName(path);
      const d88::ReadFault& fault = opening.readFault;
      fail(N_("d88merge: %s: cannot read the file at offset %lld: %s; it is read as D88 only\n"),
           name, offsetOf(fault), d88::readErrorFinding(fault.cause));
      readFailed = true;
    }
    sources.push_back({path, image.get()});
    images.push_back(std::move(image));
    return DumpAdded::kAdded;
  };
  for (const collection::FoundInput& input : search.inputs) {
    const std::string& path = input.path;
    // A device, a FIFO or a socket is never read, as d88info never reads one.
    const diskset::FileKind kind = diskset::fileKindAt(path.c_str());
    if (kind != diskset::FileKind::kFileOrUnknown && kind != diskset::FileKind::kFolder) {
      fail(N_("d88merge: cannot open %s: %s\n"), printableName(path),
           diskset::notAnImageReason(kind));
      return 1;
    }
    int openError = 0;
    std::unique_ptr<d88::FileSource> file = d88::FileSource::open(path.c_str(), &openError);
    if (file == nullptr) {
      fail(N_("d88merge: cannot open %s: %s\n"), printableName(path),
           text::systemText(std::strerror(openError), text::Finding()));
      return 1;
    }
    d88::FileIdentity identity;
    if (file->identify(&identity)) {
      const auto again = std::find_if(read.begin(), read.end(), [&](const d88::FileIdentity& seen) {
        return d88::sameFile(seen, identity);
      });
      if (again != read.end()) {
        const collection::FoundInput& first =
            *readAs[static_cast<std::size_t>(again - read.begin())];
        if (input.named && first.named) {
          fail(N_("d88merge: %s: named twice; read once\n"), printableName(path));
        } else {
          fail(N_("d88merge: %s: the same file as %s; read once\n"), printableName(path),
               printableName(first.path));
        }
        continue;
      }
      read.push_back(identity);
      readAs.push_back(&input);
    }
    keep.add(output::ProtectedFile::of(*file, path.c_str()));
    // An archive's entries are inputs each, named ARCHIVE:ENTRY.
    bool failed = false;
    const collection::ArchiveReading archived = collection::readArchive(
        *file, path, [&](const std::string& name, std::vector<std::uint8_t> bytes) {
          if (failed) return;
          auto entry = std::make_unique<d88::OwnedMemorySource>(std::move(bytes));
          const std::int64_t size = entry->size();
          failed = addDump(name, std::move(entry), size, false) == DumpAdded::kFailed;
        });
    if (archived.isArchive) {
      cli::flushStandardOutput();
      for (const text::Finding& note : collection::archiveNotes(archived, "d88merge")) {
        cli::printFinding(stderr, note);
      }
      if (collection::archiveFailed(archived)) readFailed = true;
      if (failed) return 1;
      continue;
    }
    const std::int64_t size = file->size();
    if (addDump(path, diskset::dumpSource(path.c_str(), std::move(file)), size, input.named) ==
        DumpAdded::kFailed) {
      return 1;
    }
  }
  const std::string shownOutput = printableName(output);
  if (keep.isNamedBy(output.c_str())) {
    fail(N_("d88merge: %s: is an input; not replaced\n"), shownOutput);
    return 1;
  }
  const output::StoreResult noFile = output::noFileUnder(output.c_str());
  if (output::isNoFile(noFile)) {
    sayNoFile(shownOutput, noFile);
    return 1;
  }
  const char* const exists = N_("d88merge: %s exists; give -f to replace it\n");
  if (!replace && output::nameIsTaken(output.c_str())) {
    fail(exists, shownOutput);
    return 1;
  }

  std::vector<merge::InputFault> unread;
  const std::vector<merge::MergedDisk> disks = merge::mergeInputs(sources, &unread);
  if (reportReadFaults(sources, disks, unread)) readFailed = true;
  if (disks.empty()) {
    cli::flushStandardOutput();
    cli::printMessage(stderr, "d88merge: no disk of the set in any input; nothing written\n");
    return 1;
  }
  printMergeReport(sources, disks, unread, messages::userLanguage(), stdout);
  if (passedOver > 0) {
    cli::printMessage(stdout, "\nPassed over, no disk image: %d\n", passedOver);
  }

  std::vector<std::uint8_t> image;
  d88::WriteResult built = d88::WriteResult::kWritten;
  if (!merge::buildImage(disks, &image, &built)) {
    fail(N_("d88merge: cannot build the merged image: %s; nothing written\n"), writeFailure(built));
    return 1;
  }
  std::string reason;
  output::WriteOptions options;
  // A run that failed writes its image only where no file stands.
  options.replaceExisting = replace && !readFailed;
  const output::StoreResult stored = output::writeFileReplacing(
      output.c_str(), image.data(), image.size(), keep, &reason, options);
  switch (stored) {
    case output::StoreResult::kStored: break;
    case output::StoreResult::kProtected:
      fail(N_("d88merge: %s: is an input; not replaced\n"), shownOutput);
      return 1;
    case output::StoreResult::kExists:
      if (readFailed) {
        fail(N_("d88merge: %s: not replaced, since the run failed\n"), shownOutput);
      } else {
        fail(exists, shownOutput);
      }
      return 1;
    case output::StoreResult::kFailed:
      fail(N_("d88merge: cannot write %s: %s\n"), shownOutput,
           text::systemText(reason, text::Finding()));
      return 1;
    default: sayNoFile(shownOutput, stored); return 1;
  }
  const unsigned long long size = image.size();
  if (disks.size() == 1) {
    cli::printMessage(stdout, "wrote %s: 1 disk (%s), %llu bytes\n", shownOutput,
                      diskLetters(disks), size);
  } else {
    cli::printMessage(stdout, "wrote %s: %d disks (%s), %llu bytes\n", shownOutput,
                      static_cast<int>(disks.size()), diskLetters(disks), size);
  }
  return readFailed ? 1 : 0;
}

}  // namespace d88merge
