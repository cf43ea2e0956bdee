/*
 * Turns an opened disk image into a text report and gives the callers the steps around it: opening
 * a path, reporting an opened image into a string or a stream, and doing both at once. Opening
 * picks a byte source for the path and hands it to the dump reader, which leaves a D88 image and
 * its findings in the opened image. The report then writes a heading for the file and goes through
 * the disks in order, selecting each one in the shared image before its header, tracks, label and
 * files are read. Each step appends to one output string, and read failures gather in a flag that
 * becomes the return value.
 */
#include "report/disk_report.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "d88/d88_image.h"
#include "d88/reopened_file.h"
#include "diskset/catalogue.h"
#include "diskset/disk_plan.h"
#include "diskset/file_kind.h"
#include "diskset/named_dump.h"
#include "diskset/open_dump.h"
#include "flux/dump_conversion.h"
#include "messages/words.h"
#include "text/format.h"
#include "text/names.h"
#include "text/pattern_fill.h"
#include "verdict/file_verdict.h"
#include "verdict/lookup_findings.h"

namespace report {

namespace {

namespace fs = std::filesystem;
using d88::D88Image;
using d88::RunPosition;
using d88::SectorLookup;
using d88::SectorRecord;
using d88::TrackWalk;
using d88::WalkEnd;
using messages::Language;
using messages::Words;

// --sectors lists at most this many records of a track.
constexpr std::int32_t kMaxListed = 1000;

using text::format;

std::string escaped(const std::string& bytes) { return text::printableText(bytes); }

// An unknown media type has a null name and is shown by its number alone: 0x55 without a name
// gives "0x55".
std::string mediaName(std::int32_t media) {
  const char* name = d88::mediaTypeName(media);
  return name != nullptr ? format("%s (0x%02X)", name, static_cast<unsigned>(media))
                         : format("0x%02X", static_cast<unsigned>(media));
}

std::string idText(std::int32_t c, std::int32_t h, std::int32_t r, std::int32_t n) {
  return text::sectorId(c, h, r, n);
}

// "track 5", "tracks 1..79" or "tracks 3, 5..7".
std::string trackList(const Words& words, const std::vector<std::int32_t>& tracks) {
  return words.told(tracks.size() == 1 ? N_("track %s") : N_("tracks %s"), text::Numbers{tracks});
}

// What a track's records have in common, as one line of text, with how the walk
// through them ended when that was not at a record count.
// `start` is where the track's first record starts in the image, `imageSize`
// the image's length.
std::string layoutOf(const Words& words, const SectorRecord* records, const TrackWalk& walk,
                     std::int64_t start, std::int64_t imageSize) {
  // The extremes start inverted so that the first record sets both ends. That needs at least one
  // record: with none, the text would read "R 255..0". Sixteen records R 1 to 16, all with N 1 and
  // 256 bytes, give "16 sectors, R 1..16, N 1, 256 bytes".
  int minR = 255, maxR = 0, minN = 255, maxN = 0, minSize = 65535, maxSize = 0;
  for (std::int32_t i = 0; i < walk.records; ++i) {
    const SectorRecord& s = records[i];
    minR = std::min<int>(minR, s.id.r);
    maxR = std::max<int>(maxR, s.id.r);
    minN = std::min<int>(minN, s.id.n);
    maxN = std::max<int>(maxN, s.id.n);
    minSize = std::min<int>(minSize, s.dataSize);
    maxSize = std::max<int>(maxSize, s.dataSize);
  }
  const std::string n = minN == maxN ? format("N %d", minN) : format("N %d..%d", minN, maxN);
  const std::string size = minSize == maxSize ? words.told("%d bytes", minSize)
                                              : words.told("%d..%d bytes", minSize, maxSize);
  std::string layout = words.told(
      "%s, R %d..%d, %s, %s", words.counted(walk.records, "%lld sector", "%lld sectors").c_str(),
      minR, maxR, n.c_str(), size.c_str());
  // One end value covers two bounds, a count of records and a length in bytes. A walk that stopped
  // with exactly kMaxWalkRecords records met the first; with fewer it met the second.
  if (walk.end == WalkEnd::kWalkBound) {
    layout += walk.records == d88::kMaxWalkRecords
                  ? words.told(", the walk stops at its bound of %d records",
                               static_cast<int>(d88::kMaxWalkRecords))
                  : words.said(", the walk stops at its bound of 1 MiB");
  } else if (walk.end == WalkEnd::kEndOfFile) {
    // Where the header that could not be read would start: the last record's
    // data size may carry it past the end of the image, which is no end of it.
    std::int64_t next = start;
    // The sum is 64 bits wide. With headers of 16 bytes, one record of 256 bytes starting at 1000
    // puts the next header at 1272. An image of 1200 bytes then cuts that record's data, while one
    // of 1280 cuts the header after it.
    for (std::int32_t i = 0; i < walk.records; ++i)
      next += d88::kSectorHeaderSize + records[i].dataSize;
    // Records are numbered from 0, so the last one read is records - 1 and the header that failed
    // is number `records`. The index is valid only because the walk holds at least one record.
    const SectorRecord& last = records[walk.records - 1];
    layout += next > imageSize
                  ? words.told(", record %d's data size (%d bytes) runs past the end of the image",
                               static_cast<int>(walk.records - 1), static_cast<int>(last.dataSize))
                  : words.told(", the image ends inside the header of record %d",
                               static_cast<int>(walk.records));
  } else if (walk.end == WalkEnd::kReadError) {
    layout += words.told(", unreadable from record %d (%s)", static_cast<int>(walk.records),
                         words.finding(verdict::faultFinding(walk.fault)).c_str());
  }
  return layout;
}

// Writes the report of one disk after another through a single image. The image has one selected
// disk at a time, and the private methods read whichever that is, so they make sense only after
// report() has selected it. The image, the output string, the options and the rebuilt sectors are
// held by reference and must outlive the reporter.
class DiskReporter {
 public:
  // `fileSize` is the length that the disks are measured against: the file's own for a D88 file,
  // the built image's for a converted dump. The two work buffers are allocated here once and
  // reused for each disk.
  DiskReporter(D88Image& image, std::string* out, const ReportOptions& options,
               std::uintmax_t fileSize, const std::vector<d88::RebuiltSector>& rebuilt)
      : image_(image),
        rebuilt_(rebuilt),
        out_(*out),
        words_(options.language),
        options_(options),
        fileSize_(fileSize),
        walkRecords_(d88::kMaxWalkRecords),
        buffer_(diskset::kTransferBufferSize) {}

