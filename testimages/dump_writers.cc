/*
 * Serialises a disk description as a raw sector image, an ImageDisk file or a TeleDisk file. For
 * the last two a Disk first becomes a list of tracks (imdTracksOf, td0TracksOf), which imageDisk
 * and teleDisk then write out much as they stand, so a caller can alter the list in between to
 * shape records a Disk cannot express. teleDisk picks an encoding for each sector's data, and for
 * an advanced image passes everything after the header through compressAdvanced as its last step.
 */
#include "testimages/dump_writers.h"

#include <algorithm>
#include <cstring>

#include "formats/teledisk.h"
#include "formats/teledisk_decompressor.h"

namespace d88build {

namespace {

// The fixed geometry of rawImage: 80 * 16 * 256 = 327,680 bytes, whatever the disk holds.
constexpr int kTracks = 80;
constexpr int kSectors = 16;
constexpr std::size_t kSectorBytes = 256;

void putLe16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// False for empty data, so imdTracksOf may read data[0] once this is true.
bool allOneByte(const Bytes& data) {
  return !data.empty() &&
         std::all_of(data.begin(), data.end(), [&](std::uint8_t b) { return b == data[0]; });
}

// True when the bytes repeat with a period of `period` bytes.
bool repeats(const Bytes& data, std::size_t period) {
  // The size must be a whole number of periods, since teleDisk stores size / 2 as the repeat
  // count: 256 bytes give 128.
  if (data.size() < period || data.size() % period != 0) return false;
  for (std::size_t i = period; i < data.size(); ++i) {
    if (data[i] != data[i - period]) return false;
  }
  return true;
}

// Run-length blocks: repeats of 2- and 4-byte patterns where they run three
// times or more, literal runs between.
Bytes runLengthBlocks(const Bytes& data) {
  Bytes out;
  std::size_t literalStart = 0;
  // Writes the pending bytes up to `end` as literal blocks: type 0, length, bytes. The length is
  // one byte, so 600 pending bytes become blocks of 255, 255 and 90.
  auto flushLiteral = [&](std::size_t end) {
    while (literalStart < end) {
      const std::size_t length = std::min<std::size_t>(255, end - literalStart);
      out.push_back(0);
      out.push_back(static_cast<std::uint8_t>(length));
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(literalStart),
                 data.begin() + static_cast<std::ptrdiff_t>(literalStart + length));
      literalStart += length;
    }
  };
  std::size_t i = 0;
  while (i < data.size()) {
    bool ran = false;
    // The type is the pattern's size as a power of two: 2 for 4 bytes, 1 for 2. The longer is
    // tried first, so 256 equal bytes become one block of count 64.
    for (std::uint8_t type : {2, 1}) {
      const std::size_t period = std::size_t{1} << type;
      std::size_t count = 1;
      // Every repeat is compared with the pattern at i. The bound is tested before memcmp reads,
      // and 255 is the most the count byte holds.
      while (count < 255 && i + (count + 1) * period <= data.size() &&
             std::memcmp(&data[i], &data[i + count * period], period) == 0) {
        ++count;
      }
      // A block costs two bytes plus the pattern, so three repeats of 2 bytes shrink from 6 to 4,
      // while two would gain nothing. Literals before the run must go out first to keep the data
      // in order.
      if (count >= 3) {
        flushLiteral(i);
        out.push_back(type);
        out.push_back(static_cast<std::uint8_t>(count));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                   data.begin() + static_cast<std::ptrdiff_t>(i + period));
        i += count * period;
        // The run is already written; without this the next flush would write it again as
        // literals.
        literalStart = i;
        ran = true;
        break;
      }
    }
    if (!ran) ++i;
  }
  flushLiteral(data.size());
  return out;
}

// Packs codes of varying length into bytes, the first bit put landing in the highest bit. finish()
// fills the last byte with zero bits: 101 alone gives 0xA0. It leaves the state as it is, so it is
// called once, after the last put.
class BitWriter {
 public:
  // The `length` low bits of `bits`, the highest first.
  void put(std::uint32_t bits, std::int32_t length) {
    for (std::int32_t i = length - 1; i >= 0; --i) {
      current_ = static_cast<std::uint8_t>(current_ << 1 | ((bits >> i) & 1));
      if (++used_ == 8) {
        out_.push_back(current_);
        current_ = 0;
        used_ = 0;
      }
    }
  }
  Bytes finish() {
    if (used_ > 0) out_.push_back(static_cast<std::uint8_t>(current_ << (8 - used_)));
    return out_;
  }

