// The SCP and HFE readers on captures the tests write: the disk they build, the
// report, each sector taken from the revolution that reads it right, and
// hostile files.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "d88/byte_source.h"
#include "d88/d88_format.h"
#include "flux/capture_reader.h"
#include "testimages/d88_builder.h"
#include "testimages/flux_writer.h"

namespace {

using d88build::Bytes;
using fluxbuild::Damage;
using fluxbuild::DamageKind;
using fluxbuild::FluxOptions;
using fluxbuild::kEveryRevolution;

constexpr int kTracks = 4;

// The source ends with this call and the bytes are often a temporary, so the tests rely on the
// Capture holding its own copy of what was read.
flux::Capture readScp(const Bytes& bytes) {
  d88::MemorySource source(bytes.data(), bytes.size());
  return flux::readScp(source);
}

flux::Capture readHfe(const Bytes& bytes) {
  d88::MemorySource source(bytes.data(), bytes.size());
  return flux::readHfe(source);
}

// Looks by R alone and gives the first match, or null when the track has no such record, which the
// tests use to assert that a sector was left out. The pointer goes into `disk`, so the capture
// must outlive it.
const d88::RecordContent* findRecord(const d88::DiskContent& disk, int track, int r) {
  for (const d88::RecordContent& record : disk.tracks[track]) {
    if (record.r == r) return &record;
  }
  return nullptr;
}

// Searches by track number because report.tracks is no table indexed by track: a track without
// sectors has no entry, and null is returned for it.
const flux::TrackReport* findTrack(const flux::CaptureReport& report, int track) {
  for (const flux::TrackReport& summary : report.tracks) {
    if (summary.track == track) return &summary;
  }
  return nullptr;
}

// Every sector of `expected` stands in `disk` as a good record with its ID and
// data, in the order of the track from some sector on.
void expectSameDisk(const d88build::Disk& expected, const d88::DiskContent& disk) {
  for (int track = 0; track < d88::kTrackCount; ++track) {
    // A track the expected disk lacks counts as zero sectors, so the loop also proves that nothing
    // was decoded on tracks that should be empty.
    const auto it = expected.tracks.find(track);
    const std::size_t count = it == expected.tracks.end() ? 0 : it->second.size();
    // Guards the indexing below. A failed ASSERT leaves only this helper; the calling test runs
    // on.
    ASSERT_EQ(disk.tracks[track].size(), count) << "track " << track;
    for (std::size_t k = 0; k < count; ++k) {
      const d88::RecordContent& record = disk.tracks[track][k];
      // Turns the expected list to start where the capture's records start, given sectors numbered
      // 1, 2, 3 in order. If the first record is R 12 of 16, k = 0 gives (0 + 16 + 11) % 16 = 11,
      // which is R 12, and k = 5 gives 32 % 16 = 0, which is R 1. A record with R 0 is compared at
      // its own place.
      const d88build::Sector& sector =
          it->second[(k + (record.r == 0 ? 0 : count + disk.tracks[track][0].r - 1)) % count];
      EXPECT_EQ(record.c, sector.c) << "track " << track << " record " << k;
      EXPECT_EQ(record.h, sector.h);
      EXPECT_EQ(record.r, sector.r);
      EXPECT_EQ(record.n, sector.n);
      EXPECT_EQ(record.status, d88::kStatusGood);
      EXPECT_EQ(record.deleted, sector.deleted != 0 ? d88::kDeletedMark : 0);
      EXPECT_EQ(record.data, sector.data) << "track " << track << " R" << int(record.r);
    }
  }
}

TEST(ScpReader, ThreeRevolutionsGiveTheDiskAndAReportOfTheCapture) {
  const d88build::Disk disk = d88build::standardDisk(2, kTracks);
  const flux::Capture capture = readScp(fluxbuild::writeScp(disk));
  ASSERT_EQ(capture.status, flux::CaptureStatus::kDecoded);
  expectSameDisk(disk, capture.disk);
  EXPECT_EQ(capture.disk.mediaType, d88::kMedia2D);

  const flux::CaptureReport& report = capture.report;
  EXPECT_EQ(report.format, flux::CaptureFormat::kSuperCardPro);
  EXPECT_EQ(report.revolutions, 3);
  EXPECT_EQ(report.physicalTracks, kTracks);
  EXPECT_NEAR(report.rpm, 300, 6);
  EXPECT_NEAR(report.cellNs, 2000, 40);
  EXPECT_EQ(report.density, flux::TrackDensity::k48Tpi);
  EXPECT_TRUE(report.checksumPresent);
  EXPECT_TRUE(report.checksumGood);
  EXPECT_EQ(report.badIdFields, 0);
  ASSERT_EQ(report.tracks.size(), static_cast<std::size_t>(kTracks));
  for (const flux::TrackReport& track : report.tracks) {
    EXPECT_EQ(track.sectors, 16);
    EXPECT_EQ(track.good, 16);
    EXPECT_TRUE(track.recovered.empty()) << "track " << track.track;
    EXPECT_TRUE(track.unrecovered.empty());
  }
}

TEST(ScpReader, RecordsStandInTheOrderOfTheTrackFromTheIndex) {
  const d88build::Disk disk = d88build::standardDisk(2, 1);
  FluxOptions options;
  // The index just before R 9's ID field.
  const fluxbuild::TrackCells cells = fluxbuild::encodeTrack(disk.tracks.at(0));
  // places counts from 0, so places[8] is R 9. Going back 200 cells, 12.5 bytes at 16 cells a
  // byte, and dividing by the track's cells gives the index as a share of the track.
  options.indexAt = (cells.places[8].idCell - 200.0) / fluxbuild::kTrackCells;
  const flux::Capture capture = readScp(fluxbuild::writeScp(disk, options));
  ASSERT_EQ(capture.disk.tracks[0].size(), 16u);
  // k = 0 gives R 9, k = 7 gives R 16 and k = 8 wraps to R 1.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(capture.disk.tracks[0][k].r, (k + 8) % 16 + 1);
}

// The sector the damage strikes: track 1, R 5.
constexpr int kTrack = 1;
constexpr int kR = 5;

// One kind of damage to the sector and what the reader must make of it. The cases fill it by
// position, so a new or moved field changes every row. Damage counts revolutions from 0,
// recoveredRevolution from 1: data bad in revolution 0 is recovered in revolution 2.
struct DamageCase {
  const char* name;
  std::vector<Damage> damage;
  bool acrossIndex;  // the index falls in the sector's data field
  // False when no revolution gives the sector's ID; there is then no record, and the values below
  // do not matter.
  bool present;
  bool good;
  int recoveredRevolution;  // 0 when not listed as recovered
  // Counts reads whose ID was found but whose data was not right. A revolution with a bad ID adds
  // none: with the ID bad in the first, the sector is recovered in revolution 2 with 0 bad reads.
  int badReads;
  int agreeing;          // of an unrecovered sector, the reads agreeing on its data
  bool keptDataDamaged;  // of an unrecovered sector: the data as damaged by kData
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

Damage at(DamageKind kind, int revolution) { return Damage{kTrack, kR, revolution, kind}; }

const DamageCase kDamageCases[] = {
    {"clean", {}, false, true, true, 0, 0, 0, false},
    {"data bad in the first revolution",
     {at(DamageKind::kData, 0)},
     false,
     true,
     true,
     2,
     1,
     0,
     false},
    {"data bad in the first two",
     {at(DamageKind::kData, 0), at(DamageKind::kData, 1)},
     false,
     true,
     true,
     3,
     2,
     0,
     false},
    {"dropout in the second revolution only",
     {at(DamageKind::kDropout, 1)},
     false,
     true,
     true,
     0,
     0,
     0,
     false},
    {"data bad in every revolution",
     {at(DamageKind::kData, kEveryRevolution)},
     false,
     true,
     false,
     0,
     3,
     3,
     true},
    {"bad copies differing: the most agree",
     {at(DamageKind::kDropout, 0), at(DamageKind::kData, 1), at(DamageKind::kData, 2)},
     false,
     true,
     false,
     0,
     3,
     2,
     true},
    {"weak bits in every revolution, each read other",
     {at(DamageKind::kWeak, kEveryRevolution)},
     false,
     true,
     false,
     0,
     3,
     1,
     false},
    {"data mark lost in every revolution",
     {at(DamageKind::kDataMark, kEveryRevolution)},
     false,
     true,
     false,
     0,
     3,
     0,
     false},
    {"ID bad in the first revolution", {at(DamageKind::kId, 0)}, false, true, true, 2, 0, 0, false},
    {"ID lost in every revolution",
     {at(DamageKind::kId, kEveryRevolution)},
     false,
     false,
     false,
     0,
     0,
     0,
     false},
    {"across the index, clean", {}, true, true, true, 0, 0, 0, false},
    {"across the index, bad in the first revolution",
     {at(DamageKind::kData, 0)},
     true,
     true,
     true,
     2,
     1,
     0,
     false},
    {"across the index, bad in every revolution",
     {at(DamageKind::kData, kEveryRevolution)},
     true,
     true,
     false,
     0,
     2,
     2,
     true},
};
// A sector across the index is read twice in three revolutions: the capture
// ends inside its last copy.

class ScpDamage : public ::testing::TestWithParam<DamageCase> {};

// Damages one sector, then follows the case down: no ID means no record, a good copy must equal
// the original and be listed as recovered only if a later revolution gave it, and a sector without
// one keeps a record marked with a data error.
TEST_P(ScpDamage, EachSectorComesFromTheRevolutionThatReadsItRight) {
  const DamageCase& c = GetParam();
  const d88build::Disk disk = d88build::standardDisk(4, kTracks);
  FluxOptions options;
  options.damage = c.damage;
  if (c.acrossIndex) {
    const fluxbuild::TrackCells cells = fluxbuild::encodeTrack(disk.tracks.at(kTrack));
    // Puts the index 128 bytes into R 5's data field, at 16 cells a byte, so the field runs from
    // one revolution into the next.
    options.indexAt = (cells.places[kR - 1].dataCell + 16.0 * 128) / fluxbuild::kTrackCells;
  }
  const flux::Capture capture = readScp(fluxbuild::writeScp(disk, options));
  ASSERT_EQ(capture.status, flux::CaptureStatus::kDecoded);
  const flux::TrackReport* summary = findTrack(capture.report, kTrack);
  ASSERT_NE(summary, nullptr);
  const d88::RecordContent* record = findRecord(capture.disk, kTrack, kR);
  const Bytes& original = d88build::findSector(disk, kTrack, kR)->data;

  EXPECT_EQ(summary->sectors, c.present ? 16 : 15);
  // The ?: binds last: a sector that is good, or not there at all, leaves good equal to sectors
  // (16 of 16, or 15 of 15). Only one kept without a good copy gives 15 of 16.
  EXPECT_EQ(summary->good, c.good || !c.present ? summary->sectors : summary->sectors - 1);
  if (!c.present) {
    EXPECT_EQ(record, nullptr);
    EXPECT_TRUE(summary->unrecovered.empty());
    EXPECT_EQ(capture.report.badIdFields, 3);
    return;
  }
  ASSERT_NE(record, nullptr);
  if (c.good) {
    EXPECT_EQ(record->status, d88::kStatusGood);
    EXPECT_EQ(record->data, original);
    EXPECT_TRUE(summary->unrecovered.empty());
    if (c.recoveredRevolution == 0) {
      EXPECT_TRUE(summary->recovered.empty());
    } else {
      ASSERT_EQ(summary->recovered.size(), 1u);
      EXPECT_EQ(summary->recovered[0].id.r, kR);
      EXPECT_EQ(summary->recovered[0].revolution, c.recoveredRevolution);
      EXPECT_EQ(summary->recovered[0].physicalTrack, kTrack);
      EXPECT_EQ(summary->recovered[0].badReads, c.badReads);
    }
  } else {
    EXPECT_EQ(record->status, d88::kStatusDataError);
    ASSERT_EQ(summary->unrecovered.size(), 1u);
    EXPECT_EQ(summary->unrecovered[0].id.r, kR);
    EXPECT_EQ(summary->unrecovered[0].badReads, c.badReads);
    EXPECT_EQ(summary->unrecovered[0].agreeing, c.agreeing);
    Bytes damaged = original;
    // Must match what the writer does to a sector struck by kData, or the comparison below fails.
    damaged[7] ^= 0x5A;
    // Weak bits, with no two reads alike, fall through both branches: which read is kept is left
    // open.
    if (c.keptDataDamaged) {
      EXPECT_EQ(record->data, damaged);
    } else if (c.agreeing == 0) {
      // No data field read at all: the sector's size of zeros.
      EXPECT_EQ(record->data, Bytes(original.size(), 0));
    }
  }
  // The other sectors read right from the first revolution.
  for (const d88::RecordContent& other : capture.disk.tracks[kTrack]) {
    if (other.r != kR) {
      EXPECT_EQ(other.status, d88::kStatusGood) << "R" << int(other.r);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScpDamage, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                           // gtest takes only letters, digits and underscores in these names, so
                           // "data bad in the first two" becomes databadinthefirsttwo. Case names
                           // must still differ once spaces and punctuation are gone.
                           std::string name;
                           for (const char* p = info.param.name; *p != '\0'; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

TEST(ScpReader, DeletedDataMarkIsKept) {
  d88build::Disk disk = d88build::standardDisk(5, 2);
  d88build::findSector(disk, 1, 7)->deleted = d88::kDeletedMark;
  const flux::Capture capture = readScp(fluxbuild::writeScp(disk));
  const d88::RecordContent* record = findRecord(capture.disk, 1, 7);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->deleted, d88::kDeletedMark);
  EXPECT_EQ(record->status, d88::kStatusGood);
  EXPECT_EQ(findRecord(capture.disk, 1, 8)->deleted, 0);
}

TEST(ScpReader, SectorsNamingNoTrackOrSizeOfTheDiskAreLeftOut) {
  d88build::Disk disk = d88build::standardDisk(5, 2);
  d88build::findSector(disk, 1, 4)->n = 7;   // 16 KiB: no D88 record of this disk holds it
  d88build::findSector(disk, 1, 5)->c = 90;  // track 181: past the track table
  const flux::Capture capture = readScp(fluxbuild::writeScp(disk));
  EXPECT_EQ(capture.report.sectorsLeftOut, 2);
  EXPECT_EQ(capture.disk.tracks[1].size(), 14u);
  EXPECT_EQ(findRecord(capture.disk, 1, 4), nullptr);
  EXPECT_EQ(findRecord(capture.disk, 1, 5), nullptr);
  EXPECT_EQ(findTrack(capture.report, 1)->sectors, 14);
}

TEST(ScpReader, DrivesAt360RpmAndWith80CylindersGiveTheSameDisk) {
  const d88build::Disk disk = d88build::standardDisk(6, kTracks);
  FluxOptions fast;
  fast.driveRpm = 360;
  const flux::Capture atFast = readScp(fluxbuild::writeScp(disk, fast));
  expectSameDisk(disk, atFast.disk);
  EXPECT_NEAR(atFast.report.rpm, 360, 7);
  EXPECT_NEAR(atFast.report.cellNs, 2000 * 300.0 / 360, 35);

  FluxOptions fine;
  fine.cylinders80 = true;
  fine.indexAt = 0.81;
  const flux::Capture atFine = readScp(fluxbuild::writeScp(disk, fine));
  expectSameDisk(disk, atFine.disk);
  EXPECT_EQ(atFine.report.density, flux::TrackDensity::k96Tpi);
  // Each cylinder is seen at two positions, giving 8 physical tracks, while the disk still comes
  // out with its 4.
  EXPECT_EQ(atFine.report.physicalTracks, 2 * kTracks);
  for (const flux::TrackReport& track : atFine.report.tracks) EXPECT_EQ(track.good, 16);
}

TEST(ScpReader, EightBitValuesInCoarserTicksGiveTheSameDisk) {
  const d88build::Disk disk = d88build::standardDisk(7, 2);
  FluxOptions options;
  options.scpValueBits = 8;
  // An 8-bit value ends at 255, while the longest regular MFM gap, 4 cells or 8000 ns, is 320
  // ticks of 25 ns. Coarser ticks bring it within one value.
  options.scpResolution = 1;
  const flux::Capture capture = readScp(fluxbuild::writeScp(disk, options));
  ASSERT_EQ(capture.status, flux::CaptureStatus::kDecoded);
  expectSameDisk(disk, capture.disk);
  EXPECT_NEAR(capture.report.rpm, 300, 6);
  EXPECT_NEAR(capture.report.cellNs, 2000, 40);
}

TEST(ScpReader, ASectorBadOnOnePhysicalCylinderComesFromTheOther) {
  // On an 80-cylinder drive the disk's cylinder 0 is seen at physical
  // cylinders 0 and 1: track 1 as the capture's tracks 1 and 3.
  const d88build::Disk disk = d88build::standardDisk(6, 2);
  FluxOptions options;
  options.cylinders80 = true;
  options.revolutions = 2;
  Damage bad{1, 3, kEveryRevolution, DamageKind::kData};
  // Limits the damage to the capture's track 1. Its track 3, the same disk track seen one position
  // further in, stays readable.
  bad.physicalTrack = 1;
  options.damage = {bad};
  const flux::Capture capture = readScp(fluxbuild::writeScp(disk, options));
  const d88::RecordContent* record = findRecord(capture.disk, 1, 3);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->status, d88::kStatusGood);
  EXPECT_EQ(record->data, d88build::findSector(disk, 1, 3)->data);
  const flux::TrackReport* summary = findTrack(capture.report, 1);
  ASSERT_NE(summary, nullptr);
  ASSERT_EQ(summary->recovered.size(), 1u);
  EXPECT_EQ(summary->recovered[0].physicalTrack, 3);
  EXPECT_EQ(summary->recovered[0].revolution, 1);
  // Both revolutions of capture track 1 count as bad reads, though the good copy comes from the
  // first revolution of capture track 3.
  EXPECT_EQ(summary->recovered[0].badReads, 2);
}

TEST(HfeReader, OneRevolutionOfCellsGivesTheDisk) {
  const d88build::Disk disk = d88build::standardDisk(8, kTracks);
  FluxOptions options;
  // The track's start falls in R 12's data field.
  const fluxbuild::TrackCells cells = fluxbuild::encodeTrack(disk.tracks.at(0));
  // 200 bytes into R 12's data field. With a single revolution the field exists only as a piece at
  // the track's end and one at its start, so the reader has to join them for expectSameDisk to
  // pass.
  options.indexAt = (cells.places[11].dataCell + 16.0 * 200) / fluxbuild::kTrackCells;
  const flux::Capture capture = readHfe(fluxbuild::writeHfe(disk, options));
  ASSERT_EQ(capture.status, flux::CaptureStatus::kDecoded);
  expectSameDisk(disk, capture.disk);
  EXPECT_EQ(capture.report.format, flux::CaptureFormat::kHxc);
  EXPECT_EQ(capture.report.revolutions, 1);
  EXPECT_EQ(capture.report.physicalTracks, kTracks);
  EXPECT_NEAR(capture.report.cellNs, 2000, 1);
  EXPECT_EQ(capture.report.rpm, 300);
}

TEST(ScpReader, UnformattedTracksPastTheDiskLeaveTheSpeedAndCellTimeAlone) {
  // A 360 rpm capture whose four tracks past the disk show revolutions as at
  // 120 rpm and flux of no format.
  const d88build::Disk disk = d88build::standardDisk(6, kTracks);
  FluxOptions options;
  options.driveRpm = 360;
  options.unformattedTracks = 4;
  options.unformattedRpm = 120;
  const flux::Capture capture = readScp(fluxbuild::writeScp(disk, options));
  expectSameDisk(disk, capture.disk);
  EXPECT_EQ(capture.report.physicalTracks, 2 * kTracks);
  // Half of the 8 tracks turn at 120 rpm, so a mean over all would be (4 * 360 + 4 * 120) / 8 =
  // 240. The narrow margin holds only if the unformatted ones are left out.
  EXPECT_NEAR(capture.report.rpm, 360, 2);
  EXPECT_NEAR(capture.report.cellNs, 2000 * 300.0 / 360, 20);
}

TEST(HfeReader, WithoutASpeedInTheHeaderTheTracksHoldingSectorsGiveIt) {
  FluxOptions options;
  // Zero stands for no speed given, which makes the reader work it out from the tracks.
  options.hfeHeaderRpm = 0;
  options.unformattedTracks = 2;
  options.unformattedRpm = 216.2;  // longer tracks than the disk's
  const flux::Capture capture =
      readHfe(fluxbuild::writeHfe(d88build::standardDisk(8, kTracks), options));
  EXPECT_EQ(capture.report.physicalTracks, kTracks + 4);
  // The unformatted tracks count as physical ones but get no entry in the report.
  EXPECT_EQ(capture.report.tracks.size(), static_cast<std::size_t>(kTracks));
  EXPECT_DOUBLE_EQ(capture.report.rpm, 300);

  // No track holding sectors: the median of them all.
  const flux::Capture blank = readHfe(fluxbuild::writeHfe(d88build::Disk(), options));
  EXPECT_TRUE(blank.report.tracks.empty());
  EXPECT_NEAR(blank.report.rpm, 216.2, 0.1);
}

TEST(HfeReader, ADamagedSectorHasNoGoodCopy) {
  const d88build::Disk disk = d88build::standardDisk(8, 2);
  FluxOptions options;
  // Revolution 0 is the only one the HFE capture has, so this damage is as lasting as
  // kEveryRevolution on the next line.
  options.damage = {Damage{0, 2, 0, DamageKind::kData},
                    Damage{1, 9, kEveryRevolution, DamageKind::kId}};
  const flux::Capture capture = readHfe(fluxbuild::writeHfe(disk, options));
  const d88::RecordContent* record = findRecord(capture.disk, 0, 2);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->status, d88::kStatusDataError);
  // Bad data still leaves a marked record; a lost ID leaves none, as nothing names the sector.
  EXPECT_EQ(findRecord(capture.disk, 1, 9), nullptr);
  EXPECT_EQ(capture.report.badIdFields, 1);
  ASSERT_EQ(capture.report.tracks.size(), 2u);
  ASSERT_EQ(capture.report.tracks[0].unrecovered.size(), 1u);
  EXPECT_EQ(capture.report.tracks[0].unrecovered[0].badReads, 1);
  EXPECT_EQ(capture.report.tracks[1].sectors, 15);
}

// Hostile and odd files.

void putLe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  // Lowest byte first: 0x12345678 is stored as 78 56 34 12. It overwrites and does not grow the
  // buffer, so at + 3 must already lie inside it.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(ScpReader, HeadersThatDoNotFitAreRefused) {
  const Bytes good = fluxbuild::writeScp(d88build::standardDisk(1, 1));
  // Cut off inside the header but with its signature whole, hence malformed; the two-letter file
  // below lacks part of the signature and counts as no capture.
  EXPECT_EQ(readScp(Bytes(good.begin(), good.begin() + 100)).status,
            flux::CaptureStatus::kMalformed);
  EXPECT_EQ(readScp(Bytes{'S', 'C'}).status, flux::CaptureStatus::kNotCapture);
  // Long enough for the header and the track table, 16 + 4 * 168 = 688 bytes, so it is refused for
  // its missing signature and not its length.
  EXPECT_EQ(readScp(Bytes(800, 0)).status, flux::CaptureStatus::kNotCapture);
  Bytes noRevolutions = good;
  noRevolutions[5] = 0;
  EXPECT_EQ(readScp(noRevolutions).status, flux::CaptureStatus::kMalformed);
  Bytes oddWidth = good;
  oddWidth[9] = 12;
  EXPECT_EQ(readScp(oddWidth).status, flux::CaptureStatus::kUnsupported);
}

TEST(ScpReader, TracksOutsideTheFileAreSkippedAndTheRestRead) {
  const d88build::Disk disk = d88build::standardDisk(1, 3);
  Bytes bytes = fluxbuild::writeScp(disk);
  // Track 0 beyond the end; track 1's first revolution claiming more flux than
  // the file holds; the checksum no longer matching.
  putLe32(bytes, 0x10, static_cast<std::uint32_t>(bytes.size()) + 10);
  // The table of track offsets starts at 0x10 with 4 bytes a track, so track 1's entry is at 0x14.
  const std::uint32_t track1 = d88::decodeLe32(bytes.data() + 0x14);
  // Past the track header's first 4 bytes and the revolution's 4-byte time lies its count of flux
  // values.
  putLe32(bytes, track1 + 4 + 4, 0xFFFFFFFFu);
  const flux::Capture capture = readScp(bytes);
  ASSERT_EQ(capture.status, flux::CaptureStatus::kDecoded);
  EXPECT_EQ(capture.report.skippedTracks, 2);
  EXPECT_EQ(capture.report.physicalTracks, 1);
  EXPECT_FALSE(capture.report.checksumGood);
  EXPECT_TRUE(capture.disk.tracks[0].empty());
  EXPECT_TRUE(capture.disk.tracks[1].empty());
  EXPECT_EQ(capture.disk.tracks[2].size(), 16u);
}

TEST(ScpReader, RevolutionsSharingTheirFluxReadNoMoreThanTheFile) {
  // One track of 255 revolutions, each pointing at the same 512 KiB of flux.
  Bytes bytes(0x10 + 4 * 168, 0);
  std::memcpy(bytes.data(), "SCP", 3);
  bytes[5] = 255;
  const std::size_t header = bytes.size();
  putLe32(bytes, 0x10, static_cast<std::uint32_t>(header));
  // 4 bytes of track header, then 12 for each revolution: time, value count and offset.
  bytes.resize(header + 4 + 12 * 255, 0);
  std::memcpy(bytes.data() + header, "TRK", 3);
  const std::size_t data = bytes.size();
  bytes.resize(data + (512 << 10), 0x51);
  for (int r = 0; r < 255; ++r) {
    putLe32(bytes, header + 4 + 12 * r, 80000000);
    // Counts 16-bit values, not bytes: 256 Ki of them fill the 512 KiB.
    putLe32(bytes, header + 8 + 12 * r, 256 << 10);
    // The offset runs from the track's header, not from the file's start. Every entry gets the
    // same one, so reading them all would take 255 * 512 KiB, or 127.5 MiB, out of a file little
    // over 512 KiB.
    putLe32(bytes, header + 12 + 12 * r, static_cast<std::uint32_t>(data - header));
  }
  const auto start = std::chrono::steady_clock::now();
  const flux::Capture capture = readScp(bytes);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(capture.status, flux::CaptureStatus::kDecoded);
  // The flux lies inside the file: the track is left unread for the budget.
  EXPECT_EQ(capture.report.skippedTracks, 0);
  EXPECT_EQ(capture.report.overBudgetTracks, 1);
  EXPECT_LT(seconds, 2.0);
}

TEST(ScpReader, FluxWithoutSyncsYieldsNoSectors) {
  // A million transitions at random, every track: nothing to find, in bounded time.
  Bytes bytes(0x10 + 4 * 168, 0);
  std::memcpy(bytes.data(), "SCP", 3);
  bytes[5] = 1;
  bytes[7] = 1;
  std::uint32_t state = 12345;
  for (int track = 0; track < 2; ++track) {
    // Noted as an offset, since bytes grows afterwards and a pointer into it might not survive.
    const std::size_t header = bytes.size();
    putLe32(bytes, 0x10 + 4 * track, static_cast<std::uint32_t>(header));
    bytes.resize(header + 16, 0);
    std::memcpy(bytes.data() + header, "TRK", 3);
    bytes[header + 3] = static_cast<std::uint8_t>(track);
    putLe32(bytes, header + 4, 8000000);
    putLe32(bytes, header + 8, 1000000);
    putLe32(bytes, header + 12, 16);
    for (int i = 0; i < 1000000; ++i) {
      state = state * 1103515245u + 12345u;
      // Gives 60 to 459 ticks. The low bits of such a generator repeat quickly, so the upper 16
      // are used.
      const std::uint32_t value = 60 + (state >> 16) % 400;
      // Flux values are stored high byte first, unlike the header's fields: 459 goes out as 01 CB.
      bytes.push_back(static_cast<std::uint8_t>(value >> 8));
      bytes.push_back(static_cast<std::uint8_t>(value));
    }
  }
  const flux::Capture capture = readScp(bytes);
  EXPECT_EQ(capture.status, flux::CaptureStatus::kDecoded);
  EXPECT_EQ(capture.report.physicalTracks, 2);
  EXPECT_TRUE(capture.report.tracks.empty());
}

TEST(HfeReader, HeadersThatDoNotFitAreRefused) {
  const Bytes good = fluxbuild::writeHfe(d88build::standardDisk(1, 4));
  Bytes noTracks = good;
  noTracks[9] = 0;
  EXPECT_EQ(readHfe(noTracks).status, flux::CaptureStatus::kMalformed);
  Bytes listBeyond = good;
  // The track list's own offset, now 0xFFFF, points past the file: no track can be found, so the
  // whole file is refused. Further down, one bad entry in the list costs only what that entry
  // covers.
  listBeyond[0x12] = 0xFF;
  listBeyond[0x13] = 0xFF;
  EXPECT_EQ(readHfe(listBeyond).status, flux::CaptureStatus::kMalformed);
  // Ten bytes still hold the 8-letter signature, so this is a broken HFE file and not a foreign
  // one.
  EXPECT_EQ(readHfe(Bytes(good.begin(), good.begin() + 10)).status,
            flux::CaptureStatus::kMalformed);
  EXPECT_EQ(readHfe(Bytes(600, 0)).status, flux::CaptureStatus::kNotCapture);
  Bytes trackBeyond = good;
  trackBeyond[512] = 0xF0;
  trackBeyond[513] = 0xFF;
  const flux::Capture skipped = readHfe(trackBeyond);
  EXPECT_EQ(skipped.status, flux::CaptureStatus::kDecoded);
  EXPECT_EQ(skipped.report.skippedTracks, 1);
  EXPECT_TRUE(skipped.disk.tracks[0].empty());
  // One entry of the list covers both sides of a cylinder, so tracks 0 and 1 share the bad one and
  // track 2 is the first left.
  EXPECT_EQ(skipped.disk.tracks[2].size(), 16u);
}

}  // namespace

namespace {

TEST(HfeReader, VersionThreeOpcodesGiveTheDiskFromItsIndex) {
  const d88build::Disk disk = d88build::standardDisk(3, kTracks);
  FluxOptions options;
  options.hfeVersion3 = true;
  options.indexAt = 0.42;
  options.damage = {Damage{1, 6, 0, DamageKind::kData}};
  const Bytes bytes = fluxbuild::writeHfe(disk, options);
  ASSERT_EQ(std::memcmp(bytes.data(), "HXCHFEV3", 8), 0);
  const flux::Capture capture = readHfe(bytes);
  ASSERT_EQ(capture.status, flux::CaptureStatus::kDecoded);
  EXPECT_TRUE(capture.report.hfeVersion3);
  EXPECT_NEAR(capture.report.cellNs, 2000, 20);
  EXPECT_NEAR(capture.report.rpm, 300, 0.5);
  const flux::TrackReport* damaged = findTrack(capture.report, 1);
  ASSERT_NE(damaged, nullptr);
  ASSERT_EQ(damaged->unrecovered.size(), 1u);
  EXPECT_EQ(damaged->unrecovered[0].id.r, 6);
  // The records stand from the index: the first is the one after it.
  const d88::RecordContent* first = &capture.disk.tracks[0][0];
  EXPECT_GT(first->r, 1);
  // expectSameDisk wants each sector good, so the damage goes; version 3 and the index position
  // stay in options.
  options.damage.clear();
  expectSameDisk(disk, readHfe(fluxbuild::writeHfe(disk, options)).disk);
}

TEST(HfeReader, VersionThreeWithoutOpcodesReadsAsVersionOne) {
  const d88build::Disk disk = d88build::standardDisk(1, kTracks);
  Bytes v3 = fluxbuild::writeHfe(disk);
  // Only the signature changes; the cells stay as written. They cannot be taken for opcodes: an
  // opcode starts with four ones in a row, and MFM never puts two ones side by side.
  std::memcpy(v3.data(), "HXCHFEV3", 8);
  const flux::Capture capture = readHfe(v3);
  ASSERT_EQ(capture.status, flux::CaptureStatus::kDecoded);
  expectSameDisk(disk, capture.disk);
  EXPECT_NEAR(capture.report.rpm, 300, 0.5);
}

TEST(HfeReader, VersionThreeOpcodesCutShortAreReadNoFurther) {
  // A side of opcodes alone, each last one missing its argument.
  Bytes bytes = fluxbuild::writeHfe(d88build::standardDisk(1, 2));
  std::memcpy(bytes.data(), "HXCHFEV3", 8);
  const std::uint8_t opcodes[] = {0x4F, 0xCF, 0x0F, 0x2F, 0x8F, 0x4F, 0x00, 0xCF};
  // Starts at 1024 to leave the header and the track list at 512 as they are. The 8 bytes repeat,
  // and as 1024 % 8 is 0 the first one written is opcodes[0].
  for (std::size_t i = 1024; i < bytes.size(); ++i) bytes[i] = opcodes[i % sizeof opcodes];
  const flux::Capture capture = readHfe(bytes);
  EXPECT_EQ(capture.status, flux::CaptureStatus::kDecoded);
  EXPECT_TRUE(capture.report.tracks.empty());
}

}  // namespace
