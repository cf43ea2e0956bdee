// Standard output, kept in order with standard error and checked for failure.
#ifndef CLI_STANDARD_OUTPUT_H_
#define CLI_STANDARD_OUTPUT_H_

namespace cli {

// Flushes standard output. Called before anything is written to standard error:
// standard output is buffered and standard error is not, so that when both go to
// one file a message stays after the lines printed before it. A failure is
// remembered for finishStandardOutput.
void flushStandardOutput();

// Flushes standard output at the end of a run. False, after
// "PROGRAM: cannot write standard output: REASON" on standard error, when any
// write to it has failed during the run.
bool finishStandardOutput(const char* program);

// Turns a file grown past the process's size limit, standard output or any
// other, into an ordinary write error ("File too large") where the system would
// otherwise end the process.
void treatFileSizeLimitAsWriteError();

// Large buffers (an archive's entries) go back to the system when freed, on
// every thread: with the C library's own choice, each thread's heap may keep
// what it once held, and a run's memory would grow with its threads.
void returnLargeBuffersWhenFreed();

}  // namespace cli

#endif  // CLI_STANDARD_OUTPUT_H_