  // True once a part of the image could not be read.
  bool unreadable() const { return unreadable_; }

  // Reports the disk at `index`, which must be below the image's disk count. Header and tracks are
  // reported for each disk that can be selected; files only for one whose label names a known disk
  // with a list of files.
  void report(std::int32_t index) {
    // The offset is taken and printed before the selection, so a disk whose header fails still has
    // its heading.
    const std::int32_t offset = image_.diskOffset(index);
    told("\nDisk %d at offset %d (0x%X)\n", static_cast<int>(index), static_cast<int>(offset),
         static_cast<unsigned>(offset));
    const d88::ReadOutcome selected = diskset::selectSetDisk(image_, index);
    if (!selected) {
      // Only a failed read marks the report unreadable. A header that is merely cut short gets its
      // own line and leaves the flag alone.
      if (selected.fault.failed) {
        unreadable_ = true;
        told("  its header cannot be read (%s)\n", faultText(selected.fault).c_str());
      } else {
        out_ += words_.said("  its header can no longer be read in full\n");
      }
      return;
    }
    // Set before the header and the tracks are reported, since both add it to offsets within the
    // disk.
    diskOffset_ = offset;
    reportHeader();
    reportTracks();
    // Null for an unread or unknown label, and a known disk may still have no cut list; both leave
    // out the files. The rebuilt sectors cover the whole image, so they are narrowed to this disk
    // first.
    const diskset::DiskLabel* row = reportLabel();
    if (row != nullptr && row->cutList != nullptr) {
      reportFiles(*row->cutList, verdict::rebuiltOnDisk(rebuilt_, index));
    }
  }

 private:
  // A track that holds records, with the first kMaxListed of them.
  struct ListedTrack {
    // The records are copied because the walk of the next track overwrites the buffer they came
    // from. `walk` keeps the full count, which may be larger than the copy.
    std::int32_t track;
    TrackWalk walk;
    std::vector<SectorRecord> first;
  };

  // Appends the pattern `english` of the catalogue, filled in, in the report's language.
  template <typename... Values>
  void told(const char* english, Values... values) {
    // The values are used up before this returns, so callers may pass c_str() of a temporary
    // string.
    out_ += words_.told(english, values...);
  }

