/*
 * Chooses between a single file and a stream set as the source of a dump, and gives the byte size
 * to match.
 */
#include "diskset/named_dump.h"

#include <utility>

#include "flux/stream_set.h"

namespace diskset {

std::unique_ptr<d88::ByteSource> dumpSource(const char* path, std::unique_ptr<d88::ByteSource> file,
                                            std::int64_t* setBytes) {
  std::unique_ptr<flux::StreamSetSource> set = flux::openStreamSet(path);
  // *setBytes is not written on this path, so a caller passing it must initialise it.
  if (set == nullptr) return file;
  if (setBytes != nullptr) *setBytes = set->filesSize();
  return set;
}

std::int64_t heldDumpBytes(const std::vector<std::uint8_t>& bytes) {
  const std::int64_t files = flux::streamSetFilesSize(bytes.data(), bytes.size());
  // A negative size makes the whole buffer count.
  return files >= 0 ? files : static_cast<std::int64_t>(bytes.size());
}

}  // namespace diskset
