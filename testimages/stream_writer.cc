/*
 * Turns captured track flux into KryoFlux stream files, one for each physical track.
 * writeStreamSet picks the disk track for each file, has it captured and hands it to writeStream,
 * which first lays out the flux values with the places of the index pulses and then encodes them
 * through StreamOut. StreamOut keeps the stream position, which counts flux and no-op bytes but
 * not out-of-band blocks; index blocks refer to flux by that position. A stop or a loss of bytes
 * is worked out as a time from the first index and applied while encoding.
 */
#include "testimages/stream_writer.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace fluxbuild {

namespace {

using d88build::Bytes;

constexpr double kDefaultSampleClockHz = 18432000.0 * 73.0 / 14.0 / 4.0;
constexpr std::uint64_t kStreamInfoEvery = 4096;
constexpr std::size_t kPreambleTransitions = 2000;
constexpr std::size_t kNopEvery = 997;
constexpr std::size_t kIndexDelay = 5;  // transitions between an index and its block
constexpr std::uint64_t kLostBytes = 64;

class StreamOut {
 public:
  // Bytes of the stream proper: they count towards the stream position, and
  // are written unless lost on the way.
  void put(std::initializer_list<std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) {
      if (losing_ > 0) {
        --losing_;
      } else {
        bytes_.push_back(b);
      }
      ++position_;
    }
    // Checked only after the whole list is out, so a block never splits the bytes of one value.
    // Lost bytes still advance the position, which is how a reader can notice them.
    if (position_ >= nextInfo_) {
      nextInfo_ = position_ + kStreamInfoEvery;
      outOfBand(1, {le32(position_), le32(position_ / 1000)});
    }
  }
  // Each 0x0B adds 65,536 ticks to the value that follows, and the rest takes the shortest form:
  // 0x12345 becomes 0B, then 0C 23 45.
  void flux(std::uint64_t value) {
    for (; value >= 0x10000; value -= 0x10000) put({0x0B});
    const auto v = static_cast<std::uint32_t>(value);
    // Bytes below 0x0E are codes, so a small value such as 0x0A can't stand alone and goes out as
    // 00 0A. The two-byte form reaches 0x7FF because its first byte must stay within 0 to 7.
    if (v >= 0x0E && v <= 0xFF) {
      put({static_cast<std::uint8_t>(v)});
    } else if (v <= 0x7FF) {
      put({static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v & 0xFF)});
    } else {
      put({0x0C, static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v & 0xFF)});
    }
  }
  // Writes straight to the output, past the position and the loss counter, so blocks are never
  // dropped. The body's length must fit in 16 bits.
  void outOfBand(std::uint8_t type, std::initializer_list<Bytes> parts) {
    Bytes body;
    for (const Bytes& part : parts) body.insert(body.end(), part.begin(), part.end());
    bytes_.insert(bytes_.end(), {0x0D, type, static_cast<std::uint8_t>(body.size() & 0xFF),
                                 static_cast<std::uint8_t>(body.size() >> 8)});
    bytes_.insert(bytes_.end(), body.begin(), body.end());
  }
  static Bytes le32(std::uint64_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  }
  void lose(std::uint64_t bytes) { losing_ = bytes; }
  std::uint64_t position() const { return position_; }
  Bytes& bytes() { return bytes_; }

 private:
  Bytes bytes_;
  std::uint64_t position_ = 0;
  std::uint64_t nextInfo_ = kStreamInfoEvery;
  std::uint64_t losing_ = 0;
};

struct Mark {
  std::size_t value = 0;  // the value the index falls in
  std::uint64_t sample = 0;
  std::uint64_t ticks = 0;  // from the first index
};

}  // namespace

