// The clock recovery on synthetic flux (steps in speed, drift, jitter), and
// the field decoding on exact cells, each step apart from the others.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "flux/clock_recovery.h"
#include "flux/mfm_cells.h"
#include "flux/mfm_fields.h"
#include "testimages/d88_builder.h"
#include "testimages/flux_writer.h"

namespace {

constexpr double kCell = 80;  // ticks: 2 us in ticks of 25 ns

// Runs of 2, 3 or 4 cells as MFM has them, one after another, each transition
// early or late by up to `jitter` cells; the cell time follows `cellAt`, a
// function of the cells written so far.
class SyntheticFlux {
 public:
  SyntheticFlux(std::uint32_t seed, double jitter)
      : state_(seed * 2654435761u + 1), jitter_(jitter) {}

  // The next run's cells and its interval in whole ticks.
  template <typename CellAt>
  std::uint32_t next(CellAt cellAt, std::int32_t* cells) {
    *cells = 2 + static_cast<std::int32_t>(random() % 3);
    const double cell = cellAt(written_);
    written_ += *cells;
    exact_ += *cells * cell;
    const double jitter = (static_cast<double>(random() % 2001) / 1000 - 1) * jitter_ * cell;
    const double at = std::max(last_ + 1, std::round(exact_ + jitter));
    const auto interval = static_cast<std::uint32_t>(at - last_);
    last_ = at;
    return interval;
  }
  std::int64_t written() const { return written_; }

 private:
  std::uint32_t random() {
    state_ = state_ * 1103515245u + 12345u;
    return state_ >> 8;
  }
  std::uint32_t state_;
  double jitter_;
  std::int64_t written_ = 0;
  double exact_ = 0;
  double last_ = 0;
};

// What the clock did after a change in the flux's speed.
struct Settling {
  std::int64_t miscounted = 0;    // runs counted wrong after the change
  std::int64_t lastMiscount = 0;  // cells after the change to the end of the last of them
  std::int64_t lastOffPeriod =
      0;  // ... to the last run that left the period off by more than `tolerance`
};

template <typename CellAt>
Settling feedFlux(flux::ClockRecovery* clock, SyntheticFlux* flux, CellAt cellAt,
                  std::int64_t changeAt, std::int64_t cells, double tolerance) {
  Settling settling;
  while (flux->written() < cells) {
    std::int32_t expected = 0;
    const std::uint32_t interval = flux->next(cellAt, &expected);
    const std::int32_t counted = clock->feed(interval);
    const std::int64_t after = flux->written() - changeAt;
    if (after <= 0) continue;
    if (counted != expected) {
      ++settling.miscounted;
      settling.lastMiscount = after;
    }
    const double cell = cellAt(flux->written());
    if (std::fabs(clock->period() - cell) > tolerance * cell) settling.lastOffPeriod = after;
  }
  return settling;
}

// The bound clock_recovery.h states.
constexpr std::int64_t kLockCells = 250;
constexpr double kLockedPeriod = 0.005;

struct StepCase {
  double step;        // the cell time's change, as a share
  bool withoutSlips;  // no run is miscounted even while the clock pulls in
};

std::string stepName(const StepCase& c) {
  const int percent = static_cast<int>(std::lround(c.step * 100));
  return (percent < 0 ? "CellShorter" : "CellLonger") + std::to_string(std::abs(percent)) +
         "Percent";
}

void PrintTo(const StepCase& c, std::ostream* out) { *out << stepName(c); }

class ClockRecoveryStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(ClockRecoveryStep, LocksWithinTheStatedCellsOfAStepInSpeed) {
  const StepCase& c = GetParam();
  constexpr std::int64_t kStepAt = 5000;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    flux::ClockRecovery clock(kCell, kCell);
    SyntheticFlux flux(seed, 0.1);
    const auto cellAt = [&](std::int64_t cell) {
      return cell < kStepAt ? kCell : kCell * (1 + c.step);
    };
    const Settling settling = feedFlux(&clock, &flux, cellAt, kStepAt, 30000, kLockedPeriod);
    EXPECT_LE(settling.lastMiscount, kLockCells);
    EXPECT_LE(settling.lastOffPeriod, kLockCells);
    if (c.withoutSlips) {
      EXPECT_EQ(settling.miscounted, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, ClockRecoveryStep,
                         ::testing::Values(StepCase{0.01, true}, StepCase{-0.01, true},
                                           StepCase{0.02, true}, StepCase{-0.02, true},
                                           StepCase{0.03, false}, StepCase{-0.03, false}),
                         [](const ::testing::TestParamInfo<StepCase>& info) {
                           return stepName(info.param);
                         });

TEST(ClockRecovery, FollowsADriftOfEightPercentWithoutMiscountingARun) {
  // Up 8 % over 10,000 cells and down again, five times over.
  for (const double direction : {1.0, -1.0}) {
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (direction > 0 ? " slowing" : " speeding"));
      flux::ClockRecovery clock(kCell, kCell);
      SyntheticFlux flux(seed, 0.1);
      const auto cellAt = [&](std::int64_t cell) {
        const double along = std::fmod(static_cast<double>(cell) / 10000, 2.0);
        return kCell * (1 + direction * 0.08 * (along < 1 ? along : 2 - along));
      };
      const Settling settling = feedFlux(&clock, &flux, cellAt, 0, 100000, kLockedPeriod);
      EXPECT_EQ(settling.miscounted, 0);
      EXPECT_EQ(settling.lastOffPeriod, 0);
    }
  }
}

TEST(ClockRecovery, KeepsJitterOfAQuarterCellOutOfItsCount) {
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    flux::ClockRecovery clock(kCell, kCell);
    SyntheticFlux flux(seed, 0.25);
    const auto cellAt = [](std::int64_t) { return kCell; };
    const Settling settling = feedFlux(&clock, &flux, cellAt, 0, 200000, 0.01);
    EXPECT_EQ(settling.miscounted, 0);
    EXPECT_EQ(settling.lastOffPeriod, 0);
  }
}

