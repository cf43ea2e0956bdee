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
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/console.h"
#include "collection/collection_reading.h"
#include "collection/copy_summary.h"
#include "cutting/cutter.h"
#include "d88/d88_image.h"
#include "diskset/catalogue.h"
#include "diskset/disk_plan.h"
#include "diskset/named_dump.h"
#include "diskset/open_dump.h"
#include "merge/disk_merge.h"
#include "messages/language.h"
#include "messages/wording.h"
#include "report/disk_report.h"
#include "text/finding.h"
#include "verdict/merged_files.h"
#include "web/disk_map.h"
#include "web/json_writer.h"
#include "web/set_overview_json.h"

// Hands the progress of page_describe to the module's onDescribeProgress, when
// the script that loaded the module set one.
EM_JS(void, reportDescribeProgress, (int disk, int diskCount, int track, int trackCount), {
  if (Module["onDescribeProgress"])
    Module["onDescribeProgress"](disk, diskCount, track, trackCount);
});

// The UTF-8 of the Shift_JIS `size` bytes at `bytes`, by the browser's decoder,
// into the `room` bytes at `out`: its length, or -1 when the text is not valid
// Shift_JIS or does not fit.
EM_JS(int, decodeShiftJisInBrowser, (const char* bytes, int size, char* out, int room), {
  try {
    const text =
        new TextDecoder("shift_jis", {fatal : true}).decode(HEAPU8.subarray(bytes, bytes + size));
    return lengthBytesUTF8(text) < room ? stringToUTF8(text, out, room) : -1;
  } catch (notShiftJis) {
    return -1;
  }
});

