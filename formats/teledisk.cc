/*
 * Turns a TeleDisk file, plain or compressed, into a D88 disk. The fixed header is checked first
 * and tells which kind follows; from then on one input object serves the bytes, so the rest of the
 * reader need not know the difference. It takes the comment, then track records up to the end
 * mark, decodes each data block and passes the sector to a DiskBuilder. A failed checksum past the
 * header is noted, and marks the sectors it touches, without stopping the reading. A structural
 * fault stops it, and the disk is built from what came before.
 */
#include "formats/teledisk.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_format.h"
#include "d88/disk_writer.h"
#include "formats/disk_builder.h"
#include "formats/teledisk_decompressor.h"
#include "formats/whole_source.h"
#include "text/finding.h"

namespace formats {

const char kTeleDiskName[] = "TeleDisk";
const char kTeleDiskAdvancedName[] = N_("TeleDisk, advanced compression");

// A CRC of 16 bits, highest bit first, starting from 0 with the polynomial 0xA097. The single byte
// 0x01 enters as 0x0100, reaches 0x8000 after seven shifts, and the eighth gives 0xA097. No bytes
// at all give 0.
std::uint16_t teleDiskCrc(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= static_cast<std::uint32_t>(data[i]) << 8;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0xA097 : crc << 1;
      crc &= 0xFFFF;
    }
  }
  return static_cast<std::uint16_t>(crc);
}

namespace {

// Reads two bytes unchecked; both callers test the size first.
bool isSignature(const std::uint8_t* data, char first, char second) {
  return data[0] == static_cast<std::uint8_t>(first) &&
         data[1] == static_cast<std::uint8_t>(second);
}

// The most of the stream after the header that is decompressed: a stream
// holds less than the disk it builds, but for the headers of sectors without
// data, at most 255 to a track.
constexpr std::int64_t kMaxTd0Stream =
    d88::kMaxConvertedDiskSize +
    d88::kTrackCount * (kTd0TrackHeaderSize + 255 * kTd0SectorHeaderSize);

// The bytes after the header, as stored or decompressed. Pointers that take()
// returns hold until the next call.
class Td0Input {
 public:
  Td0Input(const std::uint8_t* data, std::size_t size, bool compressed)
      : data_(data), size_(size), compressed_(compressed), decompressor_(data, size) {}

  // The next `count` bytes, or nullptr when the input ends before them or the
  // decompressed data would pass its bound (limitReached()).
  const std::uint8_t* take(std::size_t count) {
    if (!compressed_) {
      if (size_ - at_ < count) return nullptr;
      const std::uint8_t* p = data_ + at_;
      at_ += count;
      return p;
    }
    // at_ counts decompressed bytes on this path. Testing the bound before decoding keeps a small
    // file from growing without limit in memory.
    const std::size_t want = at_ + count;
    if (want > static_cast<std::size_t>(kMaxTd0Stream)) {
      limitReached_ = true;
      return nullptr;
    }
    // The output pointer is fetched only after decodeTo(), as further output may move the buffer.
    // A request that earlier decoding already covers decodes nothing.
    if (decompressor_.output().size() < want && !decompressor_.decodeTo(want)) return nullptr;
    const std::uint8_t* p = decompressor_.output().data() + at_;
    at_ += count;
    return p;
  }