  std::string faultText(const d88::ReadFault& fault) const {
    return words_.finding(verdict::faultFinding(fault));
  }

  // Notes what an odd disk size means for the disks after it. With a disk at offset 0, a size of
  // 348848 in a file of 300000 bytes gives "runs 48848 bytes past the end of the file".
  void reportHeader() {
    const std::int32_t size = image_.diskSize();
    std::string note;
    if (size == 0) {
      note = words_.said(
          " (the next disk starts here again: this disk repeats in every slot after it)");
    } else if (size < 0) {
      // Negative sizes must be caught before the next test, where the cast to an unsigned type
      // would turn -1 into a huge length.
      note = words_.said(" (negative: no disk follows it)");
    } else if (static_cast<std::uintmax_t>(diskOffset_) + static_cast<std::uintmax_t>(size) >
               fileSize_) {
      note = words_.told(
          " (runs %llu bytes past the end of the file)",
          static_cast<unsigned long long>(static_cast<std::uintmax_t>(diskOffset_) +
                                          static_cast<std::uintmax_t>(size) - fileSize_));
    }
    told("  size:   %d bytes%s\n", static_cast<int>(size), note.c_str());
    told("  name:   \"%s\"\n",
         text::writtenText(image_.diskName(), options_.decodeShiftJis).c_str());
    told("  media:  %s\n", mediaName(image_.mediaType()).c_str());
  }

  std::string refusal(std::int32_t track, WalkEnd end) const {
    return words_.finding(verdict::refusalFinding(image_, track, end));
  }

  // For a track whose walk was not refused but gave no record; refusal() words the refused ones.
  std::string noFirstRecord(std::int32_t track, WalkEnd end, const d88::ReadFault& fault) const {
    return words_.finding(verdict::noFirstRecordFinding(image_, track, end, fault,
                                                        static_cast<std::int64_t>(fileSize_)));
  }

  // Walks the whole track table before writing anything, because the summary line counts what the
  // walks found. Absent tracks are skipped, tracks without records are grouped by reason, and
  // tracks with records are described by their layout. The sector lists, when asked for, come
  // last.
  void reportTracks() {
    std::vector<std::pair<std::int32_t, std::string>> layouts;  // of the tracks with records
    // Counts tracks by the text of their layout, so two tracks are alike exactly when their
    // descriptions are equal.
    std::map<std::string, std::size_t> tracksWith;
    // Tracks in the table that yield no record, by reason, in order of appearance.
    std::vector<std::pair<std::string, std::vector<std::int32_t>>> unusable;
    std::int32_t refused = 0;
    std::int32_t unreadable = 0;
    // The list is a member that outlives one disk; without this, the tracks of the disk before
    // would be listed again.
    listed_.clear();
    for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
      const TrackWalk walk = image_.walkTrack(t, walkRecords_.data(), d88::kMaxWalkRecords);
      // A read error after some good records marks the report too, though such a track still
      // counts as present and tells the error in its layout.
      if (walk.end == WalkEnd::kReadError) unreadable_ = true;
      if (walk.end == WalkEnd::kTrackAbsent) continue;
      std::string reason;
      if (d88::isRefusal(walk.end)) {
        reason = words_.told("refused, %s", refusal(t, walk.end).c_str());
        ++refused;
      } else if (walk.records == 0) {
        reason = words_.told("unreadable, %s", noFirstRecord(t, walk.end, walk.fault).c_str());
        ++unreadable;
      } else {
        // Both offsets are widened before they are added, so that their sum cannot overflow 32
        // bits.
        const std::int64_t start = std::int64_t{diskOffset_} + std::int64_t{image_.trackOffset(t)};
        layouts.emplace_back(t, layoutOf(words_, walkRecords_.data(), walk, start,
                                         static_cast<std::int64_t>(fileSize_)));
        ++tracksWith[layouts.back().second];
        if (options_.sectors) {
          // Only the copy is capped. A walk of 1200 records would keep 1000 here and leave 200 for
          // the closing line of reportSectors().
          const std::int32_t kept = std::min(walk.records, kMaxListed);
          listed_.push_back(
              {t, walk,
               std::vector<SectorRecord>(walkRecords_.begin(), walkRecords_.begin() + kept)});
        }
        continue;
      }
      // A search in a vector, not a map, keeps the reasons in the order of their first track.
      // Tracks 3, 5, 6 and 7 with one reason share one line.
      auto group = std::find_if(unusable.begin(), unusable.end(),
                                [&](const auto& g) { return g.first == reason; });
      // insert() may move the groups to new storage, so the iterator is taken anew from its
      // result.
      if (group == unusable.end()) group = unusable.insert(unusable.end(), {reason, {}});
      group->second.push_back(t);
    }
    // Tracks are walked in rising order, so the first and last entries are the lowest and highest
    // with records. Gaps between them do not show: tracks 0, 1 and 5 give "3 present (0..5)".
    std::string summary =
        layouts.empty()
            ? std::string(words_.said("none present"))
            : words_.told("%llu present (%d..%d)", static_cast<unsigned long long>(layouts.size()),
                          static_cast<int>(layouts.front().first),
                          static_cast<int>(layouts.back().first));
    if (refused > 0) summary += words_.told(", %d refused", static_cast<int>(refused));
    if (unreadable > 0) summary += words_.told(", %d unreadable", static_cast<int>(unreadable));
    told("  tracks: %s\n", summary.c_str());
    // reportLayouts() reads the first entry of the map at once, so it must not be called with an
    // empty one.
    if (!layouts.empty()) reportLayouts(layouts, tracksWith);
    for (const auto& [reason, tracks] : unusable) {
      out_ += underTracks() + format("%s: %s\n", trackList(words_, tracks).c_str(), reason.c_str());
    }
    for (const ListedTrack& listed : listed_) reportSectors(listed);
  }