 private:
  Bytes out_;
  std::uint8_t current_ = 0;
  int used_ = 0;
};

}  // namespace

// Sectors are found by track index and R alone. A missing one is written as zeros, a short one
// padded and a long one cut, so that every later sector keeps its offset.
Bytes rawImage(const Disk& disk) {
  Bytes out;
  out.reserve(kTracks * kSectors * kSectorBytes);
  for (int t = 0; t < kTracks; ++t) {
    for (int r = 1; r <= kSectors; ++r) {
      const Sector* s = findSector(disk, t, r);
      Bytes data = s != nullptr ? s->data : Bytes();
      data.resize(kSectorBytes, 0);
      out.insert(out.end(), data.begin(), data.end());
    }
  }
  return out;
}

// The comment ends at the 0x1A byte, so it must not contain one. Type and data are written as
// given: the caller keeps them in step, one data byte for a compressed type and the whole sector
// for a plain one.
Bytes imageDisk(const std::vector<ImdTrack>& tracks, const std::string& comment) {
  const std::string header = "IMD 1.18: 23/12/2026 12:00:00\r\n" + comment;
  Bytes out(header.begin(), header.end());
  out.push_back(0x1A);
  for (const ImdTrack& track : tracks) {
    out.push_back(track.mode);
    out.push_back(track.cylinder);
    // The two high bits announce the optional maps: head 1 with both gives 0xC1. The maps must
    // follow the sector numbers in the order cylinder, head.
    out.push_back(static_cast<std::uint8_t>(track.head | (track.cylinderMap ? 0x80 : 0) |
                                            (track.headMap ? 0x40 : 0)));
    out.push_back(static_cast<std::uint8_t>(track.sectors.size()));
    out.push_back(track.sizeCode);
    for (const ImdSector& s : track.sectors) out.push_back(s.r);
    if (track.cylinderMap) {
      for (const ImdSector& s : track.sectors) out.push_back(s.c);
    }
    if (track.headMap) {
      for (const ImdSector& s : track.sectors) out.push_back(s.h);
    }
    for (const ImdSector& s : track.sectors) {
      out.push_back(s.type);
      out.insert(out.end(), s.data.begin(), s.data.end());
    }
  }
  return out;
}

// A small file that expands a great deal: 164 tracks of 10 sectors of 2,048 bytes make 3,358,720
// bytes, each sector stored as a type and one value.
Bytes fullImageDisk() {
  std::vector<ImdTrack> tracks;
  for (int t = 0; t < 164; ++t) {
    ImdTrack track;
    track.cylinder = static_cast<std::uint8_t>(t / 2);
    track.head = static_cast<std::uint8_t>(t % 2);
    track.sizeCode = 4;
    for (int r = 1; r <= 10; ++r) {
      ImdSector s;
      s.r = static_cast<std::uint8_t>(r);
      s.type = 2;  // compressed
      s.data = {0xE5};
      track.sectors.push_back(s);
    }
    tracks.push_back(track);
  }
  return imageDisk(tracks);
}

std::vector<ImdTrack> imdTracksOf(const Disk& disk) {
  std::vector<ImdTrack> tracks;
  for (const auto& [index, sectors] : disk.tracks) {
    ImdTrack track;
    track.cylinder = static_cast<std::uint8_t>(index / 2);
    track.head = static_cast<std::uint8_t>(index % 2);
    // The format keeps one size code for a whole track, so the sectors of a track are expected to
    // share the first one's N.
    track.sizeCode = sectors.empty() ? 1 : sectors[0].n;
    for (const Sector& s : sectors) {
      ImdSector out;
      out.c = s.c;
      out.h = s.h;
      out.r = s.r;
      // One sector whose ID differs from the track's place is enough to give the whole track a
      // map.
      if (s.c != track.cylinder) track.cylinderMap = true;
      if (s.h != track.head) track.headMap = true;
      const bool compressed = allOneByte(s.data);
      // Types run from 1: deleted adds 2, a read error 4, compression 1. A deleted sector of one
      // repeated byte with an error is 1 + 2 * 3 + 1 = 8.
      const int kind = (s.deleted != 0 ? 1 : 0) + (s.status != 0 ? 2 : 0);
      out.type = static_cast<std::uint8_t>(1 + 2 * kind + (compressed ? 1 : 0));
      out.data = compressed ? Bytes{s.data[0]} : s.data;
      track.sectors.push_back(out);
    }
    tracks.push_back(track);
  }
  return tracks;
}

