// TeleDisk's advanced compression: LZSS over a 4 KB window, its literals and
// match lengths in an adaptive Huffman coding, its match distances in a fixed
// prefix code. The bits run from the highest bit of each byte down.
//
// Symbols 0..255 are literal bytes; symbol 256 + k is a match of k + 3 bytes,
// followed by its distance: the top 6 of its 12 bits in a prefix code of 3 to 8
// bits, then the low 6 bits as they stand. The match starts distance + 1 bytes
// back in the window, which starts out holding spaces.
#ifndef FORMATS_TELEDISK_DECOMPRESSOR_H_
#define FORMATS_TELEDISK_DECOMPRESSOR_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace formats {

constexpr std::int32_t kLzWindowSize = 4096;
constexpr std::int32_t kLzMinMatch = 3;
constexpr std::int32_t kLzMaxMatch = 60;
constexpr std::int32_t kLzSymbolCount = 256 + kLzMaxMatch - kLzMinMatch + 1;
static_assert(kLzSymbolCount == 314, "256 literals and 58 match lengths");
// The window position of the first byte decoded; the window holds spaces
// before it.
constexpr std::int32_t kLzFirstPosition = kLzWindowSize - kLzMaxMatch;
constexpr std::int32_t kLzDistanceLowBits = 6;

// The prefix code of a distance's top 6 bits: its bits, the first in bit 7,
// and its length.
struct DistanceCode {
  std::uint8_t bits;
  std::uint8_t length;
};
DistanceCode distanceCode(std::int32_t top);

// The adaptive Huffman coding of the symbols: a tree of kNodeCount nodes kept
// in order of frequency, every node's children side by side, updated after
// every symbol coded.
class AdaptiveHuffman {
 public:
  static constexpr std::int32_t kNodeCount = 2 * kLzSymbolCount - 1;
  static constexpr std::int32_t kRoot = kNodeCount - 1;

  // Every symbol of frequency 1.
  AdaptiveHuffman();

  // Where decoding starts: the root's first child.
  std::int32_t start() const { return son_[kRoot]; }
  // The node reached by taking `bit` at `node` (a value start() or step()
  // returned): either the next such value, or kNodeCount + the symbol
  // reached.
  std::int32_t step(std::int32_t node, int bit) const { return son_[node + bit]; }

  // The code of `symbol`: its length, and its bits in *bits, the first in
  // the highest of those.
  std::int32_t codeOf(std::int32_t symbol, std::uint32_t* bits) const;

  // Counts one more `symbol`, halving every frequency first when the total
  // has reached its bound.
  void update(std::int32_t symbol);

 private:
  static constexpr std::uint32_t kMaxTotal = 0x8000;
  void rebuild();

  // Node frequencies, then a bound that stops the search for a node's new place.
  std::uint16_t freq_[kNodeCount + 1];
  // The parent of each node, then the node of each symbol's leaf.
  std::int16_t parent_[kNodeCount + kLzSymbolCount];
  // Each node's first child, or kNodeCount + its symbol for a leaf.
  std::int16_t son_[kNodeCount];
};

// Decodes a compressed stream as its bytes are asked for. Everything decoded
// stays in output(): the window is its last 4 KB.
class TeleDiskDecompressor {
 public:
  TeleDiskDecompressor(const std::uint8_t* data, std::size_t size);

  // Decodes until output() holds at least `want` bytes (a match may take it
  // past). False when the stream ends first: then output() holds all the
  // stream decodes to, an incomplete last code left out.
  bool decodeTo(std::size_t want);
  const std::vector<std::uint8_t>& output() const { return output_; }

 private:
  // The next bit, or -1 at the end of the stream.
  int nextBit();
  // The next symbol or distance, or -1 when the stream ends inside it.
  std::int32_t nextSymbol();
  std::int32_t nextDistance();

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  std::uint32_t bitBuffer_ = 0;
  int bitsLeft_ = 0;
  bool ended_ = false;
  AdaptiveHuffman huffman_;
  std::vector<std::uint8_t> output_;
};

}  // namespace formats

#endif  // FORMATS_TELEDISK_DECOMPRESSOR_H_
