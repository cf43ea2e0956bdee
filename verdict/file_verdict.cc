/*
 * Judges how much of a file could be read from an image, and words that judgement. judgeFile makes
 * the plan and hands it to verdictOf, which maps the plan's outcome, finds the reason when the
 * file is not complete, and walks the tracks of complete and zero-filled files to list their
 * marked and rebuilt sectors. Marks can still change a complete file's outcome, so it is settled
 * only after that walk. The reason stays a Finding until verdictWords puts it in a language, while
 * outcomeName and stateName return fixed words.
 */
#include "verdict/file_verdict.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "d88/d88_format.h"
#include "diskset/disk_plan.h"
#include "messages/words.h"
#include "verdict/lookup_findings.h"

namespace verdict {

namespace {

using messages::Language;
using text::Finding;

bool isRebuilt(const std::vector<d88::RebuiltSector>& rebuilt, std::int32_t track,
               const d88::SectorId& id) {
  return std::any_of(rebuilt.begin(), rebuilt.end(),
                     [&](const d88::RebuiltSector& s) { return d88::isSector(s, track, id); });
}

// The sectors of the first `read` bytes of the run of `cut` whose records, as a
// lookup takes them (the first with the ID, unless a record claiming 0 records
// comes before it), carry a read-error status, into the verdict's marks; those
// good whose ID `rebuilt` names, into its rebuilt sectors.
void judgeSectors(d88::D88Image& image, const diskset::FileCut& cut, std::int32_t read,
                  const std::vector<d88::RebuiltSector>& rebuilt, FileVerdict* verdict) {
  // Room for the longest walk, left uninitialised: the walk writes what it
  // reads, and zeroing it all would touch 768 KB a file.
  const std::unique_ptr<d88::SectorRecord[]> records(new d88::SectorRecord[d88::kMaxWalkRecords]);
  // The track whose records are in the buffer; -1 before the first walk. Positions that follow
  // each other on one track share a single walk, so a new walk is made only when the track
  // changes.
  std::int32_t walked = -1;
  d88::TrackWalk walk{};
  for (const d88::RunPosition& at : diskset::runPositions(cut, read)) {
    if (at.track != walked) {
      walk = image.walkTrack(at.track, records.get(), d88::kMaxWalkRecords);
      walked = at.track;
    }
    for (std::int32_t k = 0; k < walk.records; ++k) {
      const d88::SectorRecord& s = records[static_cast<std::size_t>(k)];
      // Ends the search for this position, and the sector then goes into neither list.
      if (s.recordCount == 0) break;
      if (s.id.c == at.c && s.id.h == at.h && s.id.r == at.r && s.id.n == cut.n) {
        // The status is tested first, so a sector that carries a mark is listed as marked even
        // when `rebuilt` names it.
        if (s.status != d88::kStatusGood) {
          verdict->marked.emplace_back(at.track, at.r);
        } else if (isRebuilt(rebuilt, at.track, s.id)) {
          verdict->rebuilt.emplace_back(at.track, at.r);
        }
        break;
      }
    }
  }
}

// Where and why the run of a file that is not complete stopped.
Finding stopFinding(d88::D88Image& image, const diskset::FileCut& cut,
                    const diskset::FilePlan& plan, std::int64_t sourceSize) {
  const d88::SectorRun& run = plan.run;
  // A piece of 0 means that no sector was looked up, so there is no stopping place to describe and
  // the sector named is the one the cut gives. A wanted length of 0 tells an empty run from a size
  // code out of range.
  if (run.piece == 0) {
    return Finding(plan.wanted == 0
                       ? N_("sector %s is not looked up: the run is 0 bytes long")
                       : N_("sector %s is not looked up: its size code is out of range"),
                   sectorFinding(cut.track, cut.c, cut.h, cut.r, cut.n));
  }
  return shortSectorFinding(image, run.stoppedAt, cut.n, run.piece, run.lookup, sourceSize);
}

}  // namespace

FileVerdict verdictOf(d88::D88Image& image, const diskset::FileCut& cut,
                      const diskset::FilePlan& plan, std::int64_t sourceSize,
                      const std::vector<d88::RebuiltSector>& rebuilt) {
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
  // kUnfit shares the outcome of kSkipped but has a reason of its own, so it returns before
  // stopFinding, which words a run by the sector where it stopped.
  if (plan.outcome == diskset::FileOutcome::kUnfit) {
    verdict.why = Finding("its run does not fit the transfer buffer");
    return verdict;
  }
  if (verdict.outcome != Outcome::kComplete) {
    verdict.why = stopFinding(image, cut, plan, sourceSize);
  }
  // Only the bytes read are judged: for a zero-filled file the sectors past the stopping point are
  // covered by the reason, not by the marks.
  if (verdict.outcome == Outcome::kComplete || verdict.outcome == Outcome::kZeroFilled) {
    judgeSectors(image, cut, verdict.read, rebuilt, &verdict);
    // Only a complete file turns into a marked one. A zero-filled file keeps its outcome, and
    // verdictWords adds its marks to the sentence.
    if (verdict.outcome == Outcome::kComplete && !verdict.marked.empty())
      verdict.outcome = Outcome::kMarked;
  }
  return verdict;
}

FileVerdict judgeFile(d88::D88Image& image, const diskset::FileCut& cut, std::uint8_t* buffer,
                      std::int32_t bufferSize, std::int64_t sourceSize,
                      const std::vector<d88::RebuiltSector>& rebuilt) {
  const diskset::FilePlan plan = diskset::planFile(image, cut, buffer, bufferSize);
  return verdictOf(image, cut, plan, sourceSize, rebuilt);
}

// isRebuilt is given a track and an ID but no disk, so the list handed to verdictOf should hold
// one disk's sectors alone. This picks them out and keeps their order.
std::vector<d88::RebuiltSector> rebuiltOnDisk(const std::vector<d88::RebuiltSector>& rebuilt,
                                              std::int32_t disk) {
  std::vector<d88::RebuiltSector> on;
  for (const d88::RebuiltSector& sector : rebuilt) {
    if (sector.disk == disk) on.push_back(sector);
  }
  return on;
}

const char* outcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kComplete: return "complete";
    case Outcome::kMarked: return "marked";
    case Outcome::kZeroFilled: return "zero-filled";
    case Outcome::kNotWritten: return "not-written";
    // Leaves the switch for the return below it, so the function has a result for any value of the
    // enum.
    case Outcome::kSkipped: break;
  }
  return "skipped";
}

