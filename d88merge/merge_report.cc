/*
 * Builds the text of the merge report in memory and writes it out once. For one language, reportIn
 * runs a Reporter over the merged disks in turn, all appending to the same string, and then adds
 * the lines on near misses and on inputs that gave nothing. Reporter takes the merge's results and
 * the verdict functions' judgements and puts them into words through the message catalogue. Its
 * sections have an order to keep, since the file section gathers the sources that the last section
 * reads. printMergeReport makes the English text first and a second one only for another language.
 */
#include "d88merge/merge_report.h"

#include <algorithm>
#include <cstdint>

#include "cli/console.h"
#include "d88/byte_source.h"
#include "diskset/catalogue.h"
#include "diskset/disk_plan.h"
#include "flux/capture_text.h"
#include "messages/words.h"
#include "text/names.h"
#include "verdict/lookup_findings.h"
#include "verdict/merged_files.h"
#include "verdict/merged_sources.h"

namespace d88merge {

namespace {

using merge::CopyQuality;
using merge::MergedDisk;
using merge::SectorChoice;

using messages::Language;

bool sameId(const d88::SectorId& a, const d88::SectorId& b) {
  return a.c == b.c && a.h == b.h && a.r == b.r && a.n == b.n;
}

// Writes the section of one disk in one language. It keeps references to the inputs, the disk and
// the text, so these must outlive it; reportIn makes a temporary one per disk, calls report() once
// and drops it. A second report() on the same object would add the files to sources_ again.
class Reporter {
 public:
  Reporter(const std::vector<merge::Input>& inputs, const MergedDisk& disk, Language language,
           std::string* text)
      : inputs_(inputs), disk_(disk), words_(language), text_(*text) {}

  // reportFiles() must come before reportNotWhole(), which finds the sectors no input holds
  // through the sources_ it fills. Called the other way round, the report could say that nothing
  // was left unwhole while a file's sector is missing.
  void report() {
    std::vector<std::string> from;
    for (std::size_t s = 0; s < disk_.sources.size(); ++s) {
      from.push_back(sourceName(static_cast<std::int32_t>(s)));
    }
    text_ += told("Disk %c: from %s\n", diskset::kDiskLabels[disk_.row].letter, words_.list(from));
    reportFiles();
    reportDisagreements();
    reportSkipped();
    reportReadFaults();
    reportRebuilt();
    reportNotWhole();
  }

 private:
  const char* said(const char* english) const { return words_.said(english); }

  // The catalogue's message `english`, a printf pattern, filled in with
  // `values` in the report's language.
  template <typename... Values>
  std::string told(const char* english, const Values&... values) const {
    return words_.told(english, values...);
  }

  std::string sectorText(std::int32_t track, int c, int h, int r, int n) const {
    return words_.finding(verdict::sectorFinding(track, c, h, r, n));
  }

  // The input's name, with the disk's index in it when that input holds the
  // disk more than once.
  std::string sourceName(std::int32_t s) const {
    const merge::Source& source = disk_.sources[static_cast<std::size_t>(s)];
    std::string name = printableName(inputs_[static_cast<std::size_t>(source.input)].name);
    // The count takes in the source itself, so 1 means the input gave this disk once and its plain
    // name is enough. With two sources from one input it is 2, and both names get their disk
    // index, so the reader can tell them apart.
    std::int32_t sameInput = 0;
    for (const merge::Source& other : disk_.sources) sameInput += other.input == source.input;
    if (sameInput > 1) name = told("%s disk %d", name, static_cast<int>(source.disk));
    return name;
  }

  std::string sourceList(const std::vector<std::int32_t>& sources) const {
    std::vector<std::string> names;
    for (const std::int32_t source : sources) names.push_back(sourceName(source));
    return words_.list(names);
  }

  void reportFiles() {
    const std::vector<verdict::MergedFile> files = verdict::judgeMergedFiles(disk_);
    // Filled before the early return and the printing, since reportAlone() and reportNotWhole()
    // read sources_ later. When it is empty, the heading and the list of losses are left out too.
    for (const verdict::MergedFile& file : files) sources_.push_back(file.sources);
    if (sources_.empty()) return;
    text_ += said("  files:\n");
    for (const verdict::MergedFile& file : files) {
      const verdict::FileSources& sources = file.sources;
      std::vector<std::string> parts;
      for (std::size_t s = 0; s < sources.sectorsFrom.size(); ++s) {
        const std::int32_t count = sources.sectorsFrom[s];
        // sectorsFrom is indexed by the disk's sources, and a source that gave this file nothing
        // is passed over. If that is so of them all, parts stays empty and the line has no ";
        // from" part.
        if (count == 0) continue;
        const std::string name = sourceName(static_cast<std::int32_t>(s));
        parts.push_back(count == 1 ? told("%s (1 sector)", name)
                                   : told("%s (%d sectors)", name, static_cast<int>(count)));
      }
      const std::string from =
          parts.empty() ? std::string() : told("; from %s", words_.list(parts));
      text_ += told("    %-7s %6d bytes  %s%s%s\n", sources.name, static_cast<int>(sources.length),
                    verdict::verdictWords(file.verdict, words_.language()), from,
                    words_.finding(verdict::disagreementFinding(sources)));
    }
    reportAlone();
  }

