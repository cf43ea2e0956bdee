#include "d88merge/merge_report.h"

#include <algorithm>
#include <cstdint>

#include "d88/byte_source.h"
#include "diskset/catalogue.h"
#include "merge/file_verdict.h"
#include "text/format.h"
#include "text/names.h"
#include "verdict/merged_verdict.h"

namespace d88merge {

namespace {

using merge::CopyQuality;
using merge::MergedDisk;
using merge::SectorChoice;

using text::format;

std::string sectorText(std::int32_t track, int c, int h, int r, int n) {
  return text::sectorName(track, c, h, r, n);
}

bool sameId(const d88::SectorId& a, const d88::SectorId& b) {
  return a.c == b.c && a.h == b.h && a.r == b.r && a.n == b.n;
}

class Reporter {
 public:
  Reporter(const std::vector<merge::Input>& inputs, const MergedDisk& disk, std::FILE* out)
      : inputs_(inputs), disk_(disk), out_(out) {}

  void report() {
    std::string from;
    for (std::size_t s = 0; s < disk_.sources.size(); ++s) {
      from += (s > 0 ? ", " : "") + sourceName(static_cast<std::int32_t>(s));
    }
    std::fprintf(out_, "Disk %c: from %s\n", diskset::kDiskLabels[disk_.row].letter, from.c_str());
    reportFiles();
    reportDisagreements();
    reportSkipped();
    reportReadFaults();
    reportNotWhole();
  }

 private:
  // The input's name, with the disk's index in it when that input holds the
  // disk more than once.
  std::string sourceName(std::int32_t s) const {
    const merge::Source& source = disk_.sources[static_cast<std::size_t>(s)];
    std::string name = printableName(inputs_[static_cast<std::size_t>(source.input)].name);
    std::int32_t sameInput = 0;
    for (const merge::Source& other : disk_.sources) sameInput += other.input == source.input;
    if (sameInput > 1) name += format(" disk %d", static_cast<int>(source.disk));
    return name;
  }

  std::string sourceList(const std::vector<std::int32_t>& sources) const {
    std::string list;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      list += (i > 0 ? ", " : "") + sourceName(sources[i]);
    }
    return list;
  }

  void reportFiles() {
    const std::vector<verdict::MergedFile> files = verdict::judgeMergedFiles(disk_);
    for (const verdict::MergedFile& file : files) verdicts_.push_back(file.merged);
    if (verdicts_.empty()) return;
    std::fprintf(out_, "  files:\n");
    for (const verdict::MergedFile& file : files) {
      const merge::FileVerdict& verdict = file.merged;
      std::string from;
      for (std::size_t s = 0; s < verdict.sectorsFrom.size(); ++s) {
        const std::int32_t count = verdict.sectorsFrom[s];
        if (count == 0) continue;
        from += from.empty() ? "; from " : ", ";
        from += sourceName(static_cast<std::int32_t>(s)) +
                format(" (%d sector%s)", static_cast<int>(count), count == 1 ? "" : "s");
      }
      std::fprintf(out_, "    %-7s %6d bytes  %s%s%s\n", verdict.name.c_str(),
                   static_cast<int>(verdict.length), verdict::verdictWords(file.verdict).c_str(),
                   from.c_str(), verdict::disagreementWords(verdict).c_str());
    }
    reportAlone();
  }

  // What each input alone would lose: the files it does not hold whole with the
  // data the merge keeps.
  void reportAlone() {
    std::fprintf(out_, "  alone, each input would lose:\n");
    for (std::size_t s = 0; s < disk_.sources.size(); ++s) {
      std::string lost;
      for (const merge::FileVerdict& verdict : verdicts_) {
        if (verdict.wholeAlone[s]) continue;
        lost += (lost.empty() ? "" : ", ") + verdict.name;
      }
      std::fprintf(out_, "    %s: %s\n", sourceName(static_cast<std::int32_t>(s)).c_str(),
                   lost.empty() ? "nothing" : lost.c_str());
    }
  }

  const d88::RecordContent& record(std::int32_t track, std::size_t i) const {
    return disk_.content.tracks[track][i];
  }

  std::string recordText(std::int32_t track, std::size_t i) const {
    const d88::RecordContent& r = record(track, i);
    return sectorText(track, r.c, r.h, r.r, r.n);
  }

