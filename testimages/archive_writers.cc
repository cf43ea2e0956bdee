#include "testimages/archive_writers.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <string>

namespace archive_writers {

namespace {

la_ssize_t append(struct archive*, void* out, const void* data, std::size_t size) {
  auto* bytes = static_cast<d88build::Bytes*>(out);
  const auto* from = static_cast<const std::uint8_t*>(data);
  bytes->insert(bytes->end(), from, from + size);
  return static_cast<la_ssize_t>(size);
}

// CRC-16 as LHA checks it: polynomial 0x8005, reflected (0xA001), from 0.
std::uint16_t crc16(const d88build::Bytes& bytes) {
  std::uint16_t crc = 0;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
  }
  return crc;
}

void putLe(d88build::Bytes& out, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

d88build::Bytes written(const char* format, const char* filter,
                        const std::vector<NamedBytes>& files) {
  d88build::Bytes out;
  struct archive* writer = archive_write_new();
  if (writer == nullptr) return out;
  const bool plain = std::string(filter) == "none";
  const bool opened = archive_write_set_format_by_name(writer, format) == ARCHIVE_OK &&
                      (plain || archive_write_add_filter_by_name(writer, filter) == ARCHIVE_OK) &&
                      archive_write_set_bytes_in_last_block(writer, 1) == ARCHIVE_OK &&
                      archive_write_open(writer, &out, nullptr, append, nullptr) == ARCHIVE_OK;
  bool ok = opened;
  for (const auto& [name, bytes] : files) {
    if (!ok) break;
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    // A warning says a name is not kept as given: 7-Zip's are UTF-16, which a
    // Shift_JIS name in the C locale does not become. The seed holds it anyway.
    ok = archive_write_header(writer, entry) >= ARCHIVE_WARN &&
         archive_write_data(writer, bytes.data(), bytes.size()) ==
             static_cast<la_ssize_t>(bytes.size());
    archive_entry_free(entry);
  }
  if (opened) ok = archive_write_close(writer) == ARCHIVE_OK && ok;
  archive_write_free(writer);
  return ok ? out : d88build::Bytes();
}

d88build::Bytes storedLzh(const std::vector<NamedBytes>& files) {
  d88build::Bytes out;
  for (const auto& [name, bytes] : files) {
    // Level 0: size and checksum of what follows them, the method, packed and
    // original sizes, DOS time, attribute, level, the name, the CRC-16.
    d88build::Bytes header = {'-', 'l', 'h', '0', '-'};
    putLe(header, static_cast<std::uint32_t>(bytes.size()), 4);  // packed
    putLe(header, static_cast<std::uint32_t>(bytes.size()), 4);  // original
    putLe(header, 0x5A210000u, 4);                               // 2025-01-01 00:00
    header.push_back(0x20);                                      // archive attribute
    header.push_back(0);                                         // header level 0
    header.push_back(static_cast<std::uint8_t>(name.size()));
    header.insert(header.end(), name.begin(), name.end());
    putLe(header, crc16(bytes), 2);
    std::uint8_t sum = 0;
    for (const std::uint8_t byte : header) sum = static_cast<std::uint8_t>(sum + byte);
    out.push_back(static_cast<std::uint8_t>(header.size()));
    out.push_back(sum);
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  out.push_back(0);  // the end of the archive
  return out;
}

}  // namespace archive_writers
