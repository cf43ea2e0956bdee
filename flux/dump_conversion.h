// Flux captures as dumps of the set: the D88 disk a capture decodes to, with
// what the decoding found, for the opening of a dump in any format.
#ifndef FLUX_DUMP_CONVERSION_H_
#define FLUX_DUMP_CONVERSION_H_

#include <cstddef>
#include <cstdint>

#include "d88/byte_source.h"
#include "d88/converted_dump.h"

namespace flux {

extern const char kScpName[];
extern const char kHfeName[];
extern const char kKryoFluxName[];

// The capture's disk as one D88 disk, read track by track through `source`;
// the findings count the disk's tracks, sectors, deleted marks and sectors
// without a good copy, and hold the capture's lines of text (describeCapture).
d88::ConvertedDump convertScp(d88::ByteSource& source);
d88::ConvertedDump convertHfe(d88::ByteSource& source);
d88::ConvertedDump convertKryoFlux(d88::ByteSource& source);

}  // namespace flux

#endif  // FLUX_DUMP_CONVERSION_H_
