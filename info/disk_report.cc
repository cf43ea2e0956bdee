/*
 * Prints a text report on a D88 file: one line for the file, then for each disk its header, its
 * tracks, its label and whether the files its cut list names can be read. reportImage opens the
 * image and runs one DiskReporter over the disks in order. Each disk has to be selected before
 * anything else is read from it, and its label decides which cut list is tried, if any. The track
 * listings and sector reads share two scratch buffers, so a result lasts only until the next read
 * unless it is copied out.
 */
#include "info/disk_report.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include "cutter/catalogue.h"
#include "d88/d88_image.h"

namespace info {

namespace {

using d88::D88Image;
using d88::SectorRecord;

using cutter::kFirstSector;
using cutter::kLastSector;
// A record count is 16 bits: no listing of a track holds more.
constexpr std::int32_t kMaxListing = 65536;

#if defined(__GNUC__)
// Lets the compiler check the arguments against the pattern, counting parameters from 1. It stands
// on a separate declaration because GCC does not accept the attribute in this place on a
// definition.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
#endif

std::string format(const char* pattern, ...) {
  // A result longer than 511 characters is cut there, so text of unbounded length, such as an
  // escaped name, goes straight to fprintf instead.
  char text[512];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

// Text as plain ASCII: printable characters as they stand, every other byte and
// the backslash as \xNN.
std::string escaped(const std::string& bytes) {
  std::string out;
  // The unsigned type matters: byte 0x83 held in a signed char would widen to a negative int and
  // print as \xFFFFFF83 instead of \x83.
  for (unsigned char ch : bytes) {
    // The backslash is escaped too, as \x5C, so that a \x in the output can only mean an escaped
    // byte.
    if (ch >= 0x20 && ch < 0x7F && ch != '\\') {
      out += static_cast<char>(ch);
    } else {
      out += format("\\x%02X", ch);
    }
  }
  return out;
}

std::string mediaName(std::int32_t media) {
  switch (media) {
    case 0x00: return "2D (0x00)";
    case 0x10: return "2DD (0x10)";
    case 0x20: return "2HD (0x20)";
    case 0x30: return "1D (0x30)";
    case 0x40: return "1DD (0x40)";
    default: return format("0x%02X", static_cast<unsigned>(media));
  }
}

std::string idText(std::int32_t c, std::int32_t h, std::int32_t r, std::int32_t n) {
  return format("C %d H %d R %d N %d", static_cast<int>(c), static_cast<int>(h),
                static_cast<int>(r), static_cast<int>(n));
}

// What a track's records have in common, as one line of text.
std::string layoutOf(const std::vector<SectorRecord>& records) {
  // Each minimum starts high and each maximum low, so the first record replaces them. The list
  // must not be empty, or the line would read R 255..0; reportTracks skips empty tracks before
  // calling. Sixteen records of 256 bytes with R 1 to 16 and N 1 give "16 sectors, R 1..16, N 1,
  // 256 bytes". Only the count and the extremes enter the line, so tracks that differ in record
  // order alone get the same text.
  int minR = 255, maxR = 0, minN = 255, maxN = 0, minSize = 65535, maxSize = 0;
  for (const SectorRecord& s : records) {
    minR = std::min<int>(minR, s.id.r);
    maxR = std::max<int>(maxR, s.id.r);
    minN = std::min<int>(minN, s.id.n);
    maxN = std::max<int>(maxN, s.id.n);
    minSize = std::min<int>(minSize, s.dataSize);
    maxSize = std::max<int>(maxSize, s.dataSize);
  }
  const std::string n = minN == maxN ? format("N %d", minN) : format("N %d..%d", minN, maxN);
  const std::string size = minSize == maxSize ? format("%d bytes", minSize)
                                              : format("%d..%d bytes", minSize, maxSize);
  return format("%llu sector%s, R %d..%d, %s, %s", static_cast<unsigned long long>(records.size()),
                records.size() == 1 ? "" : "s", minR, maxR, n.c_str(), size.c_str());
}

// Reports on the disks of one open image. It keeps references to the image and the options, which
// must outlive it, and does not close the output stream.
class DiskReporter {
 public:
  DiskReporter(D88Image& image, std::FILE* out, const ReportOptions& options)
      : image_(image), out_(out), options_(options), listing_(kMaxListing),
        buffer_(cutter::kTransferBufferSize) {}

  void report(std::int32_t index, std::uintmax_t fileSize) {
    const std::int32_t offset = image_.diskOffset(index);
    std::fprintf(out_, "\nDisk %d at offset %d (0x%X)\n", static_cast<int>(index),
                 static_cast<int>(offset), static_cast<unsigned>(offset));
    // A disk that cannot be selected ends only its own report; reportImage goes on to the next
    // one.
    if (!image_.selectDisk(index)) {
      std::fprintf(out_, "  its header can no longer be read in full\n");
      return;
    }
    // reportFiles steps through a run with these same two bounds, so its idea of the next sector
    // has to agree with the range set here.
    image_.setSectorRange(kFirstSector, kLastSector);
    reportHeader(offset, fileSize);
    reportTracks();
    const cutter::DiskLabel* row = reportLabel();
    if (row != nullptr && row->cutList != nullptr) reportFiles(*row->cutList);
  }

 private:
  void reportHeader(std::int32_t offset, std::uintmax_t fileSize) {
    const std::int32_t size = image_.diskSize();
    std::string note;
    if (size == 0) {
      note = " (the next disk starts here again: this disk repeats in every slot after it)";
    } else if (size < 0) {
      // Size is positive by now, so the casts keep its value, and the sum is made in the wide type
      // where two 32-bit values cannot overflow. Offset 1000 and size 5000 in a file of 4000 bytes
      // give 2000 bytes past the end.
      note = " (negative: no disk follows it)";
    } else if (static_cast<std::uintmax_t>(offset) + static_cast<std::uintmax_t>(size) > fileSize) {
      note = format(" (runs %llu bytes past the end of the file)",
                    static_cast<unsigned long long>(static_cast<std::uintmax_t>(offset) +
                                                    static_cast<std::uintmax_t>(size) - fileSize));
    }
    std::fprintf(out_, "  size:   %d bytes%s\n", static_cast<int>(size), note.c_str());
    std::fprintf(out_, "  name:   \"%s\"\n", escaped(image_.diskName()).c_str());
    std::fprintf(out_, "  media:  %s\n", mediaName(image_.mediaType()).c_str());
  }

  std::vector<SectorRecord> listTrack(std::int32_t track) {
    const std::int32_t count = image_.listSectorRecords(track, listing_.data(), kMaxListing);
    // Copied out because the next listing overwrites listing_.
    return std::vector<SectorRecord>(listing_.begin(), listing_.begin() + count);
  }

  void reportTracks() {
    std::vector<std::pair<std::int32_t, std::string>> layouts;  // of the present tracks
    // Counts tracks by their layout line: two tracks count as alike exactly when layoutOf gives
    // the same text for both.
    std::map<std::string, std::size_t> tracksWith;
    for (std::int32_t t = 0; t < d88::kTrackCount; ++t) {
      const std::vector<SectorRecord> records = listTrack(t);
      // No records is taken as an absent track, here and in whyShort.
      if (records.empty()) continue;
      layouts.emplace_back(t, layoutOf(records));
      ++tracksWith[layouts.back().second];
    }
    if (layouts.empty()) {
      std::fprintf(out_, "  tracks: none present\n");
      return;
    }
    // The range runs from the lowest to the highest present track and may have gaps: tracks 0, 1
    // and 5 print as 3 present (0..5).
    std::fprintf(out_, "  tracks: %llu present (%d..%d)\n",
                 static_cast<unsigned long long>(layouts.size()),
                 static_cast<int>(layouts.front().first), static_cast<int>(layouts.back().first));
    // The layout most tracks share, then the tracks that differ from it.
    auto common = tracksWith.begin();
    for (auto it = tracksWith.begin(); it != tracksWith.end(); ++it) {
      // The strict comparison settles a tie for the layout whose text sorts first, as the map is
      // ordered by that text.
      if (it->second > common->second) common = it;
    }
    if (tracksWith.size() == 1) {
      std::fprintf(out_, "          every track: %s\n", common->first.c_str());
    } else {
      std::fprintf(out_, "          %llu tracks: %s\n",
                   static_cast<unsigned long long>(common->second), common->first.c_str());
      for (const auto& [track, layout] : layouts) {
        if (layout != common->first) {
          std::fprintf(out_, "          track %d differs: %s\n", static_cast<int>(track),
                       layout.c_str());
        }
      }
    }
    if (options_.sectors) {
      for (const auto& entry : layouts) reportSectors(entry.first);
    }
  }

  void reportSectors(std::int32_t track) {
    const std::vector<SectorRecord> records = listTrack(track);
    std::fprintf(out_, "  track %d, %llu record%s in file order:\n", static_cast<int>(track),
                 static_cast<unsigned long long>(records.size()), records.size() == 1 ? "" : "s");
    for (const SectorRecord& s : records) {
      std::string marks;
      if (s.status != 0) marks += format(", status 0x%02X", s.status);
      if (s.deleted != 0) marks += format(", deleted 0x%02X", s.deleted);
      std::fprintf(out_, "    %s, %d bytes%s\n", idText(s.id.c, s.id.h, s.id.r, s.id.n).c_str(),
                   s.dataSize, marks.c_str());
    }
  }

  // Says why a sector the tool looks for yields fewer than `wanted` bytes.
  std::string whyShort(const d88::RunPosition& at, std::int32_t n, std::int32_t wanted) {
    const std::string id = idText(at.c, at.h, at.r, n) + format(" on track %d", static_cast<int>(at.track));
    // This reads over buffer_, so a caller must first have taken out whatever it still needs from
    // there.
    const std::int32_t got = image_.readSector(at.track, at.c, at.h, at.r, n, buffer_.data(), wanted);
    if (got > 0) return format("%s is short (%d of %d bytes)", id.c_str(), static_cast<int>(got), static_cast<int>(wanted));
    if (listTrack(at.track).empty()) return id + " is missing: the track is absent";
    return id + " is missing";
  }

  const cutter::DiskLabel* reportLabel() {
    const cutter::LabelSector& at = cutter::kLabelSector;
    const std::int32_t got =
        image_.readSector(at.track, at.c, at.h, at.r, at.n, buffer_.data(), at.maxBytes);
    const std::int32_t needed = cutter::kLabelOffset + cutter::kLabelLength;
    if (got < needed) {
      // The label has to be there in full: fewer bytes than its offset plus its length count as no
      // label, and whyShort completes the sentence.
      std::fprintf(out_, "  label:  none; the label sector %s\n",
                   whyShort({at.track, at.c, at.h, at.r}, at.n, needed).c_str());
      return nullptr;
    }
    const cutter::DiskLabel* row = cutter::recogniseLabel(buffer_.data(), got);
    // Built with an explicit length, since an unrecognised label may hold zero bytes that would
    // end a C string early.
    const std::string label(reinterpret_cast<const char*>(buffer_.data()) + cutter::kLabelOffset,
                            cutter::kLabelLength);
    if (row != nullptr) {
      std::fprintf(out_, "  label:  disk %c, \"%s\"\n", diskLetter(row), label.c_str());
      return row;
    }
    std::fprintf(out_, "  label:  none; its 44 bytes are \"%s\"\n", escaped(label).c_str());
    // The row with the fewest differing bytes.
    const cutter::DiskLabel* nearest = nullptr;
    std::vector<int> nearestDiffs;
    for (std::int32_t i = 0; i < cutter::kDiskLabelCount; ++i) {
      std::vector<int> diffs;
      for (int k = 0; k < cutter::kLabelLength; ++k) {
        if (label[static_cast<std::size_t>(k)] != cutter::kDiskLabels[i].label[k]) diffs.push_back(k);
      }
      // The first row is taken unconditionally, so nearest is set once the loop has run; after
      // that only strictly fewer differences win, and a tie stays with the earlier row.
      if (nearest == nullptr || diffs.size() < nearestDiffs.size()) {
        nearest = &cutter::kDiskLabels[i];
        nearestDiffs = diffs;
      }
    }
    std::string positions;
    // At most 12 positions are listed, counted from 0 within the label; with 15 differences the
    // line ends in "and 3 more".
    for (std::size_t k = 0; k < nearestDiffs.size() && k < 12; ++k) {
      positions += format("%s%d", k ? ", " : "", nearestDiffs[k]);
    }
    if (nearestDiffs.size() > 12) {
      positions += format(" and %llu more", static_cast<unsigned long long>(nearestDiffs.size() - 12));
    }
    std::fprintf(out_, "          nearest is disk %c, \"%s\", differing in %llu byte%s at label byte%s %s\n",
                 diskLetter(nearest), nearest->label,
                 static_cast<unsigned long long>(nearestDiffs.size()),
                 nearestDiffs.size() == 1 ? "" : "s", nearestDiffs.size() == 1 ? "" : "s",
                 positions.c_str());
    return nullptr;
  }

  static char diskLetter(const cutter::DiskLabel* row) {
    // The letter is the row's index in kDiskLabels, so row must point into that table: index 3
    // gives D.
    return static_cast<char>('A' + (row - cutter::kDiskLabels));
  }

  void reportFiles(const cutter::CutList& list) {
    std::fprintf(out_, "  files:\n");
    cutter::forEachCut(list, [this](const cutter::FileCut& cut) {
      // The skipped bytes are read as well, so a sector missing among them also spoils the file,
      // while the size printed below is the length alone.
      const std::int32_t wanted = cut.skip + cut.length;
      const std::int32_t got = image_.readSectors(cut.track, cut.c, cut.h, cut.r, cut.n,
                                                  buffer_.data(), wanted);
      std::string verdict = "complete";
      if (got < wanted) {
        // The run stopped at its piece number got / piece: step there.
        const std::int32_t piece = std::int32_t{128} << cut.n;
        d88::RunPosition at{cut.track, cut.c, cut.h, cut.r};
        // With N 1 a piece is 256 bytes. If 512 of 1000 wanted bytes came back, two steps lead to
        // the third sector, the one that failed, and whyShort asks it for min(256, 488), which is
        // 256. With nothing read, no step is taken and the first sector is examined.
        for (std::int32_t k = 0; k < got / piece; ++k) {
          at = d88::nextInRun(at, kFirstSector, kLastSector);
        }
        const std::string why = whyShort(at, cut.n, std::min(piece, wanted - got));
        verdict = got == 0 ? "would be skipped: its first sector " + why
                           : format("would stop after %d of %d bytes, the rest zero-filled: ",
                                    static_cast<int>(got), static_cast<int>(wanted)) + why;
      }
      std::fprintf(out_, "    %-7s %6d bytes  %s\n", cut.name, static_cast<int>(cut.length),
                   verdict.c_str());
    });
  }

  D88Image& image_;
  std::FILE* out_;
  const ReportOptions& options_;
  std::vector<SectorRecord> listing_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace

// Returns false with a message in error, and nothing printed, when the image cannot be opened.
// Once it is open the result is true, even if some disks or files in it prove unreadable.
bool reportImage(const char* path, const ReportOptions& options, std::FILE* out,
                 std::string* error) {
  std::error_code status;
  // A path that does not exist gives false here and falls through to the open, which reports the
  // failure.
  if (std::filesystem::is_directory(path, status)) {
    *error = std::make_error_code(std::errc::is_a_directory).message();
    return false;
  }
  D88Image image;
  // Cleared so that a value left by an earlier call is not reported as the cause; if it is still 0
  // after a failed open, the fixed text is used.
  errno = 0;
  if (!image.open(path)) {
    *error = errno != 0 ? std::strerror(errno) : "the file cannot be read";
    return false;
  }
  std::error_code sizeError;
  // On failure file_size returns the largest value of its type. The line below then prints 0
  // bytes, and reportHeader finds no disk running past the end.
  const std::uintmax_t fileSize = std::filesystem::file_size(path, sizeError);
  const std::int32_t disks = image.diskCount();
  std::fprintf(out, "%s: %llu bytes, %d disk%s\n", path,
               static_cast<unsigned long long>(sizeError ? 0 : fileSize),
               static_cast<int>(disks), disks == 1 ? "" : "s");
  DiskReporter reporter(image, out, options);
  for (std::int32_t i = 0; i < disks; ++i) reporter.report(i, fileSize);
  return true;
}

}  // namespace info
