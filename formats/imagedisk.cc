/*
 * Turns an ImageDisk file into a D88 disk, and tells such files by their first four bytes. The
 * reader keeps the comment of the text header, then walks the track records with one forward
 * position that take() advances, and hands each sector with data to a DiskBuilder. The first fault
 * sets the dump's stop reason and ends the walk; the disk is built even then, from the sectors
 * read before it. Counts of what was met gather in the dump along the way.
 */
#include "formats/imagedisk.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_format.h"
#include "formats/disk_builder.h"
#include "formats/whole_source.h"
#include "text/finding.h"

namespace formats {

// clang-format off
const ImdRecordType kImdRecordTypes[kImdRecordTypeCount] = {
  // data   compressed deleted  error
    {false, false,     false,   false},  // 0 unavailable
    {true,  false,     false,   false},  // 1 normal
    {true,  true,      false,   false},  // 2 compressed
    {true,  false,     true,    false},  // 3 deleted
    {true,  true,      true,    false},  // 4 deleted, compressed
    {true,  false,     false,   true},   // 5 data error
    {true,  true,      false,   true},   // 6 data error, compressed
    {true,  false,     true,    true},   // 7 deleted, data error
    {true,  true,      true,    true},   // 8 deleted, data error, compressed
};
// clang-format on

const char kImageDiskName[] = "ImageDisk";

// Compares four bytes: sizeof counts the closing NUL of the signature, which the file does not
// hold. The size test comes first, so a shorter input is not read past its end.
bool looksLikeImageDisk(const std::uint8_t* data, std::size_t size) {
  const std::size_t length = sizeof kImdSignature - 1;
  return size >= length && std::memcmp(data, kImdSignature, length) == 0;
}

namespace {

// The comment: the header after its first line, without the line ends that
// close it.
std::string commentOf(const std::uint8_t* header, std::size_t length) {
  const std::string text(reinterpret_cast<const char*>(header), length);
  // A header of a single line has no comment. Line ends inside the comment stay; only those at its
  // end go, so "a\r\nb\r\n" becomes "a\r\nb".
  const std::size_t lineEnd = text.find('\n');
  if (lineEnd == std::string::npos) return "";
  std::string comment = text.substr(lineEnd + 1);
  while (!comment.empty() && (comment.back() == '\n' || comment.back() == '\r')) {
    comment.pop_back();
  }
  return comment;
}

class ImdReader {
 public:
  ImdReader(const std::uint8_t* data, std::size_t size, d88::ConvertedDump* dump)
      : data_(data), size_(size), dump_(*dump) {}

  // Reads the whole image, or up to the first fault, and builds the disk.
  void read() {
    readTracks();
    builder_.build(&dump_.image);
  }

 private:
  void readTracks() {
    // memchr needs a valid pointer even for a length of 0, so it is called only when there are
    // bytes. The first 0x1A ends the header, wherever it stands.
    const void* end = size_ > 0 ? std::memchr(data_, kImdHeaderEnd, size_) : nullptr;
    if (end == nullptr) {
      dump_.stopped = text::Finding("the header has no end mark (0x1A)");
      return;
    }
    const std::size_t headerLength =
        static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - data_);
    dump_.found.comment = commentOf(data_, headerLength);
    // Just past the mark, at_ is at most size_; take() relies on that.
    at_ = headerLength + 1;
    while (at_ < size_ && readTrack()) ++dump_.found.tracks;
    // Empty tracks past the table are a note, not a fault. The wording has four forms because
    // records and cylinders are counted apart: heads 0 and 1 of one cylinder make 2 records but 1
    // cylinder.
    if (emptyTracksPastTable_ > 0) {
      const bool oneRecord = emptyTracksPastTable_ == 1;
      const bool oneCylinder = emptyPastTable_.size() == 1;
      const char* pattern =
          oneRecord ? (oneCylinder ? N_("%d empty track record past the %d tracks of a D88 disk "
                                        "passed over (cylinder %s)")
                                   : N_("%d empty track record past the %d tracks of a D88 disk "
                                        "passed over (cylinders %s)"))
                    : (oneCylinder ? N_("%d empty track records past the %d tracks of a D88 disk "
                                        "passed over (cylinder %s)")
                                   : N_("%d empty track records past the %d tracks of a D88 disk "
                                        "passed over (cylinders %s)"));
      dump_.found.details.emplace_back(pattern, emptyTracksPastTable_, d88::kTrackCount,
                                       text::Numbers{emptyPastTable_});
    }
  }

  // The next `count` bytes, or nullptr, with the reason set, when the file ends
  // before them; `what` is the pattern that names them.
  const std::uint8_t* take(std::size_t count, const char* what) {
    // Comparing with what is left, not with at_ + count, cannot overflow while at_ stays within
    // size_. A failed take leaves at_ where it was.
    if (size_ - at_ < count) {
      dump_.stopped = text::Finding("the file ends inside %s of track record %d",
                                    text::Finding(what), dump_.found.tracks);
      return nullptr;
    }
    const std::uint8_t* p = data_ + at_;
    at_ += count;
    return p;
  }

  // found.tracks counts finished track records only, so it is also the index, from 0, of the one
  // being read.
  bool stop(const text::Finding& reason) {
    dump_.stopped = text::Finding("track record %d: %s", dump_.found.tracks, reason);
    return false;
  }

