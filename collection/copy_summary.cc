/*
 * Reduces each recognised disk of a dump to the outcome of its files and digests of the sectors
 * they are cut from, so that copies can be compared once the image is closed. For each disk,
 * summariseDisks selects it, reads its label, then judges and digests every cut of the label's
 * row. The sector lookups act on the selected disk, so the selection must come first and the track
 * and capture records are made anew for each disk. Read faults gather in one record that keeps the
 * first, and the summary still returns whatever disks it completed.
 */
#include "collection/copy_summary.h"

#include <algorithm>
#include <array>
#include <memory>

#include "d88/d88_format.h"
#include "diskset/catalogue.h"
#include "diskset/disk_plan.h"
#include "merge/disk_merge.h"

namespace collection {

namespace {

// FNV-1a over the bytes from `basis`: two bases give two digests that must both
// agree before two copies are taken for the same.
std::uint64_t digest(const std::uint8_t* bytes, std::int32_t count, std::uint8_t deleted,
                     std::uint64_t basis) {
  std::uint64_t hash = basis;
  auto mix = [&hash](std::uint8_t byte) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  };
  // The deleted mark goes in first, so equal data under different marks gives different digests.
  mix(deleted);
  for (std::int32_t i = 0; i < count; ++i) mix(bytes[i]);
  return hash;
}

// Keeps the first fault met.
void noteFault(const d88::ReadFault& fault, d88::ReadFault* first) {
  if (fault.failed && !first->failed) *first = fault;
}

// The records of one track as the merge counts them, read once a disk.
class TrackRecords {
 public:
  const std::vector<d88::SectorRecord>& of(d88::D88Image& image, std::int32_t track,
                                           d88::ReadFault* readFault) {
    std::vector<d88::SectorRecord>& records = tracks_[static_cast<std::size_t>(track)];
    // The flag is set before the walk, so a track that faults or holds no records is not walked
    // again. The cache is keyed by track alone and therefore serves a single disk.
    if (!read_[static_cast<std::size_t>(track)]) {
      read_[static_cast<std::size_t>(track)] = true;
      // The list is opened to full size for the walk to write into, then cut to the count it
      // reports, with a negative count taken as zero.
      records.resize(merge::kMaxRecordsPerTrack);
      const d88::TrackWalk walk =
          image.listSectorRecords(track, records.data(), merge::kMaxRecordsPerTrack);
      noteFault(walk.fault, readFault);
      records.resize(static_cast<std::size_t>(walk.records > 0 ? walk.records : 0));
    }
    return records;
  }

 private:
  std::array<std::vector<d88::SectorRecord>, d88::kTrackCount> tracks_;
  std::array<bool, d88::kTrackCount> read_{};
};

// The sectors of one disk a capture rebuilt, and those it kept with their
// readings.
struct CaptureSectors {
  std::vector<d88::RebuiltSector> rebuilt;
  // Shared ownership lets a SectorDigest keep its readings after this record is gone.
  std::vector<std::shared_ptr<const d88::UnreadSector>> unread;
};

std::shared_ptr<const d88::UnreadSector> readingsOf(const CaptureSectors& capture,
                                                    std::int32_t track, const d88::SectorId& id) {
  for (const auto& sector : capture.unread) {
    if (d88::isSector(*sector, track, id)) return sector;
  }
  return nullptr;
}

SectorDigest digestSector(d88::D88Image& image, TrackRecords& tracks, const d88::RunPosition& at,
                          std::int32_t n, const CaptureSectors& capture,
                          std::vector<std::uint8_t>& buffer, d88::ReadFault* readFault) {
  SectorDigest sector;
  // The track indexes the arrays in TrackRecords, so it is checked before use. A position out of
  // range gives a default digest, which keeps its place in the run.
  if (at.track < 0 || at.track >= d88::kTrackCount || at.c < 0 || at.c > 255 || at.h < 0 ||
      at.h > 255 || at.r < 0 || at.r > 255) {
    return sector;
  }
  const std::int32_t nominal = 128 << n;
  const d88::SectorLookup lookup =
      image.lookUpSector(at.track, at.c, at.h, at.r, n, buffer.data(), nominal);
  noteFault(lookup.fault, readFault);
  if (lookup.end != d88::WalkEnd::kFound) return sector;
  const std::vector<d88::SectorRecord>& records = tracks.of(image, at.track, readFault);
  const std::size_t position = static_cast<std::size_t>(lookup.position);
  // A sector can be found yet lie beyond the listed records. It is still digested, but with a data
  // error as its status and no deleted mark, so it cannot count as good.
  const bool listed = lookup.position >= 0 && position < records.size();
  const std::uint8_t status = listed ? records[position].status : d88::kStatusDataError;
  const std::uint8_t deleted = listed ? records[position].deleted : 0;
  sector.first = digest(buffer.data(), lookup.bytes, deleted, 0xcbf29ce484222325ULL);
  sector.second = digest(buffer.data(), lookup.bytes, deleted, 0x84222325cbf29ce4ULL);
  // Good needs the full nominal size as well as a good status: with n = 1 the nominal size is 256
  // bytes, so a lookup giving 128 is not good.
  sector.good = listed && lookup.bytes >= nominal && !lookup.dataCut && status == d88::kStatusGood;
  if (!listed) return sector;
  const d88::SectorId& id = records[position].id;
  if (sector.good) {
    sector.rebuilt = std::any_of(
        capture.rebuilt.begin(), capture.rebuilt.end(),
        [&](const d88::RebuiltSector& rebuilt) { return d88::isSector(rebuilt, at.track, id); });
  } else {
    // Only a listed sector that is not good carries its readings; a good one records whether it
    // was rebuilt instead.
    sector.readings = readingsOf(capture, at.track, id);
  }
  return sector;
}

// The run of `cut` as d88cut reads it: pieces of 128 << N bytes over the set's
// sector range until skip + length bytes are covered.
std::vector<SectorDigest> digestRun(d88::D88Image& image, TrackRecords& tracks,
                                    const diskset::FileCut& cut, const CaptureSectors& capture,
                                    std::vector<std::uint8_t>& buffer, d88::ReadFault* readFault) {
  std::vector<SectorDigest> sectors;
  // The sum is taken in 64 bits so that it cannot overflow. Whole sectors are digested, including
  // bytes outside the file: skip 32 and length 500 need 532 bytes, which is three sectors of 256.
  for (const d88::RunPosition& at :
       diskset::runPositions(cut, std::int64_t{cut.skip} + cut.length)) {
    sectors.push_back(digestSector(image, tracks, at, cut.n, capture, buffer, readFault));
  }
  return sectors;
}

}  // namespace

