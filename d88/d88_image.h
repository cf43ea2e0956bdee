// Read-only access to the sectors of the disks inside one D88 image file.
//
// Calling order: open(path), then selectDisk(i) for a disk of interest, then any
// number of readSector, listSectorIds or readSectors calls on that disk. Every
// operation reports failure by its result alone (false, or a byte count of 0);
// nothing is printed or thrown. No sector data is kept between calls: every read
// goes to the file afresh.
#ifndef D88_D88_IMAGE_H_
#define D88_D88_IMAGE_H_

#include <cstdint>
#include <fstream>
#include <memory>

#include "d88/d88_format.h"

namespace d88 {

// The four ID bytes of a sector record, in the order they are stored.
struct SectorId {
  std::uint8_t c;  // cylinder
  std::uint8_t h;  // head
  std::uint8_t r;  // sector number
  std::uint8_t n;  // size code: nominal size is 128 << n
};
static_assert(sizeof(SectorId) == 4, "SectorId entries are 4 bytes apart");

// What a record header says of its sector, as listSectorRecords reports it.
struct SectorRecord {
  SectorId id;
  std::uint16_t recordCount;  // records in the track, as this record claims
  std::uint8_t deleted;       // deleted-data mark, 0 for none
  std::uint8_t status;        // the dumper's read status, 0 for a good read
  std::uint16_t dataSize;     // data bytes after the header
};

// Where a run of sectors stands: a track index and the ID bytes C, H and R.
struct RunPosition {
  std::int32_t track;
  std::int32_t c;
  std::int32_t h;
  std::int32_t r;
};

// The sector after `at` in a run over sector numbers first..last of each track:
// R + 1, or after R `last` sector `first` of the next track index, which is
// head 1 of the same cylinder after head 0, and head 0 of the next after head 1.
RunPosition nextInRun(const RunPosition& at, std::int32_t first, std::int32_t last);

class D88Image {
 public:
  D88Image();
  ~D88Image();
  D88Image(const D88Image&) = delete;
  D88Image& operator=(const D88Image&) = delete;

  // With a path: closes any image held and drops any selection, opens the file
  // and walks the disk headers (at most kMaxDisks). A file that holds no whole
  // header is an image of 0 disks.
  // False when the file cannot be opened or reading it fails other than at its
  // end; the reader is then closed.
  // With nullptr: closes the image. Always true.
  bool open(const char* path);

  std::int32_t diskCount() const { return diskCount_; }
  // The disk selected last, or -1 when none is.
  std::int32_t currentDisk() const { return currentDisk_; }
  // The selected disk's name, at most 16 characters, NUL-terminated.
  const char* diskName() const { return diskName_; }
  // The selected disk's media type byte (0..255), or -1 when none is selected.
  std::int32_t mediaType() const { return mediaType_; }
  // The selected disk's size field; 0 when none is selected.
  std::int32_t diskSize() const { return diskSize_; }
  // The file offset at which disk `index` starts, or -1 outside 0..diskCount()-1.
  std::int32_t diskOffset(std::int32_t index) const;

  // Loads disk `index`'s header. False, with no disk selected, when no image is
  // open, the index lies outside 0..diskCount()-1 or the header cannot be read.
  bool selectDisk(std::int32_t index);

  // Sets the sector numbering that readSectors walks within each track.
  void setSectorRange(std::int32_t first, std::int32_t last);

  // Looks up the first record of `track` whose ID is (c, h, r, n) and copies up to
  // maxBytes of its data into buffer. Returns the bytes copied: the data size,
  // lowered to maxBytes and to what the file holds; 0 when the track is refused or
  // no record matches.
  std::int32_t readSector(std::int32_t track, std::int32_t c, std::int32_t h,
                          std::int32_t r, std::int32_t n, void* buffer,
                          std::int32_t maxBytes);

  // Writes the IDs of `track`'s records, in file order, as 4-byte entries into
  // buffer, as many as whole entries fit into bufferBytes. Returns the bytes written.
  std::int32_t listSectorIds(std::int32_t track, SectorId* buffer,
                             std::int32_t bufferBytes);

  // As listSectorIds, but reports each record's whole header, into at most
  // maxRecords entries. Returns the number of records listed.
  std::int32_t listSectorRecords(std::int32_t track, SectorRecord* records,
                                 std::int32_t maxRecords);

  // Reads `length` bytes of consecutive sectors, starting at sector (c, h, r, n) of
  // `track` and walking R through the sector range, then on to the next track
  // (head 0 -> 1 on the same cylinder, head 1 -> head 0 of the next). Each piece is
  // one sector of 128 << n bytes, only the last one shorter. Returns the bytes of
  // the whole pieces delivered: the run stops at the first sector that is missing
  // or shorter than its piece. The buffer must hold `length` bytes.
  std::int32_t readSectors(std::int32_t track, std::int32_t c, std::int32_t h,
                           std::int32_t r, std::int32_t n, void* buffer,
                           std::int32_t length);

 private:
  void close();
  // Position of the first record of `track` on the selected disk, or -1 when the
  // track is refused.
  std::int64_t trackStart(std::int32_t track) const;
  // Walks the records of `track` in file order as the listings do, handing each
  // record header to visit(), at most maxRecords of them. Returns how many.
  template <typename Visit>
  std::int64_t walkListing(std::int32_t track, std::int64_t maxRecords, Visit&& visit);
  // Starts a lookup: the window holds nothing of earlier calls.
  void startLookup();
  // Bytes [pos, pos + count) of the file, count at most kFirstWindowSize, from
  // the window (refilled as needed), or nullptr when the file ends before them.
  const std::uint8_t* view(std::int64_t pos, std::int64_t count);
  // Copies up to `count` bytes at `pos` into dest; returns the bytes that arrived.
  std::int64_t copyOut(std::int64_t pos, void* dest, std::int64_t count);
  // One seek and one read of the file; sets readError_ on a failure other than
  // the file's end. Returns the bytes that arrived.
  std::int64_t readFile(std::int64_t pos, void* dest, std::int64_t count);

  std::ifstream file_;
  std::int32_t currentDisk_ = -1;
  std::int32_t diskCount_ = 0;
  std::int32_t firstSector_ = 1;
  std::int32_t lastSector_ = 16;
  std::int32_t diskOffsets_[kMaxDisks] = {};
  std::int32_t diskSize_ = 0;
  std::int32_t diskBase_ = 0;
  std::int32_t trackOffsets_[kTrackCount] = {};
  std::int32_t mediaType_ = -1;
  char diskName_[kDiskNameLength + 1] = {};

  // A window onto the file that serves the record walk of one lookup, so that a
  // track's records cost one read rather than a seek each. It starts small
  // enough for a standard track and grows with each refill of a long walk.
  // Every lookup starts it afresh: it never carries data from one call to the next.
  static constexpr std::int64_t kFirstWindowSize = 8192;
  static constexpr std::int64_t kMaxWindowSize = 256 * 1024;
  std::unique_ptr<std::uint8_t[]> window_;
  std::int64_t windowPos_ = 0;
  std::int64_t windowLength_ = 0;
  std::int64_t nextWindowSize_ = kFirstWindowSize;
  bool readError_ = false;
};

}  // namespace d88

#endif  // D88_D88_IMAGE_H_