  // Reads one track record: header, maps, then sectors. No field tells where a record ends, so
  // every part must be taken in file order to find the next. True means the whole record was
  // consumed and at_ stands at the one after it.
  bool readTrack() {
    const std::uint8_t* header = take(kImdTrackHeaderSize, N_("the header"));
    if (header == nullptr) return false;
    const std::uint8_t mode = header[0];
    const std::int32_t cylinder = header[1];
    const std::uint8_t headByte = header[2];
    const std::int32_t count = header[3];
    const std::int32_t sizeCode = header[4];
    if (mode > kImdLastMode) return stop(text::Finding("mode %d is none of 0..5", mode));
    if (sizeCode > kMaxSizeCode) {
      return stop(text::Finding("size code %d is none of 0..%d", sizeCode, kMaxSizeCode));
    }
    const std::uint8_t* numbers = take(static_cast<std::size_t>(count), N_("the sector map"));
    if (numbers == nullptr) return false;
    const std::uint8_t* cylinders = nullptr;
    const std::uint8_t* heads = nullptr;
    if ((headByte & kImdCylinderMap) != 0) {
      cylinders = take(static_cast<std::size_t>(count), N_("the cylinder map"));
      if (cylinders == nullptr) return false;
    }
    if ((headByte & kImdHeadMap) != 0) {
      heads = take(static_cast<std::size_t>(count), N_("the head map"));
      if (heads == nullptr) return false;
    }
    // The mask leaves 0..63, so a head past 1 is possible here; beginTrack() refuses it.
    const std::int32_t head = headByte & kImdHeadMask;
    // Dumpers step past the last cylinder a disk has; an empty track there
    // holds nothing that is lost.
    if (count == 0 && head <= 1 && 2 * cylinder + head >= d88::kTrackCount) {
      // Looking at the last entry alone lists a cylinder once when its two heads come one after
      // the other.
      if (emptyPastTable_.empty() || emptyPastTable_.back() != cylinder) {
        emptyPastTable_.push_back(cylinder);
      }
      ++emptyTracksPastTable_;
      return true;
    }
    text::Finding reason;
    if (!builder_.beginTrack(cylinder, head, &reason)) return stop(reason);

    const std::size_t size = static_cast<std::size_t>(sectorSize(sizeCode));
    for (std::int32_t i = 0; i < count; ++i) {
      const std::uint8_t* typeByte = take(1, N_("a sector record"));
      if (typeByte == nullptr) return false;
      if (*typeByte >= kImdRecordTypeCount) {
        return stop(text::Finding("sector %d has record type %d, none of 0..8", i, *typeByte));
      }
      const ImdRecordType& type = kImdRecordTypes[*typeByte];
      // Such a sector still has its place in the maps: if sector 0 is unavailable, sector 1 takes
      // numbers[1] all the same.
      if (!type.hasData) {
        ++dump_.found.unavailable;
        continue;
      }
      const std::uint8_t* bytes = take(type.compressed ? 1 : size, N_("a sector's data"));
      if (bytes == nullptr) return false;
      d88::RecordContent record;
      record.c = cylinders != nullptr ? cylinders[i] : static_cast<std::uint8_t>(cylinder);
      record.h = heads != nullptr ? heads[i] : static_cast<std::uint8_t>(head);
      record.r = numbers[i];
      record.n = static_cast<std::uint8_t>(sizeCode);
      record.density = mode < kImdFirstMfmMode ? d88::kDensitySingle : d88::kDensityDouble;
      record.deleted = type.deleted ? d88::kDeletedMark : 0;
      record.status = type.dataError ? d88::kStatusDataError : d88::kStatusGood;
      if (type.compressed) {
        // With size code 1, a single byte 0xE5 becomes 256 bytes of 0xE5.
        record.data.assign(size, bytes[0]);
      } else {
        record.data.assign(bytes, bytes + size);
      }
      // The record is moved away here, so the counts below go by type. They follow the call so
      // that only sectors the builder took are counted.
      if (!builder_.addRecord(std::move(record), &reason)) return stop(reason);
      ++dump_.found.sectors;
      if (type.deleted) ++dump_.found.deleted;
      if (type.dataError) ++dump_.found.dataErrors;
    }
    return true;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  d88::ConvertedDump& dump_;
  std::size_t at_ = 0;
  DiskBuilder builder_;
  std::int32_t emptyTracksPastTable_ = 0;
  std::vector<std::int32_t> emptyPastTable_;  // their cylinders, rising as they came
};

}  // namespace

d88::ConvertedDump readImageDisk(const std::uint8_t* data, std::size_t size) {
  d88::ConvertedDump dump;
  dump.format = kImageDiskName;
  ImdReader reader(data, size, &dump);
  reader.read();
  return dump;
}

int bidImageDisk(d88::ByteSource& source) {
  std::uint8_t head[sizeof kImdSignature - 1];
  return looksLikeImageDisk(head, readHead(source, head, sizeof head)) ? d88::kBidSignature
                                                                       : d88::kBidNone;
}

d88::ConvertedDump readImageDisk(d88::ByteSource& source) {
  return readWhole(source, kImageDiskName, readImageDisk);
}

}  // namespace formats