  // The indent of a line under "  tracks: ", as wide as that label is in the
  // report's language.
  std::string underTracks() const {
    // Filling the label with an empty string leaves "  tracks: " and a line end, which is cut off.
    // The width is counted in display columns, not bytes, so that a translated label lines up too;
    // the English one gives 10 spaces. A translation must keep the line end last.
    const std::string label = words_.told("  tracks: %s\n", "");
    return std::string(text::displayWidth(label.substr(0, label.size() - 1)), ' ');
  }

  // Needs at least one layout, and `tracksWith` must be the count of those same layouts.
  void reportLayouts(const std::vector<std::pair<std::int32_t, std::string>>& layouts,
                     const std::map<std::string, std::size_t>& tracksWith) {
    // The layout most tracks share, then the tracks that differ from it.
    auto common = tracksWith.begin();
    for (auto it = tracksWith.begin(); it != tracksWith.end(); ++it) {
      // Only a strictly larger count takes over, so of two layouts with 40 tracks each the one
      // whose text sorts first is the common one.
      if (it->second > common->second) common = it;
    }
    // "Every track" means those with records; refused and unreadable tracks have lines of their
    // own.
    if (tracksWith.size() == 1) {
      told("          every track: %s\n", common->first.c_str());
      return;
    }
    out_ +=
        underTracks() +
        format(
            "%s: %s\n",
            words_.counted(static_cast<std::int64_t>(common->second), "%lld track", "%lld tracks")
                .c_str(),
            common->first.c_str());
    for (const auto& [track, layout] : layouts) {
      if (layout != common->first) {
        told("          track %d differs: %s\n", static_cast<int>(track), layout.c_str());
      }
    }
  }

  // Lists records in the order they stand in the image, not by sector number. Status and deleted
  // marks appear only when they are not zero.
  void reportSectors(const ListedTrack& listed) {
    told("  track %d, %s in file order:\n", static_cast<int>(listed.track),
         words_.counted(listed.walk.records, "%lld record", "%lld records").c_str());
    for (const SectorRecord& s : listed.first) {
      std::string marks;
      if (s.status != 0) marks += words_.told(", status 0x%02X", s.status);
      if (s.deleted != 0) marks += words_.told(", deleted 0x%02X", s.deleted);
      told("    %s, %d bytes%s\n", idText(s.id.c, s.id.h, s.id.r, s.id.n).c_str(), s.dataSize,
           marks.c_str());
    }
    // The size is made signed before the subtraction, and the difference is 0 when the whole track
    // was kept.
    const std::int64_t more = std::int64_t{listed.walk.records} - std::int64_t(listed.first.size());
    if (more > 0) {
      out_ += words_.counted(more, "    ... and %lld more record, not listed\n",
                             "    ... and %lld more records, not listed\n");
    }
  }

