#include "merge/disk_merge.h"

#include <algorithm>
#include <map>
#include <utility>

#include "diskset/catalogue.h"
#include "diskset/disk_plan.h"
#include "merge/pooled_rebuild.h"

namespace merge {

namespace {

using d88::SectorId;
using d88::SectorRecord;

bool sameId(const SectorId& a, const SectorId& b) {
  return a.c == b.c && a.h == b.h && a.r == b.r && a.n == b.n;
}

// 128 << n, or more than any record holds for a size code past 9.
std::int64_t nominalSize(std::uint8_t n) {
  return n <= 9 ? std::int64_t{128} << n : std::int64_t{1} << 32;
}

// The four ID bytes as one key.
std::uint32_t idKey(const SectorId& id) {
  return std::uint32_t{id.c} << 24 | std::uint32_t{id.h} << 16 | std::uint32_t{id.r} << 8 | id.n;
}

// 64-bit FNV-1a of the bytes.
std::uint64_t hashOf(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001B3u;
  return hash;
}

// One copy of a sector, as one source holds it.
struct Copy {
  std::int32_t source = 0;
  SectorRecord record{};
  std::vector<std::uint8_t> data;  // what the reader delivers of it
  std::uint64_t hash = 0;          // of the data, so that copies that differ are told apart fast
  CopyQuality quality = CopyQuality::kShort;
  const d88::RebuiltSector* rebuilt = nullptr;  // when the capture's decoding rebuilt it
};

// The sector of `rebuilt` on `disk`'s `track` with the record's ID, or nullptr.
const d88::RebuiltSector* rebuiltOf(const std::vector<d88::RebuiltSector>& rebuilt,
                                    std::int32_t disk, std::int32_t track, const SectorId& id) {
  for (const d88::RebuiltSector& s : rebuilt) {
    if (s.disk == disk && d88::isSector(s, track, id)) return &s;
  }
  return nullptr;
}

CopyQuality qualityOf(const SectorRecord& record, std::size_t delivered) {
  if (static_cast<std::int64_t>(delivered) < nominalSize(record.id.n)) return CopyQuality::kShort;
  return record.status == d88::kStatusGood ? CopyQuality::kGood : CopyQuality::kMarked;
}

bool sameContent(const Copy& a, const Copy& b) {
  return a.hash == b.hash && a.record.deleted == b.record.deleted && a.data == b.data;
}

// The copies of one track that one source holds, in file order, each ID once,
// up to a failure to read, said in *fault.
std::vector<Copy> readTrack(d88::D88Image& image, const d88::DiskView& disk, std::int32_t source,
                            std::int32_t track, std::vector<SkippedRecord>* skipped,
                            d88::ReadFault* fault) {
  // One record more than is taken tells whether the track holds more, and the
  // listing walks no further.
  std::vector<SectorRecord> records(kMaxRecordsPerTrack + 1);
  const d88::TrackWalk walk =
      image.listSectorRecords(disk, track, records.data(), kMaxRecordsPerTrack + 1);
  const std::int32_t found = walk.records;
  const d88::ReadFault& listing = walk.fault;
  std::vector<Copy> copies;
  if (found > kMaxRecordsPerTrack) {
    skipped->push_back(
        {source, track, kMaxRecordsPerTrack, records.back().id, SkipReason::kPastLimit});
  }
  const std::int32_t listed = std::min(found, kMaxRecordsPerTrack);
  for (std::int32_t i = 0; i < listed; ++i) {
    const SectorRecord& record = records[static_cast<std::size_t>(i)];
    const bool seen = std::any_of(copies.begin(), copies.end(), [&record](const Copy& copy) {
      return sameId(copy.record.id, record.id);
    });
    if (seen) {
      skipped->push_back({source, track, i, record.id, SkipReason::kDuplicateId});
      continue;
    }
    Copy copy;
    copy.source = source;
    copy.record = record;
    copy.data.resize(record.dataSize);
    const d88::SectorLookup lookup =
        image.lookUpSector(disk, track, record.id.c, record.id.h, record.id.r, record.id.n,
                           copy.data.data(), record.dataSize);
    if (lookup.fault.failed) {
      *fault = lookup.fault;
      return copies;
    }
    if (lookup.end != d88::WalkEnd::kFound || lookup.position != i) {
      // Found earlier, it would have been seen: the lookup stops before it.
      skipped->push_back({source, track, i, record.id, SkipReason::kUnreachable});
      continue;
    }
    copy.data.resize(static_cast<std::size_t>(lookup.bytes));
    copy.quality = qualityOf(record, copy.data.size());
    copy.hash = hashOf(copy.data);
    copies.push_back(std::move(copy));
  }
  // The records past the one whose header could not be read are unknown.
  if (listing.failed) *fault = listing;
  return copies;
}

std::int32_t goodCount(const std::vector<Copy>& copies) {
  return static_cast<std::int32_t>(std::count_if(
      copies.begin(), copies.end(), [](const Copy& c) { return c.quality == CopyQuality::kGood; }));
}

// The copies of a merged track's sectors, one list a sector in source order,
// the sectors in the order of the source holding the most good copies (the
// earliest such source on a tie), then those that only other sources hold, by
// source and then in each one's order.
std::vector<std::vector<const Copy*>> trackSectors(const std::vector<std::vector<Copy>>& bySource) {
  std::size_t base = 0;
  for (std::size_t s = 1; s < bySource.size(); ++s) {
    if (goodCount(bySource[s]) > goodCount(bySource[base])) base = s;
  }
  std::map<std::uint32_t, std::size_t> slots;  // by ID, the sector's place
  std::vector<std::vector<const Copy*>> sectors;
  const auto place = [&](const Copy& copy) {
    const auto inserted = slots.emplace(idKey(copy.record.id), sectors.size());
    if (inserted.second) sectors.emplace_back();
    return inserted.first->second;
  };
  for (const Copy& copy : bySource[base]) place(copy);
  for (const std::vector<Copy>& held : bySource) {
    for (const Copy& copy : held) sectors[place(copy)].push_back(&copy);
  }
  return sectors;
}

// Chooses among the copies of one sector, given in source order; *kept is the
// copy chosen.
SectorChoice choose(const std::vector<const Copy*>& copies, const Copy** kept) {
  SectorChoice choice;
  for (const Copy* copy : copies) choice.holders.push_back(copy->source);
  // Good copies grouped by content, in order of each group's first source.
  std::vector<std::vector<const Copy*>> groups;
  for (const Copy* copy : copies) {
    if (copy->quality != CopyQuality::kGood) continue;
    auto group = std::find_if(groups.begin(), groups.end(),
                              [copy](const auto& g) { return sameContent(*g.front(), *copy); });
    if (group == groups.end()) {
      groups.push_back({copy});
    } else {
      group->push_back(copy);
    }
  }
  if (!groups.empty()) {
    std::size_t best = 0;
    for (std::size_t g = 1; g < groups.size(); ++g) {
      if (groups[g].size() > groups[best].size()) best = g;
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
      for (const Copy* copy : groups[g]) {
        (g == best ? choice.agreeing : choice.differing).push_back(copy->source);
        if (g == best && copy->rebuilt != nullptr) {
          choice.rebuilt.push_back({copy->source, copy->rebuilt->how});
        }
      }
    }
    std::sort(choice.differing.begin(), choice.differing.end());
    *kept = groups[best].front();
  } else {
    // The fullest copy: the most data, then no error mark, then the earliest.
    const auto worse = [](const Copy* a, const Copy* b) {
      const std::int64_t nominal = nominalSize(a->record.id.n);
      const std::int64_t aBytes = std::min<std::int64_t>(nominal, a->data.size());
      const std::int64_t bBytes = std::min<std::int64_t>(nominal, b->data.size());
      if (aBytes != bBytes) return aBytes < bBytes;
      return a->record.status != d88::kStatusGood && b->record.status == d88::kStatusGood;
    };
    *kept = copies.front();
    for (const Copy* copy : copies) {
      if (worse(*kept, copy)) *kept = copy;
    }
  }
  choice.source = (*kept)->source;
  choice.quality = (*kept)->quality;
  return choice;
}

d88::RecordContent recordOf(const Copy& copy) {
  d88::RecordContent record;
  record.c = copy.record.id.c;
  record.h = copy.record.id.h;
  record.r = copy.record.id.r;
  record.n = copy.record.id.n;
  record.density = copy.record.density;
  record.deleted = copy.record.deleted;
  record.status = copy.record.status;
  record.data = copy.data;
  return record;
}

bool hasFault(const MergedDisk& disk, std::int32_t source) {
  return std::any_of(disk.readFaults.begin(), disk.readFaults.end(),
                     [source](const SourceFault& fault) { return fault.source == source; });
}

void mergeTrack(const std::vector<Input>& inputs, std::int32_t track, MergedDisk* disk) {
  std::vector<std::vector<Copy>> bySource(disk->sources.size());
  for (std::size_t s = 0; s < disk->sources.size(); ++s) {
    const auto index = static_cast<std::int32_t>(s);
    if (hasFault(*disk, index)) continue;
    const Source& source = disk->sources[s];
    d88::D88Image& image = *inputs[static_cast<std::size_t>(source.input)].image;
    d88::ReadFault fault;
    bySource[s] = readTrack(image, source.view, index, track, &disk->skipped, &fault);
    if (fault.failed) disk->readFaults.push_back({index, track, fault});
    const std::vector<d88::RebuiltSector>& rebuilt =
        inputs[static_cast<std::size_t>(source.input)].rebuilt;
    if (rebuilt.empty()) continue;
    for (Copy& copy : bySource[s]) {
      if (copy.quality == CopyQuality::kGood) {
        copy.rebuilt = rebuiltOf(rebuilt, source.disk, track, copy.record.id);
      }
    }
  }
  for (const std::vector<const Copy*>& copies : trackSectors(bySource)) {
    const Copy* kept = nullptr;
    SectorChoice choice = choose(copies, &kept);
    d88::RecordContent record = recordOf(*kept);
    if (choice.quality != CopyQuality::kGood) {
      rebuildPooled(inputs, disk->sources, track, &choice, &record);
    }
    disk->choices[track].push_back(std::move(choice));
    disk->content.tracks[track].push_back(std::move(record));
  }
}

// The bytes disk's tracks take in a D88 disk.
std::int64_t storedSize(const std::vector<d88::RecordContent>& track) {
  std::int64_t size = 0;
  for (const d88::RecordContent& record : track) {
    size += d88::kSectorHeaderSize + record.data.size();
  }
  return size;
}

// The sources of every set disk, by row: each recognised disk of each input;
// the disks that could not be read into *unread.
std::vector<std::vector<Source>> findSetDisks(const std::vector<Input>& inputs,
                                              std::vector<InputFault>* unread) {
  std::vector<std::vector<Source>> byRow(static_cast<std::size_t>(diskset::kDiskLabelCount));
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(diskset::kLabelSector.maxBytes));
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    d88::D88Image& image = *inputs[i].image;
    const auto input = static_cast<std::int32_t>(i);
    for (std::int32_t d = 0; d < image.diskCount(); ++d) {
      const d88::ReadOutcome selected = diskset::selectSetDisk(image, d);
      if (!selected) {
        if (selected.fault.failed) unread->push_back({input, d, -1, selected.fault});
        continue;
      }
      const diskset::LabelReading label = diskset::readLabel(image, buffer.data());
      if (label.finding == diskset::LabelFinding::kUnreadable) {
        unread->push_back({input, d, diskset::kLabelSector.track, label.lookup.fault});
      }
      if (label.row == nullptr) continue;
      byRow[static_cast<std::size_t>(label.row - diskset::kDiskLabels)].push_back(
          {input, d, image.selectedDisk()});
    }
  }
  return byRow;
}

}  // namespace