std::vector<DiskCopy> summariseDisks(d88::D88Image& image, std::int64_t sourceSize,
                                     const d88::DumpFindings& found, d88::ReadFault* readFault) {
  d88::ReadFault faulted;
  std::vector<DiskCopy> disks;
  std::vector<std::uint8_t> buffer(diskset::kTransferBufferSize);
  // This holds 65,536 bytes, a sector of n = 9, the largest n a cut may have here.
  std::vector<std::uint8_t> sectorBuffer(128 << 9);
  for (std::int32_t index = 0; index < image.diskCount(); ++index) {
    const d88::ReadOutcome selected = diskset::selectSetDisk(image, index);
    if (!selected) {
      noteFault(selected.fault, &faulted);
      continue;
    }
    const diskset::LabelReading label = diskset::readLabel(image, buffer.data());
    if (label.finding == diskset::LabelFinding::kUnreadable) {
      noteFault(label.lookup.fault, &faulted);
      // An unreadable label counts as a failure even when its lookup carries no fault; once this
      // is set, later faults no longer replace the record.
      faulted.failed = true;
    }
    if (label.finding != diskset::LabelFinding::kRecognised) continue;
    DiskCopy copy;
    // The row is kept as its index in kDiskLabels, so the fourth label gives 3.
    copy.row = static_cast<std::int32_t>(label.row - diskset::kDiskLabels);
    copy.disk = index;
    TrackRecords tracks;
    CaptureSectors capture;
    capture.rebuilt = verdict::rebuiltOnDisk(found.rebuilt, index);
    // The findings cover the whole dump, so only those of this disk are copied.
    for (const d88::UnreadSector& sector : found.unread) {
      if (sector.disk == index)
        capture.unread.push_back(std::make_shared<d88::UnreadSector>(sector));
    }
    // A row without a cut list still yields a copy, with no files.
    if (label.row->cutList != nullptr) {
      diskset::forEachCut(*label.row->cutList, [&](const diskset::FileCut& cut) {
        FileCopy file;
        file.name = cut.name;
        file.length = cut.length;
        file.outcome = verdict::judgeFile(image, cut, buffer.data(),
                                          static_cast<std::int32_t>(buffer.size()), sourceSize)
                           .outcome;
        file.sectors = digestRun(image, tracks, cut, capture, sectorBuffer, &faulted);
        // The run's digests meet the fault that stopped the file.
        if (file.outcome == verdict::Outcome::kNotWritten) faulted.failed = true;
        copy.files.push_back(std::move(file));
      });
    }
    disks.push_back(std::move(copy));
  }
  // The caller's record is overwritten even when nothing failed.
  if (readFault != nullptr) *readFault = faulted;
  return disks;
}

bool looksLikeImage(d88::D88Image& image, const diskset::DumpOpening& opening,
                    std::int64_t sourceSize) {
  // A known format or a failed read settles the answer before any disk is examined.
  if (opening.format != nullptr || opening.readFault.failed) return true;
  // Without this test an image of no disks would pass the loop and be accepted.
  if (image.diskCount() == 0) return false;
  for (std::int32_t index = 0; index < image.diskCount(); ++index) {
    d88::DiskView view;
    if (!image.readDisk(index, &view)) return false;
    // One disk that does not fit rejects the whole: base 1000 and size 500 end at 1500, past a
    // source of 1400 bytes.
    if (view.size < d88::kDiskHeaderSize || std::int64_t{view.base} + view.size > sourceSize) {
      return false;
    }
  }
  return true;
}

}  // namespace collection