  void reportDisagreements() {
    const merge::DiskFaults faults = merge::findFaults(disk_);
    if (faults.disagreeing.empty()) return;
    std::fprintf(out_, "  good copies that disagree:\n");
    for (const auto& entry : faults.disagreeing) {
      const SectorChoice& choice = disk_.choices[entry.track][entry.record];
      const std::size_t good = choice.agreeing.size() + choice.differing.size();
      std::fprintf(out_, "    %s: kept that of %s (%d of %d good copies); %s differ%s\n",
                   recordText(entry.track, entry.record).c_str(),
                   sourceList(choice.agreeing).c_str(), static_cast<int>(choice.agreeing.size()),
                   static_cast<int>(good), sourceList(choice.differing).c_str(),
                   choice.differing.size() == 1 ? "s" : "");
    }
  }

  void reportSkipped() {
    if (disk_.skipped.empty() && disk_.tooLargeFromTrack < 0) return;
    std::fprintf(out_, "  records left out:\n");
    // In track, input and record order; a run of neighbouring records of one
    // ID left out for one reason is told once.
    std::vector<merge::SkippedRecord> skipped = disk_.skipped;
    std::stable_sort(skipped.begin(), skipped.end(), [](const auto& a, const auto& b) {
      if (a.track != b.track) return a.track < b.track;
      if (a.source != b.source) return a.source < b.source;
      return a.position < b.position;
    });
    for (std::size_t i = 0; i < skipped.size();) {
      const merge::SkippedRecord& skip = skipped[i];
      std::size_t j = i + 1;
      while (j < skipped.size() && skip.reason != merge::SkipReason::kPastLimit &&
             skipped[j].track == skip.track && skipped[j].source == skip.source &&
             skipped[j].reason == skip.reason && sameId(skipped[j].id, skip.id) &&
             skipped[j].position == skipped[j - 1].position + 1) {
        ++j;
      }
      reportSkippedRun(skip, skipped[j - 1].position, j - i > 1);
      i = j;
    }
    if (disk_.tooLargeFromTrack >= 0) {
      std::fprintf(out_, "    tracks %d..%d: the disk would pass %lld MiB\n",
                   static_cast<int>(disk_.tooLargeFromTrack),
                   static_cast<int>(d88::kTrackCount - 1),
                   static_cast<long long>(merge::kMaxMergedDiskSize >> 20));
    }
  }

  // Records `first.position`..`last` of one input's track, of one ID, left out
  // for one reason.
  void reportSkippedRun(const merge::SkippedRecord& first, std::int32_t last, bool many) {
    const std::string where =
        format("track %d of %s, ", static_cast<int>(first.track),
               sourceName(first.source).c_str()) +
        (many ? format("records %d..%d", static_cast<int>(first.position), static_cast<int>(last))
              : format("record %d", static_cast<int>(first.position)));
    const std::string id = sectorText(first.track, first.id.c, first.id.h, first.id.r, first.id.n);
    switch (first.reason) {
      case merge::SkipReason::kDuplicateId:
        std::fprintf(out_, "    %s (%s): an earlier record has %s ID\n", where.c_str(), id.c_str(),
                     many ? "their" : "its");
        break;
      case merge::SkipReason::kUnreachable:
        std::fprintf(out_, "    %s (%s): no lookup reaches %s\n", where.c_str(), id.c_str(),
                     many ? "them" : "it");
        break;
      case merge::SkipReason::kPastLimit:
        std::fprintf(out_, "    %s and after: past the %d records a track may give\n",
                     where.c_str(), static_cast<int>(merge::kMaxRecordsPerTrack));
        break;
    }
  }

  void reportReadFaults() {
    if (disk_.readFaults.empty()) return;
    std::fprintf(out_, "  read errors:\n");
    for (const merge::SourceFault& fault : disk_.readFaults) {
      std::fprintf(out_, "    track %d of %s at offset %lld: %s; nothing of it from there on\n",
                   static_cast<int>(fault.track), sourceName(fault.source).c_str(),
                   static_cast<long long>(fault.fault.offset),
                   d88::readErrorText(fault.fault.cause));
    }
  }

