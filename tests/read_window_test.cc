/*
 * Counts the reads a ReadWindow makes of its ByteSource as well as checking the bytes it hands
 * out. The source computes each byte from its position and records each request, so a test can
 * tell bytes served from the window from bytes read again. A test attaches a source, calls start
 * with a range, then asks for bytes through view or copyOut; start comes again whenever the range
 * or the source changes.
 */
#include "d88/read_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

using d88::ReadWindow;

// Bytes i * 3 + 1, each read recorded; reads touching `failFrom` or beyond fail.
class RecordingSource final : public d88::ByteSource {
 public:
  struct Read {
    std::int64_t offset, count;
  };
  explicit RecordingSource(std::int64_t size, std::int64_t failFrom = -1)
      : size_(size), failFrom_(failFrom) {}

  d88::ReadResult readAt(std::int64_t offset, void* dest, std::int64_t count) override {
    reads.push_back({offset, count});
    // The fault is judged on the requested count, before the clipping to the size, so a request
    // that merely reaches past failFrom_ delivers nothing. One that ends exactly there succeeds,
    // and a negative failFrom_ turns the fault off.
    if (failFrom_ >= 0 && offset + count > failFrom_) return d88::failedRead(offset, 0, EIO);
    // A read at the end is short but carries no fault: offset 19900 and count 300 in 20000 bytes
    // give 100. From past the end it gives 0, not a negative count.
    const std::int64_t got = std::max<std::int64_t>(0, std::min(count, size_ - offset));
    auto* out = static_cast<std::uint8_t*>(dest);
    for (std::int64_t i = 0; i < got; ++i) out[i] = byteAt(offset + i);
    return d88::ReadResult{got, d88::ReadFault()};
  }
  std::int64_t size() const override { return size_; }
  static std::uint8_t byteAt(std::int64_t pos) { return static_cast<std::uint8_t>(pos * 3 + 1); }

  std::vector<Read> reads;

 private:
  std::int64_t size_;
  std::int64_t failFrom_;
};

TEST(ReadWindowTest, ACloseRunOfViewsCostsOneReadAndLongWalksGrowTheWindow) {
  RecordingSource source(1 << 20);
  ReadWindow window;
  window.attach(&source);
  window.start(100, 100 + 200000);
  // The 30 views start 272 bytes apart; the last starts at 100 + 29 * 272 = 7988 and ends at 8004,
  // so the first read must reach that far.
  for (std::int64_t pos = 100; pos < 100 + 8000; pos += 272) {
    const std::uint8_t* bytes = window.view(pos, 16);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[15], RecordingSource::byteAt(pos + 15));
  }
  ASSERT_EQ(source.reads.size(), 1u);
  EXPECT_EQ(source.reads[0].count, ReadWindow::kFirstSize);

  for (std::int64_t pos = 100 + 8000; pos < 100 + 60000; pos += 272) {
    ASSERT_NE(window.view(pos, 16), nullptr);
  }
  ASSERT_GE(source.reads.size(), 3u);
  EXPECT_EQ(source.reads[1].count, 2 * ReadWindow::kFirstSize);
  EXPECT_EQ(source.reads[2].count, 4 * ReadWindow::kFirstSize);
  EXPECT_FALSE(window.failed());
}

TEST(ReadWindowTest, NothingPastTheLimitIsReadAheadAndAStartForgetsTheWindow) {
  RecordingSource source(1 << 20);
  ReadWindow window;
  window.attach(&source);
  window.start(0, 5000);
  ASSERT_NE(window.view(4990, 16), nullptr);
  // The view runs 6 bytes past the limit of 5000. The read goes as far as the view itself needs,
  // 4990 + 16 = 5006, and no further.
  EXPECT_EQ(source.reads.back().offset + source.reads.back().count, 5006);
  // Going back before the window needs a new read, and this one stops at the limit because the
  // view lies well inside it.
  ASSERT_NE(window.view(0, 16), nullptr);
  EXPECT_EQ(source.reads.back().offset + source.reads.back().count, 5000);

  const std::size_t before = source.reads.size();
  window.start(0, 5000);
  ASSERT_NE(window.view(0, 16), nullptr);
  // The same range and the same view cost one more read, since start dropped the bytes held.
  EXPECT_EQ(source.reads.size(), before + 1);
}

TEST(ReadWindowTest, CopiesComeFromTheWindowOrFromOneReadOfTheirOwn) {
  RecordingSource source(20000);
  ReadWindow window;
  window.attach(&source);
  window.start(0, 30000);
  ASSERT_NE(window.view(0, 16), nullptr);
  std::uint8_t out[300];
  EXPECT_EQ(window.copyOut(16, out, 256), 256);
  EXPECT_EQ(out[255], RecordingSource::byteAt(16 + 255));
  EXPECT_EQ(source.reads.size(), 1u);
  // Only 100 of the 300 bytes exist, so the count returned is short; the window begun at 0 does
  // not reach 19900, hence the second read.
  EXPECT_EQ(window.copyOut(19900, out, 300), 100);
  EXPECT_EQ(source.reads.size(), 2u);
  EXPECT_EQ(out[99], RecordingSource::byteAt(19999));
  EXPECT_EQ(window.copyOut(0, out, 0), 0);
  EXPECT_FALSE(window.failed());
}

TEST(ReadWindowTest, TheEndIsNoFailureAndAFailureLastsUntilTheNextStart) {
  RecordingSource shortSource(100);
  ReadWindow window;
  window.attach(&shortSource);
  window.start(0, 1 << 20);
  EXPECT_NE(window.view(80, 20), nullptr);
  // Bytes 90 to 110 pass the end at 100. A view is whole or null, but running out of file does not
  // count as a failure.
  EXPECT_EQ(window.view(90, 20), nullptr);
  EXPECT_FALSE(window.failed());

  // The read ahead from 8000 reaches the fault at 9000; the bytes before it are
  // read again alone, one view at a time.
  RecordingSource failing(1 << 20, 9000);
  window.attach(&failing);
  window.start(8000, 1 << 20);
  const std::uint8_t* bytes = window.view(8000, 16);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[15], RecordingSource::byteAt(8015));
  ASSERT_EQ(failing.reads.size(), 2u);
  EXPECT_EQ(failing.reads[0].count, ReadWindow::kFirstSize);
  EXPECT_EQ(failing.reads[1].offset, 8000);
  EXPECT_EQ(failing.reads[1].count, 16);
  EXPECT_NE(window.view(8016, 16), nullptr);
  EXPECT_EQ(failing.reads.back().count, 16) << "no read ahead once one failed";
  EXPECT_FALSE(window.failed());
  std::uint8_t out[16];
  // The copy ends at 8984 + 16 = 9000, right where the fault begins, so it still succeeds.
  EXPECT_EQ(window.copyOut(8984, out, 16), 16);
  EXPECT_FALSE(window.failed());
  EXPECT_EQ(window.view(8990, 16), nullptr);
  EXPECT_TRUE(window.failed());
  // The view crosses the fault even when read alone, and the fault names the offset of that read.
  EXPECT_EQ(window.fault().offset, 8990);
  // The new limit of 8000 lies below the fault at 9000, so the read ahead can succeed again.
  window.start(0, 8000);
  EXPECT_NE(window.view(0, 16), nullptr);
  EXPECT_FALSE(window.failed());
  EXPECT_EQ(failing.reads.back().count, 8000) << "a start reads ahead again, up to its limit";

  window.attach(nullptr);
  window.start(0, 100);
  EXPECT_EQ(window.view(0, 16), nullptr);
}

}  // namespace
