/*
 * Turns the report of a decoded flux capture into lines of text in the language asked for.
 * describeCapture puts them in a fixed order: the capture, its footer, the stream faults, the
 * totals, the tracks with trouble, and last one line for the tracks that read right at once. The
 * helpers build one line or phrase each from the report, which is only read. utcText and
 * footerLine return an empty string when there is nothing to say, and their callers test for that
 * before adding anything.
 */
#include "flux/capture_text.h"

#include <cstdint>
#include <cstdio>

#include "messages/words.h"
#include "text/format.h"

namespace flux {

namespace {

using messages::Language;
using messages::Words;
using text::format;

std::string idText(const SectorName& id) {
  return format("C %d H %d R %d N %d", id.c, id.h, id.r, id.n);
}

// The low four bits are the minor number and the rest the major: 0x25 gives "2.5".
std::string versionText(std::int32_t version) {
  return format("%d.%d", static_cast<int>(version >> 4), static_cast<int>(version & 15));
}

// The date and time, UTC, of seconds since 1970; empty past the year 9999.
std::string utcText(std::int64_t seconds) {
  constexpr std::int64_t kDay = 86400;
  // Zero means that no time was given. The upper bound is the first second of the year 10000, so
  // the year printed below fits its four digits.
  if (seconds <= 0 || seconds >= 253402300800) return "";
  // Days since 1970 to a date, by eras of 400 years from 0000-03-01.
  const std::int64_t days = seconds / kDay + 719468;
  // 146097 days make 400 Gregorian years. With years starting on 1 March, a leap day falls at the
  // very end and shifts no other month. As days is positive here, plain division rounds the right
  // way. For 951782400 seconds, days is 730484, era 4 and dayOfEra 146096.
  const std::int64_t era = days / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  // Leap days are taken out before dividing by 365: one per 1460 days, given back per 36524, and
  // one more on the last day of the era. For dayOfEra 146096 that is (146096 - 100 + 4 - 1) / 365
  // = 399; without the last term it would be 400, a year too far.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  // Counted from 0 at 1 March: 146096 - (145635 + 99 - 3) = 365, a value reached only when the
  // year ends in a 29 February.
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // From March on, each five months take 153 days, which this division spreads over months 0 to
  // 11. Day 365 gives 1827 / 153 = 11, February.
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // from March
  // The subtracted term is the days before the month: 365 - 337 + 1 = 29.
  const std::int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const std::int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  // January and February belong to the March-based year begun the year before, so they need one
  // more: 399 + 1600 + 1 = 2000, and the example comes out as 2000-02-29.
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  const std::int64_t time = seconds % kDay;
  // Seconds within the minute are dropped: a time of 45296 prints as 12:34.
  return format("%04d-%02d-%02d %02d:%02d UTC", static_cast<int>(year), static_cast<int>(month),
                static_cast<int>(day), static_cast<int>(time / 3600),
                static_cast<int>(time / 60 % 60));
}

// What the footer says beside the version, or empty when it says nothing else.
std::string footerLine(const Words& words, const CaptureFooter& footer) {
  // Each part is added only when its fields are set, so a footer left at its defaults gives no
  // parts; footer.present need not be asked.
  std::vector<std::string> parts;
  std::string written;
  if (!footer.application.empty()) {
    std::string application = footer.application;
    if (footer.applicationVersion != 0) {
      application += " " + versionText(footer.applicationVersion);
    }
    // Text from the file is passed as an argument and not as the format, so a percent sign in it
    // is not taken for a conversion.
    written = words.told("by %s", application.c_str());
  }
  const std::string created = utcText(footer.created);
  if (!created.empty()) {
    // The leading space is needed only after an application name; a date alone gives "written on
    // ...".
    written += written.empty() ? words.told("on %s", created.c_str())
                               : words.told(" on %s", created.c_str());
  }
  if (!written.empty()) parts.push_back(words.told("written %s", written.c_str()));
  const std::string modified = utcText(footer.modified);
  // A time equal to the creation time adds nothing and is left out; one without a creation time is
  // still shown.
  if (!modified.empty() && footer.modified != footer.created) {
    parts.push_back(words.told("changed on %s", modified.c_str()));
  }
  // Any of the three drive fields may be empty, so a separator goes in only when something stands
  // before it.
  std::string drive = footer.manufacturer;
  if (!footer.model.empty()) drive += (drive.empty() ? "" : " ") + footer.model;
  if (!footer.serial.empty()) {
    drive += drive.empty() ? words.told("serial %s", footer.serial.c_str())
                           : words.told(", serial %s", footer.serial.c_str());
  }
  if (!drive.empty()) parts.push_back(words.told("drive %s", drive.c_str()));
  // One version given is enough to print both; the other then shows as 0.0.
  if (footer.hardwareVersion != 0 || footer.firmwareVersion != 0) {
    parts.push_back(words.told("SuperCard Pro hardware %s, firmware %s",
                               versionText(footer.hardwareVersion).c_str(),
                               versionText(footer.firmwareVersion).c_str()));
  }
  if (!footer.creator.empty()) parts.push_back(words.told("creator %s", footer.creator.c_str()));
  if (!footer.comments.empty()) {
    parts.push_back(words.told("comments \"%s\"", footer.comments.c_str()));
  }
  // This also guards parts[0] below.
  if (parts.empty()) return "";
  std::string joined = parts[0];
  for (std::size_t k = 1; k < parts.size(); ++k) joined += "; " + parts[k];
  return words.told("footer: %s", joined.c_str());
}

std::string streamSetLine(const Words& words, const CaptureReport& report) {
  std::string line = words.said("capture: KryoFlux stream files, ");
  // revolutions holds the most of any track, so equal numbers mean that the tracks agree; 3 and 5
  // print as "3..5 revolutions".
  line += report.fewestRevolutions == report.revolutions
              ? words.counted(report.revolutions, "%lld revolution", "%lld revolutions")
              : words.told("%d..%d revolutions", static_cast<int>(report.fewestRevolutions),
                           static_cast<int>(report.revolutions));
  line += words.told(" a track, %s with flux",
                     words.counted(report.physicalTracks, "%lld track", "%lld tracks").c_str());
  line += words.told("; the drive at %.1f rpm; a sample clock of %.1f Hz (%s)", report.rpm,
                     report.sampleClockHz,
                     words.said(report.sampleClockGiven ? "from KFInfo" : "the default"));
  line += words.told("; cells of %.0f ns", report.cellNs);
  // Found by subtraction, so both counts must cover the same tracks, those with flux.
  const std::int32_t endedBadly = report.physicalTracks - report.streamsEndedWell;
  line += words.counted(report.streamsEndedWell, "; %lld stream ended well",
                        "; %lld streams ended well");
  if (endedBadly > 0) line += words.told(", %d not", static_cast<int>(endedBadly));
  line += report.missingTracks.empty()
              ? words.said("; no track missing")
              : words.told(report.missingTracks.size() == 1 ? "; track missing: %s"
                                                            : "; tracks missing: %s",
                           text::numberRanges(report.missingTracks).c_str());
  return line;
}

// The capture track is 2 x cylinder + head, so track 83 is named as cylinder 41 head 1.
std::string faultLine(const Words& words, const StreamFault& fault) {
  std::string line =
      words.told("  stream of capture track %d (cylinder %d head %d): %s",
                 static_cast<int>(fault.physicalTrack), static_cast<int>(fault.physicalTrack / 2),
                 static_cast<int>(fault.physicalTrack % 2), words.finding(fault.what).c_str());
  if (!fault.revolutionsDropped.empty()) {
    line += words.told(fault.revolutionsDropped.size() == 1 ? "; revolution %s not used"
                                                            : "; revolutions %s not used",
                       text::numberRanges(fault.revolutionsDropped).c_str());
  }
  return line;
}

std::string captureLine(const Words& words, const CaptureReport& report) {
  // Stream sets leave here because they have a line of their own, with the sample clock and
  // missing tracks in place of a version and checksum. Past this point whatever is not SuperCard
  // Pro is worded as HxC, so a new CaptureFormat needs its own branch.
  if (report.format == CaptureFormat::kKryoFlux) return streamSetLine(words, report);
  const bool scp = report.format == CaptureFormat::kSuperCardPro;
  std::string line =
      scp ? words.told(report.versionFromFooter
                           ? "capture: SuperCard Pro flux, version %s (from its footer)"
                           : "capture: SuperCard Pro flux, version %s",
                       versionText(report.version).c_str())
      : report.hfeVersion3
          ? words.told("capture: HxC bitcell image, version 3, revision %d", report.version)
          : words.told("capture: HxC bitcell image, revision %d", report.version);
  line +=
      words.told(", %s a track, %s with flux",
                 words.counted(report.revolutions, "%lld revolution", "%lld revolutions").c_str(),
                 words.counted(report.physicalTracks, "%lld track", "%lld tracks").c_str());
  line += words.told("; the drive at %.1f rpm", report.rpm);
  if (report.density != TrackDensity::kUnknown) {
    line += words.said(report.density == TrackDensity::k96Tpi ? ", 96 tpi" : ", 48 tpi");
  }
  line += words.told("; cells of %.0f ns", report.cellNs);
  if (scp) {
    // Presence is tested first: checksumGood is false by default, so an absent checksum would
    // otherwise be called wrong.
    line += words.said(!report.checksumPresent ? "; no checksum"
                       : report.checksumGood   ? "; checksum good"
                                               : "; checksum wrong");
  }
  return line;
}

}  // namespace

std::vector<std::string> describeCapture(const CaptureReport& report, Language language) {
  const Words words(language);
  std::vector<std::string> lines = {captureLine(words, report)};
  const std::string footer = footerLine(words, report.footer);
  if (!footer.empty()) lines.push_back(footer);
  for (const StreamFault& fault : report.streamFaults) lines.push_back(faultLine(words, fault));
  // The totals are 64-bit and are cast to long long where they are printed, as %lld requires.
  std::int64_t sectors = 0, good = 0, recovered = 0, unrecovered = 0;
  for (const TrackReport& track : report.tracks) {
    sectors += track.sectors;
    good += track.good;
    recovered += static_cast<std::int64_t>(track.recovered.size());
    unrecovered += static_cast<std::int64_t>(track.unrecovered.size());
  }
  // good includes the recovered sectors, so they are subtracted to get those right at once: 15
  // good with 2 recovered prints 13 and 2.
  std::string decoded = words.told(
      "decoded: %s on %s; %lld read right at once, %lld in a later revolution, %lld "
      "without a good copy",
      words.counted(sectors, "%lld sector", "%lld sectors").c_str(),
      words.counted(static_cast<std::int64_t>(report.tracks.size()), "%lld track", "%lld tracks")
          .c_str(),
      static_cast<long long>(good - recovered), static_cast<long long>(recovered),
      static_cast<long long>(unrecovered));
  // This and the next three counts are mentioned only when above zero.
  if (report.badIdFields > 0) {
    decoded += words.counted(report.badIdFields, "; %lld ID field failing its CRC",
                             "; %lld ID fields failing their CRC");
  }
  if (report.skippedTracks > 0) {
    decoded += words.counted(report.skippedTracks, "; %lld track outside the file, skipped",
                             "; %lld tracks outside the file, skipped");
  }
  if (report.overBudgetTracks > 0) {
    decoded += words.counted(report.overBudgetTracks,
                             "; %lld track not read: the flux read would pass the file's size",
                             "; %lld tracks not read: the flux read would pass the file's size");
  }
  if (report.sectorsLeftOut > 0) {
    decoded += words.counted(report.sectorsLeftOut,
                             "; %lld sector left out, past the disk's tracks, sizes or bounds",
                             "; %lld sectors left out, past the disk's tracks, sizes or bounds");
  }
  lines.push_back(decoded);

  // Tracks with nothing recovered or lost are held back here for one shared line after the loop;
  // fewest and most are the range of their sector counts.
  std::vector<std::int32_t> quiet;
  std::int32_t fewest = 0, most = 0;
  for (const TrackReport& track : report.tracks) {
    if (track.recovered.empty() && track.unrecovered.empty()) {
      // The first quiet track sets both bounds, so these tests must run before push_back;
      // otherwise fewest would stay at its initial 0.
      fewest = quiet.empty() || track.sectors < fewest ? track.sectors : fewest;
      most = quiet.empty() || track.sectors > most ? track.sectors : most;
      quiet.push_back(track.track);
      continue;
    }
    std::string line = words.told("  track %d: %d of %d good", static_cast<int>(track.track),
                                  static_cast<int>(track.good), static_cast<int>(track.sectors));
    for (const Recovery& r : track.recovered) {
      line += words.told("; %s from revolution %d of capture track %d", idText(r.id).c_str(),
                         static_cast<int>(r.revolution), static_cast<int>(r.physicalTrack));
      // Zero bad reads means that the sector was simply first found in a later revolution.
      if (r.badReads > 0) {
        line += words.counted(r.badReads, " after %lld bad read", " after %lld bad reads");
      }
    }
    for (const Unrecovered& u : track.unrecovered) {
      line += words.told("; %s without a good copy (%s, %d agreeing on the data kept)",
                         idText(u.id).c_str(),
                         words.counted(u.badReads, "%lld bad read", "%lld bad reads").c_str(),
                         static_cast<int>(u.agreeing));
    }
    lines.push_back(line);
  }
  // With no quiet track, fewest and most were never set and the line is left out. Counts of 15 and
  // 16 print as "15..16 each", equal ones as "16 each".
  if (!quiet.empty()) {
    const std::string each = fewest == most ? words.told("%d each", static_cast<int>(most))
                                            : words.told("%d..%d each", static_cast<int>(fewest),
                                                         static_cast<int>(most));
    lines.push_back(words.told(quiet.size() == 1
                                   ? "  track %s: every sector read right at once (%s)"
                                   : "  tracks %s: every sector read right at once (%s)",
                               text::numberRanges(quiet).c_str(), each.c_str()));
  }
  return lines;
}

}  // namespace flux