TEST(ClockRecovery, WithoutItsPeriodAdjustAStepIsNeverCaught) {
  flux::ClockGains gains;
  gains.periodAdjust = 0;
  flux::ClockRecovery clock(kCell, kCell, gains);
  SyntheticFlux flux(1, 0.1);
  const auto cellAt = [](std::int64_t cell) { return cell < 1000 ? kCell : kCell * 1.03; };
  const Settling settling = feedFlux(&clock, &flux, cellAt, 1000, 30000, kLockedPeriod);
  EXPECT_EQ(clock.period(), kCell);
  EXPECT_GT(settling.lastMiscount, 25000);
}

TEST(ClockRecovery, ThePeriodStaysWithinItsBound) {
  // Flux 20 % slower than the cell the clock was given: held at 12 % by
  // default, followed with a bound of 25 %.
  const auto slower = [](std::int64_t) { return kCell * 1.2; };
  flux::ClockRecovery bounded(kCell, kCell);
  SyntheticFlux flux(3, 0.05);
  const Settling held = feedFlux(&bounded, &flux, slower, 0, 20000, kLockedPeriod);
  EXPECT_DOUBLE_EQ(bounded.period(), kCell * 1.12);
  EXPECT_GT(held.miscounted, 0);

  flux::ClockGains wide;
  wide.clockBound = 0.25;
  flux::ClockRecovery free(kCell, kCell * 1.2, wide);
  SyntheticFlux same(3, 0.05);
  const Settling followed = feedFlux(&free, &same, slower, 0, 20000, kLockedPeriod);
  EXPECT_EQ(followed.miscounted, 0);
  EXPECT_NEAR(free.period(), kCell * 1.2, kCell * 0.01);

  // A start outside the bound is brought inside it.
  EXPECT_DOUBLE_EQ(flux::ClockRecovery(kCell, kCell * 2).period(), kCell * 1.12);
  EXPECT_DOUBLE_EQ(flux::ClockRecovery(kCell, 0).period(), kCell * 0.88);
}

TEST(ClockRecovery, NoiseAndOverlongRunsAreGivenOutAsSuch) {
  flux::ClockRecovery clock(kCell, kCell);
  EXPECT_EQ(clock.feed(160), 2);
  // A transition 10 ticks after the last is noise; its time counts toward the
  // next, which ends a run of 3 cells in all.
  EXPECT_EQ(clock.feed(10), 0);
  EXPECT_EQ(clock.feed(230), 3);
  // No flux for 8 cells: longer than MFM allows; the clock keeps its period
  // and starts its phase again.
  const double period = clock.period();
  EXPECT_EQ(clock.feed(640), flux::kMaxRunCells + 1);
  EXPECT_EQ(clock.period(), period);
  EXPECT_EQ(clock.phase(), 0);
  EXPECT_EQ(clock.feed(240), 3);
}

// The syncs and fields above the clock, on the exact cells of a written track.
TEST(MfmFields, ExactCellsOfATrackGiveEverySectorWithItsData) {
  const d88build::Disk disk = d88build::standardDisk(2, 2);
  const fluxbuild::TrackCells written = fluxbuild::encodeTrack(disk.tracks.at(1));
  // The cells as recoverCells would hold them, each transition a run; the
  // time of each sync is its cell.
  std::vector<std::uint64_t> words(written.cells.size() / 64 + 2, 0);
  flux::TrackCells cells;
  flux::SyncDetector detector;
  std::int32_t run = 0;
  for (std::size_t at = 0; at < written.cells.size(); ++at) {
    ++run;
    if (written.cells[at] == 0) continue;
    words[at >> 6] |= std::uint64_t{1} << (63 - (at & 63));
    if (detector.endsSync(run)) cells.syncs.push_back(flux::Sync{at + 1, at + 1});
    run = 0;
  }
  cells.stream = flux::CellStream(std::move(words), written.cells.size());
  ASSERT_EQ(cells.syncs.size(), 32u);  // an ID field and a data field a sector

  const flux::TrackFields fields = flux::readFields(cells);
  EXPECT_EQ(fields.badIdFields, 0);
  ASSERT_EQ(fields.reads.size(), 16u);
  ASSERT_EQ(fields.idTimes.size(), 16u);
  for (std::size_t k = 0; k < 16; ++k) {
    const flux::SectorRead& read = fields.reads[k];
    const d88build::Sector& sector = disk.tracks.at(1)[k];
    EXPECT_EQ(read.r, sector.r);
    EXPECT_EQ(read.c, sector.c);
    EXPECT_EQ(read.h, sector.h);
    EXPECT_TRUE(read.hasData && read.dataGood) << "R" << int(read.r);
    EXPECT_EQ(read.data, sector.data);
    // The ID's sync ends 3 A1 bytes after the ID field's first cell.
    EXPECT_EQ(fields.idTimes[k], static_cast<std::uint64_t>(written.places[k].idCell + 3 * 16));
  }
}

}  // namespace
