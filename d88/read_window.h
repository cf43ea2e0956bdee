// A read-ahead window onto a byte source, serving the record walks through a
// track: a standard track costs one read of the source. A read ahead that fails
// costs nothing but time: the walk goes on reading each record's bytes alone, so
// that a fault harms only the records whose bytes it covers.
#ifndef D88_READ_WINDOW_H_
#define D88_READ_WINDOW_H_

#include <cstdint>
#include <vector>

#include "d88/byte_source.h"

namespace d88 {

class ReadWindow {
 public:
  // The first read of a walk fetches this much; each refill of a long walk
  // fetches twice as much as the one before, up to the walk's bound.
  static constexpr std::int64_t kFirstSize = 8192;

  // Reads through `source`, which outlives the window's use, or nothing when
  // null. The fault of the walk before stays until the next start.
  void attach(ByteSource* source);

  // Starts a walk from `first`: nothing read by earlier calls is kept, and
  // nothing at or past `limit` is read ahead.
  void start(std::int64_t first, std::int64_t limit);

  // Bytes [pos, pos + count) of the source, or nullptr when they cannot all be
  // read; failed() then tells a failure to read them from the source's end.
  const std::uint8_t* view(std::int64_t pos, std::int64_t count) {
    if (pos >= pos_ && pos + count <= pos_ + length_) return data_.data() + (pos - pos_);
    return refill(pos, count);
  }

  // Copies up to `count` bytes at `pos` into dest, from the window where it
  // holds them; returns how many arrived.
  std::int64_t copyOut(std::int64_t pos, void* dest, std::int64_t count);

  // One read of the source past the window, as copyOut makes when the window
  // does not hold the bytes.
  std::int64_t read(std::int64_t pos, void* dest, std::int64_t count);

  // True when bytes asked for since the last start() could not be read other
  // than at the end; fault() says where and why.
  bool failed() const { return fault_.failed; }
  const ReadFault& fault() const { return fault_; }

 private:
  const std::uint8_t* refill(std::int64_t pos, std::int64_t count);
  // One read of the source, or nothing when none is attached.
  ReadResult readSource(std::int64_t pos, void* dest, std::int64_t count);

  ByteSource* source_ = nullptr;
  std::vector<std::uint8_t> data_;
  std::int64_t pos_ = 0;     // the source offset of data_[0]
  std::int64_t length_ = 0;  // the bytes of data_ that hold the source's
  std::int64_t nextSize_ = kFirstSize;
  std::int64_t maxSize_ = kFirstSize;  // the whole of the walk
  std::int64_t limit_ = 0;
  bool exact_ = false;  // a read ahead failed: read only what is asked until the next start
  ReadFault fault_;
};

}  // namespace d88

#endif  // D88_READ_WINDOW_H_
