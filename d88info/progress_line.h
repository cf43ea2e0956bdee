// The line on a terminal's standard error that shows how far the reading of a
// collection has gone, rewritten in place; nothing of it when stderr is no
// terminal.
#ifndef D88INFO_PROGRESS_LINE_H_
#define D88INFO_PROGRESS_LINE_H_

#include <chrono>
#include <cstddef>

#include "collection/collection_reading.h"

namespace d88info {

class ProgressLine {
 public:
  ProgressLine();
  // Shows `progress`, at most a few times a second, and always its last input.
  void show(const collection::Progress& progress);
  // Clears the line, if one was shown.
  void clear();
  bool shown() const { return width_ > 0; }

 private:
  bool terminal_ = false;
  std::size_t width_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace d88info

#endif  // D88INFO_PROGRESS_LINE_H_
