// Building D88 disks in memory: what a reader of another image format, or a
// merge of several dumps, hands to D88Image through a MemorySource.
#ifndef D88_DISK_WRITER_H_
#define D88_DISK_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_format.h"

namespace d88 {

// One sector record as it is to be stored.
struct RecordContent {
  std::uint8_t c = 0;
  std::uint8_t h = 0;
  std::uint8_t r = 0;
  std::uint8_t n = 1;
  std::uint8_t density = kDensityDouble;
  std::uint8_t deleted = 0;  // kDeletedMark for a deleted-data mark
  std::uint8_t status = 0;   // kStatusGood, kStatusDataError, ...
  std::vector<std::uint8_t> data;
};

// A disk to be stored: its records by track index, in the order they are to
// stand. Every record's count is the number of records of its track.
struct DiskContent {
  std::string name;  // at most kDiskNameLength bytes are stored
  std::uint8_t mediaType = kMedia2D;
  bool writeProtected = false;
  std::vector<RecordContent> tracks[kTrackCount];
};

// The largest disk appendDisk stores: far more than any floppy holds, and well
// inside the signed 32-bit offsets of the format.
constexpr std::int64_t kMaxBuiltDiskSize = std::int64_t{64} << 20;

enum class WriteResult {
  kWritten,
  kTooManyRecords,  // a track holds more than 65,535 records
  kDataTooLong,     // a record holds more than 65,535 data bytes
  kDiskTooLarge,    // the disk would pass kMaxBuiltDiskSize
};

// Appends `disk` to *image as one D88 disk: the header, then each present
// track's records in index order. A track without records is absent from the
// track table. On any result but kWritten *image is left as it was.
WriteResult appendDisk(const DiskContent& disk, std::vector<std::uint8_t>* image);

}  // namespace d88

#endif  // D88_DISK_WRITER_H_
