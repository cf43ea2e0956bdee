/*
 * Opens an image by its path, recognises the disks by their labels and hands the files listed for
 * each to a sink. cutImageFile refuses devices, records which files must not be replaced, lets an
 * archive step take over, and otherwise opens the file as a dump for cutDisks. That walks the
 * disks with one Cutter, whose cutDisk leads through runCutList to cutFile. Labels and file data
 * share one transfer buffer, so each read overwrites the last. A fault in one disk or file does
 * not stop the walk; it surfaces at the end as status 1.
 */
#include "cutting/cutter.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "d88/byte_source.h"
#include "diskset/disk_plan.h"
#include "diskset/file_kind.h"
#include "diskset/named_dump.h"
#include "diskset/open_dump.h"
#include "output/output_file.h"
#include "text/finding.h"

namespace cutting {

// "ファイルをオープンできません.\n"
const char kOpenFailedMessage[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5"
    "\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n";

namespace {}  // namespace

// `line` goes out as a bare pointer, so a receiver that keeps it beyond the call must copy the
// text. The early return matters because calling an empty std::function throws.
void Cutter::tell(CutEvent::Kind kind, text::Finding finding, const char* line) {
  if (!events_) return;
  CutEvent event;
  event.kind = kind;
  event.line = line;
  event.finding = std::move(finding);
  events_(event);
}

void Cutter::cutFile(const diskset::FileCut& cut) {
  const char* name = cut.name;
  // The run is read into transferBuffer_ before anything is announced, so a run that cannot be
  // read ends as a fault with no kCutting event before it.
  const diskset::FilePlan plan =
      diskset::planFile(image_, cut, transferBuffer_.data(), diskset::kTransferBufferSize);
  if (plan.outcome == diskset::FileOutcome::kReadError) {
    const d88::ReadFault& fault = plan.run.lookup.fault;
    fail(text::Finding("d88cut: %s: cannot read track %d at offset %lld: %s; %s is not written\n",
                       imageName_, static_cast<int>(plan.run.stoppedAt.track),
                       static_cast<long long>(fault.offset), d88::readErrorFinding(fault.cause),
                       name));
    return;
  }
  // These outcomes are silent and leave failed() as it was: a file that is not there to cut is no
  // error.
  if (plan.outcome == diskset::FileOutcome::kUnfit ||
      plan.outcome == diskset::FileOutcome::kSkipped) {
    return;
  }
  tell(CutEvent::Kind::kCutting, text::Finding(), name);
  if (plan.outcome == diskset::FileOutcome::kZeroFilled) {
    tell(CutEvent::Kind::kNote,
         text::Finding("d88cut: %s: only %d of %d bytes could be read; the rest is zero-filled\n",
                       name, static_cast<int>(plan.run.bytes), static_cast<int>(plan.wanted)));
  }
  std::string reason;
  // The skipped bytes are in the buffer too and are stepped over here: with skip 4 and length 100,
  // the sink gets bytes 4 to 103. The length stays 100 even when the run was zero-filled.
  const output::StoreResult result = sink_.store(name, transferBuffer_.data() + cut.skip,
                                                 static_cast<std::size_t>(cut.length), &reason);
  if (result == output::StoreResult::kProtected) {
    fail(text::Finding("d88cut: %s: is the image being read; not replaced\n", name));
  } else if (output::isNoFile(result)) {
    fail(text::Finding("d88cut: %s: is %s, not a file; not replaced\n", name,
                       output::noFileKind(result)));
  } else if (result != output::StoreResult::kStored) {
    // This catch-all has to come after the two refusals above, which have wording of their own and
    // do not use `reason`.
    fail(text::Finding("d88cut: cannot write %s: %s\n", name,
                       text::systemText(reason, text::Finding())));
  }
}

// Nothing sets failed_ back to false, so one fault decides the exit status however many later
// files are kept.
void Cutter::fail(text::Finding finding) {
  tell(CutEvent::Kind::kFault, std::move(finding));
  failed_ = true;
}

void Cutter::cutDisk(std::int32_t index) {
  const d88::ReadOutcome selected = diskset::selectSetDisk(image_, index);
  if (!selected) {
    const d88::ReadFault& fault = selected.fault;
    // A disk that cannot be selected, with no read fault behind it, is passed over in silence and
    // does not affect the status.
    if (fault.failed) {
      fail(text::Finding(
          "d88cut: %s: cannot read the header of disk %d at offset %lld: %s; disk %d is passed "
          "over\n",
          imageName_, static_cast<int>(index), static_cast<long long>(fault.offset),
          d88::readErrorFinding(fault.cause), static_cast<int>(index)));
    }
    return;
  }
  const diskset::LabelReading reading = diskset::readLabel(image_, transferBuffer_.data());
  if (reading.finding == diskset::LabelFinding::kUnreadable) {
    const d88::ReadFault& fault = reading.lookup.fault;
    fail(text::Finding(
        "d88cut: %s: cannot read track %d at offset %lld: %s; disk %d is passed over\n", imageName_,
        static_cast<int>(diskset::kLabelSector.track), static_cast<long long>(fault.offset),
        d88::readErrorFinding(fault.cause), static_cast<int>(index)));
    return;
  }
  // The label was read but matches no known disk, which is no fault.
  if (reading.row == nullptr) return;
  tell(CutEvent::Kind::kRecognised, text::Finding(), reading.row->message);
  if (origin_ != nullptr) {
    tell(CutEvent::Kind::kNote,
         text::Finding("d88cut: %s: disk %c is read from %s\n", origin_->archive,
                       reading.row->letter, origin_->entry));
  }
  // A disk can be recognised and still have no cut list; it is then announced, but nothing is cut
  // from it.
  if (reading.row->cutList != nullptr) runCutList(*reading.row->cutList);
}

void Cutter::runCutList(const diskset::CutList& list) {
  diskset::forEachCut(list, [this](const diskset::FileCut& cut) { cutFile(cut); });
}

int cutDisks(d88::D88Image& image, const char* imageName, output::FileSink& sink,
             const CutEvents& events, const EntryOrigin* origin) {
  Cutter cutter(image, imageName, sink, events, origin);
  const std::int32_t diskCount = image.diskCount();
  for (std::int32_t i = 0; i < diskCount; ++i) cutter.cutDisk(i);
  return cutter.failed() ? 1 : 0;
}

int cutLooseImage(d88::D88Image& image, const char* path, const CutEvents& events) {
  return cutImageFile(image, path, events, nullptr);
}

namespace {

void tellOnce(const CutEvents& events, CutEvent::Kind kind, text::Finding finding) {
  if (!events) return;
  CutEvent event;
  event.kind = kind;
  event.finding = std::move(finding);
  events(event);
}

}  // namespace

int cutImageFile(d88::D88Image& image, const char* path, const CutEvents& events,
                 ArchiveStep archiveStep) {
  // A device is never read: it may have no end, and opening some acts on the
  // drive. Refused in d88info's words.
  const diskset::FileKind kind = diskset::fileKindAt(path);
  if (kind == diskset::FileKind::kCharacterDevice || kind == diskset::FileKind::kBlockDevice) {
    tellOnce(events, CutEvent::Kind::kFault,
             text::Finding("d88cut: cannot open %s: %s\n", path, diskset::notAnImageReason(kind)));
    return 1;
  }
  // The image's identity comes from the very file the reader reads, so that no
  // name leading to it is ever replaced. A folder is never opened as a file: it
  // can only be a KryoFlux stream set.
  std::unique_ptr<d88::FileSource> file;
  if (kind != diskset::FileKind::kFolder) file = d88::FileSource::open(path);
  // This must happen while `file` is still held here, since dumpSource takes it over below. A
  // folder is never opened, so it is protected by its path; a file that could not be opened leaves
  // nothing to protect.
  output::ProtectedFile keep = file != nullptr ? output::ProtectedFile::of(*file, path)
                               : kind == diskset::FileKind::kFolder
                                   ? output::ProtectedFile::at(path)
                                   : output::ProtectedFile();
  int archiveStatus = 0;
  // The step may move `keep` away, but only when it returns true; on false, `keep` and `file` must
  // still be usable for the ordinary path below.
  if (file != nullptr && archiveStep != nullptr &&
      archiveStep(*file, path, keep, events, &archiveStatus)) {
    return archiveStatus;
  }
  std::unique_ptr<d88::ByteSource> source = diskset::dumpSource(path, std::move(file));
  // Each file the dump is read from (each stream file of a set) is kept as the
  // image is.
  if (source != nullptr) keep.add(output::ProtectedFile::ofEvery(*source, path));
  diskset::DumpOpening opening;
  if (!diskset::openDump(image, std::move(source), &opening)) {
    tellOnce(events, CutEvent::Kind::kUnopenable, text::Finding());
    return 1;
  }
  // The image did open despite this fault, so its disks are still cut; the fault counts in the
  // return value below.
  if (opening.readFault.failed) {
    tellOnce(events, CutEvent::Kind::kFault,
             text::Finding(
                 "d88cut: %s: cannot read the file at offset %lld: %s; it is read as D88 only\n",
                 path, static_cast<long long>(opening.readFault.offset),
                 d88::readErrorFinding(opening.readFault.cause)));
  }
  if (!opening.partFault.empty()) {
    tellOnce(events, CutEvent::Kind::kFault,
             text::Finding("d88cut: %s: %s; the other tracks are read\n", path, opening.partFault));
  }
  output::WorkingFolderSink folder(std::move(keep));
  const int status = cutDisks(image, path, folder, events);
  // A fault met while opening forces 1 even when cutDisks returned 0, as the condition covers both
  // opening faults before `status` is considered.
  return opening.readFault.failed || !opening.partFault.empty() ? 1 : status;
}

}  // namespace cutting
