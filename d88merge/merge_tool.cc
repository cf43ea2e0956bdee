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
#include "messages/catalogue.h"
#include "messages/language.h"
#include "output/output_file.h"
#include "text/format.h"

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

// A fault told in the catalogue's message `pattern`, whose reason is itself a
// message of the catalogue: `fill` gives the line from a pattern and a reason,
// once in English and once in Japanese.
template <typename Fill>
void failFor(const char* pattern, const char* reason, Fill fill) {
  cli::flushStandardOutput();
  const char* japanese = messages::japaneseOf(pattern);
  const std::string inJapanese =
      japanese != nullptr ? fill(japanese, cli::japaneseOr(reason)) : std::string();
  cli::writeMessage(stderr, fill(pattern, reason).c_str(),
                    japanese != nullptr ? inJapanese.c_str() : nullptr);
}

const char* writeFailure(d88::WriteResult result) {
  switch (result) {
    case d88::WriteResult::kTooManyRecords: return "a track holds more than 65535 records";
    case d88::WriteResult::kDataTooLong: return "a record holds more than 65535 bytes";
    case d88::WriteResult::kDiskTooLarge: return "a disk passes the largest size stored";
    default: return "";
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
      failFor(
          "d88merge: %s: cannot read the header of disk %d at offset %lld: %s; disk %d is "
          "passed over\n",
          d88::readErrorText(fault.cause), [&](const char* pattern, const char* reason) {
            return text::format(pattern, name.c_str(), disk, offsetOf(fault), reason, disk);
          });
    } else {
      const int track = static_cast<int>(unreadDisk.track);
      failFor("d88merge: %s: cannot read track %d at offset %lld: %s; disk %d is passed over\n",
              d88::readErrorText(fault.cause), [&](const char* pattern, const char* reason) {
                return text::format(pattern, name.c_str(), track, offsetOf(fault), reason, disk);
              });
    }
  }
  bool any = !unread.empty();
  for (const merge::MergedDisk& disk : disks) {
    for (const merge::SourceFault& fault : disk.readFaults) {
      const merge::Source& source = disk.sources[static_cast<std::size_t>(fault.source)];
      const std::string name = printableName(inputs[static_cast<std::size_t>(source.input)].name);
      const char letter = diskset::kDiskLabels[disk.row].letter;
      failFor(
          "d88merge: %s: cannot read track %d at offset %lld: %s; disk %c takes nothing of it "
          "from there on\n",
          d88::readErrorText(fault.fault.cause), [&](const char* pattern, const char* reason) {
            return text::format(pattern, name.c_str(), static_cast<int>(fault.track),
                                offsetOf(fault.fault), reason, letter);
          });
      any = true;
    }
  }
  return any;
}

// The message for an output that exists and is not to be replaced.
const char* const kOutputExists = "d88merge: %s exists; give -f to replace it\n";

