#include <cstdio>
#include <cstring>
#include <string>

#include "info/disk_report.h"

int main(int argc, char** argv) {
  const char* program = argc > 0 ? argv[0] : "d88info";
  info::ReportOptions options;
  // An argument that starts with "--" is an option, never an image.
  auto isImage = [](const char* arg) { return std::strncmp(arg, "--", 2) != 0; };
  const char* path = nullptr;
  if (argc == 2 && isImage(argv[1])) {
    path = argv[1];
  } else if (argc == 3 && std::strcmp(argv[1], "--sectors") == 0 && isImage(argv[2])) {
    options.sectors = true;
    path = argv[2];
  }
  if (path == nullptr) {
    std::fprintf(stderr, "Usage: %s [--sectors] IMAGE\n", info::printablePath(program).c_str());
    return 1;
  }
  std::string error;
  if (!info::reportImage(path, options, stdout, &error)) {
    std::fprintf(stderr, "d88info: cannot open %s: %s\n", info::printablePath(path).c_str(),
                 error.c_str());
    return 1;
  }
  return 0;
}
