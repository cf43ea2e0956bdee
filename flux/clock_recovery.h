// Clock recovery for MFM flux: a phase-and-period loop fed one flux interval at
// a time, giving out the whole number of cells each interval spans.
#ifndef FLUX_CLOCK_RECOVERY_H_
#define FLUX_CLOCK_RECOVERY_H_

#include <cstdint>

#include "flux/no_coverage.h"

namespace flux {

// Runs of more cells than this are no MFM: such a run is given out as
// kMaxRunCells + 1 cells, and the clock starts again after it.
constexpr std::int32_t kMaxRunCells = 5;

// The loop's gains. With the defaults, on MFM runs whose transitions are each
// early or late by up to a tenth of a cell:
// - after a step of up to 3 % in the flux's cell time, either way, the clock
//   is locked within 250 cells: from then on it counts every run right and
//   its period stays within 0.5 % of the new cell; a step of up to 2 % costs
//   no run at all;
// - it follows a drift of 8 % over 10,000 cells (a tenth of a revolution at
//   300 rpm) and back without a run counted wrong, its period within 0.5 %;
// - at a steady speed, jitter of up to a quarter of a cell costs no run.
// tests/clock_recovery_test.cc holds it to these bounds.
struct ClockGains {
  // The share of a transition's phase error the clock takes at once.
  double phaseAdjust = 0.15;
  // The share of the phase error by which the period is corrected, spread
  // over the cells of the run.
  double periodAdjust = 0.01;
  // The period stays within this share of the nominal cell.
  double clockBound = 0.12;
};

// The other settings a sector with no good copy is decoded again with, stretch
// by stretch: a slow clock that rides out heavy timing error, a quick one that
// follows a speed that moves, and one held close to the cell found.
inline constexpr ClockGains kSecondDecodingGains[] = {
    {0.05, 0.002, 0.12},
    {0.35, 0.03, 0.12},
    {0.15, 0.01, 0.03},
};

class ClockRecovery {
 public:
  // `nominal` is the cell the flux shows, in ticks, and bounds the period;
  // the clock starts from `start` (held within the bounds).
  ClockRecovery(double nominal, double start, const ClockGains& gains = ClockGains())
      : lowest_(nominal * (1 - gains.clockBound)),
        highest_(nominal * (1 + gains.clockBound)),
        keptPhase_(1 - gains.phaseAdjust),
        cell_(within(start)),
        periodAdjust_(gains.periodAdjust),
        inverse_(1 / cell_) {}

  // The cells of the run the interval (in ticks) ends: 0 for a transition too
  // close to the last one (noise, whose time is carried to the next), and
  // kMaxRunCells + 1 for a run longer than MFM allows, after which the clock
  // keeps its period and takes its phase from this transition.
  FLUX_NO_COVERAGE std::int32_t feed(std::uint32_t interval) {
    const double arrival = phase_ + interval;
    // The period changes slowly: its inverse is taken again every few
    // transitions, so that counting the cells waits on no division.
    if ((fed_++ & 15) == 0) inverse_ = 1 / cell_;
    const double whole = arrival * inverse_ + kRoundingBias - kRoundingBias;
    if (whole < 0.5) {
      phase_ = arrival;
      return 0;
    }
    if (whole > kMaxRunCells) {
      phase_ = 0;
      return kMaxRunCells + 1;
    }
    const auto cells = static_cast<std::int32_t>(whole);
    const double error = arrival - whole * cell_;
    phase_ = error * keptPhase_;
    // The division runs beside the error's own arithmetic; a table of the
    // gain per run held in the clock would keep the clock out of registers.
    cell_ = within(cell_ + periodAdjust_ / whole * error);
    return cells;
  }

  // The clock's period, in ticks.
  double period() const { return cell_; }
  // The last transition's time after the clock's edge, in ticks.
  double phase() const { return phase_; }

 private:
  // The period held within its bounds. By value, not by std::min's reference,
  // so that nothing of the clock's state needs an address.
  double within(double period) const {
    const double atLeast = lowest_ < period ? period : lowest_;
    return atLeast < highest_ ? atLeast : highest_;
  }

  // Added and taken away again, it rounds a double to the nearest whole number.
  static constexpr double kRoundingBias = 6755399441055744.0;  // 1.5 x 2^52

  double lowest_;
  double highest_;
  double keptPhase_;
  double cell_;
  double periodAdjust_;
  double inverse_;
  double phase_ = 0;
  std::uint32_t fed_ = 0;
};

}  // namespace flux

#endif  // FLUX_CLOCK_RECOVERY_H_