  bool limitReached() const { return limitReached_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  bool compressed_;
  // Offset of the next byte: in the file's data when stored, in the decompressor's output when
  // compressed.
  std::size_t at_ = 0;
  TeleDiskDecompressor decompressor_;
  bool limitReached_ = false;
};

// Appends `count` copies of the `length` bytes at `pattern` to *out, which may
// hold at most `size` bytes. False when they would not fit.
bool appendRepeated(const std::uint8_t* pattern, std::size_t length, std::size_t count,
                    std::size_t size, std::vector<std::uint8_t>* out) {
  // Dividing the room left avoids a product that could overflow. With 250 of 256 bytes filled and
  // a pattern of 2 bytes, three copies fit and four are refused. An empty pattern is refused too,
  // which also keeps the division valid.
  if (length == 0 || count > (size - out->size()) / length) return false;
  for (std::size_t i = 0; i < count; ++i) out->insert(out->end(), pattern, pattern + length);
  return true;
}

// Decodes a data block (its encoding byte, then `length` - 1 bytes) into *out:
// exactly `size` bytes. False, with the reason, otherwise.
bool decodeBlock(const std::uint8_t* block, std::size_t length, std::size_t size,
                 std::vector<std::uint8_t>* out, text::Finding* reason) {
  // The block needs at least its encoding byte; readTrack() stops on a length of 0 before calling.
  const std::uint8_t encoding = block[0];
  const std::uint8_t* p = block + 1;
  std::size_t left = length - 1;
  out->clear();
  out->reserve(size);
  bool fits = true;
  switch (encoding) {
    case kTd0EncodingRaw:
      fits = left == size;
      if (fits) out->assign(p, p + left);
      left = 0;
      break;
    case kTd0EncodingRepeat:
      // Each group is a 16-bit count, low byte first, and two bytes to repeat: 80 00 E5 E5 gives
      // 128 copies, 256 bytes. One to three bytes over end the loop and fail the test on left
      // below.
      while (fits && left >= 4) {
        fits = appendRepeated(p + 2, 2, d88::decodeLe16(p), size, out);
        p += 4;
        left -= 4;
      }
      break;
    case kTd0EncodingRunLength:
      // Pairs of type and value. Type 0 copies the next value bytes as they stand: 00 03 is
      // followed by 3 literal bytes. Another type repeats a pattern of 2^type bytes value times:
      // 01 80 E5 E5 gives 128 copies, 256 bytes.
      while (fits && left >= 2) {
        const std::uint8_t type = p[0];
        const std::size_t value = p[1];
        p += 2;
        left -= 2;
        if (type == 0) {
          fits = value <= left && appendRepeated(p, value, 1, size, out);
          p += value;
          left -= fits ? value : 0;
        } else {
          // Patterns longer than the largest sector cannot fit in any.
          const std::size_t pattern =
              type <= 13 ? std::size_t{1} << type : static_cast<std::size_t>(-1);
          // Type 13 gives the longest pattern, 8192 bytes, the size of a sector of size code 6.
          // Beyond it the length is the largest size_t, which the bytes left cannot reach, so the
          // test fails before the pattern is read.
          fits = pattern <= left && appendRepeated(p, pattern, value, size, out);
          p += fits ? pattern : 0;
          left -= fits ? pattern : 0;
        }
      }
      break;
    default:
      *reason = text::Finding("its data block has encoding %d, none of 0..2", encoding);
      return false;
  }
  // Short output and unused input are faults as much as overflow: the sector must be filled
  // exactly and the block used up.
  if (!fits || left != 0 || out->size() != size) {
    *reason = text::Finding("its data block (encoding %d, %d bytes) does not decode to %d bytes",
                            encoding, static_cast<int>(length), static_cast<int>(size));
    return false;
  }
  return true;
}

class Td0Reader {
 public:
  Td0Reader(const std::uint8_t* data, std::size_t size, d88::ConvertedDump* dump)
      : data_(data), size_(size), dump_(*dump) {}

  // Reads the whole image, or up to the first fault, and builds the disk.
  void read() {
    // The order matters: the notes on checksums use what the reading gathered. Both later steps
    // run after a fault too, so a damaged file still gives its notes and the sectors before the
    // damage.
    readImage();
    describeChecksums();
    builder_.build(&dump_.image);
  }

 private:
  void readImage() {
    if (size_ < static_cast<std::size_t>(kTd0HeaderSize)) {
      dump_.stopped = text::Finding("the file ends inside the header");
      return;
    }
    const bool compressed = isSignature(data_, 't', 'd');
    dump_.format = compressed ? kTeleDiskAdvancedName : kTeleDiskName;
    if (!compressed && !isSignature(data_, 'T', 'D')) {
      dump_.stopped = text::Finding("the header's signature is neither TD nor td");
      return;
    }
    // A mismatch here ends the reading, because the header's flags decide how all that follows is
    // read.
    if (teleDiskCrc(data_, kTd0HeaderCrcOffset) != d88::decodeLe16(data_ + kTd0HeaderCrcOffset)) {
      dump_.stopped =
          text::Finding("the file begins as TeleDisk, but its header fails its checksum");
      return;
    }
    fm_ = (data_[kTd0DataRateOffset] & kTd0Fm) != 0;
    // The header itself is stored plain in both kinds; compression begins after it.
    input_ = std::make_unique<Td0Input>(data_ + kTd0HeaderSize, size_ - kTd0HeaderSize, compressed);
    if ((data_[kTd0SteppingOffset] & kTd0HasComment) != 0 && !readComment()) return;
    for (;;) {
      // One byte serves two uses: a track header begins with its sector count, and the end mark
      // stands in the same place. It is taken alone, so readTrack() takes one byte less. What
      // follows the mark is not looked at.
      const std::uint8_t* count = take(1, N_("the end-of-image mark or a track header"));
      if (count == nullptr || *count == kTd0EndOfImage) return;
      if (!readTrack(*count)) return;
      ++dump_.found.tracks;
    }
  }

