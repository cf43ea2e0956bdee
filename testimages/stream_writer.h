// Writes KryoFlux stream sets of D88 disks for the tests: each physical track's
// flux from flux_writer.h as a stream file with its own out-of-band blocks
// (KFInfo, StreamInfo, an Index for every pulse, StreamEnd and EOF), a stretch
// of flux before the first index and after the last, and faults where asked.
#ifndef TOOLS_STREAM_WRITER_H_
#define TOOLS_STREAM_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "testimages/flux_writer.h"

namespace fluxbuild {

struct StreamOptions {
  std::string prefix = "track";
  bool kfInfo = true;  // without it, the stream is at the default sample clock
  double sampleClockHz = 18432000.0 * 73.0 / 14.0 / 4.0;
  std::vector<int> missing;  // physical tracks (2 x cylinder + head) left out
  // The physical track whose stream stops partway through its last
  // revolution, its StreamEnd reporting this result.
  int stoppedTrack = -1;
  std::uint32_t stoppedResult = 1;
  // The physical track and revolution (from 0) in which bytes were lost on the
  // way: the StreamInfo blocks after them give positions the bytes read do not
  // reach.
  int lossTrack = -1;
  int lossRevolution = 1;
};

struct NamedFile {
  std::string name;
  d88build::Bytes bytes;
};

// One stream file of a track's capture, its values in ticks of the sample
// clock.
d88build::Bytes writeStream(const TrackCapture& capture, const StreamOptions& stream, bool stopped,
                            int lossRevolution);

// The stream files of the disk's tracks 0 .. last, named "<prefix>CC.H.raw".
std::vector<NamedFile> writeStreamSet(const d88build::Disk& disk, const FluxOptions& options = {},
                                      const StreamOptions& stream = {});

}  // namespace fluxbuild

#endif  // TOOLS_STREAM_WRITER_H_
