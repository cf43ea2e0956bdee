// Writes flux captures of D88 disks for the tests: each track encoded as a
// drive writes double-density MFM, then the flux a drive reading it would
// capture, with each transition's own jitter, a slowly drifting speed, the index
// anywhere on the track and damage where asked.
#ifndef TOOLS_FLUX_WRITER_H_
#define TOOLS_FLUX_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "testimages/d88_builder.h"

namespace fluxbuild {

using d88build::Bytes;

// Cells of a double-density track at 300 rpm: 2 µs each, 200 ms a revolution.
constexpr int kTrackCells = 100000;
constexpr double kCellNs = 2000.0;

enum class DamageKind {
  kData,      // a data byte read wrong: the data CRC fails
  kId,        // an ID byte read wrong: the ID CRC fails
  kDropout,   // no flux for a stretch of the data field
  kDataMark,  // the data field's mark read wrong: no data field follows the ID
  kWeak,      // weak bits: flux at random through a stretch of the data field,
              // other in each revolution
};

// Revolution of a Damage that stands for every revolution.
constexpr int kEveryRevolution = -1;

struct Damage {
  int track = 0;  // the disk's track index, 2C + H
  int r = 1;
  int revolution = 0;  // of the capture, from 0, or kEveryRevolution
  DamageKind kind = DamageKind::kData;
  int physicalTrack = -1;  // of the capture's tracks showing the disk's track, only this one
};

// An SCP extension footer: written at the file's end, with the header's footer
// flag set and its version 0, as some writers do.
struct ScpFooter {
  bool write = false;
  std::uint8_t applicationVersion = 0x17;
  std::uint8_t hardwareVersion = 0;
  std::uint8_t firmwareVersion = 0;
  std::uint8_t formatRevision = 0x24;
  std::string manufacturer, model, serial, creator, application = "Test Writer", comments;
  std::int64_t created = 1700000000;  // 2023-11-14 22:13:20 UTC
  std::int64_t modified = 0;
};

// A worn disk: a share of its sectors damaged in every revolution, each
// revolution in its own places.
enum class WearKind {
  kScattered,  // LEVEL transitions of the data field lost or moved by a cell
  kNoisy,      // a stretch of 8 x LEVEL bytes of the data field with heavy timing error
  kRandom,     // LEVEL stretches of 6 bytes that read at random, at the same place each time
};

struct Wear {
  WearKind kind = WearKind::kScattered;
  int level = 1;  // 1 to 3
  double share = 0.1;
  std::uint32_t seed = 1;
  bool idField = false;  // the ID field worn instead of the data field
  // A later capture of the same worn disk: the same sectors worn, each
  // revolution in places of its own; 0 for the first.
  std::uint32_t pass = 0;
};

// Whether the wear strikes the sector R of the disk's track.
bool worn(const Wear& wear, int diskTrack, int r);

struct FluxOptions {
  int revolutions = 3;
  double driveRpm = 300;     // a 360 rpm drive turns the 300 rpm disk faster
  double driftShare = 0.01;  // the speed wanders by up to this share, slowly
  double jitterNs = 150;     // each transition early or late by up to this
  double indexAt = 0.37;     // where on the written track the index pulse falls
  bool cylinders80 = false;  // an 80-cylinder drive: each disk cylinder twice
  std::vector<Damage> damage;
  std::vector<Wear> wear;  // SCP and KryoFlux only
  std::uint32_t seed = 1;
  // SCP only: bits a flux value (16 or 8), and the resolution byte: ticks of
  // 25 ns x (resolution + 1).
  int scpValueBits = 16;
  int scpResolution = 0;
  ScpFooter scpFooter;
  // Capture tracks (SCP) or cylinders (HFE) past the disk's last, as a drive
  // stepping on past the disk reads them: flux of no format, with no sync;
  // their revolutions (SCP) or their length (HFE) as at this speed, 0 for the
  // drive's.
  int unformattedTracks = 0;
  double unformattedRpm = 0;
  // HFE only: the speed the header names (some writers leave it 0).
  int hfeHeaderRpm = 300;
  // HFE only: version 3, its opcodes in the track data (the bit rate at the
  // start, the index where it falls, NOPs, a SKIPBITS and a RAND in the gap
  // after the last sector).
  bool hfeVersion3 = false;
};

// Where a sector's fields begin in the cells of its track.
struct SectorPlace {
  int r = 0;
  int idCell = 0;    // the first cell of the ID field's sync
  int dataCell = 0;  // the first cell of the data field's sync
};

struct TrackCells {
  std::vector<std::uint8_t> cells;  // kTrackCells cells, 1 for a transition
  std::vector<SectorPlace> places;
};

// The track as written from its index: gaps, syncs, ID fields and data fields
// with their CRCs; a sector whose `deleted` is set gets the deleted data mark.
// The sectors named in `damage` (their revolution is not looked at) are
// damaged as it says; weak bits come out as `noise` (any number) picks them.
TrackCells encodeTrack(const std::vector<d88build::Sector>& sectors,
                       const std::vector<Damage>& damage = {}, std::uint32_t noise = 0);

// One physical track's capture: flux intervals in `tickNs` ticks, the first
// counted from the first index pulse, and the ticks of every index pulse.
struct TrackCapture {
  std::vector<std::uint32_t> intervals;
  std::vector<std::uint64_t> indexTicks;  // revolutions + 1 entries, from 0
};
TrackCapture captureTrack(const d88build::Disk& disk, int diskTrack, int physicalTrack,
                          const FluxOptions& options, double tickNs, std::uint32_t seed);

// A SuperCard Pro capture of the disk's tracks 0 .. last, then any unformatted
// tracks, 25 ns ticks.
Bytes writeScp(const d88build::Disk& disk, const FluxOptions& options = {});

// An HxC version 1 image of the disk: one revolution of cells a track, written
// from where options.indexAt puts the index (in version 3, from the start of
// the written track, with the index opcode where it falls), then any
// unformatted cylinders; damage of revolution 0 or every revolution applies.
Bytes writeHfe(const d88build::Disk& disk, const FluxOptions& options = {});

}  // namespace fluxbuild

#endif  // TOOLS_FLUX_WRITER_H_
