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
#include "d88/reopened_file.h"
#include "d88merge/merge_report.h"
#include "diskset/catalogue.h"
#include "diskset/file_kind.h"
#include "diskset/named_dump.h"
#include "diskset/open_dump.h"
#include "merge/disk_merge.h"
#include "messages/language.h"
#include "output/output_file.h"
#include "text/finding.h"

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

// The cast gives the exact type that %lld takes, whatever 64-bit type the offset itself has.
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

// What the inputs gave so far: the images, each input's name beside its
// image, and what protects them.
struct ReadInputs {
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
  bool budgetRefused = false;  // the budget refused a dump: nothing more is read
  bool readFailed = false;
  int passedOver = 0;
};

// What adding one dump came to: kFailed when the merge cannot go on.
enum class DumpAdded { kAdded, kPassedOver, kFailed };

// Opens one dump as an input; `entryBytes` are those of the archive entry it
// is, held in memory, or 0 for a file.
DumpAdded addDump(ReadInputs& inputs, const std::string& path,
                  std::unique_ptr<d88::ByteSource> source, std::int64_t size, bool named,
                  std::int64_t entryBytes = 0) {
  // Each file it is read from (each stream file of a set) is an input too.
  inputs.keep.add(output::ProtectedFile::ofEvery(*source, path.c_str()));
  auto image = std::make_unique<d88::D88Image>();
  diskset::DumpOpening opening;
  const d88::ReadOutcome opened =
      diskset::openDump(*image, std::move(source), &opening, &inputs.budget);
  if (!opened) {
    fail(N_("d88merge: cannot open %s: cannot read at offset %lld: %s\n"), printableName(path),
         offsetOf(opened.fault), d88::readErrorFinding(opened.fault.cause));
    return DumpAdded::kFailed;
  }
  // A dump the budget refused is named, whatever its D88 reading looks like.
  if (!named && !opening.overBudget && !diskset::holdsSetDisk(*image) &&
      !collection::looksLikeImage(*image, opening, size)) {
    ++inputs.passedOver;
    return DumpAdded::kPassedOver;
  }
  if (!inputs.budget.take(diskset::heldEntryBytes(opening, entryBytes))) opening.overBudget = true;
  if (opening.overBudget) {
    fail(N_("d88merge: %s: the disks built from the dumps would pass %lld MiB, the most one run "
            "builds; nothing written\n"),
         printableName(path), static_cast<long long>(inputs.budget.limit() >> 20));
    inputs.budgetRefused = true;
    return DumpAdded::kFailed;
  }
  if (opening.readFault.failed) {
    const d88::ReadFault& fault = opening.readFault;
    fail(N_("d88merge: %s: cannot read the file at offset %lld: %s; it is read as D88 only\n"),
         printableName(path), offsetOf(fault), d88::readErrorFinding(fault.cause));
    inputs.readFailed = true;
  }
  if (!opening.partFault.empty()) {
    fail(N_("d88merge: %s: %s; the other tracks are read\n"), printableName(path),
         opening.partFault);
    inputs.readFailed = true;
  }
  inputs.sources.push_back(
      {path, image.get(), opening.found.rebuilt, std::move(opening.found.unread)});
  inputs.images.push_back(std::move(image));
  return DumpAdded::kAdded;
}

// False, after saying so, when `identity` is that of an input already read.
bool firstTimeRead(ReadInputs& inputs, const collection::FoundInput& input,
                   const d88::FileIdentity& identity) {
  const auto again =
      std::find_if(inputs.read.begin(), inputs.read.end(),
                   [&](const d88::FileIdentity& seen) { return d88::sameFile(seen, identity); });
  if (again != inputs.read.end()) {
    const collection::FoundInput& first =
        *inputs.readAs[static_cast<std::size_t>(again - inputs.read.begin())];
    if (input.named && first.named) {
      fail(N_("d88merge: %s: named twice; read once\n"), printableName(input.path));
    } else {
      fail(N_("d88merge: %s: the same file as %s; read once\n"), printableName(input.path),
           printableName(first.path));
    }
    return false;
  }
  inputs.read.push_back(identity);
  inputs.readAs.push_back(&input);
  return true;
}

