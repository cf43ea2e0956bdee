#include "cutting/cutter.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "cli/console.h"
#include "cli/standard_output.h"
#include "diskset/disk_plan.h"
#include "diskset/file_kind.h"
#include "diskset/named_dump.h"
#include "diskset/open_dump.h"
#include "messages/language.h"
#include "output/output_file.h"
#include "verdict/file_verdict.h"

namespace cutting {

// "ファイルをオープンできません.\n"
const char kOpenFailedMessage[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5"
    "\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n";

void Cutter::cutFile(const diskset::FileCut& cut) {
  const char* name = cut.name;
  const diskset::FilePlan plan =
      diskset::planFile(image_, cut, transferBuffer_.data(), diskset::kTransferBufferSize);
  if (plan.outcome == diskset::FileOutcome::kReadError) {
    const std::string track = "track " + std::to_string(plan.run.stoppedAt.track);
    reportReadFault(track.c_str(), plan.run.lookup.fault, std::string(name) + " is not written");
    return;
  }
  if (plan.outcome == diskset::FileOutcome::kUnfit ||
      plan.outcome == diskset::FileOutcome::kSkipped) {
    return;
  }
  std::printf("cutting ... %s\n", name);
  if (plan.outcome == diskset::FileOutcome::kZeroFilled) {
    const std::int32_t got = plan.run.bytes;
    const std::int32_t wanted = plan.wanted;
    cli::flushStandardOutput();
    const std::string english = verdict::zeroFillNote(name, got, wanted);
    if (messages::userLanguage() == messages::Language::kEnglish) {
      std::fprintf(stderr, "%s", english.c_str());
    } else {
      cli::writeMessage(
          stderr, english.c_str(),
          verdict::zeroFillNote(name, got, wanted, messages::Language::kJapanese).c_str());
    }
    // Where the C library buffers standard error (a Windows one into a file),
    // the note goes out before the next line on standard output.
    std::fflush(stderr);
  }
  std::string reason;
  const output::StoreResult result = sink_.store(name, transferBuffer_.data() + cut.skip,
                                                 static_cast<std::size_t>(cut.length), &reason);
  if (result != output::StoreResult::kStored) {
    cli::flushStandardOutput();
    if (result == output::StoreResult::kProtected) {
      std::fprintf(stderr, "d88cut: %s: is the image being read; not replaced\n", name);
    } else {
      std::fprintf(stderr, "d88cut: cannot write %s: %s\n", name, reason.c_str());
    }
    failed_ = true;
  }
}

void Cutter::reportReadFault(const char* where, const d88::ReadFault& fault,
                             const std::string& cost) {
  cli::flushStandardOutput();
  std::fprintf(stderr, "d88cut: %s: cannot read %s at offset %lld: %s; %s\n",
               cli::shownName(imageName_).c_str(), where, static_cast<long long>(fault.offset),
               d88::readErrorText(fault.cause), cost.c_str());
  failed_ = true;
}

void Cutter::cutDisk(std::int32_t index) {
  const std::string disk = "disk " + std::to_string(index);
  if (!diskset::selectSetDisk(image_, index)) {
    const d88::ReadFault& fault = image_.lastFault();
    if (fault.failed)
      reportReadFault(("the header of " + disk).c_str(), fault, disk + " is passed over");
    return;
  }
  const diskset::LabelReading reading = diskset::readLabel(image_, transferBuffer_.data());
  if (reading.finding == diskset::LabelFinding::kUnreadable) {
    const std::string track = "track " + std::to_string(diskset::kLabelSector.track);
    reportReadFault(track.c_str(), reading.lookup.fault, disk + " is passed over");
    return;
  }
  if (reading.row == nullptr) return;
  cli::writeShiftJis(stdout, reading.row->message);
  if (origin_ != nullptr) {
    cli::flushStandardOutput();
    cli::printMessage(stderr, "d88cut: %s: disk %c is read from %s\n", origin_->archive,
                      reading.row->letter, origin_->entry);
  }
  if (reading.row->cutList != nullptr) runCutList(*reading.row->cutList);
}

void Cutter::runCutList(const diskset::CutList& list) {
  diskset::forEachCut(list, [this](const diskset::FileCut& cut) { cutFile(cut); });
}

int cutDisks(d88::D88Image& image, const char* imageName, output::FileSink& sink,
             const EntryOrigin* origin) {
  Cutter cutter(image, imageName, sink, origin);
  const std::int32_t diskCount = image.diskCount();
  for (std::int32_t i = 0; i < diskCount; ++i) cutter.cutDisk(i);
  return cutter.failed() ? 1 : 0;
}

int cutLooseImage(d88::D88Image& image, const char* path) {
  return cutImageFile(image, path, nullptr);
}

int cutImageFile(d88::D88Image& image, const char* path, ArchiveStep archiveStep) {
  // A device is never read: it may have no end, and opening some acts on the
  // drive. Refused in d88info's words.
  const diskset::FileKind kind = diskset::fileKindAt(path);
  if (kind == diskset::FileKind::kCharacterDevice || kind == diskset::FileKind::kBlockDevice) {
    cli::flushStandardOutput();
    std::fprintf(stderr, "d88cut: cannot open %s: %s\n", cli::shownName(path).c_str(),
                 diskset::notAnImageReason(kind).c_str());
    return 1;
  }
  // The image's identity comes from the very file the reader reads, so that no
  // name leading to it is ever replaced. A folder is never opened as a file: it
  // can only be a KryoFlux stream set.
  std::unique_ptr<d88::FileSource> file;
  if (kind != diskset::FileKind::kFolder) file = d88::FileSource::open(path);
  output::ProtectedFile keep = file != nullptr ? output::ProtectedFile::of(*file, path)
                               : kind == diskset::FileKind::kFolder
                                   ? output::ProtectedFile::at(path)
                                   : output::ProtectedFile();
  int archiveStatus = 0;
  if (file != nullptr && archiveStep != nullptr && archiveStep(*file, path, keep, &archiveStatus)) {
    return archiveStatus;
  }
  diskset::DumpOpening opening;
  if (!diskset::openDump(image, diskset::dumpSource(path, std::move(file)), &opening)) {
    cli::flushStandardOutput();
    cli::writeShiftJis(stderr, kOpenFailedMessage);
    return 1;
  }
  if (opening.readFault.failed) {
    cli::flushStandardOutput();
    std::fprintf(stderr,
                 "d88cut: %s: cannot read the file at offset %lld: %s; it is read as D88 only\n",
                 cli::shownName(path).c_str(), static_cast<long long>(opening.readFault.offset),
                 d88::readErrorText(opening.readFault.cause));
  }
  output::WorkingFolderSink folder(std::move(keep));
  const int status = cutDisks(image, path, folder);
  return opening.readFault.failed ? 1 : status;
}

}  // namespace cutting