  // Says why the sector at `at` yields fewer than `wanted` bytes.
  std::string whyShort(const RunPosition& at, std::int32_t n, std::int32_t wanted,
                       const SectorLookup& lookup) {
    return words_.finding(verdict::shortSectorFinding(image_, at, n, wanted, lookup,
                                                      static_cast<std::int64_t>(fileSize_)));
  }

  // Returns the row of the known disk whose label this is, or null when the label cannot be read
  // or matches none. In both null cases the reason is already written.
  const diskset::DiskLabel* reportLabel() {
    const diskset::LabelReading reading = diskset::readLabel(image_, buffer_.data());
    // Checked apart from the null label below: a label may be missing without any failed read, and
    // only a failed read counts here.
    if (reading.finding == diskset::LabelFinding::kUnreadable) unreadable_ = true;
    if (reading.label == nullptr) {
      const diskset::LabelSector& at = diskset::kLabelSector;
      told(
          "  label:  none: %s\n",
          whyShort({at.track, at.c, at.h, at.r}, at.n, diskset::kLabelEnd, reading.lookup).c_str());
      return nullptr;
    }
    // The length is given because the label is a field of fixed length that need not end in a zero
    // byte.
    const std::string label(reinterpret_cast<const char*>(reading.label), diskset::kLabelLength);
    if (reading.row != nullptr) {
      told("  label:  disk %c, \"%s\"\n", reading.row->letter, label.c_str());
      return reading.row;
    }
    // These bytes match no known label and may be anything, so they are made printable first.
    told("  label:  none; its 44 bytes are \"%s\"\n", escaped(label).c_str());
    reportNearestLabel(label);
    return nullptr;
  }

  // Compares the label byte by byte with each known one. The first row always sets `nearest`, so
  // the table must not be empty.
  void reportNearestLabel(const std::string& label) {
    // The row with the fewest differing bytes.
    const diskset::DiskLabel* nearest = nullptr;
    std::vector<int> nearestDiffs;
    for (std::int32_t i = 0; i < diskset::kDiskLabelCount; ++i) {
      std::vector<int> diffs;
      for (int k = 0; k < diskset::kLabelLength; ++k) {
        if (label[static_cast<std::size_t>(k)] != diskset::kDiskLabels[i].label[k])
          diffs.push_back(k);
      }
      // A tie keeps the earlier row, since only fewer differences replace it.
      if (nearest == nullptr || diffs.size() < nearestDiffs.size()) {
        nearest = &diskset::kDiskLabels[i];
        nearestDiffs = diffs;
      }
    }
    std::vector<std::string> shown;
    // Lists at most 12 positions, counted from 0. With 15 differing bytes, 12 are listed and " and
    // 3 more" follows.
    for (std::size_t k = 0; k < nearestDiffs.size() && k < 12; ++k) {
      shown.push_back(std::to_string(nearestDiffs[k]));
    }
    std::string positions = words_.list(shown);
    if (nearestDiffs.size() > 12) {
      positions +=
          words_.told(" and %llu more", static_cast<unsigned long long>(nearestDiffs.size() - 12));
    }
    told(nearestDiffs.size() == 1
             ? N_("          nearest is disk %c, \"%s\", differing in %llu byte at label byte %s\n")
             : N_("          nearest is disk %c, \"%s\", differing in %llu bytes at label bytes "
                  "%s\n"),
         nearest->letter, nearest->label, static_cast<unsigned long long>(nearestDiffs.size()),
         positions.c_str());
  }

  // Judges each file of the list on the selected disk and writes its line at once, so the buffer
  // can be used again for the next file.
  void reportFiles(const diskset::CutList& list, const std::vector<d88::RebuiltSector>& rebuilt) {
    out_ += words_.said("  files:\n");
    diskset::forEachCut(list, [&](const diskset::FileCut& cut) {
      const verdict::FileVerdict judged =
          verdict::judgeFile(image_, cut, buffer_.data(), static_cast<std::int32_t>(buffer_.size()),
                             static_cast<std::int64_t>(fileSize_), rebuilt);
      // Of the outcomes, only this one marks the report unreadable; the others show in the file's
      // line alone.
      if (judged.outcome == verdict::Outcome::kNotWritten) unreadable_ = true;
      told("    %-7s %6d bytes  %s\n", cut.name, static_cast<int>(cut.length),
           verdict::verdictWords(judged, words_.language()).c_str());
    });
  }

