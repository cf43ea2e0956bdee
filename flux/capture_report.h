// What decoding a flux capture found: the capture's shape, the drive's speed,
// and per track which sectors read right and where damaged ones were recovered.
#ifndef FLUX_CAPTURE_REPORT_H_
#define FLUX_CAPTURE_REPORT_H_

#include <cstdint>
#include <string>
#include <vector>

namespace flux {

enum class CaptureFormat { kSuperCardPro, kHxc, kKryoFlux };

enum class TrackDensity { kUnknown, k48Tpi, k96Tpi };

struct SectorName {
  std::uint8_t c = 0, h = 0, r = 0, n = 0;
};

// A sector whose first good copy came after a bad read, or only in a later
// revolution than the first.
struct Recovery {
  SectorName id;
  std::int32_t revolution = 0;     // from 1
  std::int32_t physicalTrack = 0;  // the capture's track that gave it
  std::int32_t badReads = 0;       // reads of its data that failed their CRC before it
};

// A sector seen by its ID but never read right.
struct Unrecovered {
  SectorName id;
  std::int32_t badReads = 0;  // reads of its data, all failing their CRC
  std::int32_t agreeing = 0;  // of them, how many gave the data kept
};

// One track of the disk built, by the track index its sectors' IDs name.
struct TrackReport {
  std::int32_t track = 0;
  std::int32_t sectors = 0;
  std::int32_t good = 0;
  std::vector<Recovery> recovered;
  std::vector<Unrecovered> unrecovered;
};

// Something a KryoFlux stream file said or showed that does not fit the bytes
// read: the revolutions it touches are not used.
struct StreamFault {
  std::int32_t physicalTrack = 0;  // 2 x cylinder + head
  std::string what;
  std::vector<std::int32_t> revolutionsDropped;  // from 1
};

struct CaptureReport {
  CaptureFormat format = CaptureFormat::kSuperCardPro;
  std::int32_t version = 0;  // as the header stores it
  bool hfeVersion3 = false;  // HxC images: with opcodes in the track data
  std::int32_t revolutions = 0;
  std::int32_t physicalTracks = 0;  // tracks of the capture holding flux
  double rpm = 0;     // the drive's speed: from the index pulses, or as the header says
  double cellNs = 0;  // the mean cell time found in the flux
  TrackDensity density = TrackDensity::kUnknown;
  bool checksumPresent = false;
  bool checksumGood = false;
  std::int32_t badIdFields = 0;    // ID fields failing their CRC, every revolution counted
  std::int32_t skippedTracks = 0;  // tracks whose entries lie outside the file or overlap
  // Sectors left out of the disk: their IDs name a track past the disk's 164
  // or a size code past kMaxSizeCode, or their track has no room left within
  // the D88 reader's walk bounds, or the disk within its largest size.
  std::int32_t sectorsLeftOut = 0;
  std::vector<TrackReport> tracks;  // in track order, only tracks with sectors
  // KryoFlux stream sets: the fewest revolutions of a track (revolutions holds
  // the most), the sample clock and where it came from, the tracks whose
  // stream ended well, the tracks the set's names leave out, and the faults.
  std::int32_t fewestRevolutions = 0;
  double sampleClockHz = 0;
  bool sampleClockGiven = false;
  std::int32_t streamsEndedWell = 0;
  std::vector<std::int32_t> missingTracks;
  std::vector<StreamFault> streamFaults;
};

}  // namespace flux

#endif  // FLUX_CAPTURE_REPORT_H_
