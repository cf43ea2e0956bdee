/*
 * Repaints one line on stderr by returning the cursor to its start and writing over the old text.
 * width_ ties the methods together: it holds the widest line since the last clear(), sizes the
 * padding, and at zero means that no line is showing.
 */
#include "d88info/progress_line.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/console.h"
#include "messages/wording.h"
#include "text/finding.h"

namespace d88info {

ProgressLine::ProgressLine()
    : terminal_(cli::isTerminal(stderr)), start_(std::chrono::steady_clock::now()), last_(start_) {}

void ProgressLine::show(const collection::Progress& progress) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first line and one with done equal to found pass at once; others are dropped until 100 ms
  // after the last repaint.
  if (progress.done < progress.found && width_ > 0 &&
      now - last_ < std::chrono::milliseconds(100)) {
    return;
  }
  last_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double megabytes = static_cast<double>(progress.bytes) / 1e6;
  const double rate = seconds > 0 ? megabytes / seconds : 0;
  const text::Finding line =
      text::Finding("%lld of %lld files, %.1f MB, %.1f MB/s", static_cast<long long>(progress.done),
                    static_cast<long long>(progress.found), megabytes, rate);
  // The line is padded over what the last one showed, then the cursor goes back.
  std::fputs("\r", stderr);
  cli::printFinding(stderr, line);
  // Takes the longer of the two wordings, so that the padding covers the line whichever language
  // was printed.
  const std::size_t width = std::max(messages::worded(line, messages::Language::kEnglish).size(),
                                     messages::worded(line, messages::Language::kJapanese).size());
  if (width < width_) std::fputs(std::string(width_ - width, ' ').c_str(), stderr);
  if (width > width_) width_ = width;
  std::fflush(stderr);
}

void ProgressLine::clear() {
  if (!terminal_ || width_ == 0) return;
  std::fputs(("\r" + std::string(width_, ' ') + "\r").c_str(), stderr);
  std::fflush(stderr);
  width_ = 0;
}

}  // namespace d88info