  D88Image& image_;
  const std::vector<d88::RebuiltSector>& rebuilt_;
  std::string& out_;
  const Words words_;
  const ReportOptions& options_;
  const std::uintmax_t fileSize_;
  // Where the selected disk starts in the image; it keeps its old value when a selection fails.
  std::int32_t diskOffset_ = 0;
  // Holds the records of the latest walk only.
  std::vector<SectorRecord> walkRecords_;
  std::vector<ListedTrack> listed_;
  // Shared by the label and the files, so each use overwrites the one before.
  std::vector<std::uint8_t> buffer_;
  // Set but never cleared, so one failure on any disk holds for the whole report.
  bool unreadable_ = false;
};

// Why the file at `path` is no image to open, or none when it may be one. A
// FIFO is never opened: opening one waits for a writer.
text::Finding notAnImage(const char* path) {
  return diskset::notAnImageReason(diskset::fileKindAt(path));
}

// What the reading of a dump of another format found, and why it stopped.
void reportReading(const Words& words, const diskset::DumpOpening& opening, std::string* out) {
  // The counts describe the dump as it was read, not the D88 image built from it. A reading that
  // stopped early still has its counts, with a last line that says why it stopped.
  const d88::DumpFindings& found = opening.found;
  *out += words.told("  read:   %s, %s; %d deleted, %d with a data error, %d without data, %s\n",
                     words.counted(found.tracks, "%lld track", "%lld tracks").c_str(),
                     words.counted(found.sectors, "%lld sector", "%lld sectors").c_str(),
                     static_cast<int>(found.deleted), static_cast<int>(found.dataErrors),
                     static_cast<int>(found.unavailable),
                     words.counted(found.duplicates, "%lld duplicate", "%lld duplicates").c_str());
  if (!found.comment.empty()) {
    *out += words.told("  comment: \"%s\"\n", escaped(found.comment).c_str());
  }
  for (const text::Finding& detail : found.details) {
    *out += format("  %s\n", words.finding(detail).c_str());
  }
  if (!opening.stopped.empty()) {
    *out += words.told("  stopped: %s; what came before is read\n", opening.stopped);
  }
}

// The formats whose signature the file bears but whose reading was not taken.
void reportPassedOver(const Words& words, const diskset::DumpOpening& opening, std::string* out) {
  for (const diskset::DumpOpening::Passed& passed : opening.passedOver) {
    *out += words.told("  begins as %s, but is not read so: %s\n", words.said(passed.format),
                       passed.said);
  }
}

// What d88info says of a file in which no reader finds a disk, as the page says it.
const char kNoImageWords[] = N_(
    "it is not an ImageDisk, TeleDisk, SuperCard Pro, HxC or raw sector image of the set, and no "
    "D88 disk header in it has a known media type and a size that fits the file");

}  // namespace

std::string printablePath(const char* path) { return text::printableName(path); }

// Passing no file makes the other overload open the path itself.
bool openImage(const char* path, OpenedImage* opened, text::Finding* error,
               diskset::BuildBudget* budget) {
  return openImage(path, nullptr, opened, error, budget);
}

// Tries the path as a dump source first, then as a plain file, and reads the result into
// opened->image. `file` may be null, or already open on the same path; it is closed unused when
// the dump source takes over. On success *error is empty. On failure it holds the reason, and
// *opened may be partly filled.
bool openImage(const char* path, std::unique_ptr<d88::FileSource> file, OpenedImage* opened,
               text::Finding* error, diskset::BuildBudget* budget) {
  // A source found here skips the check of the file kind and the opening below, and may set
  // setBytes, which the report uses as the size.
  std::unique_ptr<d88::ByteSource> source = diskset::dumpSource(path, nullptr, &opened->setBytes);
  *error = source != nullptr ? text::Finding() : notAnImage(path);
  if (!error->empty()) return false;
  if (source == nullptr) {
    int openError = 0;
    // Reached only once the kind of file has been accepted, because opening some kinds would
    // block.
    if (file == nullptr) file = d88::FileSource::open(path, &openError);
    if (file == nullptr) {
      *error = text::systemFinding(std::strerror(openError));
      return false;
    }
    // The identity has to be taken here, while the file is still held: the next step moves it
    // away.
    opened->identified = file->identify(&opened->identity);
    // An image kept for a merge holds no descriptor while others are read.
    source = d88::ReopenedFile::of(std::move(file), path);
  }
  // The size must be read before the source is moved into openDump().
  opened->sourceSize = source->size();
  const d88::ReadOutcome dumpOpened =
      diskset::openDump(opened->image, std::move(source), &opened->opening, budget);
  if (!dumpOpened) {
    const d88::ReadFault& fault = dumpOpened.fault;
    *error = text::Finding("cannot read at offset %lld: %s", static_cast<long long>(fault.offset),
                           d88::readErrorFinding(fault.cause));
    return false;
  }
  return true;
}

