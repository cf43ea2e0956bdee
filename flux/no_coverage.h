// Marks a function whose branches are arithmetic rather than the input's
// structure, so that a fuzzing build gives it no coverage feedback.
#ifndef FLUX_NO_COVERAGE_H_
#define FLUX_NO_COVERAGE_H_

#if defined(__clang__)
#define FLUX_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define FLUX_NO_COVERAGE
#endif

#endif  // FLUX_NO_COVERAGE_H_