// "rebuilt" is not an outcome but a complete file with at least one rebuilt sector. A marked or
// zero-filled file keeps its own name even when some of its sectors were rebuilt.
const char* stateName(const FileVerdict& verdict) {
  if (verdict.outcome == Outcome::kComplete && !verdict.rebuilt.empty()) return "rebuilt";
  return outcomeName(verdict.outcome);
}

std::string sectorListWords(const std::vector<std::pair<std::int32_t, std::int32_t>>& trackAndR,
                            Language language) {
  const messages::Words words(language);
  std::vector<std::string> tracks;
  // Each pass takes the neighbouring entries that share a track. (3,1), (3,2), (3,3), (4,1) become
  // "track 3 R 1..3" and "track 4 R 1" in English. Nothing is sorted here, so a track that comes
  // up again after another gets a second entry.
  for (std::size_t i = 0; i < trackAndR.size();) {
    text::Numbers rs;
    std::size_t j = i;
    while (j < trackAndR.size() && trackAndR[j].first == trackAndR[i].first) {
      rs.values.push_back(trackAndR[j].second);
      ++j;
    }
    tracks.push_back(words.told("track %d R %s", static_cast<int>(trackAndR[i].first), rs));
    i = j;
  }
  return words.list(tracks);
}

std::string verdictWords(const FileVerdict& verdict, Language language) {
  const messages::Words words(language);
  const std::string list = sectorListWords(verdict.marked, language);
  // One sector and several have separate patterns, so that each can be translated as a whole
  // sentence. An empty string means there are no marks, and the zero-filled case below tests for
  // it.
  const std::string marks =
      verdict.marked.empty() ? std::string()
      : verdict.marked.size() == 1
          ? words.told(N_("1 sector has no good copy (a read-error mark): %s"), list)
          : words.told(N_("%lld sectors have no good copy (a read-error mark): %s"),
                       static_cast<long long>(verdict.marked.size()), list);
  const std::string rebuiltList = sectorListWords(verdict.rebuilt, language);
  const std::string rebuilt =
      verdict.rebuilt.empty() ? std::string()
      : verdict.rebuilt.size() == 1
          ? words.told(N_("1 sector rebuilt (%s)"), rebuiltList)
          : words.told(N_("%lld sectors rebuilt (%s)"),
                       static_cast<long long>(verdict.rebuilt.size()), rebuiltList);
  // The rebuilt sectors after what is said of the file, when it read any.
  const auto withRebuilt = [&](const std::string& said) {
    return rebuilt.empty() ? said : words.told("%s; %s", said, rebuilt);
  };
  // Worded as nothing for a complete or marked file, whose reason was left empty; those cases do
  // not use it.
  const std::string why = words.finding(verdict.why);
  const int read = static_cast<int>(verdict.read);
  const int wanted = static_cast<int>(verdict.wanted);
  switch (verdict.outcome) {
    case Outcome::kComplete: return withRebuilt(words.said("complete"));
    case Outcome::kMarked: return withRebuilt(words.told("complete, but %s", marks));
    case Outcome::kZeroFilled:
      if (marks.empty())
        return withRebuilt(words.told("zero-filled after %d of %d bytes: %s", read, wanted, why));
      return withRebuilt(
          words.told("zero-filled after %d of %d bytes: %s; and %s", read, wanted, why, marks));
    // These last two outcomes mention no marks or rebuilt sectors, because verdictOf does not run
    // judgeSectors for them and both lists stay empty.
    case Outcome::kNotWritten: return words.told("not written: %s", why);
    case Outcome::kSkipped: break;
  }
  return words.told("skipped: %s", why);
}

}  // namespace verdict
