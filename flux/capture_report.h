// What decoding a flux capture found: the capture's shape, the drive's speed,
// and per track which sectors read right and where damaged ones were recovered.
#ifndef FLUX_CAPTURE_REPORT_H_
#define FLUX_CAPTURE_REPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "text/finding.h"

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

// Where one reading of a rebuilt sector came from.
struct ReadingOrigin {
  std::int32_t dump = 0;           // the input, when several are merged; 0 otherwise
  std::int32_t revolution = 0;     // from 1
  std::int32_t physicalTrack = 0;  // the capture's track
};

enum class RebuildWay {
  kReadRight,       // read right at once, once its ID field was rebuilt
  kSecondDecoding,  // one reading decoded again with other clock settings
  kVote,            // the vote byte by byte over the readings
  kSearch,          // a candidate changing the vote's least certain bytes
};

// A sector no reading gave right at once, rebuilt from its readings and
// proven by its data CRC: a good sector of the disk.
struct Rebuilt {
  SectorName id;
  RebuildWay way = RebuildWay::kVote;
  std::int32_t readings = 0;    // the readings of its data, all failing their CRC
  std::int32_t candidates = 0;  // of the search, tried
  std::int32_t ways = 0;        // tried in all, at most kMaxWaysTried
  // The readings it was rebuilt from, or the one decoded again that gave it.
  std::vector<ReadingOrigin> from;
  // When its ID field failed its CRC in every revolution: how the ID field was
  // rebuilt from its own readings (one entry; its `id` is the sector's).
  std::vector<Rebuilt> idField;
};

// One track of the disk built, by the track index its sectors' IDs name.
struct TrackReport {
  std::int32_t track = 0;
  std::int32_t sectors = 0;
  std::int32_t good = 0;
  std::vector<Recovery> recovered;
  std::vector<Rebuilt> rebuilt;  // counted in `good`
  std::vector<Unrecovered> unrecovered;
};

// What a SuperCard Pro file's extension footer says. Versions are nibbles,
// major then minor, 0 when not given; texts are printable ASCII, empty when
// absent or unreadable; times are seconds since 1970 UTC, 0 when not given.
struct CaptureFooter {
  bool present = false;
  std::int32_t applicationVersion = 0;
  std::int32_t hardwareVersion = 0;  // of the SuperCard Pro that made it
  std::int32_t firmwareVersion = 0;
  std::int32_t formatRevision = 0;          // of the file's format
  std::string manufacturer, model, serial;  // of the drive
  std::string creator, application, comments;
  std::int64_t created = 0, modified = 0;
};

// Something a KryoFlux stream file said or showed that does not fit the bytes
// read: the revolutions it touches are not used.
struct StreamFault {
  std::int32_t physicalTrack = 0;  // 2 x cylinder + head
  text::Finding what;
  std::vector<std::int32_t> revolutionsDropped;  // from 1
};

struct CaptureReport {
  CaptureFormat format = CaptureFormat::kSuperCardPro;
  // As the header stores it, or the footer's format revision when the header
  // says 0 (as some writers do) and the footer gives it.
  std::int32_t version = 0;
  bool versionFromFooter = false;
  bool hfeVersion3 = false;  // HxC images: with opcodes in the track data
  std::int32_t revolutions = 0;
  std::int32_t physicalTracks = 0;  // tracks of the capture holding flux
  // The drive's speed and the cell time found in the flux: the median of the
  // tracks holding sectors (of all tracks when none does), or as the header
  // says.
  double rpm = 0;
  double cellNs = 0;
  TrackDensity density = TrackDensity::kUnknown;
  bool checksumPresent = false;
  bool checksumGood = false;
  std::int32_t badIdFields = 0;  // ID fields failing their CRC, every revolution counted
  // Tracks whose entries or flux lie outside the file, or whose header is no
  // track header.
  std::int32_t skippedTracks = 0;
  // Tracks inside the file left unread because the flux read would pass the
  // file's size: their data is shared with tracks read before.
  std::int32_t overBudgetTracks = 0;
  // Sectors left out of the disk: their IDs name a track past the disk's 164
  // or a size code past kMaxSizeCode, or their track has no room left within
  // the D88 reader's walk bounds, or the disk within its largest size.
  std::int32_t sectorsLeftOut = 0;
  std::vector<TrackReport> tracks;  // in track order, only tracks with sectors
  CaptureFooter footer;             // SuperCard Pro only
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
