/*
 * Turns a filled-in CaptureReport into report lines, each a text::Finding that nests smaller
 * findings as arguments. describeCapture sets the order: the capture's own line, the footer if it
 * says something, stream faults, the decoding totals, the troubled tracks one by one, and last a
 * single line gathering the tracks that gave no trouble. The helpers in the unnamed namespaces
 * word one line or one phrase each and keep no state between calls. rebuiltHow is also offered to
 * callers that hold a merged sector and the names of its dumps.
 */
#include "flux/capture_text.h"

#include <cstdint>
#include <utility>

#include "text/format.h"

namespace flux {

namespace {

using text::Finding;
using text::format;
using text::Numbers;

// `one` or `many`, patterns of one %lld, filled in with `count`.
Finding counted(std::int64_t count, const char* one, const char* many) {
  // Exactly 1 takes the singular, so 0 reads as "0 tracks". The cast matches %lld on platforms
  // where std::int64_t is long.
  return Finding(count == 1 ? one : many, static_cast<long long>(count));
}

// The four ID bytes are printed as stored, so N is the size code and not a length in bytes.
std::string idText(const SectorName& id) {
  return format("C %d H %d R %d N %d", id.c, id.h, id.r, id.n);
}

// The low four bits are the minor number and the rest the major: 0x25 gives "2.5". The major part
// is not masked, so a value above 255 prints a major number above 15.
std::string versionText(std::int32_t version) {
  return format("%d.%d", static_cast<int>(version >> 4), static_cast<int>(version & 15));
}

// The date and time, UTC, of seconds since 1970; empty past the year 9999.
std::string utcText(std::int64_t seconds) {
  constexpr std::int64_t kDay = 86400;
  // 253402300800 is the first second of the year 10000, which would no longer fit the four-digit
  // year. Zero means not given, and refusing negative values lets the plain divisions below round
  // down.
  if (seconds <= 0 || seconds >= 253402300800) return "";
  // Days since 1970 to a date, by eras of 400 years from 0000-03-01.
  const std::int64_t days = seconds / kDay + 719468;
  // 719468 is the number of days from 0000-03-01 to 1970-01-01, and 146097 the days in 400
  // Gregorian years. For 951782400 seconds, the day number is 11016 + 719468 = 730484, which gives
  // era 4 and day of era 146096, the era's last day.
  const std::int64_t era = days / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  // Takes out the leap days passed so far so that dividing by 365 gives whole years. The last term
  // keeps the era's final day in year 399: (146096 - 100 + 4 - 1) / 365 = 399, where without it
  // the result would be 400.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  // Counted from 1 March, so that a leap day is the last of its year and moves no other date. In
  // the example it is 146096 - (145635 + 99 - 3) = 365.
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // From March on, month lengths repeat in groups of five months holding 153 days, which this
  // integer formula follows. Day 365 gives month 11, then day 365 - 337 + 1 = 29 and month 2: 29
  // February.
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // from March
  const std::int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const std::int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  // January and February close a year that began in March, so they belong to the next calendar
  // year: 399 + 1600 + 1 = 2000.
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  const std::int64_t time = seconds % kDay;
  return format("%04d-%02d-%02d %02d:%02d UTC", static_cast<int>(year), static_cast<int>(month),
                static_cast<int>(day), static_cast<int>(time / 3600),
                static_cast<int>(time / 60 % 60));
}

// What the footer says beside the version, or none when it says nothing else.
Finding footerLine(const CaptureFooter& footer) {
  std::vector<Finding> parts;
  Finding written;
  if (!footer.application.empty()) {
    std::string application = footer.application;
    // The application's version is told only beside its name; a version without a name is left
    // out.
    if (footer.applicationVersion != 0) {
      application += " " + versionText(footer.applicationVersion);
    }
    written = Finding("by %s", application);
  }
  const std::string created = utcText(footer.created);
  if (!created.empty()) {
    // The leading space is wanted only after "by ...", since "written " is put in front of
    // whichever pieces are there.
    written += written.empty() ? Finding("on %s", created) : Finding(" on %s", created);
  }
  if (!written.empty()) parts.push_back(Finding("written %s", written));
  const std::string modified = utcText(footer.modified);
  // A file not changed since it was made carries the same time twice, and it is said once.
  if (!modified.empty() && footer.modified != footer.created) {
    parts.push_back(Finding("changed on %s", modified));
  }
  std::string named = footer.manufacturer;
  if (!footer.model.empty()) named += (named.empty() ? "" : " ") + footer.model;
  if (!named.empty() && !footer.serial.empty()) {
    parts.push_back(Finding("drive %s, serial %s", named, footer.serial));
  } else if (!named.empty()) {
    parts.push_back(Finding("drive %s", named));
  } else if (!footer.serial.empty()) {
    // The serial goes in as a nested finding so that this case shares the "drive %s" pattern with
    // the one above.
    parts.push_back(Finding("drive %s", Finding("serial %s", footer.serial)));
  }
  // One known version is enough to print both; the one not given then shows as 0.0.
  if (footer.hardwareVersion != 0 || footer.firmwareVersion != 0) {
    parts.push_back(Finding("SuperCard Pro hardware %s, firmware %s",
                            versionText(footer.hardwareVersion),
                            versionText(footer.firmwareVersion)));
  }
  if (!footer.creator.empty()) parts.push_back(Finding("creator %s", footer.creator));
  if (!footer.comments.empty()) parts.push_back(Finding("comments \"%s\"", footer.comments));
  // An empty finding tells describeCapture to add no footer line. The test is on the texts
  // gathered, not on footer.present, so a footer that gives nothing but its format revision yields
  // no line.
  if (parts.empty()) return Finding();
  Finding joined = parts[0];
  for (std::size_t k = 1; k < parts.size(); ++k) joined = Finding("%s; %s", joined, parts[k]);
  return Finding("footer: %s", joined);
}

// The KryoFlux form of the capture line. It has its own wording because a set has no header
// version or checksum to tell, but has a sample clock, stream endings and missing tracks.
Finding streamSetLine(const CaptureReport& report) {
  Finding line = Finding("capture: KryoFlux stream files, ");
  // Tracks of a set may differ in length: equal bounds give "5 revolutions", and 3 and 5 give
  // "3..5 revolutions".
  line += report.fewestRevolutions == report.revolutions
              ? counted(report.revolutions, "%lld revolution", "%lld revolutions")
              : Finding("%d..%d revolutions", report.fewestRevolutions, report.revolutions);
  line += Finding(" a track, %s with flux",
                  counted(report.physicalTracks, "%lld track", "%lld tracks"));
  line += Finding("; the drive at %.1f rpm; a sample clock of %.1f Hz (%s)", report.rpm,
                  report.sampleClockHz,
                  Finding(report.sampleClockGiven ? N_("from KFInfo") : N_("the default")));
  line += Finding("; cells of %.0f ns", report.cellNs);
  // Relies on streamsEndedWell counting tracks among physicalTracks: 84 tracks with 82 ended well
  // read "82 streams ended well, 2 not".
  const std::int32_t endedBadly = report.physicalTracks - report.streamsEndedWell;
  line += counted(report.streamsEndedWell, "; %lld stream ended well", "; %lld streams ended well");
  if (endedBadly > 0) line += Finding(", %d not", endedBadly);
  line += report.missingTracks.empty()
              ? Finding("; no track missing")
              : Finding(report.missingTracks.size() == 1 ? N_("; track missing: %s")
                                                         : N_("; tracks missing: %s"),
                        Numbers{report.missingTracks});
  return line;
}

// The capture track is split back into cylinder and head: track 63 is cylinder 31 head 1. A fault
// that cost no revolution ends after its description.
Finding faultLine(const StreamFault& fault) {
  Finding line =
      Finding("  stream of capture track %d (cylinder %d head %d): %s", fault.physicalTrack,
              fault.physicalTrack / 2, fault.physicalTrack % 2, fault.what);
  if (!fault.revolutionsDropped.empty()) {
    line += Finding(fault.revolutionsDropped.size() == 1 ? N_("; revolution %s not used")
                                                         : N_("; revolutions %s not used"),
                    Numbers{fault.revolutionsDropped});
  }
  return line;
}

Finding captureLine(const CaptureReport& report) {
  if (report.format == CaptureFormat::kKryoFlux) return streamSetLine(report);
  const bool scp = report.format == CaptureFormat::kSuperCardPro;
  // SuperCard Pro versions are nibbles and go through versionText, while the HxC revision is
  // printed as a plain number.
  Finding line = scp ? Finding(report.versionFromFooter
                                   ? N_("capture: SuperCard Pro flux, version %s (from its footer)")
                                   : N_("capture: SuperCard Pro flux, version %s"),
                               versionText(report.version))
                 : report.hfeVersion3
                     ? Finding("capture: HxC bitcell image, version 3, revision %d", report.version)
                     : Finding("capture: HxC bitcell image, revision %d", report.version);
  line += Finding(", %s a track, %s with flux",
                  counted(report.revolutions, "%lld revolution", "%lld revolutions"),
                  counted(report.physicalTracks, "%lld track", "%lld tracks"));
  line += Finding("; the drive at %.1f rpm", report.rpm);
  // An unknown density is left unsaid, so the other branch below can only mean 48 tpi.
  if (report.density != TrackDensity::kUnknown) {
    line += Finding(report.density == TrackDensity::k96Tpi ? N_(", 96 tpi") : N_(", 48 tpi"));
  }
  line += Finding("; cells of %.0f ns", report.cellNs);
  // checksumGood means something only when a checksum is present, so presence is tested first. HxC
  // images get no word on checksums.
  if (scp) {
    line += Finding(!report.checksumPresent ? N_("; no checksum")
                    : report.checksumGood   ? N_("; checksum good")
                                            : N_("; checksum wrong"));
  }
  return line;
}

// The line of what the decoding read, over every track.
Finding decodedLine(const CaptureReport& report) {
  std::int64_t sectors = 0, good = 0, recovered = 0, rebuilt = 0, unrecovered = 0;
  for (const TrackReport& track : report.tracks) {
    sectors += track.sectors;
    good += track.good;
    recovered += static_cast<std::int64_t>(track.recovered.size());
    rebuilt += static_cast<std::int64_t>(track.rebuilt.size());
    unrecovered += static_cast<std::int64_t>(track.unrecovered.size());
  }
  const Finding sectorCount = counted(sectors, "%lld sector", "%lld sectors");
  const Finding trackCount =
      counted(static_cast<std::int64_t>(report.tracks.size()), "%lld track", "%lld tracks");
  // `good` includes the recovered and the rebuilt sectors, so both are subtracted to leave those
  // read right at once: 1440 good with 12 recovered and 3 rebuilt leaves 1425. A sector listed in
  // both would be subtracted twice. The shorter pattern serves when nothing was rebuilt, and the
  // arguments must keep the order of the pattern's words.
  Finding decoded =
      rebuilt == 0
          ? Finding(
                "decoded: %s on %s; %lld read right at once, %lld in a later revolution, %lld "
                "without a good copy",
                sectorCount, trackCount, static_cast<long long>(good - recovered),
                static_cast<long long>(recovered), static_cast<long long>(unrecovered))
          : Finding(
                "decoded: %s on %s; %lld read right at once, %lld in a later revolution, "
                "%lld rebuilt, %lld without a good copy",
                sectorCount, trackCount, static_cast<long long>(good - recovered - rebuilt),
                static_cast<long long>(recovered), static_cast<long long>(rebuilt),
                static_cast<long long>(unrecovered));
  // From here on, a count of zero adds nothing, so an untroubled capture keeps a short line.
  if (report.badIdFields > 0) {
    decoded += counted(report.badIdFields, "; %lld ID field failing its CRC",
                       "; %lld ID fields failing their CRC");
  }
  if (report.skippedTracks > 0) {
    decoded += counted(report.skippedTracks, "; %lld track outside the file, skipped",
                       "; %lld tracks outside the file, skipped");
  }
  if (report.overBudgetTracks > 0) {
    decoded += counted(report.overBudgetTracks,
                       "; %lld track not read: the flux read would pass the file's size",
                       "; %lld tracks not read: the flux read would pass the file's size");
  }
  if (report.sectorsLeftOut > 0) {
    decoded += counted(report.sectorsLeftOut,
                       "; %lld sector left out, past the disk's tracks, sizes or bounds",
                       "; %lld sectors left out, past the disk's tracks, sizes or bounds");
  }
  return decoded;
}

// The revolutions of the readings, by the capture's track (and the dump, when
// several were merged), in the order they came.
Finding originsOf(const std::vector<ReadingOrigin>& from, const std::vector<std::string>& dumps) {
  Finding said;
  // Each pass words one run of neighbouring readings from the same track and dump, then jumps to
  // its end. The reading at k matches itself, so j ends at least one past k and the loop moves on.
  // Revolutions 1 and 2 of track 62 followed by 1 of track 63 make two groups; readings of track
  // 62 coming after those would open a third.
  for (std::size_t k = 0; k < from.size();) {
    Numbers revolutions;
    std::size_t j = k;
    for (; j < from.size() && from[j].physicalTrack == from[k].physicalTrack &&
           from[j].dump == from[k].dump;
         ++j) {
      revolutions.values.push_back(from[j].revolution);
    }
    Finding group = Finding(j - k == 1 ? N_("revolution %s of capture track %d")
                                       : N_("revolutions %s of capture track %d"),
                            revolutions, from[k].physicalTrack);
    // Dumps count from 1, and 0 means there was no merge. A negative number becomes huge in the
    // cast and fails the upper test, so a dump without a name is left unnamed rather than read
    // outside the vector.
    const auto dump = static_cast<std::size_t>(from[k].dump);
    if (dump > 0 && dump <= dumps.size()) group = Finding("%s of %s", group, dumps[dump - 1]);
    said = said.empty() ? group : Finding("%s, %s", said, group);
    k = j;
  }
  return said;
}

}  // namespace

// Calls itself when the ID field had to be rebuilt too: once for the data and once for the ID
// field's own entry, joined as "..., its ID field ...".
Finding rebuiltHow(const Rebuilt& rebuilt, const std::vector<std::string>& dumps) {
  if (!rebuilt.idField.empty()) {
    // The copy drops its ID field entry so that the inner call words the data alone; with the
    // entry kept, the call would repeat without end.
    Rebuilt data = rebuilt;
    data.idField.clear();
    return Finding("%s, its ID field %s", rebuiltHow(data, dumps),
                   rebuiltHow(rebuilt.idField.front(), dumps));
  }
  const Finding ways = counted(rebuilt.ways, "%lld way tried in all", "%lld ways tried in all");
  const Finding readings = counted(rebuilt.readings, "%lld reading", "%lld readings");
  switch (rebuilt.way) {
    case RebuildWay::kReadRight: return Finding("read right in %s", originsOf(rebuilt.from, dumps));
    case RebuildWay::kSecondDecoding:
      // `from` holds the one reading that gave the sector here, so the number of readings is not
      // told.
      return Finding("rebuilt by decoding %s again with other clock settings (its CRC holds; %s)",
                     originsOf(rebuilt.from, dumps), ways);
    case RebuildWay::kVote:
      return Finding("rebuilt from %s (%s) by their vote (its CRC holds; %s)", readings,
                     originsOf(rebuilt.from, dumps), ways);
    // The search is worded after the switch, which also gives the function a return for a value
    // without a case; a way added to RebuildWay would read as a search until it gets its own.
    case RebuildWay::kSearch: break;
  }
  return Finding("rebuilt from %s (%s) by a search (its CRC holds; %s, %s)", readings,
                 originsOf(rebuilt.from, dumps),
                 counted(rebuilt.candidates, "%lld candidate tried", "%lld candidates tried"),
                 ways);
}

namespace {

// The line of a track that needed a later revolution, rebuilt a sector or kept
// a sector without a good copy.
Finding troubledTrackLine(const TrackReport& track) {
  Finding line = Finding("  track %d: %d of %d good", track.track, track.good, track.sectors);
  for (const Recovery& r : track.recovered) {
    line += Finding("; %s from revolution %d of capture track %d", idText(r.id), r.revolution,
                    r.physicalTrack);
    // No bad reads means the sector first turned up in a later revolution without a failed read
    // before it, so nothing is added.
    if (r.badReads > 0)
      line += counted(r.badReads, " after %lld bad read", " after %lld bad reads");
  }
  for (const Rebuilt& rebuilt : track.rebuilt) {
    // No dump names are passed, so origins are told by capture track alone, as suits the report of
    // a single capture.
    line += Finding("; %s %s", idText(rebuilt.id), rebuiltHow(rebuilt));
  }
  for (const Unrecovered& u : track.unrecovered) {
    line += Finding("; %s without a good copy (%s, %d agreeing on the data kept)", idText(u.id),
                    counted(u.badReads, "%lld bad read", "%lld bad reads"), u.agreeing);
  }
  return line;
}

}  // namespace

std::vector<Finding> describeCapture(const CaptureReport& report) {
  std::vector<Finding> lines = {captureLine(report)};
  Finding footer = footerLine(report.footer);
  if (!footer.empty()) lines.push_back(std::move(footer));
  for (const StreamFault& fault : report.streamFaults) lines.push_back(faultLine(fault));
  lines.push_back(decodedLine(report));

  std::vector<std::int32_t> quiet;
  std::int32_t fewest = 0, most = 0;
  for (const TrackReport& track : report.tracks) {
    // A track with all three lists empty is quiet and waits for the shared line at the end; the
    // others get their line at once, in track order.
    if (track.recovered.empty() && track.rebuilt.empty() && track.unrecovered.empty()) {
      // An empty `quiet` marks the first such track, which sets both bounds whatever its count, so
      // the track must be added after both are updated. Counts of 9, 8 and 9 end as 8 and 9,
      // worded "8..9 each".
      fewest = quiet.empty() || track.sectors < fewest ? track.sectors : fewest;
      most = quiet.empty() || track.sectors > most ? track.sectors : most;
      quiet.push_back(track.track);
      continue;
    }
    lines.push_back(troubledTrackLine(track));
  }
  // Without a quiet track the bounds are still 0 and mean nothing, so no line is made.
  if (!quiet.empty()) {
    const Finding each =
        fewest == most ? Finding("%d each", most) : Finding("%d..%d each", fewest, most);
    lines.push_back(Finding(quiet.size() == 1
                                ? N_("  track %s: every sector read right at once (%s)")
                                : N_("  tracks %s: every sector read right at once (%s)"),
                            Numbers{quiet}, each));
  }
  return lines;
}

}  // namespace flux