std::vector<MergedDisk> mergeInputs(const std::vector<Input>& inputs,
                                    std::vector<InputFault>* unread) {
  std::vector<MergedDisk> disks;
  std::vector<InputFault> ignored;
  const std::vector<std::vector<Source>> byRow = findSetDisks(inputs, unread ? unread : &ignored);
  for (std::size_t row = 0; row < byRow.size(); ++row) {
    if (byRow[row].empty()) continue;
    MergedDisk disk;
    disk.row = static_cast<std::int32_t>(row);
    disk.sources = byRow[row];
    const d88::DiskView& first = disk.sources.front().view;
    disk.content.name = first.name;
    disk.content.mediaType = static_cast<std::uint8_t>(first.mediaType);
    std::int64_t size = d88::kDiskHeaderSize;
    for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
      mergeTrack(inputs, t, &disk);
      size += storedSize(disk.content.tracks[t]);
      if (size > kMaxMergedDiskSize) {
        disk.content.tracks[t].clear();
        disk.choices[t].clear();
        disk.tooLargeFromTrack = t;
        break;
      }
    }
    disks.push_back(std::move(disk));
  }
  return disks;
}

bool rebuiltOnly(const SectorChoice& choice) {
  if (!choice.pooledFrom.empty()) return true;
  return choice.quality == CopyQuality::kGood && !choice.rebuilt.empty() &&
         choice.rebuilt.size() == choice.agreeing.size();
}

const SectorChoice* findChoice(const MergedDisk& disk, std::int32_t track, const SectorId& id) {
  if (track < 0 || track >= d88::kTrackCount) return nullptr;
  const std::vector<d88::RecordContent>& records = disk.content.tracks[track];
  for (std::size_t i = 0; i < records.size(); ++i) {
    const d88::RecordContent& r = records[i];
    if (r.c == id.c && r.h == id.h && r.r == id.r && r.n == id.n) return &disk.choices[track][i];
  }
  return nullptr;
}

bool buildImage(const std::vector<MergedDisk>& disks, std::vector<std::uint8_t>* image,
                d88::WriteResult* result) {
  image->clear();
  for (const MergedDisk& disk : disks) {
    *result = d88::appendDisk(disk.content, image);
    if (*result != d88::WriteResult::kWritten) {
      image->clear();
      return false;
    }
  }
  *result = d88::WriteResult::kWritten;
  return true;
}

}  // namespace merge
