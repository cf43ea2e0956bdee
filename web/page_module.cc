// The page's entry points into the tool, exported from the wasm module. The page
// writes the image into the module's in-memory file system, then asks for the
// cut, the description of its disks and d88info's report; what the tool prints
// reaches the page as raw bytes through the module's stdout and stderr.
//
// Every call into the cutter, the report and the reader's opening stays in this
// file.
#include <emscripten.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "cutter/cutter.h"
#include "d88/d88_image.h"
#include "diskset/open_dump.h"
#include "info/disk_report.h"
#include "web/disk_map.h"

// Hands the progress of page_describe to the module's onDescribeProgress, when
// the script that loaded the module set one.
EM_JS(void, reportDescribeProgress, (int disk, int diskCount, int track, int trackCount), {
  if (Module["onDescribeProgress"])
    Module["onDescribeProgress"](disk, diskCount, track, trackCount);
});

namespace {

const char kUploadDir[] = "/upload";
const char kOutputDir[] = "/out";
const char kReportPath[] = "/report.txt";

std::string imageName;  // the image's file name in kUploadDir
std::string imagePath;  // and its absolute path
std::string answer;     // the text handed back by the last call

// A name the file system takes as one entry of a folder.
std::string entryName(const char* name) {
  std::string out;
  for (const char* p = name; *p != '\0'; ++p) out += *p == '/' ? '_' : *p;
  if (out.empty() || out == "." || out == "..") out = "image.d88";
  return out;
}

void emptyFolder(const char* path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
  std::filesystem::create_directory(path, ignored);
}

}  // namespace

extern "C" {

// Clears what an earlier image left and returns the path under which the page
// is to write the image called `name`.
const char* page_begin(const char* name) {
  emptyFolder(kUploadDir);
  emptyFolder(kOutputDir);
  imageName = entryName(name);
  imagePath = std::string(kUploadDir) + "/" + imageName;
  return imagePath.c_str();
}

// The output folder, where page_cut writes the files.
const char* page_output_dir() { return kOutputDir; }

// Runs d88cut's whole job on the image, in the output folder. Returns its exit
// status.
int page_cut() {
  std::error_code ignored;
  std::filesystem::current_path(kOutputDir, ignored);
  d88::D88Image image;
  const int status = cutter::cutImage(image, imagePath.c_str());
  std::fflush(stdout);
  std::fflush(stderr);
  std::filesystem::current_path("/", ignored);
  return status;
}

// The disks of the image as JSON (see web/disk_map.h).
const char* page_describe() {
  std::error_code sizeError;
  const std::uintmax_t size = std::filesystem::file_size(imagePath, sizeError);
  d88::D88Image image;
  diskset::DumpOpening opening;
  diskset::openDump(image, d88::FileSource::open(imagePath.c_str()), &opening);
  // A dump of another format is described as the D88 image built from it.
  const std::int64_t imageSize = opening.format != nullptr ? opening.imageSize
                                 : sizeError               ? 0
                                                           : static_cast<std::int64_t>(size);
  answer = web::describeImage(image, imageSize, reportDescribeProgress);
  return answer.c_str();
}

// Writes d88info's report on the image, naming it by its file name, to the
// file page_report_path() names. False, with the reason on stderr, when the
// image cannot be read.
int page_report(int sectors) {
  std::error_code ignored;
  std::filesystem::current_path(kUploadDir, ignored);
  std::FILE* out = std::fopen(kReportPath, "wb");
  bool done = false;
  if (out != nullptr) {
    info::ReportOptions options;
    options.sectors = sectors != 0;
    std::string error;
    done = info::reportImage(imageName.c_str(), options, out, &error);
    std::fclose(out);
    if (!done)
      std::fprintf(stderr, "d88info: cannot open %s: %s\n", imageName.c_str(), error.c_str());
  }
  std::fflush(stderr);
  std::filesystem::current_path("/", ignored);
  return done ? 1 : 0;
}

const char* page_report_path() { return kReportPath; }

}  // extern "C"