// A folder among the inputs, asked about as a folder and never opened as a
// file: the KryoFlux stream set it holds. False when the merge cannot go on.
bool addFolder(ReadInputs& inputs, const collection::FoundInput& input) {
  const std::string& path = input.path;
  d88::FileIdentity identity;
  if (d88::identifyPath(path.c_str(), true, &identity) && !firstTimeRead(inputs, input, identity)) {
    return true;
  }
  inputs.keep.add(output::ProtectedFile::at(path.c_str()));
  std::int64_t setBytes = -1;
  std::unique_ptr<d88::ByteSource> set = diskset::dumpSource(path.c_str(), nullptr, &setBytes);
  if (set == nullptr) {
    fail(N_("d88merge: cannot open %s: %s\n"), printableName(path),
         diskset::notAnImageReason(diskset::FileKind::kFolder));
    return false;
  }
  return addDump(inputs, path, std::move(set), setBytes, input.named) != DumpAdded::kFailed;
}

// A file among the inputs, opened once: an archive's entries are inputs each,
// named ARCHIVE:ENTRY; any other file is one dump. False when the merge cannot
// go on.
bool addFile(ReadInputs& inputs, const collection::FoundInput& input) {
  const std::string& path = input.path;
  int openError = 0;
  std::unique_ptr<d88::FileSource> file = d88::FileSource::open(path.c_str(), &openError);
  if (file == nullptr) {
    fail(N_("d88merge: cannot open %s: %s\n"), printableName(path),
         text::systemText(std::strerror(openError), text::Finding()));
    return false;
  }
  d88::FileIdentity identity;
  if (file->identify(&identity) && !firstTimeRead(inputs, input, identity)) return true;
  inputs.keep.add(output::ProtectedFile::of(*file, path.c_str()));
  bool failed = false;
  const collection::ArchiveReading archived = collection::readArchive(
      *file, path, [&](const std::string& name, std::vector<std::uint8_t> bytes) {
        if (inputs.budgetRefused) return;
        const auto size = static_cast<std::int64_t>(bytes.size());
        if (addDump(inputs, name, diskset::heldEntry(std::move(bytes)), size, false, size) ==
            DumpAdded::kFailed) {
          failed = true;
        }
      });
  if (archived.isArchive) {
    cli::flushStandardOutput();
    for (const text::Finding& note : collection::archiveNotes(archived, "d88merge")) {
      cli::printFinding(stderr, note);
    }
    if (collection::archiveFailed(archived)) inputs.readFailed = true;
    return !failed;
  }
  const std::int64_t size = file->size();
  // An image kept for the merge holds no descriptor while the others are read.
  std::unique_ptr<d88::ByteSource> kept = d88::ReopenedFile::of(std::move(file), path);
  return addDump(inputs, path, diskset::dumpSource(path.c_str(), std::move(kept)), size,
                 input.named) != DumpAdded::kFailed;
}

// Every input the operands lead to, folders walked; what they hold that is no
// disk image is passed over. False when the merge cannot go on: each input
// that cannot be read is named first, since a merge without it would be
// another, but nothing is read past a refusal of the budget.
bool readAllInputs(ReadInputs& inputs, const std::vector<std::string>& operands,
                   collection::InputSearch* search) {
  *search = collection::findInputs(operands);
  bool complete = search->unlisted.empty();
  for (const collection::UnlistedFolder& folder : search->unlisted) {
    fail(N_("d88merge: cannot open %s: %s\n"), printableName(folder.path),
         collection::unlistedReason(folder));
  }
  for (const collection::FoundInput& input : search->inputs) {
    const diskset::FileKind kind = diskset::fileKindAt(input.path.c_str());
    // A device, a FIFO or a socket is never read, as d88info never reads one.
    if (kind != diskset::FileKind::kFileOrUnknown && kind != diskset::FileKind::kFolder) {
      fail(N_("d88merge: cannot open %s: %s\n"), printableName(input.path),
           diskset::notAnImageReason(kind));
      complete = false;
      continue;
    }
    const bool folder = kind == diskset::FileKind::kFolder;
    if (!(folder ? addFolder(inputs, input) : addFile(inputs, input))) complete = false;
    if (inputs.budgetRefused) return false;
  }
  return complete;
}

