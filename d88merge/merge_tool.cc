#include "d88merge/merge_tool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "cli/console.h"
#include "cli/standard_output.h"
#include "d88/byte_source.h"
#include "d88/d88_image.h"
#include "d88/file_identity.h"
#include "d88merge/merge_report.h"
#include "diskset/catalogue.h"
#include "diskset/named_dump.h"
#include "diskset/open_dump.h"
#include "merge/disk_merge.h"
#include "output/output_file.h"

namespace d88merge {

namespace {

void fail(const std::string& message) {
  cli::flushStandardOutput();
  std::fprintf(stderr, "d88merge: %s\n", message.c_str());
}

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

std::string writeFailure(d88::WriteResult result) {
  switch (result) {
    case d88::WriteResult::kTooManyRecords: return "a track holds more than 65535 records";
    case d88::WriteResult::kDataTooLong: return "a record holds more than 65535 bytes";
    case d88::WriteResult::kDiskTooLarge: return "a disk passes the largest size stored";
    default: return "";
  }
}

std::string faultText(const d88::ReadFault& fault) {
  return "at offset " + std::to_string(fault.offset) + ": " + d88::readErrorText(fault.cause);
}

// Says each failure to read that the merge met, as d88cut says it; true when
// there was one.
bool reportReadFaults(const std::vector<merge::Input>& inputs,
                      const std::vector<merge::MergedDisk>& disks,
                      const std::vector<merge::InputFault>& unread) {
  for (const merge::InputFault& unreadDisk : unread) {
    const std::string disk = "disk " + std::to_string(unreadDisk.disk);
    const std::string where = unreadDisk.track < 0 ? "the header of " + disk
                                                   : "track " + std::to_string(unreadDisk.track);
    fail(printableName(inputs[static_cast<std::size_t>(unreadDisk.input)].name) + ": cannot read " +
         where + " " + faultText(unreadDisk.fault) + "; " + disk + " is passed over");
  }
  bool any = !unread.empty();
  for (const merge::MergedDisk& disk : disks) {
    for (const merge::SourceFault& fault : disk.readFaults) {
      const merge::Source& source = disk.sources[static_cast<std::size_t>(fault.source)];
      fail(printableName(inputs[static_cast<std::size_t>(source.input)].name) +
           ": cannot read track " + std::to_string(fault.track) + " " + faultText(fault.fault) +
           "; disk " + diskset::kDiskLabels[disk.row].letter +
           " takes nothing of it from there on");
      any = true;
    }
  }
  return any;
}

std::string diskLetters(const std::vector<merge::MergedDisk>& disks) {
  std::string letters;
  for (const merge::MergedDisk& disk : disks) {
    if (!letters.empty()) letters += ", ";
    letters += diskset::kDiskLabels[disk.row].letter;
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
  for (const std::string& path : inputs) {
    int openError = 0;
    std::unique_ptr<d88::FileSource> file = d88::FileSource::open(path.c_str(), &openError);
    if (file == nullptr) {
      failWith("d88merge: cannot open %s: %s\n", printableName(path), std::strerror(openError));
      return 1;
    }
    d88::FileIdentity identity;
    if (file->identify(&identity)) {
      const bool again = std::any_of(read.begin(), read.end(), [&](const d88::FileIdentity& seen) {
        return d88::sameFile(seen, identity);
      });
      if (again) {
        failWith("d88merge: %s: named twice; read once\n", printableName(path));
        continue;
      }
      read.push_back(identity);
    }
    keep.add(output::ProtectedFile::of(*file, path.c_str()));
    auto image = std::make_unique<d88::D88Image>();
    diskset::DumpOpening opening;
    if (!diskset::openDump(*image, diskset::dumpSource(path.c_str(), std::move(file)), &opening,
                           &budget)) {
      fail("cannot open " + printableName(path) + ": cannot read " + faultText(image->lastFault()));
      return 1;
    }
    if (opening.overBudget) {
      fail(printableName(path) + ": " + diskset::overBudgetText(budget) + "; nothing written");
      return 1;
    }
    if (opening.readFault.failed) {
      fail(printableName(path) + ": cannot read the file " + faultText(opening.readFault) +
           "; it is read as D88 only");
      readFailed = true;
    }
    sources.push_back({path, image.get()});
    images.push_back(std::move(image));
  }
  const std::string shownOutput = printableName(output);
  if (keep.isNamedBy(output.c_str())) {
    failWith("d88merge: %s: is an input; not replaced\n", shownOutput);
    return 1;
  }
  const char* const exists = "d88merge: %s exists; give -f to replace it\n";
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
  printMergeReport(sources, disks, unread, stdout);

  std::vector<std::uint8_t> image;
  d88::WriteResult built = d88::WriteResult::kWritten;
  if (!merge::buildImage(disks, &image, &built)) {
    fail("cannot build the merged image: " + writeFailure(built) + "; nothing written");
    return 1;
  }
  std::string reason;
  output::WriteOptions options;
  options.replaceExisting = replace;
  switch (output::writeFileReplacing(output.c_str(), image.data(), image.size(), keep, &reason,
                                     options)) {
    case output::StoreResult::kStored: break;
    case output::StoreResult::kProtected:
      failWith("d88merge: %s: is an input; not replaced\n", shownOutput);
      return 1;
    case output::StoreResult::kExists: failWith(exists, shownOutput); return 1;
    case output::StoreResult::kFailed:
      failWith("d88merge: cannot write %s: %s\n", shownOutput, reason.c_str());
      return 1;
  }
  const unsigned long long size = image.size();
  if (disks.size() == 1) {
    cli::printMessage(stdout, "wrote %s: 1 disk (%s), %llu bytes\n", shownOutput.c_str(),
                      diskLetters(disks).c_str(), size);
  } else {
    cli::printMessage(stdout, "wrote %s: %d disks (%s), %llu bytes\n", shownOutput.c_str(),
                      static_cast<int>(disks.size()), diskLetters(disks).c_str(), size);
  }
  return readFailed ? 1 : 0;
}

}  // namespace d88merge
