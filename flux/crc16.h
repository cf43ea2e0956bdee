// CRC-16-CCITT (polynomial 0x1021, initial value 0xFFFF) of MFM address marks
// and fields. Run over a field and its stored CRC, it ends at 0 for a good read.
#ifndef FLUX_CRC16_H_
#define FLUX_CRC16_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace flux {

constexpr std::uint16_t kCrcInit = 0xFFFF;

constexpr std::array<std::uint16_t, 256> makeCrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    table[static_cast<std::size_t>(i)] = crc;
  }
  return table;
}

inline constexpr std::array<std::uint16_t, 256> kCrcTable = makeCrcTable();

constexpr std::uint16_t updateCrc(std::uint16_t crc, std::uint8_t byte) {
  return static_cast<std::uint16_t>(crc << 8 ^ kCrcTable[(crc >> 8 ^ byte) & 0xFF]);
}

inline std::uint16_t updateCrc(std::uint16_t crc, const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) crc = updateCrc(crc, bytes[i]);
  return crc;
}

// The CRC after the three A1 sync bytes that open every address mark.
constexpr std::uint16_t kCrcAfterSync = updateCrc(updateCrc(updateCrc(kCrcInit, 0xA1), 0xA1), 0xA1);

}  // namespace flux

#endif  // FLUX_CRC16_H_
