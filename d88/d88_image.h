// Read-only access to the sectors of the disks inside one D88 image: a file, or
// any other source of bytes.
//
// Calling order: openSource(source), then readDisk(i) for a view of a disk of interest, then any
// number of lookups, walks and runs through that view. selectDisk(i) reads a view and holds it as
// the selection, which the calls that name no view go through. Every operation reports failure by
// its result alone (false, or a byte count of 0); nothing is printed or thrown. No sector data is
// kept between calls: every read goes to the source afresh, and only a view holds what a disk
// header said. Each call that may fail to read returns its own fault: openSource, readDisk and
// selectDisk a ReadOutcome, lookUpSector, listSectorRecords, walkTrack and readSectorRun theirs;
// readSector, listSectorIds and readSectors are those operations with the reason dropped.
#ifndef D88_D88_IMAGE_H_
#define D88_D88_IMAGE_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "d88/byte_source.h"
#include "d88/d88_format.h"
#include "d88/read_window.h"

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
  std::uint8_t density;       // kDensityDouble or kDensitySingle, as recorded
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

// A walk through a track's records reads at most this many of them (positions
// 0 .. kMaxWalkRecords - 1): a record count, 16 bits wide, can end no longer walk.
constexpr std::int32_t kMaxWalkRecords = 65536;
// ... and no record whose header starts this many bytes or more past the track's
// first record. A standard track holds a few kilobytes.
constexpr std::int64_t kMaxWalkBytes = 1 << 20;

// How a lookup or a walk through a track ended.
enum class WalkEnd {
  kFound,             // the lookup found its record
  kNotOpen,           // no image is open
  kTrackIndex,        // the track index lies outside 0..kTrackCount-1
  kTrackAbsent,       // the track table holds 0 for the track
  kTrackOutsideDisk,  // its offset is negative or past the disk's size field
  kCountZero,         // the record at `position` claims 0 records (lookups only)
  kCountReached,      // the record at `position` claims position + 1 records
  kWalkBound,         // kMaxWalkRecords or kMaxWalkBytes reached at `position`
  kEndOfFile,         // the image ends inside the header at `position`
  kReadError,         // reading the header at `position` failed
};

// True when the track itself was refused, before any record was read.
inline bool isRefusal(WalkEnd end) {
  return end == WalkEnd::kNotOpen || end == WalkEnd::kTrackIndex || end == WalkEnd::kTrackAbsent ||
         end == WalkEnd::kTrackOutsideDisk;
}

// What a lookup of one sector found.
struct SectorLookup {
  WalkEnd end = WalkEnd::kNotOpen;
  // The position in the track, counted from 0 in file order, of the record
  // found, or of the record at which the walk ended; 0 for a refusal.
  std::int32_t position = 0;
  std::int32_t dataSize = 0;  // found: the data size the record claims
  std::int32_t bytes = 0;     // found: bytes delivered, at most the maximum asked
  // found: the data that followed the record in the image ran short of what
  // was asked (its end, or a failure to read)
  bool dataCut = false;
  // Where and why reading failed: for kReadError, and for a match whose data
  // could not be read.
  ReadFault fault;
};

// What a walk through all of a track's records found.
struct TrackWalk {
  WalkEnd end = WalkEnd::kNotOpen;  // never kFound or kCountZero
  std::int32_t records = 0;         // records the walk read, listed or not
  ReadFault fault;                  // for kReadError: where and why reading failed
};

// Where a run of sectors stopped, and why.
struct SectorRun {
  std::int32_t bytes = 0;  // bytes delivered in whole pieces
  // When the run stopped before its length: the sector it looked for, the piece
  // it wanted from it, and that lookup's result (found with fewer bytes than the
  // piece, or not found). A run asked for no bytes, or for a size code past 23,
  // stops at its first sector with a piece of 0 and no lookup made.
  bool stoppedShort = false;
  RunPosition stoppedAt = {0, 0, 0, 0};
  std::int32_t piece = 0;
  SectorLookup lookup;
};

