#include "flux/capture_text.h"

#include <cstdint>
#include <cstdio>

#include "text/format.h"

namespace flux {

namespace {

using text::format;

std::string plural(std::int64_t count, const char* noun) {
  return format("%lld %s%s", static_cast<long long>(count), noun, count == 1 ? "" : "s");
}

std::string idText(const SectorName& id) {
  return format("C %d H %d R %d N %d", id.c, id.h, id.r, id.n);
}

std::string versionText(std::int32_t version) {
  return format("%d.%d", static_cast<int>(version >> 4), static_cast<int>(version & 15));
}

// The date and time, UTC, of seconds since 1970; empty past the year 9999.
std::string utcText(std::int64_t seconds) {
  constexpr std::int64_t kDay = 86400;
  if (seconds <= 0 || seconds >= 253402300800) return "";
  // Days since 1970 to a date, by eras of 400 years from 0000-03-01.
  const std::int64_t days = seconds / kDay + 719468;
  const std::int64_t era = days / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // from March
  const std::int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const std::int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  const std::int64_t time = seconds % kDay;
  return format("%04d-%02d-%02d %02d:%02d UTC", static_cast<int>(year), static_cast<int>(month),
                static_cast<int>(day), static_cast<int>(time / 3600),
                static_cast<int>(time / 60 % 60));
}

// What the footer says beside the version, or empty when it says nothing else.
std::string footerLine(const CaptureFooter& footer) {
  std::vector<std::string> parts;
  std::string written;
  if (!footer.application.empty()) {
    written = "by " + footer.application;
    if (footer.applicationVersion != 0) written += " " + versionText(footer.applicationVersion);
  }
  const std::string created = utcText(footer.created);
  if (!created.empty()) written += (written.empty() ? "on " : " on ") + created;
  if (!written.empty()) parts.push_back("written " + written);
  const std::string modified = utcText(footer.modified);
  if (!modified.empty() && footer.modified != footer.created) {
    parts.push_back("changed on " + modified);
  }
  std::string drive = footer.manufacturer;
  if (!footer.model.empty()) drive += (drive.empty() ? "" : " ") + footer.model;
  if (!footer.serial.empty()) drive += (drive.empty() ? "serial " : ", serial ") + footer.serial;
  if (!drive.empty()) parts.push_back("drive " + drive);
  if (footer.hardwareVersion != 0 || footer.firmwareVersion != 0) {
    parts.push_back(format("SuperCard Pro hardware %s, firmware %s",
                           versionText(footer.hardwareVersion).c_str(),
                           versionText(footer.firmwareVersion).c_str()));
  }
  if (!footer.creator.empty()) parts.push_back("creator " + footer.creator);
  if (!footer.comments.empty()) parts.push_back("comments \"" + footer.comments + "\"");
  if (parts.empty()) return "";
  std::string line = "footer: " + parts[0];
  for (std::size_t k = 1; k < parts.size(); ++k) line += "; " + parts[k];
  return line;
}

std::string streamSetLine(const CaptureReport& report) {
  std::string line = "capture: KryoFlux stream files, ";
  line += report.fewestRevolutions == report.revolutions
              ? plural(report.revolutions, "revolution")
              : format("%d..%d revolutions", static_cast<int>(report.fewestRevolutions),
                       static_cast<int>(report.revolutions));
  line += format(" a track, %s with flux", plural(report.physicalTracks, "track").c_str());
  line += format("; the drive at %.1f rpm; a sample clock of %.1f Hz (%s)", report.rpm,
                 report.sampleClockHz, report.sampleClockGiven ? "from KFInfo" : "the default");
  line += format("; cells of %.0f ns", report.cellNs);
  const std::int32_t endedBadly = report.physicalTracks - report.streamsEndedWell;
  line += format("; %d stream%s ended well", static_cast<int>(report.streamsEndedWell),
                 report.streamsEndedWell == 1 ? "" : "s");
  if (endedBadly > 0) line += format(", %d not", static_cast<int>(endedBadly));
  line += report.missingTracks.empty()
              ? "; no track missing"
              : format("; %s missing: %s", report.missingTracks.size() == 1 ? "track" : "tracks",
                       text::numberRanges(report.missingTracks).c_str());
  return line;
}

std::string faultLine(const StreamFault& fault) {
  std::string line =
      format("  stream of capture track %d (cylinder %d head %d): %s",
             static_cast<int>(fault.physicalTrack), static_cast<int>(fault.physicalTrack / 2),
             static_cast<int>(fault.physicalTrack % 2), fault.what.c_str());
  if (!fault.revolutionsDropped.empty()) {
    line += format("; %s %s not used",
                   fault.revolutionsDropped.size() == 1 ? "revolution" : "revolutions",
                   text::numberRanges(fault.revolutionsDropped).c_str());
  }
  return line;
}

std::string captureLine(const CaptureReport& report) {
  if (report.format == CaptureFormat::kKryoFlux) return streamSetLine(report);
  const bool scp = report.format == CaptureFormat::kSuperCardPro;
  std::string line =
      scp ? format("capture: SuperCard Pro flux, version %s%s", versionText(report.version).c_str(),
                   report.versionFromFooter ? " (from its footer)" : "")
      : report.hfeVersion3
          ? format("capture: HxC bitcell image, version 3, revision %d", report.version)
          : format("capture: HxC bitcell image, revision %d", report.version);
  line += format(", %s a track, %s with flux", plural(report.revolutions, "revolution").c_str(),
                 plural(report.physicalTracks, "track").c_str());
  line += format("; the drive at %.1f rpm", report.rpm);
  if (report.density != TrackDensity::kUnknown) {
    line += report.density == TrackDensity::k96Tpi ? ", 96 tpi" : ", 48 tpi";
  }
  line += format("; cells of %.0f ns", report.cellNs);
  if (scp) {
    line += !report.checksumPresent ? "; no checksum"
            : report.checksumGood   ? "; checksum good"
                                    : "; checksum wrong";
  }
  return line;
}

}  // namespace

std::vector<std::string> describeCapture(const CaptureReport& report) {
  std::vector<std::string> lines = {captureLine(report)};
  const std::string footer = footerLine(report.footer);
  if (!footer.empty()) lines.push_back(footer);
  for (const StreamFault& fault : report.streamFaults) lines.push_back(faultLine(fault));
  std::int64_t sectors = 0, good = 0, recovered = 0, unrecovered = 0;
  for (const TrackReport& track : report.tracks) {
    sectors += track.sectors;
    good += track.good;
    recovered += static_cast<std::int64_t>(track.recovered.size());
    unrecovered += static_cast<std::int64_t>(track.unrecovered.size());
  }
  std::string decoded = format(
      "decoded: %s on %s; %lld read right at once, %lld in a later revolution, %lld "
      "without a good copy",
      plural(sectors, "sector").c_str(),
      plural(static_cast<std::int64_t>(report.tracks.size()), "track").c_str(),
      static_cast<long long>(good - recovered), static_cast<long long>(recovered),
      static_cast<long long>(unrecovered));
  if (report.badIdFields > 0) {
    decoded += format("; %s failing %s CRC", plural(report.badIdFields, "ID field").c_str(),
                      report.badIdFields == 1 ? "its" : "their");
  }
  if (report.skippedTracks > 0) {
    decoded +=
        format("; %s outside the file, skipped", plural(report.skippedTracks, "track").c_str());
  }
  if (report.overBudgetTracks > 0) {
    decoded += format("; %s not read: the flux read would pass the file's size",
                      plural(report.overBudgetTracks, "track").c_str());
  }
  if (report.sectorsLeftOut > 0) {
    decoded += format("; %s left out, past the disk's tracks, sizes or bounds",
                      plural(report.sectorsLeftOut, "sector").c_str());
  }
  lines.push_back(decoded);

  std::vector<std::int32_t> quiet;
  std::int32_t fewest = 0, most = 0;
  for (const TrackReport& track : report.tracks) {
    if (track.recovered.empty() && track.unrecovered.empty()) {
      fewest = quiet.empty() || track.sectors < fewest ? track.sectors : fewest;
      most = quiet.empty() || track.sectors > most ? track.sectors : most;
      quiet.push_back(track.track);
      continue;
    }
    std::string line = format("  track %d: %d of %d good", static_cast<int>(track.track),
                              static_cast<int>(track.good), static_cast<int>(track.sectors));
    for (const Recovery& r : track.recovered) {
      line += format("; %s from revolution %d of capture track %d", idText(r.id).c_str(),
                     static_cast<int>(r.revolution), static_cast<int>(r.physicalTrack));
      if (r.badReads > 0) line += format(" after %s", plural(r.badReads, "bad read").c_str());
    }
    for (const Unrecovered& u : track.unrecovered) {
      line += format("; %s without a good copy (%s, %d agreeing on the data kept)",
                     idText(u.id).c_str(), plural(u.badReads, "bad read").c_str(),
                     static_cast<int>(u.agreeing));
    }
    lines.push_back(line);
  }
  if (!quiet.empty()) {
    const std::string each =
        fewest == most ? format("%d each", static_cast<int>(most))
                       : format("%d..%d each", static_cast<int>(fewest), static_cast<int>(most));
    lines.push_back(format("  %s %s: every sector read right at once (%s)",
                           quiet.size() == 1 ? "track" : "tracks",
                           text::numberRanges(quiet).c_str(), each.c_str()));
  }
  return lines;
}

}  // namespace flux
