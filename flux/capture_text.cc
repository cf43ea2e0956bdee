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
      scp ? format("capture: SuperCard Pro flux, version %d.%d", report.version >> 4,
                   report.version & 15)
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