// Whether an open or the read of a disk header was done, and the failure to
// read that stopped it, if one did (none when it stopped at the image's end, or
// for a reason of the call's own).
struct ReadOutcome {
  bool done = false;
  ReadFault fault;
  explicit operator bool() const { return done; }
};

// One disk of an image, as its header stood when it was read: lookups and walks
// through it read no header again.
struct DiskView {
  std::int32_t index = -1;  // the disk's index in the image, -1 for none
  std::int32_t base = -1;   // the file offset at which the disk starts
  std::int32_t size = 0;    // the disk's size field
  std::int32_t mediaType = -1;
  char name[kDiskNameLength + 1] = {};  // at most 16 characters, NUL-terminated
  std::int32_t trackOffsets[kTrackCount] = {};
};

class D88Image {
 public:
  D88Image();
  ~D88Image();
  D88Image(const D88Image&) = delete;
  D88Image& operator=(const D88Image&) = delete;

  // Closes any image held and drops any selection, then walks the disk headers
  // of `source` (at most kMaxDisks); the reader keeps the source until it is
  // closed. A source that holds no whole header is an image of 0 disks. Not
  // done, with the reader closed, for a null source or when reading fails other
  // than at the end (the outcome's fault says where and why).
  ReadOutcome openSource(std::unique_ptr<ByteSource> source);

  // Closes the image: nothing is read and no disk is selected until the next
  // open. The name of the disk selected last stays.
  void close();

  std::int32_t diskCount() const { return diskCount_; }
  // The file offset at which disk `index` starts, or -1 outside 0..diskCount()-1.
  std::int32_t diskOffset(std::int32_t index) const;

  // Reads disk `index`'s header into *disk. Not done, with *disk naming no disk,
  // when no image is open, the index lies outside 0..diskCount()-1 or the header
  // cannot be read whole (the outcome's fault then tells a failure to read from
  // the image's end).
  ReadOutcome readDisk(std::int32_t index, DiskView* disk);

  // readDisk into the selection. Not done, with no disk selected, as readDisk.
  ReadOutcome selectDisk(std::int32_t index);
  // The selection: the view selectDisk read last. After a close, it names no
  // disk but keeps the name of the disk selected last.
  const DiskView& selectedDisk() const { return selected_; }
  // The selected disk, or -1 when none is.
  std::int32_t currentDisk() const { return selected_.index; }
  // The selected disk's name, at most 16 characters, NUL-terminated.
  const char* diskName() const { return selected_.name; }
  // The selected disk's media type byte (0..255), or -1 when none is selected.
  std::int32_t mediaType() const { return selected_.mediaType; }
  // The selected disk's size field; 0 when none is selected.
  std::int32_t diskSize() const { return selected_.index >= 0 ? selected_.size : 0; }
  // Entry `track` of the selected disk's track table, or 0 when none is selected
  // or the index lies outside 0..kTrackCount-1.
  std::int32_t trackOffset(std::int32_t track) const;

  // Copies up to `count` bytes of the open image from `offset` into dest: what
  // a listing placed there (a record's data) read afresh. Nothing when closed.
  ReadResult readBytes(std::int64_t offset, void* dest, std::int64_t count);

  // Sets the sector numbering that readSectors walks within each track.
  void setSectorRange(std::int32_t first, std::int32_t last);

  // Looks up the first record of `track` whose ID is (c, h, r, n) and copies up
  // to maxBytes of its data into buffer (which may be null when maxBytes is 0).
  // The walk ends at the first match, at a record that claims 0 records, after
  // the record whose position is its own count minus one, at the walk bounds, or
  // where the image ends. The result says which, and for a match how many bytes
  // were delivered: the data size, lowered to maxBytes and to what the image holds.
  SectorLookup lookUpSector(const DiskView& disk, std::int32_t track, std::int32_t c,
                            std::int32_t h, std::int32_t r, std::int32_t n, void* buffer,
                            std::int32_t maxBytes);
  // ... on the selected disk.
  SectorLookup lookUpSector(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                            std::int32_t n, void* buffer, std::int32_t maxBytes) {
    return lookUpSector(selected_, track, c, h, r, n, buffer, maxBytes);
  }

