#include "flux/kryoflux_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "d88/d88_format.h"
#include "flux/no_coverage.h"

namespace flux {

namespace {

using text::Finding;

// Far more flux than a track holds in many revolutions: a stream beyond it is
// read no further.
constexpr std::size_t kMaxTransitions = std::size_t{1} << 23;

// Faults said of one stream; the rest are counted.
constexpr std::size_t kMaxFaultsSaid = 16;

constexpr std::uint8_t kOutOfBand = 0x0D;
constexpr std::uint8_t kTypeStreamInfo = 1;
constexpr std::uint8_t kTypeIndex = 2;
constexpr std::uint8_t kTypeStreamEnd = 3;
constexpr std::uint8_t kTypeKfInfo = 4;
constexpr std::uint8_t kTypeEof = 0x0D;

struct IndexMark {
  std::uint32_t position = 0;
  std::uint32_t sampleCounter = 0;
  std::uint32_t indexCounter = 0;
};

// A stretch of the stream, by stream position, that the blocks do not vouch for.
struct Span {
  std::uint64_t from = 0, to = 0;
};

struct Parse {
  // Per transition: the time from the stream's start to it, in samples, and
  // the stream position just past its blocks.
  std::vector<std::uint64_t> times;
  std::vector<std::uint32_t> ends;
  std::uint64_t time = 0;
  std::uint64_t overflow = 0;
  std::uint64_t position = 0;
  std::vector<IndexMark> indexes;
  std::vector<std::pair<Finding, Span>> faults;
  std::uint64_t agreed = 0;  // the last position a block confirmed
  // The hardware's positions less the bytes read: what was lost on the way,
  // once a block showed it.
  std::int64_t shift = 0;
  bool full = false;
};

// Reads flux, Ovl16 and NOP blocks from `at` up to the next out-of-band block
// or the end; the offset where it stopped.
FLUX_NO_COVERAGE std::size_t readFluxBlocks(const std::uint8_t* b, std::size_t size, std::size_t at,
                                            Parse* parse) {
  std::uint64_t time = parse->time, overflow = parse->overflow, position = parse->position;
  std::size_t room = kMaxTransitions - parse->times.size();
  while (at < size) {
    const std::uint8_t head = b[at];
    std::uint32_t value;
    std::size_t length;
    if (head >= 0x0E) {
      value = head;
      length = 1;
    } else if (head <= 0x07) {
      if (size - at < 2) break;
      value = static_cast<std::uint32_t>(head) << 8 | b[at + 1];
      length = 2;
    } else if (head == 0x0C) {
      if (size - at < 3) break;
      value = static_cast<std::uint32_t>(b[at + 1]) << 8 | b[at + 2];
      length = 3;
    } else if (head == 0x0B) {
      overflow += 0x10000;
      ++at;
      ++position;
      continue;
    } else if (head == kOutOfBand) {
      break;
    } else {  // Nop1, Nop2, Nop3
      length = static_cast<std::size_t>(head - 0x07);
      if (size - at < length) break;
      at += length;
      position += length;
      continue;
    }
    if (room == 0) {
      parse->full = true;
      break;
    }
    --room;
    at += length;
    position += length;
    time += overflow + value;
    overflow = 0;
    parse->times.push_back(time);
    parse->ends.push_back(static_cast<std::uint32_t>(position));
  }
  parse->time = time;
  parse->overflow = overflow;
  parse->position = position;
  return at;
}

// The value of `key` ("sck", "ick") in a KFInfo text, or 0 when absent or not
// a plausible clock.
double clockIn(const std::string& textIn, const char* key) {
  const std::string wanted = std::string(key) + "=";
  for (std::size_t at = textIn.find(wanted); at != std::string::npos;
       at = textIn.find(wanted, at + 1)) {
    if (at > 0 && textIn[at - 1] != ' ' && textIn[at - 1] != ',') continue;
    double value = 0, scale = 0;
    std::size_t i = at + wanted.size();
    bool digits = false;
    for (; i < textIn.size() && i < at + 40; ++i) {
      const char c = textIn[i];
      if (c >= '0' && c <= '9') {
        digits = true;
        if (scale == 0) {
          value = value * 10 + (c - '0');
        } else {
          value += (c - '0') * scale;
          scale /= 10;
        }
      } else if (c == '.' && scale == 0) {
        scale = 0.1;
      } else {
        break;
      }
    }
    return digits && value >= 1e5 && value <= 1e10 ? value : 0;
  }
  return 0;
}

unsigned long long wide(std::size_t value) { return value; }

// A fault that spoils no flux read: the revolutions stand.
void note(Parse* parse, Finding what) {
  parse->faults.emplace_back(std::move(what), Span{parse->position, parse->position});
}

// Reads the out-of-band block at `at`; the offset past it, or `size` when the
// stream ends there.
std::size_t readOutOfBand(const std::uint8_t* b, std::size_t size, std::size_t at, Parse* parse,
                          StreamTrack* track, bool* ended) {
  if (size - at < 4) {
    note(parse, Finding("the file ends inside an out-of-band block at byte %llu", wide(at)));
    return size;
  }
  const std::uint8_t type = b[at + 1];
  const std::size_t length = d88::decodeLe16(b + at + 2);
  if (type == kTypeEof) {
    *ended = true;
    return size;
  }
  if (size - at - 4 < length) {
    note(parse, Finding("out-of-band block of type %d at byte %llu runs past the file's end", type,
                        wide(at)));
    return size;
  }
  const std::uint8_t* body = b + at + 4;
  const auto positionDisagrees = [&](const char* name) {
    const std::uint32_t stated = d88::decodeLe32(body);
    const auto expected = static_cast<std::int64_t>(parse->position) + parse->shift;
    if (stated == expected) {
      parse->agreed = parse->position;
      return false;
    }
    // The bytes since the last position confirmed are not what was sent.
    parse->faults.emplace_back(
        Finding("%s gives stream position %u where the stream read reaches %lld", name, stated,
                static_cast<long long>(expected)),
        Span{parse->agreed, parse->position});
    parse->shift = static_cast<std::int64_t>(stated) - static_cast<std::int64_t>(parse->position);
    parse->agreed = parse->position;
    return true;
  };
  const std::size_t least = type == kTypeIndex        ? 12
                            : type == kTypeStreamInfo ? 8
                            : type == kTypeStreamEnd  ? 8
                                                      : 0;
  if (length < least) {
    note(parse,
         Finding("out-of-band block of type %d at byte %llu holds %llu bytes, fewer than %llu",
                 type, wide(at), wide(length), wide(least)));
    return at + 4 + length;
  }
  switch (type) {
    case kTypeStreamInfo: positionDisagrees("StreamInfo"); break;
    case kTypeIndex:
      // Where the index stands among the bytes read.
      parse->indexes.push_back(IndexMark{static_cast<std::uint32_t>(std::max<std::int64_t>(
                                             d88::decodeLe32(body) - parse->shift, 0)),
                                         d88::decodeLe32(body + 4), d88::decodeLe32(body + 8)});
      break;
    case kTypeStreamEnd: {
      positionDisagrees("StreamEnd");
      track->endSeen = true;
      track->endResult = d88::decodeLe32(body + 4);
      if (track->endResult != kStreamEndGood) {
        const Finding why =
            track->endResult == kStreamEndBuffering ? Finding(N_(" (a buffering problem)"))
            : track->endResult == kStreamEndNoIndex ? Finding(N_(" (no index signal)"))
                                                    : Finding();
        parse->faults.emplace_back(
            Finding("the stream ended with result %u%s", track->endResult, why),
            // The stream stopped where it went wrong: the revolution it
            // stopped in is not whole.
            Span{parse->position > 0 ? parse->position - 1 : 0, parse->position});
      }
      break;
    }
    case kTypeKfInfo: {
      const std::string info(reinterpret_cast<const char*>(body),
                             strnlen(reinterpret_cast<const char*>(body), length));
      if (const double sck = clockIn(info, "sck"); sck > 0) {
        track->sampleClockHz = sck;
        track->sampleClockGiven = true;
      }
      if (const double ick = clockIn(info, "ick"); ick > 0) track->indexClockHz = ick;
      break;
    }
    default: break;  // other types carry nothing read here
  }
  return at + 4 + length;
}

// The time of the stream position: of the transition whose blocks hold it,
// the time before it.
std::uint64_t timeBefore(const Parse& parse, std::size_t transition) {
  return transition == 0 ? 0 : parse.times[transition - 1];
}

std::size_t transitionAt(const Parse& parse, std::uint64_t position) {
  return static_cast<std::size_t>(std::upper_bound(parse.ends.begin(), parse.ends.end(), position) -
                                  parse.ends.begin());
}

// The index pulses' times, from the Index blocks that fit the stream.
std::vector<std::uint64_t> indexTimes(const Parse& parse, std::vector<Finding>* faults,
                                      std::uint64_t* indexTicks) {
  std::vector<std::uint64_t> times;
  const IndexMark* previous = nullptr;
  std::uint64_t ticks = 0;
  bool counted = false;
  for (const IndexMark& mark : parse.indexes) {
    if (mark.position > parse.position) {
      faults->push_back(Finding("an index at stream position %u, past the %llu bytes read",
                                mark.position, static_cast<unsigned long long>(parse.position)));
      continue;
    }
    const std::size_t k = transitionAt(parse, mark.position);
    const std::uint64_t interval =
        k < parse.times.size() ? parse.times[k] - timeBefore(parse, k) : mark.sampleCounter;
    const std::uint64_t at =
        timeBefore(parse, k) + std::min<std::uint64_t>(mark.sampleCounter, interval);
    if (!times.empty() && at <= times.back()) {
      faults->push_back(
          Finding("an index at stream position %u, not after the one before", mark.position));
      continue;
    }
    if (previous != nullptr) {
      ticks += static_cast<std::uint32_t>(mark.indexCounter - previous->indexCounter);
      counted = counted || mark.indexCounter != 0;
    }
    previous = &mark;
    times.push_back(at);
  }
  *indexTicks = counted ? ticks : 0;
  return times;
}

// Reads every block of the stream into *parse, and what the out-of-band
// blocks say of the track into *track.
void readBlocks(const std::uint8_t* bytes, std::size_t size, Parse* parse, StreamTrack* track) {
  parse->times.reserve(std::min(size, kMaxTransitions));
  parse->ends.reserve(std::min(size, kMaxTransitions));
  bool ended = false;
  for (std::size_t at = 0; at < size && !ended && !parse->full;) {
    at = readFluxBlocks(bytes, size, at, parse);
    if (parse->full) {
      note(parse, Finding("more flux than a track holds; the rest is not read"));
    } else if (at < size && bytes[at] == kOutOfBand) {
      at = readOutOfBand(bytes, size, at, parse, track, &ended);
    } else if (at < size) {
      note(parse, Finding("the file ends inside a flux block at byte %llu", wide(at)));
      break;
    }
  }
  if (!track->endSeen) note(parse, Finding("no StreamEnd block"));
}

// The times of the index pulses that bound the revolutions, at least two: the
// stream's start and end when the stream gives fewer. What did not fit goes
// to *faults.
std::vector<std::uint64_t> revolutionBounds(const Parse& parse, StreamTrack* track,
                                            std::vector<Finding>* faults) {
  std::vector<std::uint64_t> index = indexTimes(parse, faults, &track->indexClockTicks);
  if (index.size() < 2) {
    faults->push_back(Finding(
        "%s: the stream read as one revolution",
        index.empty() ? Finding(N_("no index pulse")) : Finding(N_("one index pulse alone"))));
    index = {0, parse.time};
    track->indexClockTicks = 0;
  }
  track->revolutions = static_cast<std::int32_t>(index.size() - 1);
  track->revolutionBad.assign(index.size() - 1, false);
  return index;
}

// The revolutions the span overlaps, from the one it starts in, each marked bad.
std::vector<std::int32_t> revolutionsTouched(const Parse& parse, const Span& span,
                                             const std::vector<std::uint64_t>& index,
                                             StreamTrack* track) {
  std::vector<std::int32_t> touched;
  const std::uint64_t from = timeBefore(parse, transitionAt(parse, span.from));
  const std::uint64_t to = timeBefore(parse, transitionAt(parse, span.to));
  std::size_t r =
      static_cast<std::size_t>(std::upper_bound(index.begin(), index.end(), from) - index.begin());
  r = r == 0 ? 0 : r - 1;
  for (; span.to > span.from && r + 1 < index.size() && index[r] < to; ++r) {
    if (from >= index[r + 1]) continue;
    track->revolutionBad[r] = true;
    touched.push_back(static_cast<std::int32_t>(r));
  }
  return touched;
}

// The faults of the stream into track->faults, at most kMaxFaultsSaid of them
// and then how many more.
void sayFaults(Parse* parse, std::vector<Finding> indexFaults,
               const std::vector<std::uint64_t>& index, StreamTrack* track) {
  std::size_t unsaid = 0;
  const auto say = [&](StreamTrack::Fault&& fault) {
    if (track->faults.size() < kMaxFaultsSaid) {
      track->faults.push_back(std::move(fault));
    } else {
      ++unsaid;
    }
  };
  for (auto& [what, span] : parse->faults) {
    std::vector<std::int32_t> touched = revolutionsTouched(*parse, span, index, track);
    say({std::move(what), std::move(touched)});
  }
  for (Finding& what : indexFaults) say({std::move(what), {}});
  if (unsaid > 0) track->faults.push_back({Finding("%llu faults more", wide(unsaid)), {}});
}

// The stream from the first index to the last, the transition across the
// first one counted from it.
void fluxBetween(const Parse& parse, const std::vector<std::uint64_t>& index, TrackFlux* flux,
                 double sampleClockHz) {
  flux->tickNs = 1e9 / sampleClockHz;
  const std::uint64_t first = index.front(), last = index.back();
  std::size_t k = transitionAt(parse, 0);
  while (k < parse.times.size() && parse.times[k] <= first) ++k;
  const std::size_t end = static_cast<std::size_t>(
      std::upper_bound(parse.times.begin(), parse.times.end(), last) - parse.times.begin());
  flux->intervals.resize(end > k ? end - k : 0);
  std::uint64_t before = first;
  for (std::size_t i = k; i < end; ++i) {
    flux->intervals[i - k] = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        parse.times[i] - before, std::numeric_limits<std::uint32_t>::max()));
    before = parse.times[i];
  }
  flux->indexTimes.resize(index.size());
  for (std::size_t i = 0; i < index.size(); ++i) flux->indexTimes[i] = index[i] - first;
}

}  // namespace

StreamTrack readKryoFluxStream(const std::uint8_t* bytes, std::size_t size) {
  StreamTrack track;
  Parse parse;
  readBlocks(bytes, size, &parse, &track);
  std::vector<Finding> indexFaults;
  const std::vector<std::uint64_t> index = revolutionBounds(parse, &track, &indexFaults);
  sayFaults(&parse, std::move(indexFaults), index, &track);
  fluxBetween(parse, index, &track.flux, track.sampleClockHz);
  return track;
}

}  // namespace flux
