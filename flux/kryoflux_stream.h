// One KryoFlux stream file: one physical track's flux as the hardware sent it,
// with its out-of-band blocks.
//
// Blocks, by their first byte:
//   0x00-0x07  Flux2: a value of (byte << 8) + the next byte
//   0x08-0x0A  Nop1, Nop2, Nop3: 1, 2 or 3 bytes of nothing
//   0x0B       Ovl16: 0x10000 added to the next value
//   0x0C       Flux3: a value of the next two bytes, most significant first
//   0x0D       out of band: a type byte, a le16 size, then that many bytes
//   0x0E-0xFF  Flux1: a value of the byte itself
// A stream position counts the bytes of every block but the out-of-band ones.
// Out-of-band types: 1 StreamInfo (le32 position, le32 transfer time), 2 Index
// (le32 position, le32 sample counter, le32 index counter), 3 StreamEnd (le32
// position, le32 result), 4 KFInfo (text, "name=value" pairs split by ", "),
// 0x0D the end of the file.
#ifndef FLUX_KRYOFLUX_STREAM_H_
#define FLUX_KRYOFLUX_STREAM_H_

#include <cstdint>
#include <vector>

#include "flux/mfm_decoder.h"
#include "text/finding.h"

namespace flux {

// The clocks of the hardware when the stream does not give them: a master
// clock of 18.432 MHz x 73 / 14 / 2, the sample clock half of it and the index
// clock a sixteenth.
constexpr double kDefaultMasterClockHz = 18432000.0 * 73.0 / 14.0 / 2.0;
constexpr double kDefaultSampleClockHz = kDefaultMasterClockHz / 2.0;
constexpr double kDefaultIndexClockHz = kDefaultMasterClockHz / 16.0;

// Results a StreamEnd block reports.
constexpr std::uint32_t kStreamEndGood = 0;
constexpr std::uint32_t kStreamEndBuffering = 1;
constexpr std::uint32_t kStreamEndNoIndex = 2;

struct StreamTrack {
  TrackFlux flux;  // from the first index to the last
  std::int32_t revolutions = 0;
  double sampleClockHz = kDefaultSampleClockHz;
  bool sampleClockGiven = false;  // by a KFInfo block
  double indexClockHz = kDefaultIndexClockHz;
  // Index clock ticks over every revolution, when the Index blocks count them.
  std::uint64_t indexClockTicks = 0;
  bool endSeen = false;
  std::uint32_t endResult = kStreamEndGood;
  // What did not fit, and which revolutions (from 0) it touches.
  struct Fault {
    text::Finding what;
    std::vector<std::int32_t> revolutions;
  };
  std::vector<Fault> faults;
  std::vector<bool> revolutionBad;  // one entry a revolution
};

// Reads the stream's `size` bytes. Time is linear in the size; a stream of
// more than the decoder's bound of transitions is read no further.
StreamTrack readKryoFluxStream(const std::uint8_t* bytes, std::size_t size);

}  // namespace flux

#endif  // FLUX_KRYOFLUX_STREAM_H_