namespace {

// A text::ShiftJisDecoder through the browser's decoder: the module links no
// conversion tables.
bool decodeShiftJis(const std::string& text, std::string* out) {
  std::string utf8(text.size() * 3 + 1, '\0');
  const int length = decodeShiftJisInBrowser(text.data(), static_cast<int>(text.size()), &utf8[0],
                                             static_cast<int>(utf8.size()));
  if (length < 0) return false;
  utf8.resize(static_cast<std::size_t>(length));
  *out = utf8;
  return true;
}

const char kUploadDir[] = "/upload";
const char kOutputDir[] = "/out";
const char kReportPath[] = "/report.txt";
const char kDumpDir[] = "/dumps";
const char kMergedName[] = "merged.d88";

std::string imageName;               // the image's file name in kUploadDir
std::string imagePath;               // and its absolute path
std::string answer;                  // the text handed back by the last call
std::vector<std::string> dumpNames;  // the dumps of a set, in the order added
// The image page_describe described, kept open for page_sector.
std::unique_ptr<d88::D88Image> described;
// The sectors of the merged image that no dump read right at once, rebuilt;
// empty when the image is no merged one.
std::vector<d88::RebuiltSector> mergedRebuilt;
std::vector<std::string> dumpFiles;  // the file chosen that each dump is or came from
bool dumpsMerged = false;            // the image is the merge of the dumps

// A name the file system takes as one entry of a folder.
std::string entryName(const char* name) {
  std::string out;
  for (const char* p = name; *p != '\0'; ++p) out += *p == '/' ? '_' : *p;
  if (out.empty() || out == "." || out == "..") out = "image.d88";
  return out;
}

// For a merged disk: the sources' inputs, and for every map cell (as
// web/disk_map.h places them) the input its sector was taken from, -1 for none.
void writeSources(const merge::MergedDisk& disk, const std::vector<std::size_t>& dumpOf,
                  web::JsonWriter* json) {
  json->beginObject().key("disk").string(std::string(1, diskset::kDiskLabels[disk.row].letter));
  json->key("inputs").beginArray();
  for (const merge::Source& source : disk.sources) {
    json->number(static_cast<std::int64_t>(dumpOf[static_cast<std::size_t>(source.input)]));
  }
  json->endArray().key("cells").beginArray();
  for (std::int32_t track = 0; track < d88::kTrackCount; ++track) {
    for (std::int32_t r = diskset::kFirstSector; r <= diskset::kLastSector; ++r) {
      const d88::SectorId id = {static_cast<std::uint8_t>(track / 2),
                                static_cast<std::uint8_t>(track % 2), static_cast<std::uint8_t>(r),
                                1};
      const merge::SectorChoice* choice = merge::findChoice(disk, track, id);
      json->number(choice != nullptr
                       ? static_cast<std::int64_t>(dumpOf[static_cast<std::size_t>(
                             disk.sources[static_cast<std::size_t>(choice->source)].input)])
                       : -1);
    }
  }
  json->endArray();
  // For every record of the merged disk, in its places: the dump of the copy
  // kept, that copy's quality, and the dumps holding a copy, those whose good
  // copies agree with it and those whose good copies differ, and those whose
  // readings rebuilt it together when none held it good.
  const auto dumps = [&](const std::vector<std::int32_t>& sources) {
    json->beginArray();
    for (const std::int32_t s : sources) {
      json->number(static_cast<std::int64_t>(
          dumpOf[static_cast<std::size_t>(disk.sources[static_cast<std::size_t>(s)].input)]));
    }
    json->endArray();
  };
  static const char* const kQualities[] = {"good", "marked", "short"};
  json->key("choices").beginArray();
  for (const std::vector<merge::SectorChoice>& track : disk.choices) {
    json->beginArray();
    for (const merge::SectorChoice& choice : track) {
      json->beginObject().key("kept");
      dumps({choice.source});
      json->key("quality").string(kQualities[static_cast<int>(choice.quality)]);
      json->key("holders");
      dumps(choice.holders);
      json->key("agreeing");
      dumps(choice.agreeing);
      json->key("differing");
      dumps(choice.differing);
      json->key("pooled");
      dumps(choice.pooledFrom);
      json->endObject();
    }
    json->endArray();
  }
  json->endArray().endObject();
}

// The image as the page describes it, opened afresh after a new one was begun
// (a report begins the same image again); its bytes in describedSize, and
// the sectors its capture (or, for a merged image, the merge) rebuilt in
// describedRebuilt.
std::int64_t describedSize = 0;
std::vector<d88::RebuiltSector> describedRebuilt;
d88::D88Image* openDescribed() {
  if (described) return described.get();
  std::error_code sizeError;
  const std::uintmax_t size = std::filesystem::file_size(imagePath, sizeError);
  described = std::make_unique<d88::D88Image>();
  diskset::DumpOpening opening;
  diskset::openDump(
      *described, diskset::dumpSource(imagePath.c_str(), d88::FileSource::open(imagePath.c_str())),
      &opening);
  // A dump of another format is described as the D88 image built from it.
  describedSize = opening.format != nullptr ? opening.imageSize
                  : sizeError               ? 0
                                            : static_cast<std::int64_t>(size);
  describedRebuilt = opening.format == nullptr ? mergedRebuilt : opening.found.rebuilt;
  return described.get();
}

void emptyFolder(const char* path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
  std::filesystem::create_directory(path, ignored);
}

// What d88cut says of a cut's events, said as d88cut says it: the page shows
// the module's stdout and stderr as they come.
void tellCut(const cutting::CutEvent& event) {
  using Kind = cutting::CutEvent::Kind;
  switch (event.kind) {
    case Kind::kRecognised: cli::writeShiftJis(stdout, event.line); break;
    case Kind::kCutting: std::printf("cutting ... %s\n", event.line); break;
    case Kind::kNote: cli::printFinding(stderr, event.finding); break;
    case Kind::kFault:
      std::fputs(messages::worded(event.finding, messages::Language::kEnglish).c_str(), stderr);
      break;
    case Kind::kUnopenable: cli::writeShiftJis(stderr, cutting::kOpenFailedMessage); break;
  }
}

// Writes `bytes` whole to `path`: false when any of it could not be written.
bool writeWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written;
}

// The first dump's name as a file of the upload folder.
std::string firstDump() {
  return dumpNames.empty() ? std::string() : entryName(dumpNames[0].c_str());
}

