/*
 * Keeps one stretch of the source in a buffer that nearby reads share. A view outside it goes to
 * refill(), which reads ahead in growing steps until one such read fails, then fetches only what
 * is asked. A pointer from view() lasts until the next refill, which overwrites the buffer and may
 * move it.
 */
#include "d88/read_window.h"

#include <algorithm>
#include <cstring>

namespace d88 {

void ReadWindow::attach(ByteSource* source) {
  source_ = source;
  length_ = 0;
  exact_ = false;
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
    // The bytes asked for outweigh the limit. Walking from 0 to 20000 in order, the first fetch is
    // 8192 bytes and the next min(16384, 11808) = 11808.
    const std::int64_t size = std::max(count, std::min(nextSize_, limit_ - pos));
    if (data_.size() < static_cast<std::size_t>(size)) data_.resize(static_cast<std::size_t>(size));
    pos_ = pos;
    const ReadResult ahead = readSource(pos, data_.data(), size);
    length_ = ahead.count;
    nextSize_ = std::min(2 * nextSize_, maxSize_);
    // The fault may lie anywhere in the bytes read ahead, past those asked for.
    if (ahead.failed()) exact_ = true;
    // A failed read ahead may still have brought the bytes asked for, and then no fault is
    // recorded. A short read without failure is the source's end.
    if (length_ >= count) return data_.data();
    if (!ahead.failed()) return nullptr;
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
  // Goes around the buffer, so pointers from view() stay good.
  return read(pos, dest, count);
}

std::int64_t ReadWindow::read(std::int64_t pos, void* dest, std::int64_t count) {
  const ReadResult got = readSource(pos, dest, count);
  if (got.failed()) fault_ = got.fault;
  return got.count;
}

ReadResult ReadWindow::readSource(std::int64_t pos, void* dest, std::int64_t count) {
  if (source_ == nullptr) return ReadResult();
  return source_->readAt(pos, dest, count);
}

}  // namespace d88