  // lookUpSector's delivered bytes: 0 when the track is refused or no record
  // matches.
  std::int32_t readSector(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                          std::int32_t n, void* buffer, std::int32_t maxBytes);

  // Writes the IDs of `track`'s records, in file order, as 4-byte entries into
  // buffer, as many as whole entries fit into bufferBytes. Returns the bytes written.
  std::int32_t listSectorIds(std::int32_t track, SectorId* buffer, std::int32_t bufferBytes);

  // As listSectorIds, but reports each record's whole header, into at most
  // maxRecords entries, and how the walk ended: its records are those listed,
  // and its fault tells a walk that a failure to read ended.
  TrackWalk listSectorRecords(const DiskView& disk, std::int32_t track, SectorRecord* records,
                              std::int32_t maxRecords);
  // ... on the selected disk.
  TrackWalk listSectorRecords(std::int32_t track, SectorRecord* records, std::int32_t maxRecords) {
    return listSectorRecords(selected_, track, records, maxRecords);
  }

  // Walks all of `track`'s records as the listings do (a record count of 0 does
  // not end it), storing the first maxRecords of them, and says how the walk
  // ended and how many records it read.
  TrackWalk walkTrack(const DiskView& disk, std::int32_t track, SectorRecord* records,
                      std::int32_t maxRecords);
  // ... on the selected disk.
  TrackWalk walkTrack(std::int32_t track, SectorRecord* records, std::int32_t maxRecords) {
    return walkTrack(selected_, track, records, maxRecords);
  }

  // Reads `length` bytes of consecutive sectors, starting at sector (c, h, r, n) of
  // `track` and walking R through the sector range, then on to the next track
  // (head 0 -> 1 on the same cylinder, head 1 -> head 0 of the next). Each piece is
  // one sector of 128 << n bytes, only the last one shorter. Returns the bytes of
  // the whole pieces delivered: the run stops at the first sector that is missing
  // or shorter than its piece. The buffer must hold `length` bytes.
  std::int32_t readSectors(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                           std::int32_t n, void* buffer, std::int32_t length);

  // readSectors, telling where and why the run stopped short.
  SectorRun readSectorRun(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                          std::int32_t n, void* buffer, std::int32_t length);

 private:
  // The position of the first record of `track` on `disk` in *pos; false, with
  // the reason in *refusal, when the track is refused.
  bool trackStart(const DiskView& disk, std::int32_t track, std::int64_t* pos,
                  WalkEnd* refusal) const;
  // Walks the records of `track` in file order as the listings do, handing each
  // record header to visit(position, header), and stops before position `limit`
  // (reported as kWalkBound).
  template <typename Visit>
  TrackWalk walkRecords(const DiskView& disk, std::int32_t track, std::int32_t limit,
                        Visit&& visit);
  // Why the header that the window was asked for is not there: the image's end,
  // or a failure to read.
  WalkEnd missingHeader() const {
    return window_.failed() ? WalkEnd::kReadError : WalkEnd::kEndOfFile;
  }
  // True when a walk that started at `first` may read the header of record
  // `position` at `pos`.
  static bool withinWalkBounds(std::int32_t position, std::int64_t pos, std::int64_t first) {
    return position < kMaxWalkRecords && pos - first < kMaxWalkBytes;
  }
  // Starts a walk from the record at `first`: the window holds nothing of
  // earlier calls, and reads nothing past the walk's bound.
  void startWalk(std::int64_t first) {
    window_.start(first, first + kMaxWalkBytes + kSectorHeaderSize);
  }

  // The open image; none when closed.
  std::unique_ptr<ByteSource> file_;
  std::int32_t diskCount_ = 0;
  std::int32_t firstSector_ = 1;
  std::int32_t lastSector_ = 16;
  std::int32_t diskOffsets_[kMaxDisks] = {};
  DiskView selected_;

  // Every read of the image goes through the window, which every walk starts
  // afresh: it never carries data from one call to the next.
  ReadWindow window_;
};

}  // namespace d88

#endif  // D88_D88_IMAGE_H_