// Needs at least one interval and two index times, since the first interval and the last
// revolution are read without a check.
Bytes writeStream(const TrackCapture& capture, const StreamOptions& stream, bool stopped,
                  int lossRevolution) {
  const std::vector<std::uint32_t>& iv = capture.intervals;
  const std::vector<std::uint64_t>& index = capture.indexTicks;
  const std::size_t revolutions = index.size() - 1;
  std::uint64_t total = 0;
  for (const std::uint32_t v : iv) total += v;
  // The time from the last transition to the closing index. Joined to the first interval it makes
  // one value across the index: with 30 ticks left over and a first interval of 100, the value is
  // 130 and the index falls 30 into it.
  const std::uint64_t lead = index.back() - total;

  // The values sent: the track's end before the first index, the capture, and
  // its start again after the last index.
  std::vector<std::uint64_t> values;
  std::vector<Mark> marks;
  // The first interval runs from the index, not from a transition, so the lead-in starts at 1 at
  // the earliest.
  const std::size_t from = iv.size() > kPreambleTransitions ? iv.size() - kPreambleTransitions : 1;
  values.insert(values.end(), iv.begin() + static_cast<std::ptrdiff_t>(from), iv.end());
  const std::size_t firstValue = values.size();
  marks.push_back(Mark{firstValue, lead, 0});
  values.push_back(lead + iv[0]);
  std::uint64_t end = iv[0];
  std::size_t r = 1;
  for (std::size_t k = 1; k < iv.size(); ++k) {
    // end is the time of the last transition: at 900, an interval of 200 holds an index at 1000,
    // 100 ticks in. A transition exactly on the index leaves it to the next value, at sample 0.
    while (r < revolutions && end + iv[k] > index[r]) {
      marks.push_back(Mark{values.size(), index[r] - end, index[r]});
      ++r;
    }
    end += iv[k];
    values.push_back(iv[k]);
  }
  std::uint64_t stopAt = ~std::uint64_t{0};
  if (stopped) {
    // Two fifths into the last revolution: between indexes at 2000 and 3000, the stream stops at
    // 2400.
    stopAt = index[revolutions - 1] + (index[revolutions] - index[revolutions - 1]) * 2 / 5;
  } else {
    marks.push_back(Mark{values.size(), lead, index.back()});
    values.push_back(lead + iv[0]);
    const std::size_t after = std::min<std::size_t>(kPreambleTransitions, iv.size());
    values.insert(values.end(), iv.begin() + 1, iv.begin() + static_cast<std::ptrdiff_t>(after));
  }
  // The middle of the chosen revolution, or a time never reached when none is chosen.
  const std::uint64_t lossAt =
      lossRevolution >= 0 && static_cast<std::size_t>(lossRevolution) < revolutions
          ? (index[static_cast<std::size_t>(lossRevolution)] +
             index[static_cast<std::size_t>(lossRevolution) + 1]) /
                2
          : ~std::uint64_t{0};

  const double sck = stream.kfInfo ? stream.sampleClockHz : kDefaultSampleClockHz;
  const double ick = sck / 8;
  StreamOut out;
  if (stream.kfInfo) {
    char info[160];
    const int length = std::snprintf(info, sizeof info,
                                     "name=d88cut tests, version=1, sck=%.7f, ick=%.7f", sck, ick);
    out.outOfBand(4, {Bytes(info, info + length + 1)});
  }
  // The index counter starts near its wrap.
  const std::uint64_t counterBase = 0xFFFF0000u;
  std::size_t nextMark = 0;
  std::vector<std::pair<std::size_t, Bytes>> pending;  // index blocks, due after a value
  std::uint64_t time = 0;                              // from the first index, once past it
  bool lost = false;
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (k >= firstValue) time += k == firstValue ? values[k] - lead : values[k];
    if (k >= firstValue && time > stopAt) break;
    // No-ops of one, two and three bytes take turns. They come before the index block is made, so
    // that the position it records is that of the value itself.
    if (k % kNopEvery == kNopEvery - 1) {
      const std::size_t nop = k / kNopEvery % 3;
      out.put(nop == 0   ? std::initializer_list<std::uint8_t>{0x08}
              : nop == 1 ? std::initializer_list<std::uint8_t>{0x09, 0}
                         : std::initializer_list<std::uint8_t>{0x0A, 0, 0});
    }
    if (nextMark < marks.size() && marks[nextMark].value == k) {
      const Mark& mark = marks[nextMark++];
      const auto ticks = static_cast<std::uint64_t>(static_cast<double>(mark.ticks) * ick / sck);
      Bytes block = StreamOut::le32(out.position());
      for (const Bytes& part :
           {StreamOut::le32(mark.sample), StreamOut::le32(counterBase + ticks)}) {
        block.insert(block.end(), part.begin(), part.end());
      }
      // The block goes out five values late, after value 105 for an index in value 100, so a
      // reader has to match it by position and not by where it stands.
      pending.emplace_back(k + kIndexDelay, std::move(block));
    }
    if (!lost && k >= firstValue && time > lossAt) {
      out.lose(kLostBytes);
      lost = true;
    }
    out.flux(values[k]);
    while (!pending.empty() && pending.front().first <= k) {
      out.outOfBand(2, {pending.front().second});
      pending.erase(pending.begin());
    }
  }
  // Blocks not yet due when the values ran out still have to go in before the stream's end.
  for (const auto& [due, block] : pending) out.outOfBand(2, {block});
  out.outOfBand(
      3, {StreamOut::le32(out.position()), StreamOut::le32(stopped ? stream.stoppedResult : 0)});
  out.bytes().insert(out.bytes().end(), {0x0D, 0x0D, 0x0D, 0x0D});
  return std::move(out.bytes());
}

std::vector<NamedFile> writeStreamSet(const d88build::Disk& disk, const FluxOptions& options,
                                      const StreamOptions& stream) {
  const int diskTracks = disk.tracks.empty() ? 1 : disk.tracks.rbegin()->first + 1;
  const int entries = options.cylinders80 ? 2 * diskTracks : diskTracks;
  const double sck = stream.kfInfo ? stream.sampleClockHz : kDefaultSampleClockHz;
  std::vector<NamedFile> files;
  for (int entry = 0; entry < entries; ++entry) {
    if (std::find(stream.missing.begin(), stream.missing.end(), entry) != stream.missing.end()) {
      continue;
    }
    const int cylinder = entry / 2, head = entry % 2;
    // With 80 cylinders, two neighbouring physical cylinders carry one cylinder of the disk: entry
    // 11 is cylinder 5, head 1, and reads disk track 2 * 2 + 1 = 5.
    const int diskTrack = options.cylinders80 ? 2 * (cylinder / 2) + head : entry;
    // The tick length is in nanoseconds. The seed depends on the entry alone, so leaving a track
    // out doesn't change the others.
    const TrackCapture capture =
        captureTrack(disk, diskTrack, entry, options, 1e9 / sck,
                     options.seed * 1000u + static_cast<std::uint32_t>(entry));
    char name[32];
    std::snprintf(name, sizeof name, "%02d.%d.raw", cylinder, head);
    files.push_back(NamedFile{stream.prefix + name,
                              writeStream(capture, stream, entry == stream.stoppedTrack,
                                          entry == stream.lossTrack ? stream.lossRevolution : -1)});
  }
  return files;
}

}  // namespace fluxbuild
