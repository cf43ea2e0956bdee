// Gathers the sectors read from every revolution of every physical track of a
// capture into one D88 disk, each sector by its own ID.
#ifndef FLUX_DISK_ASSEMBLER_H_
#define FLUX_DISK_ASSEMBLER_H_

#include <cstdint>
#include <map>
#include <vector>

#include "d88/converted_dump.h"
#include "d88/disk_writer.h"
#include "flux/capture_report.h"
#include "flux/mfm_decoder.h"
#include "flux/sector_readings.h"

namespace flux {

class DiskAssembler {
 public:
  // The reads of one physical track, in stream order. Tracks are taken in the
  // order they are added: of two good copies of a sector, the first is kept.
  // A sector read here with no good copy so far keeps each reading of its
  // data; with the track's `flux`, each is decoded again with the settings of
  // kSecondDecodingGains, and one whose CRC holds is a good copy.
  void addTrack(std::int32_t physicalTrack, TrackDecode&& decoded, const TrackFlux* flux = nullptr);

  // The disk: each track's records ordered by where their IDs stand in the
  // revolution; the tracks of *report filled in, with its bad ID count; in
  // *unread (when given) the sectors left without a good copy, with their
  // readings, up to d88::kMaxHandedReadingBytes of them.
  d88::DiskContent finish(CaptureReport* report, std::vector<d88::UnreadSector>* unread = nullptr);

 private:
  // Distinct data read with a bad CRC, with how often each came.
  struct Variant {
    std::vector<std::uint8_t> data;
    bool deleted = false;
    std::int32_t count = 0;
  };
  struct Candidate {
    std::uint32_t key = 0;  // C, H, R and N, most significant first
    SectorName id;
    double angle = 0;
    bool good = false;
    std::int32_t goodRevolution = 0;
    std::int32_t goodPhysical = 0;
    bool deleted = false;
    std::vector<std::uint8_t> data;
    std::int32_t badReads = 0;
    std::vector<Variant> variants;
    // The readings of a sector with no good copy, and the second decodings
    // whose CRC failed; the ways tried so far.
    std::vector<DataReading> readings;
    std::vector<DataReading> secondDecodings;
    std::int32_t ways = 0;
    bool rebuilt = false;
    Rebuilt rebuild;
    std::vector<Rebuilt> idRebuild;  // when its ID field was rebuilt
  };
  // The ID fields of one place of a track failing their CRC in every
  // revolution read.
  struct BadIdPlace {
    double angle = 0;
    std::vector<BadIdRead> reads;
  };
  void addRead(std::int32_t physicalTrack, SectorRead&& read);
  void keepReading(Candidate& sector, DataReading&& reading, const TrackFlux* flux,
                   const std::vector<std::uint64_t>& times, double cellTicks, std::uint64_t idTime);
  void rebuild(Candidate& sector);
  static void handOn(const Candidate& sector, std::int32_t track, std::int64_t* handed,
                     std::vector<d88::UnreadSector>* unread);
  void rebuildIds(std::int32_t physicalTrack, const TrackDecode& decoded, const TrackFlux* flux,
                  const std::vector<std::uint64_t>& times, double cellTicks);
  void readAfterId(std::int32_t physicalTrack, const BadIdPlace& place, const Rebuilt& id,
                   const TrackFlux& flux, const std::vector<std::uint64_t>& times,
                   double cellTicks);

  std::map<std::uint32_t, Candidate> sectors_;
  std::int32_t badIdFields_ = 0;
};

}  // namespace flux

#endif  // FLUX_DISK_ASSEMBLER_H_