Bytes teleDisk(const std::vector<Td0Track>& tracks, const Td0Options& options) {
  Bytes header = {static_cast<std::uint8_t>(options.advanced ? 't' : 'T'),
                  static_cast<std::uint8_t>(options.advanced ? 'd' : 'D'),
                  0x00,                                                 // volume sequence
                  0x5A,                                                 // check signature
                  0x15,                                                 // version 2.1
                  static_cast<std::uint8_t>(options.fm ? 0x80 : 0x00),  // 250 kbps
                  0x01,                                                 // drive type
                  static_cast<std::uint8_t>(options.comment.empty() ? 0x00 : 0x80),  // stepping
                  0x00,   // DOS allocation flag
                  0x02};  // sides
  // The CRC covers the ten bytes above and completes a header of twelve, which stays uncompressed
  // even in an advanced image.
  putLe16(header, formats::teleDiskCrc(header.data(), header.size()));

  Bytes body;
  if (!options.comment.empty()) {
    Bytes text(options.comment.begin(), options.comment.end());
    for (std::uint8_t& ch : text) {
      if (ch == '\n') ch = 0;
    }
    Bytes block;
    putLe16(block, static_cast<std::uint32_t>(text.size()));
    // The year counts from 1900 and the month from 0; day, hour, minute and second follow.
    for (std::uint8_t date : {126, 11, 23, 12, 0, 0}) block.push_back(date);
    block.insert(block.end(), text.begin(), text.end());
    // The CRC covers length, date and text, hence the separate block, yet is stored ahead of them.
    putLe16(body, formats::teleDiskCrc(block.data(), block.size()));
    body.insert(body.end(), block.begin(), block.end());
  }
  for (const Td0Track& track : tracks) {
    const Bytes trackHeader = {static_cast<std::uint8_t>(track.sectors.size()), track.cylinder,
                               track.head};
    body.insert(body.end(), trackHeader.begin(), trackHeader.end());
    body.push_back(static_cast<std::uint8_t>(formats::teleDiskCrc(trackHeader.data(), 3) & 0xFF));
    for (const Td0Sector& s : track.sectors) {
      body.insert(body.end(), {s.c, s.h, s.r, s.n, s.flags});
      // Taken over the sector's plain data, so it does not depend on the encoding chosen below.
      const std::uint8_t checksum =
          static_cast<std::uint8_t>(formats::teleDiskCrc(s.data.data(), s.data.size()) & 0xFF);
      // Inverting every bit makes a checksum that cannot match.
      body.push_back(s.wrongChecksum ? static_cast<std::uint8_t>(~checksum) : checksum);
      if ((s.flags & formats::kTd0NoData) != 0) continue;
      Bytes block;
      std::uint8_t encoding = s.encoding;
      // Data with no 2-byte pattern would be lost in a repeat block, so it is stored plainly
      // instead.
      if (encoding == formats::kTd0EncodingRepeat && !repeats(s.data, 2)) encoding = 0;
      block.push_back(encoding);
      if (encoding == formats::kTd0EncodingRepeat) {
        putLe16(block, static_cast<std::uint32_t>(s.data.size() / 2));
        block.insert(block.end(), s.data.begin(), s.data.begin() + 2);
      } else if (encoding == formats::kTd0EncodingRunLength) {
        const Bytes blocks = runLengthBlocks(s.data);
        block.insert(block.end(), blocks.begin(), blocks.end());
      } else {
        block.insert(block.end(), s.data.begin(), s.data.end());
      }
      // The size counts the encoding byte too: 257 for 256 plain bytes, 5 for a repeat block.
      putLe16(body, static_cast<std::uint32_t>(block.size()));
      body.insert(body.end(), block.begin(), block.end());
    }
  }
  if (options.endMark) body.push_back(formats::kTd0EndOfImage);
  if (options.advanced) body = compressAdvanced(body);
  header.insert(header.end(), body.begin(), body.end());
  return header;
}