std::string diskLetters(const std::vector<merge::MergedDisk>& disks) {
  std::string letters;
  for (const merge::MergedDisk& disk : disks) {
    if (!letters.empty()) letters += ", ";
    letters += diskset::kDiskLabels[disk.row].letter;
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
  diskset::BuildBudget budget;
  bool readFailed = false;
  int passedOver = 0;
};

// What adding one dump came to: kFailed when the merge cannot go on.
enum class DumpAdded { kAdded, kPassedOver, kFailed };

// Opens one dump as an input.
DumpAdded addDump(ReadInputs& inputs, const std::string& path,
                  std::unique_ptr<d88::ByteSource> source, std::int64_t size, bool named) {
  auto image = std::make_unique<d88::D88Image>();
  diskset::DumpOpening opening;
  if (!diskset::openDump(*image, std::move(source), &opening, &inputs.budget)) {
    const std::string name = printableName(path);
    const d88::ReadFault fault = image->lastFault();
    failFor("d88merge: cannot open %s: cannot read at offset %lld: %s\n",
            d88::readErrorText(fault.cause), [&](const char* pattern, const char* reason) {
              return text::format(pattern, name.c_str(), offsetOf(fault), reason);
            });
    return DumpAdded::kFailed;
  }
  if (!named && !diskset::holdsSetDisk(*image) &&
      !collection::looksLikeImage(*image, opening, size)) {
    ++inputs.passedOver;
    return DumpAdded::kPassedOver;
  }
  if (opening.overBudget) {
    cli::flushStandardOutput();
    cli::printMessage(stderr,
                      "d88merge: %s: the disks built from the dumps would pass %lld MiB, the "
                      "most one run builds; nothing written\n",
                      printableName(path).c_str(),
                      static_cast<long long>(inputs.budget.limit() >> 20));
    return DumpAdded::kFailed;
  }
  if (opening.readFault.failed) {
    const std::string name = printableName(path);
    const d88::ReadFault& fault = opening.readFault;
    failFor("d88merge: %s: cannot read the file at offset %lld: %s; it is read as D88 only\n",
            d88::readErrorText(fault.cause), [&](const char* pattern, const char* reason) {
              return text::format(pattern, name.c_str(), offsetOf(fault), reason);
            });
    inputs.readFailed = true;
  }
  inputs.sources.push_back({path, image.get()});
  inputs.images.push_back(std::move(image));
  return DumpAdded::kAdded;
}

// False, after saying so, when `identity` is that of an input already read.
bool firstTimeRead(ReadInputs& inputs, const std::string& path, const d88::FileIdentity& identity) {
  const bool again =
      std::any_of(inputs.read.begin(), inputs.read.end(),
                  [&](const d88::FileIdentity& seen) { return d88::sameFile(seen, identity); });
  if (again) {
    failWith("d88merge: %s: named twice; read once\n", printableName(path));
    return false;
  }
  inputs.read.push_back(identity);
  return true;
}

// A folder among the inputs, asked about as a folder and never opened as a
// file: the KryoFlux stream set it holds. False when the merge cannot go on.
bool addFolder(ReadInputs& inputs, const collection::FoundInput& input) {
  const std::string& path = input.path;
  d88::FileIdentity identity;
  if (d88::identifyPath(path.c_str(), true, &identity) && !firstTimeRead(inputs, path, identity)) {
    return true;
  }
  inputs.keep.add(output::ProtectedFile::at(path.c_str()));
  std::int64_t setBytes = -1;
  std::unique_ptr<d88::ByteSource> set = diskset::dumpSource(path.c_str(), nullptr, &setBytes);
  if (set == nullptr) {
    failWith("d88merge: cannot open %s: %s\n", printableName(path),
             diskset::notAnImageReason(diskset::FileKind::kFolder).c_str());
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
    failWith("d88merge: cannot open %s: %s\n", printableName(path), std::strerror(openError));
    return false;
  }
  d88::FileIdentity identity;
  if (file->identify(&identity) && !firstTimeRead(inputs, path, identity)) return true;
  inputs.keep.add(output::ProtectedFile::of(*file, path.c_str()));
  bool failed = false;
  const collection::ArchiveReading archived = collection::readArchive(
      *file, path, [&](const std::string& name, std::vector<std::uint8_t> bytes) {
        if (failed) return;
        auto entry = std::make_unique<d88::OwnedMemorySource>(std::move(bytes));
        const std::int64_t size = entry->size();
        failed = addDump(inputs, name, std::move(entry), size, false) == DumpAdded::kFailed;
      });
  if (archived.isArchive) {
    cli::flushStandardOutput();
    if (collection::sayArchiveNotes(archived, "d88merge", stderr)) inputs.readFailed = true;
    return !failed;
  }
  const std::int64_t size = file->size();
  return addDump(inputs, path, diskset::dumpSource(path.c_str(), std::move(file)), size,
                 input.named) != DumpAdded::kFailed;
}

// Every input the operands lead to, folders walked; what they hold that is no
// disk image is passed over. False when the merge cannot go on.
bool readAllInputs(ReadInputs& inputs, const std::vector<std::string>& operands) {
  const collection::InputSearch search = collection::findInputs(operands);
  for (const collection::UnlistedFolder& folder : search.unlisted) {
    failFor("d88merge: cannot open %s: %s\n", folder.why.c_str(),
            [&](const char* pattern, const char* reason) {
              return text::format(pattern, printableName(folder.path).c_str(), reason);
            });
    return false;
  }
  for (const collection::FoundInput& input : search.inputs) {
    const bool folder = diskset::fileKindAt(input.path.c_str()) == diskset::FileKind::kFolder;
    if (!(folder ? addFolder(inputs, input) : addFile(inputs, input))) return false;
  }
  return true;
}

// False, after saying why, when `output` may not be written: it names an
// input, or a file stands under it and `replace` is false.
bool outputMayBeWritten(const std::string& output, const output::ProtectedFile& keep,
                        bool replace) {
  const std::string shownOutput = printableName(output);
  if (keep.isNamedBy(output.c_str())) {
    failWith("d88merge: %s: is an input; not replaced\n", shownOutput);
    return false;
  }
  if (!replace && output::nameIsTaken(output.c_str())) {
    failWith(kOutputExists, shownOutput);
    return false;
  }
  return true;
}

// Builds the image of `disks` and writes it to `output`; false, after saying
// why, when nothing was written.
bool writeMergedImage(const std::string& output, const std::vector<merge::MergedDisk>& disks,
                      const output::ProtectedFile& keep, bool replace) {
  std::vector<std::uint8_t> image;
  d88::WriteResult built = d88::WriteResult::kWritten;
  if (!merge::buildImage(disks, &image, &built)) {
    failFor("d88merge: cannot build the merged image: %s; nothing written\n", writeFailure(built),
            [](const char* pattern, const char* reason) { return text::format(pattern, reason); });
    return false;
  }
  const std::string shownOutput = printableName(output);
  std::string reason;
  output::WriteOptions options;
  options.replaceExisting = replace;
  switch (output::writeFileReplacing(output.c_str(), image.data(), image.size(), keep, &reason,
                                     options)) {
    case output::StoreResult::kStored: break;
    case output::StoreResult::kProtected:
      failWith("d88merge: %s: is an input; not replaced\n", shownOutput);
      return false;
    case output::StoreResult::kExists: failWith(kOutputExists, shownOutput); return false;
    case output::StoreResult::kFailed:
      failWith("d88merge: cannot write %s: %s\n", shownOutput, reason.c_str());
      return false;
  }
  const unsigned long long size = image.size();
  if (disks.size() == 1) {
    cli::printMessage(stdout, "wrote %s: 1 disk (%s), %llu bytes\n", shownOutput.c_str(),
                      diskLetters(disks).c_str(), size);
  } else {
    cli::printMessage(stdout, "wrote %s: %d disks (%s), %llu bytes\n", shownOutput.c_str(),
                      static_cast<int>(disks.size()), diskLetters(disks).c_str(), size);
  }
  return true;
}

}  // namespace

int mergeFiles(const std::string& output, const std::vector<std::string>& inputs, bool replace) {
  ReadInputs read;
  if (!readAllInputs(read, inputs) || !outputMayBeWritten(output, read.keep, replace)) return 1;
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
  if (!writeMergedImage(output, disks, read.keep, replace)) return 1;
  return read.readFailed ? 1 : 0;
}

}  // namespace d88merge