  // What each input alone would lose: the files it does not hold whole with the
  // data the merge keeps.
  void reportAlone() {
    text_ += said("  alone, each input would lose:\n");
    for (std::size_t s = 0; s < disk_.sources.size(); ++s) {
      std::vector<std::string> lost;
      for (const verdict::FileSources& sources : sources_) {
        if (!sources.wholeAlone[s]) lost.push_back(sources.name);
      }
      text_ += "    " + sourceName(static_cast<std::int32_t>(s)) + ": " +
               (lost.empty() ? std::string(said("nothing")) : words_.list(lost)) + "\n";
    }
  }

  // One pair of track and index reaches both a record in content and its choice in choices, so the
  // two tables must run in step; neither index is checked here.
  const d88::RecordContent& record(std::int32_t track, std::size_t i) const {
    return disk_.content.tracks[track][i];
  }

  std::string recordText(std::int32_t track, std::size_t i) const {
    const d88::RecordContent& r = record(track, i);
    return sectorText(track, r.c, r.h, r.r, r.n);
  }

  void reportDisagreements() {
    const verdict::DiskFaults faults = verdict::findFaults(disk_);
    if (faults.disagreeing.empty()) return;
    text_ += said("  good copies that disagree:\n");
    for (const auto& entry : faults.disagreeing) {
      const SectorChoice& choice = disk_.choices[entry.track][entry.record];
      // Good copies are the agreeing and the differing together: with two that agree and one that
      // differs, the line says "2 of 3 good copies" and takes the singular pattern, as one source
      // differs.
      const std::size_t good = choice.agreeing.size() + choice.differing.size();
      text_ += told(choice.differing.size() == 1
                        ? N_("    %s: kept that of %s (%d of %d good copies); %s differs\n")
                        : N_("    %s: kept that of %s (%d of %d good copies); %s differ\n"),
                    recordText(entry.track, entry.record), sourceList(choice.agreeing),
                    static_cast<int>(choice.agreeing.size()), static_cast<int>(good),
                    sourceList(choice.differing));
    }
  }

  void reportSkipped() {
    if (disk_.skipped.empty() && disk_.tooLargeFromTrack < 0) return;
    text_ += said("  records left out:\n");
    // In track, input and record order; a run of neighbouring records of one
    // ID left out for one reason is told once.
    std::vector<merge::SkippedRecord> skipped = disk_.skipped;
    // The run search below compares a record only with the ones right after it, so records of one
    // track and source must stand together with rising positions. The sort works on a copy, as the
    // disk is const.
    std::stable_sort(skipped.begin(), skipped.end(), [](const auto& a, const auto& b) {
      if (a.track != b.track) return a.track < b.track;
      if (a.source != b.source) return a.source < b.source;
      return a.position < b.position;
    });
    for (std::size_t i = 0; i < skipped.size();) {
      const merge::SkippedRecord& skip = skipped[i];
      std::size_t j = i + 1;
      // A kPastLimit entry is never joined to the next, since its message already says "and
      // after". For the rest, positions 4, 5 and 6 with one ID and reason become "records 4..6",
      // while 4 and 6 stay two lines because 6 is not 4 + 1.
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
      text_ +=
          told("    tracks %d..%d: the disk would pass %lld MiB\n",
               static_cast<int>(disk_.tooLargeFromTrack), static_cast<int>(d88::kTrackCount - 1),
               static_cast<long long>(merge::kMaxMergedDiskSize >> 20));
    }
  }

  // Records `first.position`..`last` of one input's track, of one ID, left out
  // for one reason.
  void reportSkippedRun(const merge::SkippedRecord& first, std::int32_t last, bool many) {
    const int track = static_cast<int>(first.track);
    const std::string name = sourceName(first.source);
    const std::string where =
        many ? told(N_("track %d of %s, records %d..%d"), track, name,
                    static_cast<int>(first.position), static_cast<int>(last))
             : told(N_("track %d of %s, record %d"), track, name, static_cast<int>(first.position));
    const std::string id = sectorText(first.track, first.id.c, first.id.h, first.id.r, first.id.n);
    switch (first.reason) {
      case merge::SkipReason::kDuplicateId:
        text_ += told(many ? N_("    %s (%s): an earlier record has their ID\n")
                           : N_("    %s (%s): an earlier record has its ID\n"),
                      where, id);
        break;
      case merge::SkipReason::kUnreachable:
        text_ += told(many ? N_("    %s (%s): no lookup reaches them\n")
                           : N_("    %s (%s): no lookup reaches it\n"),
                      where, id);
        break;
      case merge::SkipReason::kPastLimit:
        // `where` has its singular form here, as the caller never joins kPastLimit records; the ID
        // is left out, since the line speaks of the records after this one too.
        text_ += told("    %s and after: past the %d records a track may give\n", where,
                      static_cast<int>(merge::kMaxRecordsPerTrack));
        break;
    }
  }

