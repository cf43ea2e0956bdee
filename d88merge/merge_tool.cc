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
#include "diskset/named_dump.h"
#include "diskset/open_dump.h"
#include "merge/disk_merge.h"
#include "messages/language.h"
#include "output/output_file.h"
#include "text/finding.h"

namespace d88merge {

namespace {

// A fault told in one of the catalogue's messages, its NAME or NAME and reason
// filled in.
void failWith(const char* pattern, const std::string& name, const char* reason = nullptr) {
  cli::flushStandardOutput();
  if (reason != nullptr) {
    cli::printMessage(stderr, pattern, name.c_str(), reason);
  } else {
    cli::printMessage(stderr, pattern, name.c_str());
  }
}

// A fault told as `finding`.
void failWith(const text::Finding& finding) {
  cli::flushStandardOutput();
  cli::printFinding(stderr, finding);
}

// The reason a read failed: the system's text, or ours for a file that shrank
// while it was read.
text::SystemText readErrorWords(int cause) {
  const char* said = d88::readErrorText(cause);
  if (cause != d88::kErrorSourceShrank) return text::systemText(said, text::Finding());
  return text::systemText(said, text::Finding("the file became shorter while it was read"));
}

const char* writeFailure(d88::WriteResult result) {
  switch (result) {
    case d88::WriteResult::kTooManyRecords: return N_("a track holds more than 65535 records");
    case d88::WriteResult::kDataTooLong: return N_("a record holds more than 65535 bytes");
    case d88::WriteResult::kDiskTooLarge: return N_("a disk passes the largest size stored");
    default: return nullptr;
  }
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
      failWith(text::Finding(
          "d88merge: %s: cannot read the header of disk %d at offset %lld: %s; disk %d is "
          "passed over\n",
          name, disk, offsetOf(fault), readErrorWords(fault.cause), disk));
    } else {
      failWith(text::Finding(
          "d88merge: %s: cannot read track %d at offset %lld: %s; disk %d is passed over\n", name,
          static_cast<int>(unreadDisk.track), offsetOf(fault), readErrorWords(fault.cause), disk));
    }
  }
  bool any = !unread.empty();
  for (const merge::MergedDisk& disk : disks) {
    for (const merge::SourceFault& fault : disk.readFaults) {
      const merge::Source& source = disk.sources[static_cast<std::size_t>(fault.source)];
      const std::string name = printableName(inputs[static_cast<std::size_t>(source.input)].name);
      const char letter = diskset::kDiskLabels[disk.row].letter;
      failWith(text::Finding(
          "d88merge: %s: cannot read track %d at offset %lld: %s; disk %c takes nothing of it "
          "from there on\n",
          name, static_cast<int>(fault.track), offsetOf(fault.fault),
          readErrorWords(fault.fault.cause), letter));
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
  diskset::BuildBudget budget;
  bool readFailed = false;
  // Folders are walked; what they hold that is no disk image is passed over.
  const collection::InputSearch search = collection::findInputs(inputs);
  for (const collection::UnlistedFolder& folder : search.unlisted) {
    failWith(text::Finding("d88merge: cannot open %s: %s\n", printableName(folder.path),
                           collection::unlistedReason(folder)));
    return 1;
  }
  int passedOver = 0;
  // Opens one dump as an input: kFailed when the merge cannot go on.
  enum class DumpAdded { kAdded, kPassedOver, kFailed };
  auto addDump = [&](const std::string& path, std::unique_ptr<d88::ByteSource> source,
                     std::int64_t size, bool named) {
    auto image = std::make_unique<d88::D88Image>();
    diskset::DumpOpening opening;
    if (!diskset::openDump(*image, std::move(source), &opening, &budget)) {
      const std::string name = printableName(path);
      const d88::ReadFault fault = image->lastFault();
      failWith(text::Finding("d88merge: cannot open %s: cannot read at offset %lld: %s\n", name,
                             offsetOf(fault), readErrorWords(fault.cause)));
      return DumpAdded::kFailed;
    }
    if (!named && !diskset::holdsSetDisk(*image) &&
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
      failWith(text::Finding(
          "d88merge: %s: cannot read the file at offset %lld: %s; it is read as D88 only\n", name,
          offsetOf(fault), readErrorWords(fault.cause)));
      readFailed = true;
    }
    sources.push_back({path, image.get()});
    images.push_back(std::move(image));
    return DumpAdded::kAdded;
  };
  for (const collection::FoundInput& input : search.inputs) {
    const std::string& path = input.path;
    int openError = 0;
    std::unique_ptr<d88::FileSource> file = d88::FileSource::open(path.c_str(), &openError);
    if (file == nullptr) {
      failWith(N_("d88merge: cannot open %s: %s\n"), printableName(path), std::strerror(openError));
      return 1;
    }
    d88::FileIdentity identity;
    if (file->identify(&identity)) {
      const bool again = std::any_of(read.begin(), read.end(), [&](const d88::FileIdentity& seen) {
        return d88::sameFile(seen, identity);
      });
      if (again) {
        failWith(N_("d88merge: %s: named twice; read once\n"), printableName(path));
        continue;
      }
      read.push_back(identity);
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
    failWith(N_("d88merge: %s: is an input; not replaced\n"), shownOutput);
    return 1;
  }
  const char* const exists = N_("d88merge: %s exists; give -f to replace it\n");
  if (!replace && output::nameIsTaken(output.c_str())) {
    failWith(exists, shownOutput);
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
    const char* why = writeFailure(built);
    failWith(text::Finding("d88merge: cannot build the merged image: %s; nothing written\n",
                           why != nullptr ? text::Finding(why) : text::Finding()));
    return 1;
  }
  std::string reason;
  output::WriteOptions options;
  options.replaceExisting = replace;
  switch (output::writeFileReplacing(output.c_str(), image.data(), image.size(), keep, &reason,
                                     options)) {
    case output::StoreResult::kStored: break;
    case output::StoreResult::kProtected:
      failWith(N_("d88merge: %s: is an input; not replaced\n"), shownOutput);
      return 1;
    case output::StoreResult::kExists: failWith(exists, shownOutput); return 1;
    case output::StoreResult::kFailed:
      failWith(N_("d88merge: cannot write %s: %s\n"), shownOutput, reason.c_str());
      return 1;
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
