/*
 * Turns the plan of a file's run into a verdict, and the verdict into words. judgeFile makes the
 * plan and hands it to verdictOf, which maps the outcome, finds the reason when the run did not
 * complete, and looks for read-error marks when the file is complete or zero-filled. That last
 * step walks the tracks again, so the image must still have the disk selected that the plan was
 * made from. verdictWords works from the finished verdict alone.
 */
#include "verdict/file_verdict.h"

#include <vector>

#include "d88/d88_format.h"
#include "messages/catalogue.h"
#include "text/format.h"
#include "text/names.h"
#include "verdict/lookup_words.h"

namespace verdict {

namespace {

using messages::Language;
using text::format;

// The sectors of the first `read` bytes of the run of `cut` whose records, as a
// lookup takes them (the first with the ID, unless a record claiming 0 records
// comes before it), carry a read-error status.
std::vector<std::pair<std::int32_t, std::int32_t>> markedSectors(d88::D88Image& image,
                                                                 const diskset::FileCut& cut,
                                                                 std::int32_t read) {
  std::vector<std::pair<std::int32_t, std::int32_t>> marked;
  // The size code is checked before it serves as a shift count; 0..9 gives pieces of 128 to 65536
  // bytes.
  if (cut.n < 0 || cut.n > 9 || read <= 0) return marked;
  std::vector<d88::SectorRecord> records(d88::kMaxWalkRecords);
  d88::RunPosition at{cut.track, cut.c, cut.h, cut.r};
  std::int32_t walked = -1;
  d88::TrackWalk walk{};
  const std::int32_t piece = std::int32_t{128} << cut.n;
  // One pass for each sector begun: 1024 bytes at size code 1 are pieces of 256, so four passes. A
  // last piece read only in part still counts.
  for (std::int32_t done = 0; done < read; done += piece) {
    // The track is walked again only when the run moves to another one; until then `records` and
    // `walk` still describe it.
    if (at.track != walked) {
      walk = image.walkTrack(at.track, records.data(), d88::kMaxWalkRecords);
      walked = at.track;
    }
    for (std::int32_t k = 0; k < walk.records; ++k) {
      const d88::SectorRecord& s = records[static_cast<std::size_t>(k)];
      if (s.recordCount == 0) break;
      if (s.id.c == at.c && s.id.h == at.h && s.id.r == at.r && s.id.n == cut.n) {
        // The first match decides, good or not: a later record with the same ID and another status
        // is not looked at.
        if (s.status != d88::kStatusGood) marked.emplace_back(at.track, at.r);
        break;
      }
    }
    at = d88::nextInRun(at, diskset::kFirstSector, diskset::kLastSector);
  }
  return marked;
}

// Where and why the run of a file that is not complete stopped.
std::string stopWords(d88::D88Image& image, const diskset::FileCut& cut,
                      const diskset::FilePlan& plan, std::int64_t sourceSize, Language language) {
  const d88::SectorRun& run = plan.run;
  // With a piece of 0 no lookup was made, so there is no walk to explain, and the reason comes
  // from the plan's length or the size code instead.
  if (run.piece == 0) {
    return format(messages::inLanguage(
                      language, plan.wanted == 0
                                    ? "sector %s is not looked up: the run is 0 bytes long"
                                    : "sector %s is not looked up: its size code is out of range"),
                  sectorWords(language, cut.track, cut.c, cut.h, cut.r, cut.n).c_str());
  }
  return shortSectorWords(image, run.stoppedAt, cut.n, run.piece, run.lookup, sourceSize, language);
}

}  // namespace

FileVerdict verdictOf(d88::D88Image& image, const diskset::FileCut& cut,
                      const diskset::FilePlan& plan, std::int64_t sourceSize, Language language) {
  FileVerdict verdict;
  verdict.read = plan.run.bytes;
  verdict.wanted = plan.wanted;
  switch (plan.outcome) {
    case diskset::FileOutcome::kComplete: verdict.outcome = Outcome::kComplete; break;
    case diskset::FileOutcome::kZeroFilled: verdict.outcome = Outcome::kZeroFilled; break;
    case diskset::FileOutcome::kReadError: verdict.outcome = Outcome::kNotWritten; break;
    case diskset::FileOutcome::kSkipped:
    case diskset::FileOutcome::kUnfit: verdict.outcome = Outcome::kSkipped; break;
  }
  // Returns before stopWords, because the reason here is the size of the buffer and not the result
  // of a sector lookup.
  if (plan.outcome == diskset::FileOutcome::kUnfit) {
    verdict.why = messages::inLanguage(language, "its run does not fit the transfer buffer");
    return verdict;
  }
  if (verdict.outcome != Outcome::kComplete) {
    verdict.why = stopWords(image, cut, plan, sourceSize, language);
  }
  if (verdict.outcome == Outcome::kComplete || verdict.outcome == Outcome::kZeroFilled) {
    verdict.marked = markedSectors(image, cut, verdict.read);
    // Only a complete file changes to kMarked. A zero-filled one keeps its outcome and carries the
    // marks beside it, so that verdictWords can tell both.
    if (verdict.outcome == Outcome::kComplete && !verdict.marked.empty())
      verdict.outcome = Outcome::kMarked;
  }
  return verdict;
}

FileVerdict judgeFile(d88::D88Image& image, const diskset::FileCut& cut, std::uint8_t* buffer,
                      std::int32_t bufferSize, std::int64_t sourceSize, Language language) {
  const diskset::FilePlan plan = diskset::planFile(image, cut, buffer, bufferSize);
  return verdictOf(image, cut, plan, sourceSize, language);
}

// These names do not pass through inLanguage, so they stay the same whatever language the words
// are in.
const char* outcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kComplete: return "complete";
    case Outcome::kMarked: return "marked";
    case Outcome::kZeroFilled: return "zero-filled";
    case Outcome::kNotWritten: return "not-written";
    case Outcome::kSkipped: break;
  }
  return "skipped";
}