// d88info's report on the image `path`, named `name`, appended to `out`.
bool reportOne(const char* path, const char* name, const report::ReportOptions& options,
               std::FILE* out) {
  // The report names the image by the path it opens: the name, in the upload
  // folder, where the dump stands while it is reported.
  std::error_code ignored;
  const std::string named = entryName(name);
  const std::string place = std::string(kUploadDir) + "/" + named;
  const bool moved = place != path && (std::filesystem::rename(path, place, ignored), !ignored);
  text::Finding error;
  const bool done =
      report::reportImage(moved || place == path ? named.c_str() : path, options, out, &error);
  if (moved) std::filesystem::rename(place, path, ignored);
  if (!done) {
    std::fprintf(stderr, "d88info: cannot open %s: %s\n", name,
                 messages::worded(error, messages::Language::kEnglish).c_str());
  }
  return done;
}

}  // namespace

extern "C" {

// Clears what an earlier image left and returns the path under which the page
// is to write the image called `name`.
const char* page_begin(const char* name) {
  emptyFolder(kUploadDir);
  emptyFolder(kOutputDir);
  emptyFolder(kDumpDir);
  dumpNames.clear();
  described.reset();
  mergedRebuilt.clear();
  dumpFiles.clear();
  dumpsMerged = false;
  imageName = entryName(name);
  imagePath = std::string(kUploadDir) + "/" + imageName;
  return imagePath.c_str();
}

// The path under which the page is to write a file called `name` beside the
// image, after page_begin: the other files of a KryoFlux stream set.
const char* page_beside(const char* name) {
  answer = std::string(kUploadDir) + "/" + entryName(name);
  return answer.c_str();
}

// The path under which the page is to write one more dump of a set, called
// `name`, after page_begin: the file chosen `file`, or an entry of that archive.
const char* page_add(const char* name, const char* file) {
  answer = std::string(kDumpDir) + "/" + std::to_string(dumpNames.size());
  dumpNames.push_back(name);
  dumpFiles.push_back(file);
  return answer.c_str();
}

// Opens every dump added as d88cut opens one, merges the disks of the set they
// hold as d88merge does and makes the D88 image of the merged disks the image
// that the page cuts, describes and reports on. Returns, as JSON, the dumps'
// names, the indices of those that could not be opened (unread), of those read
// that hold no disk of the set (unused) and, among these, of those that are no
// disk image at all (noImage), and for each merged disk the inputs it was found
// in and the input of each map cell's sector. The disks converted from other
// formats are bounded as d88merge bounds them.
// When no dump holds a disk of the set, the first dump stays the image.
const char* page_merge() {
  std::vector<std::unique_ptr<d88::D88Image>> images;
  std::vector<merge::Input> inputs;
  std::vector<std::size_t> dumpOf;  // the dump of each input
  std::vector<std::int64_t> unread;
  std::vector<std::int64_t> noImage;
  diskset::BuildBudget budget;
  for (std::size_t i = 0; i < dumpNames.size(); ++i) {
    auto image = std::make_unique<d88::D88Image>();
    const std::string path = std::string(kDumpDir) + "/" + std::to_string(i);
    diskset::DumpOpening opening;
    if (!diskset::openDump(*image, d88::FileSource::open(path.c_str()), &opening, &budget)) {
      unread.push_back(static_cast<std::int64_t>(i));
      continue;
    }
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    if (!collection::looksLikeImage(*image, opening,
                                    sizeError ? 0 : static_cast<std::int64_t>(size))) {
      noImage.push_back(static_cast<std::int64_t>(i));
    }
    inputs.push_back(
        {dumpNames[i], image.get(), opening.found.rebuilt, std::move(opening.found.unread)});
    images.push_back(std::move(image));
    dumpOf.push_back(i);
  }
  std::vector<merge::MergedDisk> disks = merge::mergeInputs(inputs);
  images.clear();
  mergedRebuilt.clear();
  std::vector<std::uint8_t> bytes;
  d88::WriteResult built = d88::WriteResult::kWritten;
  web::JsonWriter json;
  json.beginObject().key("names").strings(dumpNames).key("unread").numbers(unread);
  json.key("disks").beginArray();
  std::vector<bool> used(dumpNames.size(), false);
  if (!disks.empty() && merge::buildImage(disks, &bytes, &built)) {
    imageName = kMergedName;
    imagePath = std::string(kUploadDir) + "/" + imageName;
    if (!writeWhole(imagePath, bytes)) {
      std::error_code ignored;
      std::filesystem::remove(imagePath, ignored);
      json.endArray().key("unwritten").number(1);
      json.key("unused").numbers(std::vector<std::int64_t>()).key("noImage").numbers(noImage);
      json.endObject();
      imageName = firstDump();
      imagePath = std::string(kDumpDir) + "/0";
      answer = json.text();
      return answer.c_str();
    }
    for (std::size_t d = 0; d < disks.size(); ++d) {
      for (d88::RebuiltSector sector : verdict::rebuiltSectors(disks[d])) {
        sector.disk = static_cast<std::int32_t>(d);
        mergedRebuilt.push_back(std::move(sector));
      }
    }
    // The merged image is described afresh, with the sectors the merge rebuilt.
    described.reset();
    dumpsMerged = true;
    for (const merge::MergedDisk& disk : disks) {
      writeSources(disk, dumpOf, &json);
      for (const merge::Source& source : disk.sources) {
        used[dumpOf[static_cast<std::size_t>(source.input)]] = true;
      }
    }
  } else if (!dumpNames.empty()) {
    imageName = firstDump();
    imagePath = std::string(kDumpDir) + "/0";
  }
  json.endArray();
  // The dumps read that gave the merge no disk of the set.
  std::vector<std::int64_t> unused;
  for (const std::size_t dump : dumpOf) {
    if (!used[dump]) unused.push_back(static_cast<std::int64_t>(dump));
  }
  json.key("unused").numbers(unused).key("noImage").numbers(noImage).endObject();
  answer = json.text();
  return answer.c_str();
}

// What d88info --set says of the dumps added, read on the page's one thread,
// as JSON (see web/set_overview_json.h).
const char* page_set() {
  std::vector<collection::FoundInput> inputs;
  for (std::size_t i = 0; i < dumpNames.size(); ++i) {
    inputs.push_back({std::string(kDumpDir) + "/" + std::to_string(i), false});
  }
  answer = web::setOverviewJson(collection::readInputs(inputs, 1, nullptr), dumpNames, dumpFiles);
  return answer.c_str();
}

// The output folder, where page_cut writes the files.
const char* page_output_dir() { return kOutputDir; }

// Runs d88cut's whole job on the image, in the output folder, its notes in
// Japanese (in UTF-8) when `japanese` is not 0. Returns its exit status.
int page_cut(int japanese) {
  messages::setUserLanguage(japanese != 0 ? messages::Language::kJapanese
                                          : messages::Language::kEnglish);
  cli::setMessageCharset("UTF-8");
  std::error_code ignored;
  std::filesystem::current_path(kOutputDir, ignored);
  d88::D88Image image;
  const int status = cutting::cutLooseImage(image, imagePath.c_str(), tellCut);
  std::fflush(stdout);
  std::fflush(stderr);
  std::filesystem::current_path("/", ignored);
  return status;
}

// The disks of the image as JSON (see web/disk_map.h).
const char* page_describe() {
  answer = web::describeImage(*openDescribed(), describedSize, reportDescribeProgress,
                              decodeShiftJis, describedRebuilt);
  return answer.c_str();
}

// The `size` bytes at `offset` of the image page_describe described (a
// record's data, where its description placed it), in hexadecimal: fewer where
// the image ends or cannot be read.
const char* page_sector(double offset, int size) {
  answer.clear();
  if (imagePath.empty() || offset < 0 || size <= 0 || size > 0xFFFF) return answer.c_str();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  const d88::ReadResult read =
      openDescribed()->readBytes(static_cast<std::int64_t>(offset), bytes.data(), size);
  static const char kHex[] = "0123456789ABCDEF";
  for (std::int64_t i = 0; i < read.count; ++i) {
    answer += kHex[bytes[static_cast<std::size_t>(i)] >> 4];
    answer += kHex[bytes[static_cast<std::size_t>(i)] & 15];
  }
  return answer.c_str();
}

// Writes d88info's report on the image, naming it by its file name, to the
// file page_report_path() names, in Japanese (UTF-8) when `japanese` is not 0,
// else in English. False, with the reason on stderr, when the image cannot be
// read.
int page_report(int sectors, int japanese) {
  std::error_code ignored;
  std::filesystem::current_path(kUploadDir, ignored);
  std::FILE* out = std::fopen(kReportPath, "wb");
  bool done = false;
  if (out != nullptr) {
    report::ReportOptions options;
    options.sectors = sectors != 0;
    options.language = japanese != 0 ? messages::Language::kJapanese : messages::Language::kEnglish;
    options.decodeShiftJis = decodeShiftJis;
    if (dumpNames.empty() || dumpsMerged) {
      done = reportOne(imagePath.c_str(), imageName.c_str(), options, out);
    } else {
      // Several dumps, none of them of the set: each reported, as d88info reports them.
      done = true;
      for (std::size_t i = 0; i < dumpNames.size(); ++i) {
        if (i > 0) std::fputs("\n", out);
        const std::string path = std::string(kDumpDir) + "/" + std::to_string(i);
        done = reportOne(path.c_str(), dumpNames[i].c_str(), options, out) && done;
      }
    }
    done = std::fclose(out) == 0 && done;
  }
  std::fflush(stderr);
  std::filesystem::current_path("/", ignored);
  return done ? 1 : 0;
}

// The disks whose labels miss a disk of the set's by a byte or two, in the
// image, or in each dump of a set, as JSON: [{name, disk, letter, at}].
const char* page_near_misses() {
  std::vector<std::pair<std::string, std::string>> images;  // name, path
  if (dumpNames.empty()) images.push_back({imageName, imagePath});
  for (std::size_t i = 0; i < dumpNames.size(); ++i) {
    images.push_back({dumpNames[i], std::string(kDumpDir) + "/" + std::to_string(i)});
  }
  web::JsonWriter json;
  json.beginArray();
  for (const auto& [name, path] : images) {
    d88::D88Image image;
    diskset::DumpOpening opening;
    diskset::BuildBudget budget;
    if (!diskset::openDump(image,
                           diskset::dumpSource(path.c_str(), d88::FileSource::open(path.c_str())),
                           &opening, &budget)) {
      continue;
    }
    for (const diskset::DiskNearMiss& near : diskset::labelNearMisses(image)) {
      json.beginObject().key("name").string(name).key("disk").number(near.disk);
      json.key("letter").string(std::string(1, near.miss.row->letter)).key("at").beginArray();
      for (std::int32_t k = 0; k < near.miss.differing && k < diskset::kNearMissBytes; ++k) {
        json.number(near.miss.at[k]);
      }
      json.endArray().endObject();
    }
  }
  json.endArray();
  answer = json.text();
  return answer.c_str();
}

// How many files each disk of the set gives, as JSON: {"A": 16, ...}.
const char* page_set_files() {
  web::JsonWriter json;
  json.beginObject();
  for (std::int32_t row = 0; row < diskset::kDiskLabelCount; ++row) {
    std::int64_t files = 0;
    const diskset::DiskLabel& label = diskset::kDiskLabels[row];
    if (label.cutList != nullptr)
      diskset::forEachCut(*label.cutList, [&files](const diskset::FileCut&) { ++files; });
    json.key(std::string(1, label.letter).c_str()).number(files);
  }
  json.endObject();
  answer = json.text();
  return answer.c_str();
}

const char* page_report_path() { return kReportPath; }

}  // extern "C"
