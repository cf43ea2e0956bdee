// KryoFlux stream files: the blocks of one stream, the sets the tests' writer
// writes read with their faults, hostile streams and sets, and the programs
// naming a set by one of its files or by its folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "d88/byte_source.h"
#include "flux/capture_reader.h"
#include "flux/kryoflux_stream.h"
#include "flux/stream_set.h"
#include "testimages/d88_builder.h"
#include "testimages/stream_writer.h"
#include "tests/finding_support.h"
#include "tests/test_support.h"

namespace {

using d88build::Bytes;
using fluxbuild::Damage;
using fluxbuild::DamageKind;
using fluxbuild::NamedFile;
using fluxbuild::StreamOptions;
using testing_support::english;
using testing_support::ScopedTempDir;

// Builds the in-memory set that the set tests read. The cylinder and head come from each file's
// name, and the prefix is parsed but dropped. A name that does not parse is reported with
// EXPECT_TRUE, because gtest's ASSERT macros cannot be used in a function that returns a value.
flux::StreamSetSource setSource(const std::vector<NamedFile>& files) {
  std::vector<flux::StreamFile> members;
  for (const NamedFile& file : files) {
    std::string prefix;
    flux::StreamFile member;
    EXPECT_TRUE(flux::parseStreamFileName(file.name, &prefix, &member.cylinder, &member.head));
    member.source = std::make_unique<d88::OwnedMemorySource>(file.bytes);
    member.size = static_cast<std::int64_t>(file.bytes.size());
    members.push_back(std::move(member));
  }
  return flux::StreamSetSource(std::move(members));
}

flux::Capture readSet(const std::vector<NamedFile>& files) {
  flux::StreamSetSource source = setSource(files);
  return flux::readKryoFlux(source);
}

// Frames a body as an out-of-band block: 0x0D, the type, then the body's length in two bytes, low
// byte first. Three le32s values give 12 bytes and so the header 0D 02 0C 00 for type 2. The
// length field holds 16 bits, so a body must stay below 65,536 bytes.
Bytes outOfBand(std::uint8_t type, const Bytes& body) {
  Bytes block = {0x0D, type, static_cast<std::uint8_t>(body.size()),
                 static_cast<std::uint8_t>(body.size() >> 8)};
  block.insert(block.end(), body.begin(), body.end());
  return block;
}

// Writes each value as four bytes, lowest first, whatever the byte order of the host: 0x50 becomes
// 50 00 00 00.
Bytes le32s(std::initializer_list<std::uint32_t> values) {
  Bytes out;
  for (const std::uint32_t v : values) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Written out by hand because outOfBand would put the body's true length in the last two bytes,
// while here they are 0x0D as well and no body follows.
const Bytes kEof = {0x0D, 0x0D, 0x0D, 0x0D};

TEST(KryoFluxStream, EveryKindOfBlockGivesItsValueAndTheIndexFallsWhereItsPositionSays) {
  // Positions: 0 Flux1 0x20; 1 Flux2 0x0123; 3 Nop1; 4 Nop2; 6 Nop3; 9 Ovl16;
  // 10 Flux3 0x0456 (0x10456 with the overflow); 13 Flux1 0x30; 14 Flux2 of 5;
  // 16 Flux1 0x40; 17 end.
  const Bytes flux = {0x20, 0x01, 0x23, 0x08, 0x09, 0x00, 0x0A, 0x00, 0x00,
                      0x0B, 0x0C, 0x04, 0x56, 0x30, 0x00, 0x05, 0x40};
  // Only flux bytes advance the stream position, so the blocks of type 1 and 3 give 3 and 17, the
  // flux bytes before them. An index block holds a position, the sample ticks past the transition
  // before it, and an index clock value. The two bytes after kEof must raise no fault.
  const Bytes stream =
      join({outOfBand(4, Bytes{'s', 'c', 'k', '=', '2', '0', '0', '0', '0', '0', '0', '.', '5', 0}),
            Bytes(flux.begin(), flux.begin() + 3), outOfBand(1, le32s({3, 0})),
            Bytes(flux.begin() + 3, flux.end()), outOfBand(2, le32s({1, 7, 100})),
            // among the NOPs before the Ovl16: of the Flux3's transition
            outOfBand(2, le32s({6, 0x50, 200})), outOfBand(2, le32s({16, 2, 300})),
            outOfBand(3, le32s({17, 0})), kEof, Bytes{0xFF, 0xFF}});
  const flux::StreamTrack track = flux::readKryoFluxStream(stream.data(), stream.size());
  // gtest evaluates the streamed message only when the check fails, so faults[0] is read only when
  // there is a fault.
  EXPECT_TRUE(track.faults.empty()) << english(track.faults[0].what);
  EXPECT_DOUBLE_EQ(track.sampleClockHz, 2000000.5);
  EXPECT_TRUE(track.sampleClockGiven);
  EXPECT_TRUE(track.endSeen);
  // Three index pulses bound two revolutions.
  EXPECT_EQ(track.revolutions, 2);
  // Index times 0x20 + 7, 0x20 + 0x123 + 0x50, 0x20 + 0x123 + 0x10456 + 0x30 + 5 + 2.
  const std::uint64_t first = 0x27, second = 0x20 + 0x123 + 0x50,
                      third = 0x20 + 0x123 + 0x10456 + 0x30 + 5 + 2;
  // Times are counted from the first index, which therefore stands at 0.
  EXPECT_EQ(track.flux.indexTimes, (std::vector<std::uint64_t>{0, second - first, third - first}));
  // The 0x20 before the first index is left out. The next transition starts from that index, 7
  // ticks into it, and so measures 0x123 - 7. The final 0x40 ends after the last index and is left
  // out too.
  EXPECT_EQ(track.flux.intervals, (std::vector<std::uint32_t>{0x123 - 7, 0x10456, 0x30, 5}));
  // The index clock runs from 100 at the first index to 300 at the last.
  EXPECT_EQ(track.indexClockTicks, 200u);
}

TEST(KryoFluxStream, WithoutKfInfoTheDefaultClocksHold) {
  // Two transitions and a StreamEnd at position 2, which agrees with the bytes read, so the
  // missing index is the only fault to expect.
  const Bytes stream = join({Bytes{0x40, 0x40}, outOfBand(3, le32s({2, 0})), kEof});
  const flux::StreamTrack track = flux::readKryoFluxStream(stream.data(), stream.size());
  EXPECT_FALSE(track.sampleClockGiven);
  EXPECT_NEAR(track.sampleClockHz, 24027428.5714, 1e-3);
  // The default index clock is an eighth of the default sample clock.
  EXPECT_NEAR(track.indexClockHz, 3003428.5714, 1e-3);
  // No index: one revolution of the whole stream, said.
  EXPECT_EQ(track.revolutions, 1);
  ASSERT_EQ(track.faults.size(), 1u);
  EXPECT_EQ(english(track.faults[0].what), "no index pulse: the stream read as one revolution");
}

// One bad stream: the name labels a failure, and the fault is the exact English text that must be
// among those the reader gives.
struct Hostile {
  const char* name;
  Bytes stream;
  const char* fault;
};

TEST(KryoFluxStream, HostileStreamsAreSaidAndReadNoFurther) {
  // Each stream opens with one good transition, 0x40, so the block at fault starts at byte 1 and
  // the offset in the message is tested as well. In the case of the body past the end, the header
  // promises 0x20 bytes, that is 32, and one follows.
  const Hostile cases[] = {
      {"flux block cut", {0x40, 0x0C, 0x01}, "the file ends inside a flux block at byte 1"},
      {"nop cut", {0x40, 0x0A, 0x00}, "the file ends inside a flux block at byte 1"},
      {"oob header cut", {0x40, 0x0D, 0x02}, "the file ends inside an out-of-band block at byte 1"},
      {"oob body past the end",
       {0x40, 0x0D, 0x02, 0x20, 0x00, 0x01},
       "out-of-band block of type 2 at byte 1 runs past the file's end"},
      {"index too short", join({Bytes{0x40}, outOfBand(2, Bytes{1, 2, 3, 4})}),
       "out-of-band block of type 2 at byte 1 holds 4 bytes, fewer than 12"},
      {"index past the stream", join({Bytes{0x40}, outOfBand(2, le32s({9, 0, 0})), kEof}),
       "an index at stream position 9, past the 1 bytes read"},
      {"no stream end", join({Bytes{0x40, 0x40}, kEof}), "no StreamEnd block"},
  };
  for (const Hostile& c : cases) {
    const flux::StreamTrack track = flux::readKryoFluxStream(c.stream.data(), c.stream.size());
    // One matching fault among several is enough, since none of these streams holds a StreamEnd
    // block and so more than one thing is wrong with most of them.
    const bool said = std::any_of(track.faults.begin(), track.faults.end(), [&](const auto& fault) {
      return english(fault.what) == c.fault;
    });
    // The faults may be empty when this check fails, so the message must test for that before it
    // reads the first.
    EXPECT_TRUE(said) << c.name << ": "
                      << (track.faults.empty() ? "" : english(track.faults[0].what));
  }
}

TEST(KryoFluxStream, ManyFaultsAreSaidSixteenAtMostAndCostTimeLinearInTheStream) {
  // 20,000 revolutions, each with a StreamInfo that disagrees by one more.
  Bytes stream;
  // Each round adds two flux bytes but claims three: the first StreamInfo says 3 where 2 were
  // read, the second 6 where 4 were read. The gap keeps growing, so no block agrees even after the
  // gap before it is allowed for, and each round gives a fault of its own.
  for (std::uint32_t i = 0; i < 20000; ++i) {
    const Bytes block = join({Bytes{0x40, 0x40}, outOfBand(2, le32s({2 * i + 2, 0, 0})),
                              outOfBand(1, le32s({3 * i + 3, 0}))});
    stream.insert(stream.end(), block.begin(), block.end());
  }
  const flux::StreamTrack track = flux::readKryoFluxStream(stream.data(), stream.size());
  // Sixteen faults in full and one entry that counts the rest.
  ASSERT_EQ(track.faults.size(), 17u);
  EXPECT_EQ(english(track.faults[0].what),
            "StreamInfo gives stream position 3 where the stream read "
            "reaches 2");
  // The 20,000 disagreements and the missing StreamEnd make 20,001 faults; less the 16 given in
  // full, 19,985 remain.
  EXPECT_EQ(english(track.faults[16].what), "19985 faults more");
  EXPECT_GT(track.revolutions, 10000);
  EXPECT_TRUE(std::all_of(track.revolutionBad.begin(), track.revolutionBad.end(),
                          [](bool bad) { return bad; }));
}

TEST(KryoFluxStream, APositionThatDisagreesDropsTheRevolutionsSinceTheLastOneThatAgreed) {
  // Three revolutions; the StreamInfo in the second says one more byte than
  // was read.
  Bytes flux(12, 0x40);  // 12 transitions of 0x40: an index every 4
  // The StreamInfo at 4 agrees and the one at 7 comes after 6 bytes. The positions that follow
  // include the extra byte, so the 12 flux bytes end at 13, and the later indexes and the
  // StreamEnd raise no second fault. The indexes at 0, 4, 9 and 13 bound the three revolutions.
  const Bytes stream = join({outOfBand(2, le32s({0, 0, 0})), Bytes(flux.begin(), flux.begin() + 4),
                             outOfBand(1, le32s({4, 0})), outOfBand(2, le32s({4, 0, 0})),
                             Bytes(flux.begin() + 4, flux.begin() + 6), outOfBand(1, le32s({7, 0})),
                             Bytes(flux.begin() + 6, flux.end()), outOfBand(2, le32s({9, 0x40, 0})),
                             outOfBand(2, le32s({13, 0, 0})), outOfBand(3, le32s({13, 0})), kEof});
  const flux::StreamTrack track = flux::readKryoFluxStream(stream.data(), stream.size());
  ASSERT_EQ(track.faults.size(), 1u);
  EXPECT_EQ(english(track.faults[0].what),
            "StreamInfo gives stream position 7 where the stream read "
            "reaches 6");
  // Revolutions count from 0 here, so 1 is the middle one. The last position that agreed was at
  // its start, which spares the first, and the index after the bad block spares the third.
  EXPECT_EQ(track.faults[0].revolutions, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(track.revolutionBad, (std::vector<bool>{false, true, false}));
}

// Gives the stream files of test disk `row`, with a seed that depends on the row alone, so that a
// test gets the same damage on each run. Callers choose the faults of the streams themselves
// through `stream`.
std::vector<NamedFile> demoSet(int row, const StreamOptions& stream, int revolutions = 5) {
  fluxbuild::FluxOptions options;
  options.revolutions = revolutions;
  options.seed = static_cast<std::uint32_t>(row + 7);
  options.indexAt = 0.71;
  // Each damage touches a single revolution, so another one still holds a good copy. Sector 4 of
  // track 9 is hurt in the first revolution and must be taken from the second; the other two are
  // hurt only after a good first reading.
  options.damage = {Damage{9, 4, 0, DamageKind::kData}, Damage{9, 5, 1, DamageKind::kWeak},
                    Damage{40, 11, 2, DamageKind::kDropout}};
  return fluxbuild::writeStreamSet(testing_support::setDisk(row, row + 1), options, stream);
}

TEST(KryoFluxSet, AStoppedStreamALossAndAMissingTrackAreSaidAndTheOtherRevolutionsUsed) {
  StreamOptions stream;
  stream.missing = {33};
  stream.stoppedTrack = 9;
  stream.lossTrack = 40;
  stream.lossRevolution = 3;
  const std::vector<NamedFile> files = demoSet(0, stream);
  const flux::Capture capture = readSet(files);
  ASSERT_EQ(capture.status, flux::CaptureStatus::kDecoded);
  const flux::CaptureReport& report = capture.report;
  EXPECT_EQ(report.format, flux::CaptureFormat::kKryoFlux);
  EXPECT_EQ(report.revolutions, 5);
  // A stopped stream is enough to bring this down to 4: the d88info test below sets one without
  // any loss and also expects 4..5 revolutions.
  EXPECT_EQ(report.fewestRevolutions, 4);
  // 80 tracks less the missing one; of those 79 streams, the stopped one did not end well, which
  // leaves 78.
  EXPECT_EQ(report.physicalTracks, 79);
  EXPECT_EQ(report.missingTracks, (std::vector<std::int32_t>{33}));
  EXPECT_EQ(report.streamsEndedWell, 78);
  EXPECT_TRUE(report.sampleClockGiven);
  EXPECT_NEAR(report.rpm, 300.0, 3.0);
  ASSERT_EQ(report.streamFaults.size(), 2u);
  EXPECT_EQ(report.streamFaults[0].physicalTrack, 9);
  EXPECT_EQ(english(report.streamFaults[0].what),
            "the stream ended with result 1 (a buffering problem)");
  EXPECT_EQ(report.streamFaults[1].physicalTrack, 40);
  // The loss set as revolution 3 comes back as 4, because the report counts revolutions from 1,
  // unlike the fault list of a single stream.
  EXPECT_EQ(report.streamFaults[1].revolutionsDropped, (std::vector<std::int32_t>{4}));
  // Every sector but the missing track's: the damaged ones from the
  // revolutions the damage spared.
  std::size_t sectors = 0, unrecovered = 0;
  for (const flux::TrackReport& track : report.tracks) {
    sectors += static_cast<std::size_t>(track.good);
    unrecovered += track.unrecovered.size();
    EXPECT_NE(track.track, 33);
  }
  // 79 tracks of 16 sectors, 1264 in all. A sector that no revolution gave whole would be missing
  // here and counted in `unrecovered`.
  EXPECT_EQ(sectors, 79u * 16u);
  EXPECT_EQ(unrecovered, 0u);
}

TEST(KryoFluxSet, TheSampleClockOfKfInfoIsUsedAndTheDefaultWithoutIt) {
  for (const bool kfInfo : {true, false}) {
    StreamOptions stream;
    stream.kfInfo = kfInfo;
    stream.sampleClockHz = 40e6;
    std::vector<NamedFile> files = demoSet(2, stream, 2);
    // Keeps the first four files, which are both heads of cylinders 0 and 1.
    files.resize(4);
    const flux::Capture capture = readSet(files);
    ASSERT_EQ(capture.status, flux::CaptureStatus::kDecoded);
    EXPECT_EQ(capture.report.sampleClockGiven, kfInfo);
    EXPECT_NEAR(capture.report.sampleClockHz, kfInfo ? 40e6 : 24027428.57, 1);
    // A 2000 ns cell is 80 ticks at 40 MHz and about 48 at the default clock. Taking one clock for
    // the other would give about 3330 or 1200 ns, far outside the tolerance of 40.
    EXPECT_NEAR(capture.report.cellNs, 2000, 40);
    EXPECT_EQ(capture.report.tracks.size(), 4u);
    for (const flux::TrackReport& track : capture.report.tracks) EXPECT_EQ(track.good, 16);
  }
}

TEST(KryoFluxSet, HostileSetsAreMalformedAndHostileMembersCostOnlyTheirTracks) {
  std::vector<NamedFile> files = demoSet(1, {}, 2);
  files.resize(3);
  flux::StreamSetSource source = setSource(files);
  // A set can be read as one run of bytes, a header followed by the files. The cases below copy
  // these bytes and change one field each.
  Bytes whole(static_cast<std::size_t>(source.size()));
  ASSERT_EQ(source.readAt(0, whole.data(), source.size()).count, source.size());
  // Reads the bytes through a plain memory source, so the set has to be recognised from its header
  // alone.
  const auto read = [](const Bytes& bytes) {
    d88::MemorySource memory(bytes.data(), bytes.size());
    return flux::readKryoFlux(memory);
  };
  // The unchanged bytes must decode first, or the refusals below would prove nothing about the
  // changed fields.
  EXPECT_EQ(read(whole).status, flux::CaptureStatus::kDecoded);
  // The entries of the files start at 0x14 and take 16 bytes each: the head is at offset 1 and the
  // size starts at offset 8. The second file is head 1 of cylinder 0, so clearing its head byte at
  // 0x14 + 16 + 1 makes it a second copy of the first track.
  Bytes tooMany = whole;
  tooMany[0x10] = 201;
  Bytes pastEnd = whole;
  pastEnd[0x14 + 8 + 2] = 0x7F;  // the first file's size
  Bytes twice = whole;
  twice[0x14 + 16 + 1] = 0;  // the second file as the first's track
  Bytes headTwo = whole;
  headTwo[0x14 + 1] = 2;
  for (const Bytes* bad : {&tooMany, &pastEnd, &twice, &headTwo}) {
    EXPECT_EQ(read(*bad).status, flux::CaptureStatus::kMalformed);
  }
  // 0x20 bytes end inside the first entry, which runs from 0x14 up to 0x24.
  const Bytes cut(whole.begin(), whole.begin() + 0x20);
  EXPECT_EQ(read(cut).status, flux::CaptureStatus::kMalformed);
  // A member of noise decodes nothing; the others stand.
  files[1].bytes.assign(files[1].bytes.size(), 0x0B);
  // The second file is now nothing but 0x0B, an overflow that no transition ever follows, so it
  // yields no flux and two of the three tracks are left.
  const flux::Capture noisy = readSet(files);
  ASSERT_EQ(noisy.status, flux::CaptureStatus::kDecoded);
  EXPECT_EQ(noisy.report.tracks.size(), 2u);
}

// Stream files met as an archive's entries, in any order: those of one folder
// and prefix form the set their folder gives, byte for byte; a file of another
// folder forms a set of its own, a twin differing in case, a file named as a
// stream but not one and a file past the bound are left to be read alone.
TEST(KryoFluxSet, StreamFilesGatheredInMemoryFormTheSetOfTheirFolder) {
  std::vector<NamedFile> files = demoSet(1, {}, 2);
  files.resize(4);
  flux::StreamSetSource folder = setSource(files);
  Bytes expected(static_cast<std::size_t>(folder.size()));
  ASSERT_EQ(folder.readAt(0, expected.data(), folder.size()).count, folder.size());
  // The size of the files alone can be found again from the bytes of a set; bytes that are no set,
  // such as a single stream, give -1.
  EXPECT_EQ(flux::streamSetFilesSize(expected.data(), expected.size()), folder.filesSize());
  EXPECT_EQ(flux::streamSetFilesSize(files[0].bytes.data(), files[0].bytes.size()), -1);

  std::int64_t total = 0;
  for (const NamedFile& file : files) total += static_cast<std::int64_t>(file.bytes.size());
  // One byte less than the four files of kf and the one of other need together. The last of the
  // five must be refused, and only if the files refused before it were not counted.
  flux::StreamSetGathering gathering(total + static_cast<std::int64_t>(files[0].bytes.size()) - 1);
  // Takes the bytes by value, since the gathering may empty what it is given and `files` is needed
  // again later.
  const auto take = [&gathering](const std::string& name, Bytes bytes) {
    return gathering.take(name, &bytes);
  };
  EXPECT_TRUE(take("kf/" + files[3].name, files[3].bytes));
  EXPECT_TRUE(take("other/" + files[0].name, files[0].bytes));
  EXPECT_TRUE(take("kf/" + files[1].name, files[1].bytes));
  EXPECT_FALSE(take("kf/track00.1.RAW", files[1].bytes));
  EXPECT_FALSE(take("kf/track05.0.raw", Bytes(100, 0x4E)));
  EXPECT_FALSE(take("kf/notes.txt", files[2].bytes));
  EXPECT_TRUE(take("kf/" + files[0].name, files[0].bytes));
  // Past the bound, which the other folder's file took part of.
  EXPECT_FALSE(take("kf/" + files[2].name, files[2].bytes));
  std::string name;
  Bytes bytes;
  ASSERT_TRUE(gathering.nextSet(&name, &bytes));
  // The set is named by its first track's file, although files[3] arrived first. Sets come out in
  // the order in which their first file arrived, so kf is ahead of other.
  EXPECT_EQ(name, "kf/" + files[0].name);
  // Handing over the kf set freed its share of the bound, so the file refused above now fits. It
  // starts a new set, queued after other.
  EXPECT_TRUE(take("kf/" + files[2].name, files[2].bytes));
  ASSERT_TRUE(gathering.nextSet(&name, &bytes));
  EXPECT_EQ(name, "other/" + files[0].name);
  ASSERT_TRUE(gathering.nextSet(&name, &bytes));
  EXPECT_EQ(name, "kf/" + files[2].name);
  EXPECT_FALSE(gathering.nextSet(&name, &bytes));

  // A bound of exactly the total must be enough for all four files.
  flux::StreamSetGathering whole(total);
  for (const std::size_t i : {2u, 0u, 3u, 1u}) {
    Bytes copy = files[i].bytes;
    ASSERT_TRUE(whole.take("kf/" + files[i].name, &copy));
    // A file that is taken gives up its bytes to the gathering, so they are not held twice.
    EXPECT_TRUE(copy.empty());
  }
  ASSERT_TRUE(whole.nextSet(&name, &bytes));
  EXPECT_EQ(name, "kf/" + files[0].name);
  // The files were taken in the order 2, 0, 3, 1, so equal bytes show that the set is put in track
  // order.
  EXPECT_TRUE(bytes == expected);
  d88::MemorySource memory(bytes.data(), bytes.size());
  EXPECT_EQ(flux::readKryoFlux(memory).status, flux::CaptureStatus::kDecoded);
}

// One stream file that fails to read costs its track alone: the others are
// decoded, the track is missing with the fault named, and the capture says it
// failed in part, whichever file it is.
TEST(KryoFluxSet, AFileThatFailsToReadCostsItsTrackNotTheSet) {
  const std::vector<NamedFile> files = demoSet(0, {}, 2);
  // The first file, one in the middle and the last, so that neither end of the set is a special
  // case.
  for (const std::size_t failing : {std::size_t{0}, std::size_t{9}, files.size() - 1}) {
    SCOPED_TRACE(failing);
    std::vector<flux::StreamFile> members;
    for (std::size_t i = 0; i < files.size(); ++i) {
      std::string prefix;
      flux::StreamFile member;
      ASSERT_TRUE(
          flux::parseStreamFileName(files[i].name, &prefix, &member.cylinder, &member.head));
      member.size = static_cast<std::int64_t>(files[i].bytes.size());
      if (i == failing) {
        // The member keeps its full size but fails with EIO at offset 100, so the failure shows
        // only once the stream is being read.
        member.source = std::make_unique<testing_support::FailingSource>(files[i].bytes, 100, 101);
      } else {
        member.source = std::make_unique<d88::OwnedMemorySource>(files[i].bytes);
      }
      members.push_back(std::move(member));
    }
    flux::StreamSetSource set(std::move(members));
    const flux::Capture capture = flux::readKryoFlux(set);
    ASSERT_EQ(capture.status, flux::CaptureStatus::kDecoded);
    // The set is complete and in track order, so a file's index is its capture track: 9 is
    // cylinder 4, head 1.
    const auto track = static_cast<std::int32_t>(failing);
    EXPECT_EQ(capture.report.missingTracks, std::vector<std::int32_t>{track});
    EXPECT_EQ(capture.report.physicalTracks, static_cast<std::int32_t>(files.size()) - 1);
    ASSERT_EQ(capture.report.streamFaults.size(), 1u);
    EXPECT_EQ(capture.report.streamFaults[0].physicalTrack, track);
    EXPECT_EQ(english(capture.report.streamFaults[0].what),
              std::string("the file cannot be read at offset 100: ") + d88::readErrorText(EIO));
    EXPECT_EQ(english(capture.partFault),
              "the stream of capture track " + std::to_string(track) + " (cylinder " +
                  std::to_string(track / 2) + " head " + std::to_string(track % 2) +
                  "): the file cannot be read at offset 100: " + d88::readErrorText(EIO) +
                  "; the track is missing");
    EXPECT_EQ(capture.report.tracks.size(), files.size() - 1);
  }
}

// The files d88cut cuts from an image in a fresh folder, by name.
std::vector<std::pair<std::string, Bytes>> cutFiles(const std::filesystem::path& folder,
                                                    const std::vector<std::string>& args,
                                                    std::string* out) {
  const testing_support::RunResult run = testing_support::runProgram(D88CUT_PATH, args, folder);
  EXPECT_EQ(run.status, 0) << run.err;
  *out = run.out;
  std::vector<std::pair<std::string, Bytes>> files;
  for (const std::string& name : testing_support::listDir(folder)) {
    // Leaves out the stream files and, on the next line, the input image and folder, so that what
    // a cut from a set and one from an image wrote can be compared directly.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".raw") == 0) continue;
    if (name == "image.d88" || name == "streams") continue;
    files.emplace_back(name, testing_support::readFile((folder / name).string()));
  }
  return files;
}

// The parameter is the row of the test disk.
class KryoFluxRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(KryoFluxRoundTrip, DiskCutFromItsStreamSetGivesTheFilesOfItsD88) {
  const int row = GetParam();
  StreamOptions stream;
  stream.prefix = "disk-" + std::to_string(row) + "_";
  stream.stoppedTrack = 3;
  stream.lossTrack = 21;
  const std::vector<NamedFile> files = demoSet(row, stream);
  ScopedTempDir fromSet, fromImage;
  for (const NamedFile& file : files)
    testing_support::writeBytes(fromSet.file(file.name), file.bytes);
  testing_support::writeBytes(fromImage.file("image.d88"),
                              d88build::serialiseDisk(testing_support::setDisk(row, row + 1)));
  std::string setOut, imageOut;
  // Naming one file, here cylinder 3 head 1, must bring in the whole set of its folder and prefix.
  const auto got = cutFiles(fromSet.path(), {files[7].name}, &setOut);
  const auto expected = cutFiles(fromImage.path(), {"image.d88"}, &imageOut);
  EXPECT_EQ(got, expected);
  // The printed text must match as well, so a cut from streams says nothing that a cut from the
  // image does not.
  EXPECT_EQ(setOut, imageOut);
  // Two empty lists would also be equal, so the first four disks must give at least one file. The
  // fifth is allowed to give none.
  if (row < 4) {
    EXPECT_FALSE(expected.empty());
  }
}

// Range leaves out its end, so the rows are 0 to 4.
INSTANTIATE_TEST_SUITE_P(SetDisks, KryoFluxRoundTrip, ::testing::Range(0, 5));

TEST(KryoFluxPrograms, D88infoNamesTheSetByItsFolderAndSaysItsFaults) {
  StreamOptions stream;
  stream.missing = {50, 51};
  stream.stoppedTrack = 9;
  ScopedTempDir dir;
  std::filesystem::create_directory(dir.file("streams"));
  // The program must give the sum of the files' own sizes, without the header that a set adds in
  // memory.
  std::uintmax_t bytes = 0;
  for (const NamedFile& file : demoSet(0, stream)) {
    testing_support::writeBytes(dir.file("streams/" + file.name), file.bytes);
    bytes += file.bytes.size();
  }
  const testing_support::RunResult run =
      testing_support::runProgram(D88INFO_PATH, {"streams"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string head =
      "streams: " + std::to_string(bytes) + " bytes, KryoFlux stream files, read as 1 D88 disk of ";
  EXPECT_EQ(run.out.compare(0, head.size(), head), 0) << run.out.substr(0, 300);
  // The lines are broken off where measured digits vary, as after "300.". 80 tracks less 2 leave
  // 78, which hold 1248 sectors; one of them needed a later revolution, hence 1247 at once. The
  // three ranges of clean tracks cover 9, 40 and 28 tracks, 77 in all, and track 9 has its own
  // line.
  for (const char* line : {
           "  capture: KryoFlux stream files, 4..5 revolutions a track, 78 tracks with flux; the "
           "drive at 300.",
           " rpm; a sample clock of 24027428.6 Hz (from KFInfo); cells of 2",
           " ns; 77 streams ended well, 1 not; tracks missing: 50..51\n",
           "\n    stream of capture track 9 (cylinder 4 head 1): the stream ended with result 1 (a "
           "buffering problem)\n",
           "\n  decoded: 1248 sectors on 78 tracks; 1247 read right at once, 1 in a later "
           "revolution, 0 without a good copy",
           "\n    track 9: 16 of 16 good; C 4 H 1 R 4 N 1 from revolution 2 of capture track 9 "
           "after 1 bad read\n",
           "\n    tracks 0..8, 10..49, 52..79: every sector read right at once (16 each)\n",
       }) {
    EXPECT_NE(run.out.find(testing_support::console(line)), std::string::npos)
        << line << "\n"
        << run.out.substr(0, 1500);
  }
  // A folder without stream files is still no image.
  std::filesystem::create_directory(dir.file("empty"));
  EXPECT_NE(testing_support::runProgram(D88INFO_PATH, {"empty"}, dir.path()).status, 0);
}

TEST(KryoFluxPrograms, ANameDifferingInCaseAloneIsReadOnceAndOtherPrefixesNotAtAll) {
  std::vector<NamedFile> files = demoSet(3, {}, 2);
  files.resize(4);
  // The same cylinder and head as files[2], with the same bytes. Were both read, one track would
  // appear twice, which makes a set malformed, as tested above.
  files.push_back(NamedFile{"track01.0.RAW", files[2].bytes});
  files.push_back(NamedFile{"other00.0.raw", files[0].bytes});
  ScopedTempDir dir;
  for (const NamedFile& file : files) testing_support::writeBytes(dir.file(file.name), file.bytes);
  const testing_support::RunResult run =
      testing_support::runProgram(D88INFO_PATH, {"track01.1.raw"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("  capture: KryoFlux stream files, 2 revolutions a track, 4 tracks with "
                         "flux;"),
            std::string::npos)
      << run.out.substr(0, 600);
  // A set that stops after four tracks has no gap, so the tracks beyond its last file are not
  // called missing.
  EXPECT_NE(run.out.find("; no track missing" + testing_support::console("\n")), std::string::npos);
}

TEST(KryoFluxPrograms, AFileNamedAsAStreamButNotOneIsReadAsItStands) {
  ScopedTempDir dir;
  // The name parses as cylinder 0, head 0 of a stream set, but the content is a D88 image, so the
  // content has to decide.
  testing_support::writeBytes(dir.file("image00.0.raw"),
                              d88build::serialiseDisk(testing_support::setDisk(1, 2)));
  const testing_support::RunResult run =
      testing_support::runProgram(D88INFO_PATH, {"image00.0.raw"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("KryoFlux"), std::string::npos);
  EXPECT_NE(run.out.find("disk B"), std::string::npos) << run.out.substr(0, 400);
}

TEST(StreamFileName, TheCylinderAndHeadComeFromTheNameAlone) {
  // The prefix, cylinder and head are compared only where `stream` is true; the other rows hold
  // fillers.
  struct Name {
    const char* name;
    bool stream;
    const char* prefix;
    int cylinder, head;
  };
  // The rows fix the rules: two digits for the cylinder, a head of 0 or 1, a dot between them, an
  // ending in either case with nothing after it, and a prefix that may be empty.
  const Name names[] = {
      {"track00.0.raw", true, "track", 0, 0}, {"track83.1.raw", true, "track", 83, 1},
      {"x07.1.RAW", true, "x", 7, 1},         {"07.0.raw", true, "", 7, 0},
      {"track00.2.raw", false, "", 0, 0},     {"track0.0.raw", false, "", 0, 0},
      {"track00.0.raw.bak", false, "", 0, 0}, {"track00_0.raw", false, "", 0, 0}};
  for (const Name& n : names) {
    std::string prefix;
    // Starting from -1 shows that the parser really set the values, since 0 is a valid cylinder
    // and head.
    std::int32_t cylinder = -1, head = -1;
    ASSERT_EQ(flux::parseStreamFileName(n.name, &prefix, &cylinder, &head), n.stream) << n.name;
    if (!n.stream) continue;
    EXPECT_EQ(prefix, n.prefix);
    EXPECT_EQ(cylinder, n.cylinder);
    EXPECT_EQ(head, n.head);
  }
}

}  // namespace