const char* const kOutputExists = N_("d88merge: %s exists; give -f to replace it\n");

// False, after saying why, when `output` may not be written: it names an
// input or a node that is no file, or a file stands under it and `replace` is
// false.
bool outputMayBeWritten(const std::string& output, const output::ProtectedFile& keep,
                        bool replace) {
  const std::string shownOutput = printableName(output);
  if (keep.isNamedBy(output.c_str())) {
    fail(N_("d88merge: %s: is an input; not replaced\n"), shownOutput);
    return false;
  }
  const output::StoreResult noFile = output::noFileUnder(output.c_str());
  if (output::isNoFile(noFile)) {
    sayNoFile(shownOutput, noFile);
    return false;
  }
  if (!replace && output::nameIsTaken(output.c_str())) {
    fail(kOutputExists, shownOutput);
    return false;
  }
  return true;
}

// Builds the image of `disks` and writes it to `output`, replacing a file
// there only when `replace` and the run did not fail; false, after saying
// why, when nothing was written.
bool writeMergedImage(const std::string& output, const std::vector<merge::MergedDisk>& disks,
                      const output::ProtectedFile& keep, bool replace, bool runFailed) {
  std::vector<std::uint8_t> image;
  d88::WriteResult built = d88::WriteResult::kWritten;
  if (!merge::buildImage(disks, &image, &built)) {
    fail(N_("d88merge: cannot build the merged image: %s; nothing written\n"), writeFailure(built));
    return false;
  }
  const std::string shownOutput = printableName(output);
  std::string reason;
  output::WriteOptions options;
  // A run that failed writes its image only where no file stands.
  options.replaceExisting = replace && !runFailed;
  const output::StoreResult stored = output::writeFileReplacing(
      output.c_str(), image.data(), image.size(), keep, &reason, options);
  switch (stored) {
    case output::StoreResult::kStored: break;
    case output::StoreResult::kProtected:
      fail(N_("d88merge: %s: is an input; not replaced\n"), shownOutput);
      return false;
    case output::StoreResult::kExists:
      if (runFailed) {
        fail(N_("d88merge: %s: not replaced, since the run failed\n"), shownOutput);
      } else {
        fail(kOutputExists, shownOutput);
      }
      return false;
    case output::StoreResult::kFailed:
      fail(N_("d88merge: cannot write %s: %s\n"), shownOutput,
           text::systemText(reason, text::Finding()));
      return false;
    default: sayNoFile(shownOutput, stored); return false;
  }
  const unsigned long long size = image.size();
  if (disks.size() == 1) {
    cli::printMessage(stdout, "wrote %s: 1 disk (%s), %llu bytes\n", shownOutput,
                      diskLetters(disks), size);
  } else {
    cli::printMessage(stdout, "wrote %s: %d disks (%s), %llu bytes\n", shownOutput,
                      static_cast<int>(disks.size()), diskLetters(disks), size);
  }
  return true;
}

}  // namespace

int mergeFiles(const std::string& output, const std::vector<std::string>& inputs, bool replace) {
  ReadInputs read;
  // The search owns the inputs that readAs points into.
  collection::InputSearch search;
  if (!readAllInputs(read, inputs, &search) || !outputMayBeWritten(output, read.keep, replace)) {
    return 1;
  }
  std::vector<merge::InputFault> unread;
  const std::vector<merge::MergedDisk> disks = merge::mergeInputs(read.sources, &unread);
  if (reportReadFaults(read.sources, disks, unread)) read.readFailed = true;
  if (disks.empty()) {
    cli::flushStandardOutput();
    cli::printMessage(stderr, "d88merge: no disk of the set in any input; nothing written\n");
    return 1;
  }
  printMergeReport(read.sources, disks, unread, messages::userLanguage(), stdout);
  if (read.passedOver > 0) {
    cli::printMessage(stdout, "\nPassed over, no disk image: %d\n", read.passedOver);
  }
  if (!writeMergedImage(output, disks, read.keep, replace, read.readFailed)) return 1;
  return read.readFailed ? 1 : 0;
}

}  // namespace d88merge