  void reportReadFaults() {
    if (disk_.readFaults.empty()) return;
    text_ += said("  read errors:\n");
    for (const merge::SourceFault& fault : disk_.readFaults) {
      text_ += told("    track %d of %s at offset %lld: %s; nothing of it from there on\n",
                    static_cast<int>(fault.track), sourceName(fault.source),
                    static_cast<long long>(fault.fault.offset),
                    d88::readErrorFinding(fault.fault.cause));
    }
  }

  // The sectors no dump read right at once, each rebuilt from its readings by
  // a capture's decoding: which dumps, and how.
  void reportRebuilt() {
    std::vector<std::string> lines;
    for (std::int32_t track = 0; track < d88::kTrackCount; ++track) {
      for (std::size_t i = 0; i < disk_.choices[track].size(); ++i) {
        const SectorChoice& choice = disk_.choices[track][i];
        // A sector that passes this test may have both a pooled rebuilding and rebuilt copies in
        // single dumps; the pooled one is then told first and the others follow, each after "; ".
        if (!merge::rebuiltOnly(choice)) continue;
        std::string ways;
        if (!choice.pooledFrom.empty()) ways = pooledText(choice);
        for (const SectorChoice::RebuiltCopy& copy : choice.rebuilt) {
          const std::string in = told("in %s, %s", sourceName(copy.source), copy.how);
          ways = ways.empty() ? in : told("%s; %s", ways, in);
        }
        lines.push_back("    " + recordText(track, i) + ": " + ways + "\n");
      }
    }
    if (lines.empty()) return;
    text_ += said("  rebuilt, no dump reading them right at once:\n");
    for (const std::string& line : lines) text_ += line;
  }

  // A sector the readings of several captures rebuilt together: which, and
  // how, each reading named by its dump.
  std::string pooledText(const SectorChoice& choice) const {
    std::vector<std::string> names;
    for (std::size_t s = 0; s < disk_.sources.size(); ++s) {
      names.push_back(sourceName(static_cast<std::int32_t>(s)));
    }
    return told("in %s together, %s", sourceList(choice.pooledFrom),
                flux::rebuiltHow(choice.pooled, names));
  }

  // Why the kept copy of a sector is not good.
  std::string keptText(std::int32_t track, std::size_t i) const {
    const SectorChoice& choice = disk_.choices[track][i];
    const d88::RecordContent& r = record(track, i);
    std::string what;
    if (choice.quality == CopyQuality::kShort) {
      // The nominal size is 128 shifted left by the size code: 0 gives 128 bytes, 3 gives 1024 and
      // 9 gives 65536. A code above 9 gets -1, which leads to the wording that tells the code
      // itself instead of a nominal length.
      const long long nominal = r.n <= 9 ? 128LL << r.n : -1;
      what = nominal > 0 ? told("%d of %lld bytes", static_cast<int>(r.data.size()), nominal)
                         : told("%d bytes, size code %d", static_cast<int>(r.data.size()), r.n);
    } else {
      what = told("%d bytes", static_cast<int>(r.data.size()));
    }
    if (r.status != d88::kStatusGood) what += told(", status 0x%02X", r.status);
    std::string text = told("no good copy; kept that of %s (%s)", sourceName(choice.source), what);
    if (choice.holders.size() > 1) text += told("; held by %s", sourceList(choice.holders));
    return text;
  }

  // One sector of the "not made whole" list: its place, and what is said of it
  // (for one sector and for several).
  struct NotWhole {
    // `one` also serves as the key by which neighbours are joined. A kept copy has the same words
    // in both fields; a sector no input holds has "it" in one and "them" in the other.
    std::int32_t track, c, h, r, n;
    std::string one, many;
  };

