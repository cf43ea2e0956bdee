// The ID and data fields after a track's A1 syncs, with their CRCs.
#ifndef FLUX_MFM_FIELDS_H_
#define FLUX_MFM_FIELDS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "flux/mfm_cells.h"
#include "flux/mfm_decoder.h"

namespace flux {

// The marks after the three A1 syncs: of an ID field, a data field and a
// data field with a deleted-data mark.
constexpr std::uint8_t kIdMark = 0xFE;
constexpr std::uint8_t kDataMark = 0xFB;
constexpr std::uint8_t kDeletedDataMark = 0xF8;
// A data mark belongs to the ID field before it when it starts within this
// many bytes after the ID's sync.
constexpr std::size_t kMaxIdToDataBytes = 100;
// Cells of MFM a byte takes: a clock and a data cell for each bit.
constexpr std::size_t kCellsPerByte = 16;

struct TrackFields {
  // Each ID field whose CRC was good, with the data field that followed it;
  // their revolution and angle are not yet set.
  std::vector<SectorRead> reads;
  std::vector<std::uint64_t> idTimes;  // of each read, the time its sync ended
  std::int32_t badIdFields = 0;
  std::vector<BadIdRead> badIds;  // not yet placed in their revolutions
};

// FE after a sync opens an ID field, FB or F8 a data field of the size the ID
// before it names, when it comes soon enough after that ID; both end in
// CRC-16-CCITT over A1 A1 A1, the mark and the field. An ID field so near the
// stream's end that its data field could not be read whole is left out.
TrackFields readFields(const TrackCells& cells);

}  // namespace flux

#endif  // FLUX_MFM_FIELDS_H_