// Writes the heading that fits how the file was read, then each disk. Returns true when any part
// could not be read: a disk, the file while its format was looked for, or a part named in
// partFault.
bool reportOpenedImage(const char* path, OpenedImage& opened, const ReportOptions& options,
                       std::string* out) {
  const Words words(options.language);
  D88Image& image = opened.image;
  const diskset::DumpOpening& opening = opened.opening;
  std::error_code sizeError;
  std::uintmax_t fileSize = fs::file_size(fs::u8path(path), sizeError);
  // On an error file_size() gives the largest number its type holds, which would otherwise be
  // printed as the size.
  if (sizeError) fileSize = 0;
  // A size of 0 or more replaces the one found at the path; a negative one means that none was
  // set.
  if (opened.setBytes >= 0) fileSize = static_cast<std::uintmax_t>(opened.setBytes);
  const std::int32_t disks = image.diskCount();
  const std::string shown = printablePath(path);
  const auto size = static_cast<unsigned long long>(fileSize);
  // A file with no disks lands here only if it was read without a fault. After a fault the next
  // branch is taken, even with 0 disks, so that the fault is told.
  if (opening.format == nullptr && disks == 0 && !opening.readFault.failed) {
    *out += words.told("%s: %llu bytes, no disk image d88info reads: %s\n", shown.c_str(), size,
                       words.said(kNoImageWords));
    reportPassedOver(words, opening, out);
  } else if (opening.format == nullptr) {
    *out +=
        words.told(disks == 1 ? N_("%s: %llu bytes, %d disk\n") : N_("%s: %llu bytes, %d disks\n"),
                   shown.c_str(), size, static_cast<int>(disks));
    if (opening.readFault.failed) {
      *out += words.told("  the file cannot be read at offset %lld: %s; it is read as D88 only\n",
                         static_cast<long long>(opening.readFault.offset),
                         words.said(d88::readErrorText(opening.readFault.cause)));
    }
    reportPassedOver(words, opening, out);
  } else {
    *out += words.told(disks == 1 ? N_("%s: %llu bytes, %s, read as %d D88 disk of %lld bytes\n")
                                  : N_("%s: %llu bytes, %s, read as %d D88 disks of %lld bytes\n"),
                       shown.c_str(), size, words.said(opening.format), static_cast<int>(disks),
                       static_cast<long long>(opening.imageSize));
    reportReading(words, opening, out);
    reportPassedOver(words, opening, out);
    // The disks below are those of the image built, not of the file.
    fileSize = static_cast<std::uintmax_t>(opening.imageSize);
  }
  // Made only after fileSize has its final value, since the reporter copies it.
  DiskReporter reporter(image, out, options, fileSize, opening.found.rebuilt);
  for (std::int32_t i = 0; i < disks; ++i) reporter.report(i);
  return reporter.unreadable() || opening.readFault.failed || !opening.partFault.empty();
}

// Builds the whole text in memory and writes it in one call.
bool reportOpenedImage(const char* path, OpenedImage& opened, const ReportOptions& options,
                       std::FILE* out) {
  std::string text;
  const bool unreadable = reportOpenedImage(path, opened, options, &text);
  std::fputs(text.c_str(), out);
  return unreadable;
}

// Returns false only when the image could not be opened, and then *unreadable is left untouched.
// Parts that could not be read still give true and are told through `unreadable`, which may be
// null.
bool reportImage(const char* path, const ReportOptions& options, std::FILE* out,
                 text::Finding* error, bool* unreadable) {
  OpenedImage opened;
  if (!openImage(path, &opened, error)) return false;
  const bool failed = reportOpenedImage(path, opened, options, out);
  if (unreadable != nullptr) *unreadable = failed;
  return true;
}

}  // namespace report