  void reportNotWhole() {
    std::vector<NotWhole> lines;
    const verdict::DiskFaults faults = verdict::findFaults(disk_);
    for (const auto& entry : faults.notGood) {
      const d88::RecordContent& r = record(entry.track, entry.record);
      const std::string kept = keptText(entry.track, entry.record);
      lines.push_back({entry.track, r.c, r.h, r.r, r.n, kept, kept});
    }
    // Sectors of a file's run that no input holds at all.
    std::vector<NotWhole> missing;
    for (const verdict::FileSources& sources : sources_) {
      for (const verdict::RunSector& sector : sources.faults) {
        if (sector.choice != nullptr) continue;
        const NotWhole line{sector.at.track,
                            sector.at.c,
                            sector.at.h,
                            sector.at.r,
                            sector.n,
                            told("no input holds it (%s)", sources.name),
                            told("no input holds them (%s)", sources.name)};
        // The comparison takes in `one`, which holds the file's name: a sector met twice in one
        // file's faults is listed once, while a sector missing from two files of different names
        // gets a line for each.
        bool listed = false;
        for (const NotWhole& l : missing) {
          listed = listed || (l.track == line.track && l.c == line.c && l.h == line.h &&
                              l.r == line.r && l.n == line.n && l.one == line.one);
        }
        if (!listed) missing.push_back(line);
      }
    }
    // The missing sectors follow the kept bad copies, so the list as a whole need not be in track
    // order. It must not grow after this, as `first` below is a reference into it.
    lines.insert(lines.end(), missing.begin(), missing.end());
    if (lines.empty()) {
      text_ += said("  not made whole: nothing\n");
      return;
    }
    text_ += said("  not made whole:\n");
    // Neighbouring sectors of one track said the same of are told once.
    for (std::size_t i = 0; i < lines.size();) {
      // Only sectors next to each other in the list with R rising by one are joined: 3, 4, 5 with
      // the same words become "R 3..5", but 5, 4 stay two lines. Comparing `one` is enough, as
      // `many` is made from the same values.
      const NotWhole& first = lines[i];
      std::size_t j = i + 1;
      while (j < lines.size() && lines[j].track == first.track && lines[j].c == first.c &&
             lines[j].h == first.h && lines[j].n == first.n && lines[j].one == first.one &&
             lines[j].r == lines[j - 1].r + 1) {
        ++j;
      }
      const std::string id =
          j - i == 1 ? sectorText(first.track, first.c, first.h, first.r, first.n)
                     : told("C %d H %d R %d..%d N %d on track %d", first.c, first.h, first.r,
                            lines[j - 1].r, first.n, static_cast<int>(first.track));
      text_ += "    " + id + ": " + (j - i == 1 ? first.one : first.many) + "\n";
      i = j;
    }
  }

  const std::vector<merge::Input>& inputs_;
  const MergedDisk& disk_;
  const messages::Words words_;
  std::string& text_;
  std::vector<verdict::FileSources> sources_;
};

}  // namespace

// Stands outside the unnamed namespaces because merge_report.h declares it for other files. The
// inner call is qualified, as the plain name would make this function call itself.
std::string printableName(const std::string& name) { return text::printableName(name); }

namespace {

std::string reportIn(const std::vector<merge::Input>& inputs, const std::vector<MergedDisk>& disks,
                     const std::vector<merge::InputFault>& unread, Language language) {
  std::string text;
  for (const MergedDisk& disk : disks) Reporter(inputs, disk, language, &text).report();
  std::vector<std::string> unused;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    bool used = std::any_of(unread.begin(), unread.end(), [i](const merge::InputFault& fault) {
      return fault.input == static_cast<std::int32_t>(i);
    });
    for (const MergedDisk& disk : disks) {
      for (const merge::Source& source : disk.sources) {
        used = used || source.input == static_cast<std::int32_t>(i);
      }
    }
    if (!used) unused.push_back(printableName(inputs[i].name));
  }
  const messages::Words words(language);
  for (const merge::Input& input : inputs) {
    // A null image has nothing to look through. Near misses are told for used inputs too, so an
    // input may be named here though it also gave a disk.
    if (input.image == nullptr) continue;
    for (const diskset::DiskNearMiss& near : diskset::labelNearMisses(*input.image)) {
      text += words.told("%s: %s; not merged\n", printableName(input.name),
                         diskset::nearMissFinding(near.disk, near.miss));
    }
  }
  if (!unused.empty()) text += words.told("no disk of the set in %s\n", words.list(unused));
  return text;
}

}  // namespace

void printMergeReport(const std::vector<merge::Input>& inputs, const std::vector<MergedDisk>& disks,
                      const std::vector<merge::InputFault>& unread, Language language,
                      std::FILE* out) {
  const std::string english = reportIn(inputs, disks, unread, Language::kEnglish);
  if (language == Language::kEnglish) {
    // fputs and not fprintf, since the names in the text may hold a percent sign.
    std::fputs(english.c_str(), out);
    return;
  }
  cli::writeMessage(out, english.c_str(), reportIn(inputs, disks, unread, language).c_str());
}

}  // namespace d88merge