std::vector<Td0Track> td0TracksOf(const Disk& disk) {
  std::vector<Td0Track> tracks;
  // Counts only sectors that do not repeat, across all tracks, so that these alternate between
  // encodings 0 and 2 and one disk exercises both.
  int turn = 0;
  for (const auto& [index, sectors] : disk.tracks) {
    Td0Track track;
    track.cylinder = static_cast<std::uint8_t>(index / 2);
    track.head = static_cast<std::uint8_t>(index % 2);
    for (const Sector& s : sectors) {
      Td0Sector out;
      out.c = s.c;
      out.h = s.h;
      out.r = s.r;
      out.n = s.n;
      out.flags = static_cast<std::uint8_t>((s.deleted != 0 ? formats::kTd0Deleted : 0) |
                                            (s.status != 0 ? formats::kTd0DataError : 0));
      out.data = s.data;
      out.encoding = repeats(s.data, 2) ? formats::kTd0EncodingRepeat
                                        : static_cast<std::uint8_t>((turn++ % 2) * 2);
      track.sectors.push_back(out);
    }
    tracks.push_back(track);
  }
  return tracks;
}

// LZ77 matching with adaptive Huffman codes. Matches reach back only into bytes already coded, and
// the Huffman model starts fresh on each call.
Bytes compressAdvanced(const Bytes& data) {
  constexpr std::size_t kMaxDistance = 4000;
  constexpr std::size_t kChainSteps = 64;
  constexpr std::size_t kHashSize = 1 << 14;
  formats::AdaptiveHuffman huffman;
  BitWriter out;
  // `head` holds the latest position of each hash and `previous` links it to older ones, with -1
  // ending the chain.
  std::vector<std::int64_t> head(kHashSize, -1);
  std::vector<std::int64_t> previous(data.size(), -1);
  auto hashAt = [&](std::size_t p) {
    return (static_cast<std::size_t>(data[p]) * 2654435761u ^ data[p + 1] * 40503u ^ data[p + 2]) &
           (kHashSize - 1);
  };
  auto insert = [&](std::size_t p) {
    if (p + 2 >= data.size()) return;
    const std::size_t h = hashAt(p);
    previous[p] = head[h];
    head[h] = static_cast<std::int64_t>(p);
  };
  // The code is taken before the update, because a decoder can adapt its tree only after it has
  // read the symbol.
  auto putSymbol = [&](std::int32_t symbol) {
    std::uint32_t bits = 0;
    const std::int32_t length = huffman.codeOf(symbol, &bits);
    out.put(bits, length);
    huffman.update(symbol);
  };
  std::size_t p = 0;
  while (p < data.size()) {
    std::size_t bestLength = 0;
    std::size_t bestFrom = 0;
    if (p + 2 < data.size()) {
      const std::size_t most = std::min<std::size_t>(formats::kLzMaxMatch, data.size() - p);
      std::int64_t q = head[hashAt(p)];
      for (std::size_t step = 0; q >= 0 && step < kChainSteps; ++step, q = previous[q]) {
        const auto from = static_cast<std::size_t>(q);
        // Chains run from newer to older positions, so everything further along is too far as
        // well.
        if (p - from > kMaxDistance) break;
        // The match may run past p into the bytes being coded: a run of one value matches itself
        // at distance 1. Comparing real bytes also weeds out hash collisions.
        std::size_t length = 0;
        while (length < most && data[from + length] == data[p + length]) ++length;
        if (length > bestLength) {
          bestLength = length;
          bestFrom = from;
        }
        if (length == most) break;
      }
    }
    if (bestLength >= static_cast<std::size_t>(formats::kLzMinMatch)) {
      // Symbols below 256 are literal bytes; the shortest match is 256 and each further byte adds
      // one.
      putSymbol(static_cast<std::int32_t>(256 + bestLength - formats::kLzMinMatch));
      // Stored less one: a match 70 bytes back gives 69, sent as upper part 1 through the code
      // table and low six bits 5.
      const auto distance = static_cast<std::int32_t>(p - bestFrom - 1);
      const formats::DistanceCode code =
          formats::distanceCode(distance >> formats::kLzDistanceLowBits);
      // The table holds the code at the top of eight bits, and put wants it at the bottom: a 3-bit
      // code moves down by 5.
      out.put(static_cast<std::uint32_t>(code.bits >> (8 - code.length)), code.length);
      out.put(static_cast<std::uint32_t>(distance & 63), formats::kLzDistanceLowBits);
      // Positions inside the match are entered too, in rising order, so that later matches can
      // start there and chains stay newest first.
      for (std::size_t k = 0; k < bestLength; ++k) insert(p + k);
      p += bestLength;
    } else {
      putSymbol(data[p]);
      insert(p);
      ++p;
    }
  }
  return out.finish();
}

}  // namespace d88build