  // The findings' lines on the checksums that failed.
  void describeChecksums() {
    std::vector<text::Finding>& details = dump_.found.details;
    if (!commentChecksumGood_) details.push_back(text::Finding("the comment fails its checksum"));
    if (!badTrackHeaders_.empty()) {
      const bool one = badTrackHeaders_.size() == 1;
      details.emplace_back(one ? N_("the header of track record %s fails the checksum; its sectors "
                                    "are taken as read with a data error")
                               : N_("the headers of track records %s fail the checksum; their "
                                    "sectors are taken as read with a data error"),
                           text::Numbers{badTrackHeaders_});
    }
    if (badSectorData_ > 0) {
      const bool one = badSectorData_ == 1;
      const bool oneTrack = badDataTracks_.size() == 1;
      const char* pattern =
          one ? (oneTrack ? N_("%d sector fails the data checksum, in track record %s; it is "
                               "taken as read with a data error")
                          : N_("%d sector fails the data checksum, in track records %s; it is "
                               "taken as read with a data error"))
              : (oneTrack ? N_("%d sectors fail the data checksum, in track record %s; they are "
                               "taken as read with a data error")
                          : N_("%d sectors fail the data checksum, in track records %s; they are "
                               "taken as read with a data error"));
      details.emplace_back(pattern, badSectorData_, text::Numbers{badDataTracks_});
    }
  }

  // The next `count` bytes, or nullptr, with the reason set; `what` is the
  // pattern that names them.
  const std::uint8_t* take(std::size_t count, const char* what) {
    const std::uint8_t* p = input_->take(count);
    if (p != nullptr) return p;
    if (input_->limitReached()) {
      dump_.stopped = text::Finding("the decompressed data would pass %lld bytes",
                                    static_cast<long long>(kMaxTd0Stream));
    } else {
      dump_.stopped = text::Finding("the file ends inside %s at track record %d",
                                    text::Finding(what), dump_.found.tracks);
    }
    return nullptr;
  }

  bool stop(const text::Finding& reason) {
    dump_.stopped = text::Finding("track record %d: %s", dump_.found.tracks, reason);
    return false;
  }

  bool readComment() {
    const std::uint8_t* header = take(kTd0CommentHeaderSize, N_("the comment header"));
    if (header == nullptr) return false;
    // The checksum covers the block after it: the length, the date, the text.
    const std::uint16_t stored = d88::decodeLe16(header);
    const std::size_t length = d88::decodeLe16(header + 2);
    // The next take() may invalidate header, so the fields the checksum covers are copied first.
    std::uint8_t checked[kTd0CommentHeaderSize - 2];
    std::copy(header + 2, header + kTd0CommentHeaderSize, checked);
    const std::uint8_t* text = take(length, N_("the comment"));
    if (text == nullptr) return false;
    std::vector<std::uint8_t> block(checked, checked + sizeof checked);
    block.insert(block.end(), text, text + length);
    commentChecksumGood_ = teleDiskCrc(block.data(), block.size()) == stored;
    std::string comment(reinterpret_cast<const char*>(text), length);
    // NULs in the comment become newlines, and those at its end are dropped below.
    for (char& ch : comment) {
      if (ch == '\0') ch = '\n';
    }
    while (!comment.empty() && comment.back() == '\n') comment.pop_back();
    dump_.found.comment = std::move(comment);
    return true;
  }