  // Why the kept copy of a sector is not good.
  std::string keptText(std::int32_t track, std::size_t i) const {
    const SectorChoice& choice = disk_.choices[track][i];
    const d88::RecordContent& r = record(track, i);
    std::string what;
    if (choice.quality == CopyQuality::kShort) {
      const long long nominal = r.n <= 9 ? 128LL << r.n : -1;
      what = nominal > 0 ? format("%d of %lld bytes", static_cast<int>(r.data.size()), nominal)
                         : format("%d bytes, size code %d", static_cast<int>(r.data.size()), r.n);
    } else {
      what = format("%d bytes", static_cast<int>(r.data.size()));
    }
    if (r.status != d88::kStatusGood) what += format(", status 0x%02X", r.status);
    std::string text =
        "no good copy; kept that of " + sourceName(choice.source) + " (" + what + ")";
    if (choice.holders.size() > 1) text += "; held by " + sourceList(choice.holders);
    return text;
  }

  // One sector of the "not made whole" list: its place, and what is said of it
  // (for one sector and for several).
  struct NotWhole {
    std::int32_t track, c, h, r, n;
    std::string one, many;
  };

  void reportNotWhole() {
    std::vector<NotWhole> lines;
    const merge::DiskFaults faults = merge::findFaults(disk_);
    for (const auto& entry : faults.notGood) {
      const d88::RecordContent& r = record(entry.track, entry.record);
      const std::string kept = keptText(entry.track, entry.record);
      lines.push_back({entry.track, r.c, r.h, r.r, r.n, kept, kept});
    }
    // Sectors of a file's run that no input holds at all.
    std::vector<NotWhole> missing;
    for (const merge::FileVerdict& verdict : verdicts_) {
      for (const merge::RunSector& sector : verdict.faults) {
        if (sector.choice != nullptr) continue;
        const NotWhole line{sector.at.track,
                            sector.at.c,
                            sector.at.h,
                            sector.at.r,
                            sector.n,
                            "no input holds it (" + verdict.name + ")",
                            "no input holds them (" + verdict.name + ")"};
        bool listed = false;
        for (const NotWhole& l : missing) {
          listed = listed || (l.track == line.track && l.c == line.c && l.h == line.h &&
                              l.r == line.r && l.n == line.n && l.one == line.one);
        }
        if (!listed) missing.push_back(line);
      }
    }
    lines.insert(lines.end(), missing.begin(), missing.end());
    if (lines.empty()) {
      std::fprintf(out_, "  not made whole: nothing\n");
      return;
    }
    std::fprintf(out_, "  not made whole:\n");
    // Neighbouring sectors of one track said the same of are told once.
    for (std::size_t i = 0; i < lines.size();) {
      const NotWhole& first = lines[i];
      std::size_t j = i + 1;
      while (j < lines.size() && lines[j].track == first.track && lines[j].c == first.c &&
             lines[j].h == first.h && lines[j].n == first.n && lines[j].one == first.one &&
             lines[j].r == lines[j - 1].r + 1) {
        ++j;
      }
      const std::string id =
          j - i == 1 ? sectorText(first.track, first.c, first.h, first.r, first.n)
                     : format("C %d H %d R %d..%d N %d on track %d", first.c, first.h, first.r,
                              lines[j - 1].r, first.n, static_cast<int>(first.track));
      std::fprintf(out_, "    %s: %s\n", id.c_str(), (j - i == 1 ? first.one : first.many).c_str());
      i = j;
    }
  }

  const std::vector<merge::Input>& inputs_;
  const MergedDisk& disk_;
  std::FILE* out_;
  std::vector<merge::FileVerdict> verdicts_;
};

}  // namespace

std::string printableName(const std::string& name) { return text::printableName(name); }

void printMergeReport(const std::vector<merge::Input>& inputs, const std::vector<MergedDisk>& disks,
                      const std::vector<merge::InputFault>& unread, std::FILE* out) {
  for (const MergedDisk& disk : disks) Reporter(inputs, disk, out).report();
  std::string unused;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    bool used = std::any_of(unread.begin(), unread.end(), [i](const merge::InputFault& fault) {
      return fault.input == static_cast<std::int32_t>(i);
    });
    for (const MergedDisk& disk : disks) {
      for (const merge::Source& source : disk.sources) {
        used = used || source.input == static_cast<std::int32_t>(i);
      }
    }
    if (!used) unused += (unused.empty() ? "" : ", ") + printableName(inputs[i].name);
  }
  if (!unused.empty()) std::fprintf(out, "no disk of the set in %s\n", unused.c_str());
}

}  // namespace d88merge
