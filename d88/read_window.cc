#include "d88/read_window.h"

#include <algorithm>
#include <cstring>

namespace d88 {

void ReadWindow::attach(ByteSource* source) {
  source_ = source;
  length_ = 0;
  failed_ = false;
}

void ReadWindow::start(std::int64_t first, std::int64_t limit) {
  failed_ = false;
  limit_ = limit;
  maxSize_ = std::max(kFirstSize, limit - first);
  length_ = 0;
  nextSize_ = kFirstSize;
}

const std::uint8_t* ReadWindow::refill(std::int64_t pos, std::int64_t count) {
  // Reading ahead pays only while the records lie close together: past a long
  // stretch of skipped data, start small again.
  if (pos > pos_ + length_ + kFirstSize) nextSize_ = kFirstSize;
  const std::int64_t size = std::max(count, std::min(nextSize_, limit_ - pos));
  if (data_.size() < static_cast<std::size_t>(size)) data_.resize(static_cast<std::size_t>(size));
  pos_ = pos;
  length_ = read(pos, data_.data(), size);
  nextSize_ = std::min(2 * nextSize_, maxSize_);
  return length_ >= count ? data_.data() : nullptr;
}

std::int64_t ReadWindow::copyOut(std::int64_t pos, void* dest, std::int64_t count) {
  if (count <= 0) return 0;
  if (pos >= pos_ && pos + count <= pos_ + length_) {
    std::memcpy(dest, data_.data() + (pos - pos_), static_cast<std::size_t>(count));
    return count;
  }
  return read(pos, dest, count);
}

std::int64_t ReadWindow::read(std::int64_t pos, void* dest, std::int64_t count) {
  if (source_ == nullptr) return 0;
  bool failed = false;
  const std::int64_t got = source_->readAt(pos, dest, count, &failed);
  if (failed) failed_ = true;
  return got;
}

}  // namespace d88