  bool readTrack(std::int32_t count) {
    const std::uint8_t* header = take(kTd0TrackHeaderSize - 1, N_("a track header"));
    if (header == nullptr) return false;
    const std::int32_t cylinder = header[0];
    // Bits other than the FM flag stay, so a value past 1 reaches beginTrack() and is refused
    // there.
    const std::int32_t head = header[1] & ~kTd0Fm & 0xFF;
    const bool fm = fm_ || (header[1] & kTd0Fm) != 0;
    // The header's checksum byte is the low byte of the CRC of its first three.
    const std::uint8_t fields[] = {static_cast<std::uint8_t>(count), header[0], header[1]};
    const bool headerGood = (teleDiskCrc(fields, sizeof fields) & 0xFF) == header[2];
    if (!headerGood) badTrackHeaders_.push_back(dump_.found.tracks);
    text::Finding reason;
    if (!builder_.beginTrack(cylinder, head, &reason)) return stop(reason);
    for (std::int32_t i = 0; i < count; ++i) {
      const std::uint8_t* p = take(kTd0SectorHeaderSize, N_("a sector header"));
      if (p == nullptr) return false;
      d88::RecordContent record;
      // The fields are all copied out now, as p holds only until the next take().
      record.c = p[0];
      record.h = p[1];
      record.r = p[2];
      record.n = p[3];
      const std::uint8_t flags = p[4];
      const std::uint8_t dataChecksum = p[5];  // the low byte of the CRC of the sector's bytes
      // Duplicates are counted but not dropped: one that has data still becomes a record.
      if ((flags & kTd0Duplicate) != 0) ++dump_.found.duplicates;
      // No length and no block follow such a header, so the next sector header comes at once. Its
      // size code goes unchecked, as nothing is decoded by it.
      if ((flags & kTd0NoData) != 0) {
        ++dump_.found.unavailable;
        continue;
      }
      if (record.n > kMaxSizeCode) {
        return stop(
            text::Finding("sector %d has size code %d, none of 0..%d", i, record.n, kMaxSizeCode));
      }
      const std::uint8_t* lengthBytes = take(2, N_("a data block's length"));
      if (lengthBytes == nullptr) return false;
      const std::size_t length = d88::decodeLe16(lengthBytes);
      if (length == 0) return stop(text::Finding("sector %d has an empty data block", i));
      const std::uint8_t* block = take(length, N_("a data block"));
      if (block == nullptr) return false;
      if (!decodeBlock(block, length, static_cast<std::size_t>(sectorSize(record.n)), &record.data,
                       &reason)) {
        return stop(text::Finding("sector %d: %s", i, reason));
      }
      record.density = fm ? d88::kDensitySingle : d88::kDensityDouble;
      record.deleted = (flags & kTd0Deleted) != 0 ? d88::kDeletedMark : 0;
      // The checksum is over the decoded sector, not the stored block, so it can be tested only
      // after decodeBlock().
      const bool dataGood =
          (teleDiskCrc(record.data.data(), record.data.size()) & 0xFF) == dataChecksum;
      if (!dataGood) {
        ++badSectorData_;
        // Sectors of one track record come together, so comparing with the last entry lists the
        // record once.
        if (badDataTracks_.empty() || badDataTracks_.back() != dump_.found.tracks) {
          badDataTracks_.push_back(dump_.found.tracks);
        }
      }
      // A sector whose bytes or whose track's header fail their checksum is no
      // good copy, as one the dumper read with a data error.
      const bool dataError = (flags & kTd0DataError) != 0 || !dataGood || !headerGood;
      record.status = dataError ? d88::kStatusDataError : d88::kStatusGood;
      if (!builder_.addRecord(std::move(record), &reason)) return stop(reason);
      ++dump_.found.sectors;
      if ((flags & kTd0Deleted) != 0) ++dump_.found.deleted;
      if (dataError) ++dump_.found.dataErrors;
    }
    return true;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  d88::ConvertedDump& dump_;
  bool fm_ = false;
  std::unique_ptr<Td0Input> input_;
  DiskBuilder builder_;
  bool commentChecksumGood_ = true;
  std::vector<std::int32_t> badTrackHeaders_;  // track records whose header fails its checksum
  std::int32_t badSectorData_ = 0;             // sectors whose bytes fail their checksum
  std::vector<std::int32_t> badDataTracks_;    // the track records holding them
};

}  // namespace

bool looksLikeTeleDisk(const std::uint8_t* data, std::size_t size) {
  return size >= static_cast<std::size_t>(kTd0HeaderSize) &&
         (isSignature(data, 'T', 'D') || isSignature(data, 't', 'd'));
}

d88::ConvertedDump readTeleDisk(const std::uint8_t* data, std::size_t size) {
  d88::ConvertedDump dump;
  // Stands when the file is too short for a header; otherwise readImage() sets the name by the
  // signature.
  dump.format = kTeleDiskName;
  Td0Reader reader(data, size, &dump);
  reader.read();
  return dump;
}

int bidTeleDisk(d88::ByteSource& source) {
  std::uint8_t head[kTd0HeaderSize];
  if (!looksLikeTeleDisk(head, readHead(source, head, sizeof head))) return d88::kBidNone;
  // A signature whose header fails its checksum still gets a bid, of a kind of its own; reading
  // such a file then stops with a reason and gives a disk without sectors.
  return teleDiskCrc(head, kTd0HeaderCrcOffset) == d88::decodeLe16(head + kTd0HeaderCrcOffset)
             ? d88::kBidSignature
             : d88::kBidDamagedSignature;
}

d88::ConvertedDump readTeleDisk(d88::ByteSource& source) {
  return readWhole(source, kTeleDiskName, readTeleDisk);
}

}  // namespace formats
