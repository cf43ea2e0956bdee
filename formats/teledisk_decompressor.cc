#include "formats/teledisk_decompressor.h"

#include <algorithm>
#include <cstring>

namespace formats {

namespace {

// The length of the prefix code of each value of a distance's top 6 bits; the
// codes themselves are canonical, shorter ones first.
// clang-format off
constexpr std::uint8_t kDistanceCodeLengths[64] = {
    3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6,
    6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
};
// clang-format on

struct DistanceTables {
  DistanceCode codes[64];
  // For each value of the 8 bits that start a distance: the top 6 bits they
  // code and the length of that code.
  std::uint8_t topOf[256];
  std::uint8_t lengthOf[256];

  DistanceTables() {
    std::uint32_t code = 0;
    std::uint32_t length = kDistanceCodeLengths[0];
    for (std::int32_t top = 0; top < 64; ++top) {
      if (top > 0) code = (code + 1) << (kDistanceCodeLengths[top] - length);
      length = kDistanceCodeLengths[top];
      const std::uint32_t first = code << (8 - length);
      codes[top] = {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(length)};
      for (std::uint32_t byte = first; byte < first + (1u << (8 - length)); ++byte) {
        topOf[byte] = static_cast<std::uint8_t>(top);
        lengthOf[byte] = static_cast<std::uint8_t>(length);
      }
    }
  }
};

const DistanceTables& distanceTables() {
  static const DistanceTables tables;
  return tables;
}

}  // namespace

DistanceCode distanceCode(std::int32_t top) { return distanceTables().codes[top & 63]; }

AdaptiveHuffman::AdaptiveHuffman() {
  for (std::int32_t s = 0; s < kLzSymbolCount; ++s) {
    freq_[s] = 1;
    son_[s] = static_cast<std::int16_t>(s + kNodeCount);
    parent_[s + kNodeCount] = static_cast<std::int16_t>(s);
  }
  for (std::int32_t child = 0, node = kLzSymbolCount; node < kNodeCount; child += 2, ++node) {
    freq_[node] = static_cast<std::uint16_t>(freq_[child] + freq_[child + 1]);
    son_[node] = static_cast<std::int16_t>(child);
    parent_[child] = parent_[child + 1] = static_cast<std::int16_t>(node);
  }
  freq_[kNodeCount] = 0xFFFF;
  parent_[kRoot] = 0;
}

std::int32_t AdaptiveHuffman::codeOf(std::int32_t symbol, std::uint32_t* bits) const {
  std::uint32_t code = 0;
  std::int32_t length = 0;
  for (std::int32_t node = parent_[symbol + kNodeCount]; node != kRoot; node = parent_[node]) {
    const std::uint32_t bit = static_cast<std::uint32_t>(node - son_[parent_[node]]);
    code |= bit << length;
    ++length;
  }
  *bits = code;
  return length;
}

void AdaptiveHuffman::update(std::int32_t symbol) {
  if (freq_[kRoot] >= kMaxTotal) rebuild();
  std::int32_t node = parent_[symbol + kNodeCount];
  do {
    const std::uint32_t count = ++freq_[node];
    // Keep the frequencies in order: the node trades places with the last one
    // of lower frequency, taking its subtree with it.
    if (count > freq_[node + 1]) {
      std::int32_t swap = node + 1;
      while (count > freq_[swap + 1]) ++swap;
      freq_[node] = freq_[swap];
      freq_[swap] = static_cast<std::uint16_t>(count);

      const std::int32_t mine = son_[node];
      parent_[mine] = static_cast<std::int16_t>(swap);
      if (mine < kNodeCount) parent_[mine + 1] = static_cast<std::int16_t>(swap);
      const std::int32_t theirs = son_[swap];
      son_[swap] = static_cast<std::int16_t>(mine);
      parent_[theirs] = static_cast<std::int16_t>(node);
      if (theirs < kNodeCount) parent_[theirs + 1] = static_cast<std::int16_t>(node);
      son_[node] = static_cast<std::int16_t>(theirs);
      node = swap;
    }
    node = parent_[node];
  } while (node != 0);
}

void AdaptiveHuffman::rebuild() {
  // The leaves, in order, their frequencies halved (rounding up).
  std::int32_t leaves = 0;
  for (std::int32_t node = 0; node < kNodeCount; ++node) {
    if (son_[node] >= kNodeCount) {
      freq_[leaves] = static_cast<std::uint16_t>((freq_[node] + 1) / 2);
      son_[leaves] = son_[node];
      ++leaves;
    }
  }
  // Each pair of nodes in turn gets a parent, inserted where its frequency
  // keeps the order.
  for (std::int32_t child = 0, node = kLzSymbolCount; node < kNodeCount; child += 2, ++node) {
    const std::uint16_t sum = static_cast<std::uint16_t>(freq_[child] + freq_[child + 1]);
    std::int32_t place = node;
    while (place > 0 && sum < freq_[place - 1]) --place;
    std::memmove(&freq_[place + 1], &freq_[place],
                 static_cast<std::size_t>(node - place) * sizeof freq_[0]);
    freq_[place] = sum;
    std::memmove(&son_[place + 1], &son_[place],
                 static_cast<std::size_t>(node - place) * sizeof son_[0]);
    son_[place] = static_cast<std::int16_t>(child);
  }
  for (std::int32_t node = 0; node < kNodeCount; ++node) {
    const std::int32_t son = son_[node];
    parent_[son] = static_cast<std::int16_t>(node);
    if (son < kNodeCount) parent_[son + 1] = static_cast<std::int16_t>(node);
  }
}

TeleDiskDecompressor::TeleDiskDecompressor(const std::uint8_t* data, std::size_t size)
    : data_(data), size_(size) {}

int TeleDiskDecompressor::nextBit() {
  if (bitsLeft_ == 0) {
    if (at_ >= size_) return -1;
    bitBuffer_ = data_[at_++];
    bitsLeft_ = 8;
  }
  --bitsLeft_;
  return static_cast<int>((bitBuffer_ >> bitsLeft_) & 1);
}

std::int32_t TeleDiskDecompressor::nextSymbol() {
  std::int32_t node = huffman_.start();
  while (node < AdaptiveHuffman::kNodeCount) {
    const int bit = nextBit();
    if (bit < 0) return -1;
    node = huffman_.step(node, bit);
  }
  const std::int32_t symbol = node - AdaptiveHuffman::kNodeCount;
  huffman_.update(symbol);
  return symbol;
}

std::int32_t TeleDiskDecompressor::nextDistance() {
  std::uint32_t first = 0;
  for (int i = 0; i < 8; ++i) {
    const int bit = nextBit();
    if (bit < 0) return -1;
    first = first << 1 | static_cast<std::uint32_t>(bit);
  }
  const DistanceTables& tables = distanceTables();
  // The code and the low bits take length + 6 bits, of which 8 are read.
  std::uint32_t bits = first;
  for (int i = 0; i < tables.lengthOf[first] - 2; ++i) {
    const int bit = nextBit();
    if (bit < 0) return -1;
    bits = bits << 1 | static_cast<std::uint32_t>(bit);
  }
  return static_cast<std::int32_t>(tables.topOf[first]) << kLzDistanceLowBits |
         static_cast<std::int32_t>(bits & ((1u << kLzDistanceLowBits) - 1));
}

bool TeleDiskDecompressor::decodeTo(std::size_t want) {
  while (output_.size() < want) {
    if (ended_) return false;
    const std::int32_t symbol = nextSymbol();
    std::int32_t distance = 0;
    if (symbol >= 256) distance = nextDistance();
    if (symbol < 0 || distance < 0) {
      ended_ = true;
      return false;
    }
    if (symbol < 256) {
      output_.push_back(static_cast<std::uint8_t>(symbol));
      continue;
    }
    const std::size_t length = static_cast<std::size_t>(symbol - 256 + kLzMinMatch);
    const std::size_t at = output_.size();
    output_.resize(at + length);
    std::uint8_t* out = output_.data();
    // The match starts distance + 1 bytes back, byte by byte, so that it may
    // run on into the bytes it writes. Before the first byte decoded, the
    // window holds spaces, and zeros in the positions the first bytes take.
    std::int64_t from = static_cast<std::int64_t>(at) - distance - 1;
    std::size_t k = 0;
    for (; from < 0 && k < length; ++k, ++from) {
      out[at + k] = ((kLzFirstPosition + from) & (kLzWindowSize - 1)) < kLzFirstPosition ? ' ' : 0;
    }
    for (; k < length; ++k, ++from) out[at + k] = out[from];
  }
  return true;
}

}  // namespace formats
