/*
 * Fills in a capture's footer details from the last 0x30 bytes of its file, once the signature
 * there matches. The fixed record is read first, then each of its six offsets is followed to a
 * text lying between the track table and the footer. Results gather in a local footer that
 * replaces the caller's only at the end, so a failed read leaves the caller's as it was. Data that
 * is absent or does not fit counts as success; false is kept for reads the source reports as
 * failed.
 */
#include "flux/scp_footer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "d88/d88_format.h"
#include "flux/source_reading.h"

namespace flux {

namespace {

constexpr std::int64_t kTimesAt = 6 * 4;
constexpr std::int64_t kVersionsAt = kTimesAt + 2 * 8;
constexpr std::int64_t kSignatureAt = kVersionsAt + 4;
// Of a text, the bytes kept: more than any name or comment shown needs.
constexpr std::int64_t kMaxTextBytes = 256;

std::int64_t decodeLe64(const std::uint8_t* p) {
  const std::uint64_t value = d88::decodeLe32(p) | std::uint64_t{d88::decodeLe32(p + 4)} << 32;
  // A value above INT64_MAX would turn negative in the cast, so it is given as 0.
  return value > static_cast<std::uint64_t>(INT64_MAX) ? 0 : static_cast<std::int64_t>(value);
}

// The text at `offset`, inside [headerEnd, end); empty when it does not fit.
bool readText(d88::ByteSource& source, std::uint32_t offset, std::int64_t headerEnd,
              std::int64_t end, std::string* text) {
  // The two length bytes must fit as well: with end at 1000, offset 998 is the last one taken, and
  // it leaves room for a text of length 0 alone.
  if (offset == 0 || offset < headerEnd || offset > end - 2) return true;
  std::vector<std::uint8_t> bytes;
  bool failed = false;
  if (!readExactly(source, offset, 2, &bytes, &failed)) return !failed;
  const std::int64_t length = d88::decodeLe16(bytes.data());
  if (length > end - offset - 2) return true;
  if (!readExactly(source, offset + 2, std::min(length, kMaxTextBytes), &bytes, &failed)) {
    return !failed;
  }
  for (const std::uint8_t byte : bytes) {
    if (byte == 0) break;  // a text may end in NUL
    text->push_back(byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?');
  }
  return true;
}

}  // namespace

bool readScpFooter(d88::ByteSource& source, std::int64_t fileSize, std::int64_t headerEnd,
                   CaptureFooter* footer) {
  // A file too short to hold the header and a whole footer side by side has none; this also keeps
  // the start from falling inside the track table.
  if (fileSize - headerEnd < kScpFooterSize) return true;
  const std::int64_t start = fileSize - kScpFooterSize;
  std::vector<std::uint8_t> bytes;
  bool failed = false;
  if (!readExactly(source, start, kScpFooterSize, &bytes, &failed)) return !failed;
  const std::uint8_t* p = bytes.data();
  if (std::memcmp(p + kSignatureAt, "FPCS", 4) != 0) return true;
  CaptureFooter found;
  found.present = true;
  std::string* const texts[] = {&found.manufacturer, &found.model,       &found.serial,
                                &found.creator,      &found.application, &found.comments};
  for (int k = 0; k < 6; ++k) {
    if (!readText(source, d88::decodeLe32(p + 4 * k), headerEnd, start, texts[k])) return false;
  }
  found.created = decodeLe64(p + kTimesAt);
  found.modified = decodeLe64(p + kTimesAt + 8);
  found.applicationVersion = p[kVersionsAt];
  found.hardwareVersion = p[kVersionsAt + 1];
  found.firmwareVersion = p[kVersionsAt + 2];
  found.formatRevision = p[kVersionsAt + 3];
  *footer = std::move(found);
  return true;
}

}  // namespace flux