std::string verdictWords(const FileVerdict& verdict, Language language) {
  const auto said = [language](const char* english) {
    return messages::inLanguage(language, english);
  };
  // The track pattern is translated as a whole, and sectorList fills it with the track first and
  // the Rs second, so a translation must keep %d before %s.
  const std::string list = text::sectorList(verdict.marked, said("track %d R %s"));
  // Stays empty when there are no marks, which the zero-filled case below tests. One and many have
  // separate patterns, so that each can be translated as a full phrase instead of by adding an
  // English "s".
  const std::string marks =
      verdict.marked.empty() ? std::string()
      : verdict.marked.size() == 1
          ? format(said("1 sector has no good copy (a read-error mark): %s"), list.c_str())
          : format(said("%lld sectors have no good copy (a read-error "
                        "mark): %s"),
                   static_cast<long long>(verdict.marked.size()), list.c_str());
  const int read = static_cast<int>(verdict.read);
  const int wanted = static_cast<int>(verdict.wanted);
  switch (verdict.outcome) {
    case Outcome::kComplete: return said("complete");
    case Outcome::kMarked: return format(said("complete, but %s"), marks.c_str());
    case Outcome::kZeroFilled:
      // Without marks the sentence ends at the reason the run stopped; with them, the marks follow
      // that reason.
      if (marks.empty()) {
        return format(said("zero-filled after %d of %d bytes: %s"), read, wanted,
                      verdict.why.c_str());
      }
      return format(said("zero-filled after %d of %d bytes: %s; and %s"), read, wanted,
                    verdict.why.c_str(), marks.c_str());
    case Outcome::kNotWritten: return format(said("not written: %s"), verdict.why.c_str());
    case Outcome::kSkipped: break;
  }
  return format(said("skipped: %s"), verdict.why.c_str());
}

// `name` goes in as an argument and not as part of the pattern, so a percent sign in it is printed
// as it stands.
std::string zeroFillNote(const char* name, std::int32_t read, std::int32_t wanted,
                         Language language) {
  return format(
      messages::inLanguage(
          language, "d88cut: %s: only %d of %d bytes could be read; the rest is zero-filled\n"),
      name, static_cast<int>(read), static_cast<int>(wanted));
}

}  // namespace verdict
