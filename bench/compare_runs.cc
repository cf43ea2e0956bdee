// Times whole runs of two cutting programs on one image, alternating them, and
// prints the medians of the paired ratios (first / second) of wall time and of
// CPU time (user and system).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Timing {
  double wall;
  double cpu;
};

// Runs `program image` in `dir` with its output discarded; returns seconds.
Timing timedRun(const std::string& program, const std::string& image, const std::string& dir) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    if (chdir(dir.c_str()) != 0) _exit(127);
    execl(program.c_str(), program.c_str(), image.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", program.c_str());
    std::exit(1);
  }
  const auto asSeconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
  };
  return {seconds, asSeconds(usage.ru_utime) + asSeconds(usage.ru_stime)};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "Usage: %s PROGRAM BASELINE IMAGE PAIRS\n",
                 argc > 0 ? argv[0] : "compare_runs");
    return 1;
  }
  const std::string program = std::filesystem::absolute(argv[1]).string();
  const std::string baseline = std::filesystem::absolute(argv[2]).string();
  const std::string image = std::filesystem::absolute(argv[3]).string();
  const int pairs = std::atoi(argv[4]);
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("d88cut-bench-" + std::to_string(getpid()));
  const std::string dirA = (scratch / "program").string();
  const std::string dirB = (scratch / "baseline").string();
  std::filesystem::create_directories(dirA);
  std::filesystem::create_directories(dirB);

  // Warm the page cache and create the files both runs then replace.
  timedRun(program, image, dirA);
  timedRun(baseline, image, dirB);
  std::vector<double> ratios, cpuRatios, times, baseTimes;
  for (int i = 0; i < pairs; ++i) {
    Timing a, b;
    if (i % 2 == 0) {
      a = timedRun(program, image, dirA);
      b = timedRun(baseline, image, dirB);
    } else {
      b = timedRun(baseline, image, dirB);
      a = timedRun(program, image, dirA);
    }
    times.push_back(a.wall);
    baseTimes.push_back(b.wall);
    ratios.push_back(a.wall / b.wall);
    // A run too short for the clock's tick counts as one tick.
    cpuRatios.push_back(std::max(a.cpu, 1e-3) / std::max(b.cpu, 1e-3));
  }
  std::filesystem::remove_all(scratch);
  std::printf(
      "%s: %d pairs, median %.2f ms against %.2f ms, median ratio %.3f, CPU time ratio %.3f\n",
      std::filesystem::path(image).filename().string().c_str(), pairs, 1000 * median(times),
      1000 * median(baseTimes), median(ratios), median(cpuRatios));
  return 0;
}
