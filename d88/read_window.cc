#include "d88/read_window.h"

#include <algorithm>
#include <cstring>

namespace d88 {

void ReadWindow::attach(ByteSource* source) {
  source_ = source;
  length_ = 0;
  exact_ = false;
  fault_ = ReadFault();
}

void ReadWindow::start(std::int64_t first, std::int64_t limit) {
  fault_ = ReadFault();
  exact_ = false;
  limit_ = limit;
  maxSize_ = std::max(kFirstSize, limit - first);
  length_ = 0;
  nextSize_ = kFirstSize;
}

const std::uint8_t* ReadWindow::refill(std::int64_t pos, std::int64_t count) {
  if (!exact_) {
    // Reading ahead pays only while the records lie close together: past a long
    // stretch of skipped data, start small again.
    if (pos > pos_ + length_ + kFirstSize) nextSize_ = kFirstSize;
    const std::int64_t size = std::max(count, std::min(nextSize_, limit_ - pos));
    if (data_.size() < static_cast<std::size_t>(size)) data_.resize(static_cast<std::size_t>(size));
    pos_ = pos;
    bool failed = false;
    length_ = readSource(pos, data_.data(), size, &failed);
    nextSize_ = std::min(2 * nextSize_, maxSize_);
    // The fault may lie anywhere in the bytes read ahead, past those asked for.
    if (failed) exact_ = true;
    if (length_ >= count) return data_.data();
    if (!failed) return nullptr;
  }
  if (data_.size() < static_cast<std::size_t>(count)) data_.resize(static_cast<std::size_t>(count));
  pos_ = pos;
  length_ = read(pos, data_.data(), count);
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
  bool failed = false;
  const std::int64_t got = readSource(pos, dest, count, &failed);
  if (failed) fault_ = ReadFault{true, pos + got, source_->failureCode()};
  return got;
}

std::int64_t ReadWindow::readSource(std::int64_t pos, void* dest, std::int64_t count,
                                    bool* failed) {
  if (source_ == nullptr) return 0;
  return source_->readAt(pos, dest, count, failed);
}

}  // namespace d88
