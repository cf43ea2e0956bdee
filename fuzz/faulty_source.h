// A source over the input that fails where the input says: the harnesses that
// take the path real runs take read through it.
#ifndef FUZZ_FAULTY_SOURCE_H_
#define FUZZ_FAULTY_SOURCE_H_

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "d88/byte_source.h"
#include "d88/d88_format.h"

namespace fuzz {

// The input's last 5 bytes choose the fault: a le32 position, taken modulo the
// input's size plus one, and a mode byte whose low two bits say what happens
// there: 0 nothing, 1 and 3 every read reaching it fails (EIO), 2 the file
// shrinks to it, as a file cut short while it is read (kErrorSourceShrank). The
// input, those bytes included, is the file.
class FaultySource final : public d88::ByteSource {
 public:
  FaultySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
    if (size < 5) return;
    const std::uint8_t* tail = data + size - 5;
    at_ = static_cast<std::int64_t>(d88::decodeLe32(tail) % (size + 1));
    const int mode = tail[4] & 3;
    error_ = mode == 0 ? 0 : mode == 2 ? d88::kErrorSourceShrank : EIO;
  }

  d88::ReadResult readAt(std::int64_t offset, void* dest, std::int64_t count) override {
    const auto size = static_cast<std::int64_t>(size_);
    if (offset < 0 || count < 0 || offset >= size) return {};
    const std::int64_t end = offset + count < size ? offset + count : size;
    if (error_ != 0 && end > at_) {
      const std::int64_t good = offset < at_ ? at_ - offset : 0;
      // (A read of nothing may name no buffer: an empty vector's data().)
      if (good > 0) std::memcpy(dest, data_ + offset, static_cast<std::size_t>(good));
      faulted_ = true;
      return d88::failedRead(offset, good, error_);
    }
    if (end > offset) std::memcpy(dest, data_ + offset, static_cast<std::size_t>(end - offset));
    return d88::ReadResult{end - offset, {}};
  }

  // A file that shrinks still answers with the size it had when it was opened.
  std::int64_t size() const override { return static_cast<std::int64_t>(size_); }

  // Where the fault lies, and whether a read has met it.
  std::int64_t faultAt() const { return error_ != 0 ? at_ : -1; }
  bool faulted() const { return faulted_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::int64_t at_ = 0;
  int error_ = 0;
  bool faulted_ = false;
};

}  // namespace fuzz

#endif  // FUZZ_FAULTY_SOURCE_H_
