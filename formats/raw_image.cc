/*
 * Reads a headerless sector dump, known by its exact size alone, into a D88 disk. Position in the
 * file decides everything: C, H and R come from the loop counters as the bytes are walked in
 * order, and a DiskBuilder collects the records. A file of another size still yields the whole
 * sectors found within 80 tracks.
 */
#include "formats/raw_image.h"

#include <utility>

#include "formats/disk_builder.h"
#include "formats/whole_source.h"
#include "text/finding.h"

namespace formats {

const char kRawImageName[] = N_("raw sector image");

bool looksLikeRawImage(const std::uint8_t* /*data*/, std::size_t size) {
  return static_cast<std::int64_t>(size) == kRawImageSize;
}

d88::ConvertedDump readRawImage(const std::uint8_t* data, std::size_t size) {
  d88::ConvertedDump dump;
  dump.format = kRawImageName;
  DiskBuilder builder;
  const auto fileSize = static_cast<std::int64_t>(size);
  std::int64_t at = 0;
  for (std::int32_t t = 0; t < kRawTracks && at < fileSize; ++t) {
    if (!builder.beginTrack(t / 2, t % 2, &dump.stopped)) break;
    ++dump.found.tracks;
    // Of 4200 bytes, track 0 takes 4096; track 1 is then begun and counted, but the 104 bytes left
    // give it no record.
    for (std::int32_t r = 1; r <= kRawSectorsPerTrack && at + kRawSectorSize <= fileSize; ++r) {
      d88::RecordContent record;
      record.c = static_cast<std::uint8_t>(t / 2);
      record.h = static_cast<std::uint8_t>(t % 2);
      record.r = static_cast<std::uint8_t>(r);
      record.n = 1;
      record.data.assign(data + at, data + at + kRawSectorSize);
      at += kRawSectorSize;
      if (!builder.addRecord(std::move(record), &dump.stopped)) break;
      ++dump.found.sectors;
    }
  }
  // A reason from the builder is kept; the size is named only when there is none.
  if (dump.stopped.empty() && fileSize != kRawImageSize) {
    dump.stopped =
        text::Finding("the file holds %lld bytes, not the %lld of a raw image",
                      static_cast<long long>(fileSize), static_cast<long long>(kRawImageSize));
  }
  builder.build(&dump.image);
  return dump;
}

int bidRawImage(d88::ByteSource& source) {
  return source.size() == kRawImageSize ? d88::kBidSize : d88::kBidNone;
}

d88::ConvertedDump readRawImage(d88::ByteSource& source) {
  return readWhole(source, kRawImageName, readRawImage);
}

}  // namespace formats
