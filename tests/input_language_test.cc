// Every kind of input a reader meets (each format damaged, cut short and
// refused; archives with each kind of entry passed over; devices, a FIFO,
// folders; every wrong command line) through d88cut, d88info and d88merge, in
// every locale: in a Japanese one no line holds an English word of ours, and in
// C, C.UTF-8 and en_US.UTF-8 the output is the bytes of a run with no locale
// set, holding the English lines pinned here.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "diskset/catalogue.h"
#include "testimages/d88_builder.h"
#include "testimages/dump_writers.h"
#include "testimages/flux_writer.h"
#include "testimages/stream_writer.h"
#include "tests/japanese_locales.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using d88build::Bytes;
using d88build::Disk;
using testing_support::RunResult;

// The folder an input is written into, and what it writes.
class Folder {
 public:
  // The folder is not created here. write makes it, and its parents, when needed, while shell
  // needs it to exist for its cd.
  explicit Folder(fs::path path) : path_(std::move(path)) {}
  const fs::path& path() const { return path_; }

  // Creates the folders on the way, so a name such as "dumps/a/disk.d88" needs no step of its own.
  // An existing file of that name is replaced, which cut and spoil rely on when they write their
  // changed bytes back.
  void write(const std::string& name, const Bytes& bytes) const {
    fs::create_directories((path_ / name).parent_path());
    testing_support::writeBytes((path_ / name).string(), bytes);
  }
  // `command` run by the shell in the folder; false when it fails.
  bool shell(const std::string& command) const {
    // The command follows a cd that must succeed, so relative names in it mean files of this
    // folder. The path stands in single quotes for the shell, and callers learn only whether the
    // line ended with status 0.
    const std::string line = "cd '" + path_.string() + "' && " + command + " >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
  }
  // The file `name` cut to its share `part` of its bytes.
  void cut(const std::string& name, double part) const {
    // The product is cut down to a whole number of bytes, not rounded: 342107 bytes with a part of
    // 0.00002 is 6.84 and leaves 6. A part below 1 takes bytes off the end; the start of the file
    // stays as it was.
    Bytes bytes = testing_support::readFile((path_ / name).string());
    bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * part));
    write(name, bytes);
  }
  // `count` bytes of `value` written over the file `name` from `at`.
  void spoil(const std::string& name, std::size_t at, std::size_t count,
             std::uint8_t value = 0xFF) const {
    Bytes bytes = testing_support::readFile((path_ / name).string());
    // Stops at the end of the file, so the length does not change: a range that reaches past the
    // end spoils what there is, and one that begins past it changes nothing.
    for (std::size_t i = at; i < at + count && i < bytes.size(); ++i) bytes[i] = value;
    write(name, bytes);
  }

 private:
  fs::path path_;
};

// What an input gives the programs: their operands, the names it put in the
// output besides them (an archive's entries), or why it could not be written.
struct Written {
  // operands go to the program in this order. names only feed namesOf, which lists what is taken
  // out of a line before English words are looked for. A non-empty skip makes SetUp skip the test
  // with that text, so a writer that lacks a tool says so here instead of failing.
  std::vector<std::string> operands;
  std::vector<std::string> names;
  std::string skip;
};

// How each program is run on an input's operands.
struct Program {
  // The label serves three purposes: the lists of programs in the input table, the English entry
  // matched to a run, and the tail of the test's name. It therefore has to be unique in kPrograms
  // and made of letters, digits and underscores.
  const char* label;
  const char* path;
  std::vector<std::string> before;  // the arguments before the operands
};

const Program kPrograms[] = {
    {"d88cut", D88CUT_PATH, {}},
    {"d88info", D88INFO_PATH, {}},
    {"d88info_sectors", D88INFO_PATH, {"--sectors"}},
    {"d88info_set", D88INFO_PATH, {"--set", "-v"}},
    // Several images: a healthy one first.
    {"d88info_beside", D88INFO_PATH, {"healthy.d88"}},
    {"d88merge", D88MERGE_PATH, {"-o", "merged.d88"}},
    // The command line as the input gives it.
    {"d88merge_as_given", D88MERGE_PATH, {}},
};

// Looks a label up by its text. A label that is not in the table is recorded as a test failure and
// answered with the first program, so the caller still gets a valid reference.
const Program& program(const std::string& label) {
  for (const Program& p : kPrograms) {
    if (label == p.label) return p;
  }
  ADD_FAILURE() << "no program " << label;
  return kPrograms[0];
}

// A program's English run on an input: its status, and lines its stdout or
// stderr hold whole.
struct English {
  // status and lines describe the run with no locale variable set. A line has to match a whole
  // line of output, leading spaces included, in either stream. The order and the other lines are
  // not checked, and an empty list pins the status alone.
  const char* program;
  int status;
  std::vector<std::string> lines;
};

// One row of the table. write puts the files in place and is called once per test, in a fresh
// folder. english needs an entry for each label in programs: it is matched by label, not by
// position, and a run without one fails an assertion.
struct Input {
  const char* name;
  std::vector<const char*> programs;  // labels in kPrograms
  std::function<Written(const Folder&)> write;
  std::vector<English> english;  // one for each of the programs
};

// The six labels that many rows share. d88merge_as_given is left out: it adds no -o of its own and
// is meant for rows that give the whole command line.
const std::vector<const char*> kEveryProgram = {"d88cut",      "d88info",        "d88info_sectors",
                                                "d88info_set", "d88info_beside", "d88merge"};

// The standard disk A with four sectors of ADPCM marked with a read error.
Disk markedDisk() {
  Disk disk = testing_support::setDisk(0, 1);
  // Track 31 is cylinder 15, head 1 (15 * 2 + 1), which is why the reports name these sectors C 15
  // H 1 R 7..10. The data bytes stay as they were; just the status byte says that the read went
  // wrong.
  for (int r = 7; r <= 10; ++r) d88build::findSector(disk, 31, r)->status = 0xE0;
  return disk;
}

Bytes markedImage() { return d88build::serialiseImage({markedDisk()}); }

// A socket bound at `path`, left open: a FIFO's cousin that no program may read.
bool bindSocket(const fs::path& path) {
  // The descriptor is neither closed here nor handed back, so the socket stays bound while the
  // test process lives. Its file remains in the folder, where the programs meet it by name.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path has to fit sun_path together with its terminating null, so a path of exactly that
  // size is refused too. The test must come before strcpy, which copies without regard to length.
  // A false result makes the row skip.
  if (fd < 0 || path.string().size() >= sizeof address.sun_path) return false;
  std::strcpy(address.sun_path, path.c_str());
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

Written one(const std::string& operand) { return {{operand}, {}, ""}; }

// Writes one file and makes it the one operand. Rows that change the file afterwards may drop the
// result and build the same Written again with one().
Written image(const Folder& folder, const std::string& name, const Bytes& bytes) {
  folder.write(name, bytes);
  return one(name);
}

// An ImageDisk dump of disk A with `change` made to its tracks.
Written imageDisk(const Folder& folder, void (*change)(std::vector<d88build::ImdTrack>&)) {
  // The callback works on the track list before it is turned into bytes, so the writer still lays
  // out a file around the wrong field. It is a plain function pointer: the lambdas passed in must
  // capture nothing, and generic ones with auto& convert as well.
  std::vector<d88build::ImdTrack> tracks = d88build::imdTracksOf(testing_support::setDisk(0, 1));
  change(tracks);
  return image(folder, "disk.imd", d88build::imageDisk(tracks, "dumped"));
}

// A TeleDisk dump of disk A with `change` made to its tracks.
Written teleDisk(const Folder& folder, void (*change)(std::vector<d88build::Td0Track>&),
                 bool advanced = false) {
  // The same scheme as imageDisk. The comment "dumped" matters to rows that count bytes: after the
  // 12-byte file header and the comment's own 10-byte header, its 6 characters lie at offsets 22
  // to 27.
  std::vector<d88build::Td0Track> tracks = d88build::td0TracksOf(testing_support::setDisk(0, 1));
  change(tracks);
  d88build::Td0Options options;
  options.comment = "dumped";
  options.advanced = advanced;
  return image(folder, "disk.td0", d88build::teleDisk(tracks, options));
}

// A KryoFlux stream set of disk A in the folder "streams", named by its
// first file.
Written streamSet(const Folder& folder, const fluxbuild::StreamOptions& stream) {
  // The set is one file for each track, such as track00.0.raw for cylinder 0, head 0, and the
  // operand is the folder that holds them. A healthy disk gives 80 files; the options decide which
  // are left out or damaged.
  for (const fluxbuild::NamedFile& file :
       fluxbuild::writeStreamSet(testing_support::setDisk(0, 1), {}, stream)) {
    folder.write("streams/" + file.name, file.bytes);
  }
  return one("streams");
}

// An archive `archive` of `files` (name and bytes) written by `command` (with
// ARCHIVE and FILES in it), then changed by `change`.
Written archive(const Folder& folder, const std::string& archive,
                const std::vector<std::pair<std::string, Bytes>>& files, const std::string& command,
                const std::function<void(const Folder&)>& change = nullptr,
                const std::vector<std::string>& made = {}) {
  Written written = one(archive);
  // Entries that the command makes itself, such as inner.zip, are not in `files` and have to be
  // named by the caller. Both forms are kept because a message may write an entry with its archive
  // in front or alone.
  for (const std::string& name : made) {
    written.names.insert(written.names.end(), {archive + ":" + name, name});
  }
  std::string list;
  for (const auto& [name, bytes] : files) {
    // The files to pack lie in a folder of their own and the command runs inside it, so the
    // entries carry no path and nothing else of the test gets into the archive.
    folder.write("in/" + name, bytes);
    list += " '" + name + "'";
    written.names.insert(written.names.end(), {archive + ":" + name, name});
  }
  std::string line = "cd in && " + command;
  // The first ARCHIVE and the first FILES are replaced, and both words must be there: replace
  // throws when find has found nothing. The archive's name starts with ../ so that it lands beside
  // the folder `in`, not inside it.
  line.replace(line.find("ARCHIVE"), 7, "'../" + archive + "'");
  line.replace(line.find("FILES"), 5, list);
  // A tool that is not installed makes the shell line fail. That gives a Written with a reason and
  // no operands, and the test goes no further.
  if (!folder.shell(line)) {
    return {{},
            {},
            "could not run " + command +
                ": it needs zip, 7z, bsdtar and jlha (the Debian "
                "packages zip, p7zip-full, libarchive-tools and jlha-utils)"};
  }
  // The loose files go before the programs run, so a disk in a report can have come from the
  // archive alone. `change` comes last and works on the finished archive.
  fs::remove_all(folder.path() / "in");
  if (change) change(folder);
  return written;
}

// The runs of an input that every program fails on (status 1), d88cut,
// d88info and d88merge each saying `said` after its own name.
std::vector<English> failingAlike(const std::string& said) {
  // Pins the message of three programs, which differ in the name in front, and the other d88info
  // runs by their status. Status 1 is expected even where part of an archive was kept, as in
  // tar_cut_at_an_entry.
  return {{"d88cut", 1, {"d88cut: " + said}}, {"d88info", 1, {"d88info: " + said}},
          {"d88info_sectors", 1, {}},         {"d88info_set", 1, {}},
          {"d88info_beside", 1, {}},          {"d88merge", 1, {"d88merge: " + said}}};
}

// Six bytes of plain text, used wherever a row needs a file that is readable but no disk image.
const Bytes kNote = {'n', 'o', 't', 'e', 's', '\n'};

std::vector<Input> inputs() {
  using d88build::ImdTrack;
  using d88build::Td0Track;
  // The pinned numbers follow from the fixture's layout: a D88 disk header of 688 bytes, then 80
  // tracks of 16 records, each with 16 bytes of header and 256 of data. A track takes 4352 bytes,
  // the disk 688 + 80 * 4352 = 348848, and track t starts at 688 + t * 4352.
  std::vector<Input> all;
  // D88 images.
  all.push_back(
      {"d88_marked",
       kEveryProgram,
       [](const Folder& f) { return image(f, "disk.d88", markedImage()); },
       {{"d88cut",
         0,
         {"Disk A (\x83I\x81[\x83v\x83j\x83\x93\x83O\x83"
          "f\x83"
          "B\x83X\x83N)\x82\xF0\x94"
          "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.",
          "cutting ... DRIVER", "cutting ... ADPCM", "cutting ... MUS100"}},
        {"d88info",
         0,
         {"disk.d88: 348848 bytes, 1 disk", "Disk 0 at offset 0 (0x0)",
          "          every track: 16 sectors, R 1..16, N 1, 256 bytes",
          "    DRIVER    3072 bytes  complete",
          "    ADPCM    57344 bytes  complete, but 4 sectors have no good copy (a read-error "
          "mark): track 31 R 7..10",
          "    MUS100    1280 bytes  complete", "    MUS103     512 bytes  complete"}},
        {"d88info_sectors",
         0,
         {"  track 0, 16 records in file order:", "    C 0 H 0 R 1 N 1, 256 bytes",
          "    C 15 H 1 R 7 N 1, 256 bytes, status 0xE0"}},
        {"d88info_set",
         0,
         {"Disk A: found once", "  disk.d88, disk 0: 15 of 16 files complete; marked: ADPCM",
          "  best copy: disk.d88, disk 0", "  a merge of every copy gives:",
          "    ADPCM    57344 bytes  no good copy of 4 of 224 sectors", "Disk B: not found",
          "Disk C: not found", "Disk D: not found", "Disk E: not found",
          "The merge of every copy is built by:", "  d88merge -o merged.d88 disk.d88",
          "Files read: 1; images with disks of the set: 1; other images: 0; passed over, no disk "
          "image: 0; unreadable: 0"}},
        {"d88info_beside",
         0,
         {"healthy.d88: 348848 bytes, 1 disk", "    ADPCM    57344 bytes  complete",
          "Merged disk A, from healthy.d88, disk.d88"}},
        {"d88merge",
         0,
         {"Disk A: from disk.d88", "    DRIVER    3072 bytes  complete; from disk.d88 (12 sectors)",
          "    ADPCM    57344 bytes  complete, but 4 sectors have no good copy (a read-error "
          "mark): track 31 R 7..10; from disk.d88 (224 sectors)",
          "    MUS100    1280 bytes  complete; from disk.d88 (5 sectors)",
          "    MUS103     512 bytes  complete; from disk.d88 (2 sectors)",
          "    MUS111     256 bytes  complete; from disk.d88 (1 sector)",
          "  alone, each input would lose:", "    disk.d88: ADPCM", "  not made whole:",
          "    C 15 H 1 R 7..10 N 1 on track 31: no good copy; kept that of disk.d88 (256 bytes, "
          "status 0xE0)",
          "wrote merged.d88: 1 disk (A), 348848 bytes"}}}});
  // Two lookups fail at different points of a file. MUS101 lacks its third sector of four, so 512
  // bytes are read and the rest of its 1024 is zero-filled. MUS107 lacks its first of seven, so it
  // is skipped as a whole, though the merge still counts 6 of its sectors.
  all.push_back(
      {"d88_missing_and_short",
       kEveryProgram,
       [](const Folder& f) {
         Disk disk = testing_support::setDisk(0, 1);
         // Track 45 is cylinder 22, head 1, and track 46 is cylinder 23, head 0. R 78 and 79 lie
         // outside 1..16, so the renamed records do not double another ID, and the range told for
         // track 45 widens to R 1..78.
         d88build::findSector(disk, 45, 3)->r = 78;
         d88build::findSector(disk, 46, 4)->r = 79;
         return image(f, "disk.d88", d88build::serialiseImage({disk}));
       },
       {{"d88cut",
         0,
         {"d88cut: MUS101: only 512 of 1024 bytes could be read; the rest is zero-filled"}},
        {"d88info",
         0,
         {"          78 tracks: 16 sectors, R 1..16, N 1, 256 bytes",
          "          track 45 differs: 16 sectors, R 1..78, N 1, 256 bytes",
          "    MUS101    1024 bytes  zero-filled after 512 of 1024 bytes: the disk holds no sector "
          "C 22 H 1 R 3 N 1 on track 45: no record has this ID; the lookup ended at record 15, "
          "whose record count is 16",
          "    MUS107    1792 bytes  skipped: the disk holds no sector C 23 H 0 R 4 N 1 on track "
          "46: no record has this ID; the lookup ended at record 15, whose record count is 16"}},
        {"d88info_sectors", 0, {}},
        {"d88info_set",
         0,
         {"  disk.d88, disk 0: 14 of 16 files complete; short: MUS101, MUS107",
          "    MUS101    1024 bytes  no good copy of 1 of 4 sectors"}},
        {"d88info_beside", 0, {}},
        {"d88merge",
         0,
         {"    ADPCM    57344 bytes  complete; from disk.d88 (224 sectors)",
          "    MUS101    1024 bytes  zero-filled after 512 of 1024 bytes: the disk holds no sector "
          "C 22 H 1 R 3 N 1 on track 45: no record has this ID; the lookup ended at record 15, "
          "whose record count is 16; from disk.d88 (3 sectors)",
          "    MUS107    1792 bytes  skipped: the disk holds no sector C 23 H 0 R 4 N 1 on track "
          "46: no record has this ID; the lookup ended at record 15, whose record count is 16; "
          "from disk.d88 (6 sectors)",
          "    disk.d88: MUS101, MUS107",
          "    C 22 H 1 R 3 N 1 on track 45: no input holds it (MUS101)"}}}});
  // Neither change costs a file anything, and d88info --set still calls the disk complete. Next to
  // healthy.d88, though, the deleted mark on R 3 of track 31 sets two good copies apart, which the
  // verdict on ADPCM counts as 1 sector.
  all.push_back({"d88_deleted_and_duplicate",
                 kEveryProgram,
                 [](const Folder& f) {
                   Disk disk = testing_support::setDisk(0, 1);
                   d88build::findSector(disk, 31, 3)->deleted = 0x10;
                   std::vector<d88build::Sector>& track = disk.tracks[44];
                   // Appends a second record with the ID of R 12, which sits at index 11. The
                   // earlier record with an ID is the one that counts, so the merge leaves this
                   // one out as record 16, counted from 0. Its status 0xB0 tells it from the first
                   // in the listing.
                   track.push_back(track[11]);
                   track.back().status = 0xB0;
                   return image(f, "disk.d88", d88build::serialiseImage({disk}));
                 },
                 {{"d88cut", 0, {}},
                  {"d88info", 0, {}},
                  {"d88info_sectors",
                   0,
                   {"    C 15 H 1 R 3 N 1, 256 bytes, deleted 0x10",
                    "    C 22 H 0 R 12 N 1, 256 bytes, status 0xB0"}},
                  {"d88info_set", 0, {"  disk.d88, disk 0: complete"}},
                  {"d88info_beside",
                   0,
                   {"    ADPCM    57344 bytes  complete; the good copies of 1 sector disagree"}},
                  {"d88merge",
                   0,
                   {"    disk.d88: nothing", "  records left out:",
                    "    track 44 of disk.d88, record 16 (C 22 H 0 R 12 N 1 on track 44): an "
                    "earlier record has its ID",
                    "  not made whole: nothing"}}}});
  // The size field makes the reader look for another disk at offset 300000, which lies amid this
  // disk's sectors, so the report has a Disk 1 of odd records. It also bounds this disk: track 69
  // starts at 688 + 69 * 4352 = 300976, past the field, and is refused, while track 68 starts at
  // 296624 and is still accepted.
  all.push_back(
      {"d88_size_field_and_track_table_wrong",
       kEveryProgram,
       [](const Folder& f) {
         Disk disk = testing_support::setDisk(0, 1);
         disk.sizeField = 300000;
         // An offset of 0x80000000 or more is refused as such, so the files that start on track 46
         // are skipped. The merged image has no such track at all, and d88merge therefore calls it
         // absent, not refused.
         disk.trackOffsets[46] = 0x90000000u;
         // Offset 100 lies in the track table itself, which starts at byte 32, so table entries
         // are read as sector records. Entry 17, (100 - 32) / 4, holds 688 + 17 * 4352 = 74672 =
         // 0x123B0, stored as B0 23 01 00: the record that the merge reports as C 176 H 35 R 1 N
         // 0.
         disk.trackOffsets[47] = 100;
         return image(f, "disk.d88", d88build::serialiseImage({disk}));
       },
       {{"d88cut", 0, {}},
        {"d88info",
         0,
         {"disk.d88: 348848 bytes, 2 disks",
          "          track 47 differs: 13 sectors, R 0..225, N 0..232, 0..56019 bytes, record 12's "
          "data size (26464 bytes) runs past the end of the image",
          "          track 46: refused, offset 0x80000000 or more",
          "          tracks 69..79: refused, offset past the disk's size field (300000 bytes)",
          "    MUS106     768 bytes  skipped: the disk holds no sector C 23 H 0 R 1 N 1 on track "
          "46: the track is refused, offset 0x80000000 or more",
          "    MUS107    1792 bytes  skipped: the disk holds no sector C 23 H 0 R 4 N 1 on track "
          "46: the track is refused, offset 0x80000000 or more",
          "    MUS109     768 bytes  skipped: the disk holds no sector C 23 H 1 R 3 N 1 on track "
          "47: no record has this ID; the lookup ended at record 13, where the image ends",
          "    MUS110    2304 bytes  skipped: the disk holds no sector C 23 H 1 R 6 N 1 on track "
          "47: no record has this ID; the lookup ended at record 13, where the image ends",
          "Disk 1 at offset 300000 (0x493E0)",
          "          every track: 3 sectors, R 30..165, N 37..172, 505..33146 bytes, record 2's "
          "data size (31090 bytes) runs past the end of the image",
          "          tracks 0..3, 9..12, 18..21, 27..30, 40..43, 49..52, 58..61, 67..70, 76..80, "
          "85..89, 94..98, 107..110, 116..120, 125..129, 134..138, 143..147, 153..156, 162..163: "
          "refused, offset past the disk's size field (33157867 bytes)",
          "          tracks 4..8, 13..17, 22..26, 31, 36..39, 44..48, 53..57, 62..66, 71..75, "
          "81..84, 90..93, 99, 104..106, 111..115, 121..124, 130..133, 139..142, 148..151, "
          "157..161: refused, offset 0x80000000 or more",
          "          tracks 32, 35, 100, 103, 152: unreadable, it starts past the end of the file",
          "  label:  none: the disk holds no sector C 0 H 0 R 16 N 1 on track 0: the track is "
          "refused, offset past the disk's size field (33157867 bytes)"}},
        {"d88info_sectors",
         0,
         {"    C 103 H 1 R 0 N 176, 45056 bytes, status 0x89, deleted 0xB0",
          "    C 244 H 251 R 3 N 10, 24151 bytes, status 0x2D, deleted 0x26",
          "    C 10 H 17 R 24 N 31, 29548 bytes, status 0x42, deleted 0x3B",
          "    C 98 H 105 R 112 N 119, 52164 bytes, status 0x9A, deleted 0x93",
          "    C 9 H 16 R 23 N 30, 0 bytes, status 0x10, deleted 0x01",
          "    C 0 H 0 R 0 N 1, 31861 bytes, status 0x4B, deleted 0x44",
          "    C 182 H 189 R 196 N 203, 8217 bytes, status 0xEE, deleted 0xE7",
          "    C 211 H 218 R 225 N 232, 15670 bytes, status 0x0C, deleted 0x05",
          "    C 113 H 120 R 127 N 134, 56019 bytes, status 0xA9, deleted 0xA2",
          "    C 248 H 255 R 7 N 14, 25179 bytes, status 0x31, deleted 0x2A",
          "    C 253 H 5 R 12 N 19, 26464 bytes, status 0x36, deleted 0x2F",
          "    C 151 H 158 R 165 N 172, 505 bytes, status 0xCF, deleted 0xC8"}},
        {"d88info_set",
         0,
         {"  disk.d88, disk 0: 11 of 16 files complete; short: MUS106, MUS107, MUS108, MUS109, "
          "MUS110",
          "    MUS106     768 bytes  no good copy of 3 of 3 sectors"}},
        {"d88info_beside", 0, {}},
        {"d88merge",
         0,
         {"    MUS106     768 bytes  skipped: the disk holds no sector C 23 H 0 R 1 N 1 on track "
          "46: the track is absent (offset 0 in the track table)",
          "    MUS107    1792 bytes  skipped: the disk holds no sector C 23 H 0 R 4 N 1 on track "
          "46: the track is absent (offset 0 in the track table)",
          "    MUS109     768 bytes  skipped: the disk holds no sector C 23 H 1 R 3 N 1 on track "
          "47: no record has this ID; the lookup ended at record 12, whose record count is 13",
          "    disk.d88: MUS106, MUS107, MUS108, MUS109, MUS110",
          "    C 176 H 35 R 1 N 0 on track 47: no good copy; kept that of disk.d88 (1 of 128 "
          "bytes, status 0xB0)",
          "    C 103 H 1 R 0 N 176 on track 47: no good copy; kept that of disk.d88 (45056 bytes, "
          "size code 176, status 0x89)",
          "    C 244 H 251 R 3 N 10 on track 47: no good copy; kept that of disk.d88 (24151 bytes, "
          "size code 10, status 0x2D)",
          "    C 98 H 105 R 112 N 119 on track 47: no good copy; kept that of disk.d88 (52164 "
          "bytes, size code 119, status 0x9A)",
          "    C 0 H 0 R 0 N 1 on track 47: no good copy; kept that of disk.d88 (31861 bytes, "
          "status 0x4B)",
          "    C 182 H 189 R 196 N 203 on track 47: no good copy; kept that of disk.d88 (8217 "
          "bytes, size code 203, status 0xEE)",
          "    C 211 H 218 R 225 N 232 on track 47: no good copy; kept that of disk.d88 (15670 "
          "bytes, size code 232, status 0x0C)",
          "    C 113 H 120 R 127 N 134 on track 47: no good copy; kept that of disk.d88 (56019 "
          "bytes, size code 134, status 0xA9)",
          "    C 23 H 0 R 1..3 N 1 on track 46: no input holds them (MUS106)"}}}});
  // Track 45 starts at 688 + 45 * 4352 = 196528, which leaves it 3472 of the 200000 bytes. Twelve
  // records of 272 bytes take 3264; the other 208 hold the header of R 13 and 192 of its 256
  // bytes. That is the short sector of MUS104, and the tracks from 46 on start past the end.
  all.push_back(
      {"d88_cut_short",
       kEveryProgram,
       [](const Folder& f) {
         Bytes bytes = markedImage();
         bytes.resize(200000);
         return image(f, "disk.d88", bytes);
       },
       {{"d88cut", 0, {}},
        {"d88info",
         0,
         {"          track 45 differs: 13 sectors, R 1..13, N 1, 256 bytes, record 12's data size "
          "(256 bytes) runs past the end of the image",
          "          tracks 46..79: unreadable, it starts past the end of the file",
          "    MUS104     768 bytes  zero-filled after 512 of 768 bytes: sector C 22 H 1 R 13 N 1 "
          "on track 45 is short: 192 of 256 bytes, the image ends inside its data",
          "    MUS106     768 bytes  skipped: the disk holds no sector C 23 H 0 R 1 N 1 on track "
          "46: the track is unreadable, it starts past the end of the file",
          "    MUS107    1792 bytes  skipped: the disk holds no sector C 23 H 0 R 4 N 1 on track "
          "46: the track is unreadable, it starts past the end of the file"}},
        {"d88info_sectors", 0, {}},
        {"d88info_set",
         0,
         {"  disk.d88, disk 0: 5 of 16 files complete; short: MUS104, MUS105, MUS106, MUS107, "
          "MUS108, MUS109, MUS110, MUS111, MUS112, MUS113; marked: ADPCM"}},
        {"d88info_beside", 0, {}},
        {"d88merge",
         0,
         {"    MUS104     768 bytes  zero-filled after 512 of 768 bytes: sector C 22 H 1 R 13 N 1 "
          "on track 45 is short: 192 of 256 bytes; from disk.d88 (3 sectors)",
          "    disk.d88: ADPCM, MUS104, MUS105, MUS106, MUS107, MUS108, MUS109, MUS110, MUS111, "
          "MUS112, MUS113",
          "    C 22 H 1 R 13 N 1 on track 45: no good copy; kept that of disk.d88 (192 of 256 "
          "bytes)"}}}});
  // An empty file can be opened and read, so d88cut and d88info end with 0, and d88info says that
  // it is no image. d88merge finds nothing to write and ends with 1.
  all.push_back(
      {"d88_empty",
       kEveryProgram,
       [](const Folder& f) { return image(f, "disk.d88", {}); },
       {{"d88cut", 0, {}},
        {"d88info",
         0,
         {"disk.d88: 0 bytes, no disk image d88info reads: it is not an ImageDisk, TeleDisk, "
          "SuperCard Pro, HxC or raw sector image of the set, and no D88 disk header in it has a "
          "known media type and a size that fits the file"}},
        {"d88info_sectors", 0, {}},
        {"d88info_set",
         0,
         {"Disk A: not found", "No disk of the set is found: there is nothing to merge."}},
        {"d88info_beside", 0, {"Merged: no disk of the set is found more than once"}},
        {"d88merge", 1, {"d88merge: no disk of the set in any input; nothing written"}}}});
  // A readable file that is no image is not an error for d88cut or d88info. The runs with empty
  // lists are held to their status here and, like the others, to the same bytes in each English
  // locale.
  all.push_back({"no_image",
                 kEveryProgram,
                 [](const Folder& f) { return image(f, "notes.txt", kNote); },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"notes.txt: 6 bytes, no disk image d88info reads: it is not an ImageDisk, "
                    "TeleDisk, SuperCard Pro, HxC or raw sector image of the set, and no D88 disk "
                    "header in it has a known media type and a size that fits the file"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {}},
                  {"d88info_beside", 0, {}},
                  {"d88merge", 1, {}}}});
  // The writer leaves the folder alone, so the operand names a file that is not there. The
  // system's text at the end of the message may stay English in a Japanese run, because namesOf
  // adds the strerror texts to what is taken out of a line.
  all.push_back(
      {"missing_file",
       kEveryProgram,
       [](const Folder&) { return one("missing.d88"); },
       {{"d88cut",
         1,
         {"\x83t\x83@\x83"
          "C\x83\x8B\x82\xF0\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1."}},
        {"d88info", 1, {"d88info: cannot open missing.d88: No such file or directory"}},
        {"d88info_sectors", 1, {}},
        {"d88info_set", 1, {}},
        {"d88info_beside", 1, {}},
        {"d88merge", 1, {"d88merge: cannot open missing.d88: No such file or directory"}}}});
  // Raw sector images.
  all.push_back(
      {"raw_whole",
       kEveryProgram,
       [](const Folder& f) {
         // A raw image holds sector data and no IDs: 80 tracks of 16 sectors of 256 bytes are
         // 327680 bytes. Reading it as a D88 disk adds the disk header and the record headers,
         // which gives 348848.
         return image(f, "disk.2d", d88build::rawImage(testing_support::setDisk(0, 1)));
       },
       {{"d88cut", 0, {}},
        {"d88info",
         0,
         {"disk.2d: 327680 bytes, raw sector image, read as 1 D88 disk of 348848 bytes",
          "  read:   80 tracks, 1280 sectors; 0 deleted, 0 with a data error, 0 without data, 0 "
          "duplicates"}},
        {"d88info_sectors", 0, {}},
        {"d88info_set",
         0,
         {"  disk.2d, disk 0: complete", "  best copy: disk.2d, disk 0",
          "  d88merge -o merged.d88 disk.2d"}},
        {"d88info_beside", 0, {"Merged disk A, from healthy.d88, disk.2d"}},
        {"d88merge",
         0,
         {"Disk A: from disk.2d", "    DRIVER    3072 bytes  complete; from disk.2d (12 sectors)",
          "    ADPCM    57344 bytes  complete; from disk.2d (224 sectors)",
          "    MUS100    1280 bytes  complete; from disk.2d (5 sectors)",
          "    MUS103     512 bytes  complete; from disk.2d (2 sectors)",
          "    MUS111     256 bytes  complete; from disk.2d (1 sector)",
          "    disk.2d: nothing"}}}});
  // 300000 bytes are not the 327680 of a whole raw image, and the data carries no signature. The
  // report shows what comes of reading the file as D88: its first bytes pass for a disk header,
  // with a size field of 1296449336 bytes and track offsets that are refused or unreadable.
  all.push_back(
      {"raw_cut_short",
       kEveryProgram,
       [](const Folder& f) {
         Bytes bytes = d88build::rawImage(testing_support::setDisk(0, 1));
         bytes.resize(300000);
         return image(f, "disk.2d", bytes);
       },
       {{"d88cut", 0, {}},
        {"d88info",
         0,
         {"disk.2d: 300000 bytes, 1 disk",
          "          tracks 0, 9, 18..19, 27..28, 36..37, 45..46, 54..55, 63..64, 72..73, 81..82, "
          "90..91, 99..100, 108..109, 118, 126..127, 135..136, 145, 154, 163: refused, offset past "
          "the disk's size field (1296449336 bytes)",
          "          tracks 1..5, 10..14, 20..23, 29..32, 38..41, 47..50, 56..59, 65..68, 74..77, "
          "83..86, 92..96, 101..105, 110..114, 119..123, 128..132, 137..141, 146..150, 155..159: "
          "refused, offset 0x80000000 or more",
          "          tracks 6..8, 15..17, 24..26, 33..35, 42..44, 51..53, 60..62, 69..71, 78..80, "
          "87..89, 97..98, 106..107, 115..117, 124..125, 133..134, 142..144, 151..153, 160..162: "
          "unreadable, it starts past the end of the file"}},
        {"d88info_sectors", 0, {}},
        {"d88info_set", 0, {}},
        {"d88info_beside", 0, {}},
        {"d88merge", 1, {}}}});
  // ImageDisk.
  all.push_back(
      {"imd_whole",
       kEveryProgram,
       [](const Folder& f) { return imageDisk(f, [](auto&) {}); },
       {{"d88cut", 0, {}},
        {"d88info",
         0,
         {"disk.imd: 330678 bytes, ImageDisk, read as 1 D88 disk of 348848 bytes",
          "  comment: \"dumped\""}},
        {"d88info_sectors", 0, {}},
        {"d88info_set",
         0,
         {"  disk.imd, disk 0: complete", "  best copy: disk.imd, disk 0",
          "  d88merge -o merged.d88 disk.imd"}},
        {"d88info_beside", 0, {"Merged disk A, from healthy.d88, disk.imd"}},
        {"d88merge",
         0,
         {"Disk A: from disk.imd", "    DRIVER    3072 bytes  complete; from disk.imd (12 sectors)",
          "    ADPCM    57344 bytes  complete; from disk.imd (224 sectors)",
          "    MUS100    1280 bytes  complete; from disk.imd (5 sectors)",
          "    MUS103     512 bytes  complete; from disk.imd (2 sectors)",
          "    MUS111     256 bytes  complete; from disk.imd (1 sector)",
          "    disk.imd: nothing"}}}});
  // 0.3 of 330678 bytes leaves 99203. The file header takes 38 and a track record 4133 (5 of
  // header, 16 of sector map, 16 sectors of 1 + 256), so 23 records are whole and the cut falls in
  // record 23. ADPCM starts on track 31 and is gone; DRIVER, on track 5, is the one file left.
  all.push_back({"imd_cut_short",
                 kEveryProgram,
                 [](const Folder& f) {
                   // The result is dropped, since cut changes the file's bytes and not its name.
                   imageDisk(f, [](auto&) {});
                   f.cut("disk.imd", 0.3);
                   return one("disk.imd");
                 },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"  stopped: the file ends inside a sector's data of track record 23; what came "
                    "before is read",
                    "    ADPCM    57344 bytes  skipped: the disk holds no sector C 15 H 1 R 1 N 1 "
                    "on track 31: the track is absent (offset 0 in the track table)"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set",
                   0,
                   {"  disk.imd, disk 0: 1 of 16 files complete; short: ADPCM, MUS100, MUS101, "
                    "MUS102, MUS103, MUS104, MUS105, MUS106, MUS107, MUS108, MUS109, MUS110, "
                    "MUS111, MUS112, MUS113"}},
                  {"d88info_beside", 0, {}},
                  {"d88merge",
                   0,
                   {"    disk.imd: ADPCM, MUS100, MUS101, MUS102, MUS103, MUS104, MUS105, MUS106, "
                    "MUS107, MUS108, MUS109, MUS110, MUS111, MUS112, MUS113",
                    "    C 15 H 1 R 1..16 N 1 on track 31: no input holds them (ADPCM)"}}}});
  // Not even the 5-byte header of the first track record is whole. No track is read, so the sector
  // looked up for the label on track 0 is absent, no disk of the set is found and d88merge ends
  // with 1.
  all.push_back(
      {"imd_cut_in_a_track_header",
       kEveryProgram,
       [](const Folder& f) {
         Bytes bytes =
             d88build::imageDisk(d88build::imdTracksOf(testing_support::setDisk(0, 1)), "dumped");
         const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0x1A});
         // `end` points at the 0x1A mark, so + 3 keeps the mark and two bytes after it. The search
         // takes the first 0x1A, which is the mark as long as the text before it holds none.
         bytes.resize(static_cast<std::size_t>(end - bytes.begin()) + 3);
         return image(f, "disk.imd", bytes);
       },
       {{"d88cut", 0, {}},
        {"d88info",
         0,
         {"  stopped: the file ends inside the header of track record 0; what came before is read",
          "  label:  none: the disk holds no sector C 0 H 0 R 16 N 1 on track 0: the track is "
          "absent (offset 0 in the track table)"}},
        {"d88info_sectors", 0, {}},
        {"d88info_set", 0, {}},
        {"d88info_beside", 0, {}},
        {"d88merge", 1, {}}}});
  // One track is enough, since the reading stops within it. With both maps on, the cylinder map
  // follows the sector map; of its 16 bytes, one for each sector, 4 are left.
  all.push_back({"imd_cut_in_a_cylinder_map",
                 kEveryProgram,
                 [](const Folder& f) {
                   std::vector<ImdTrack> tracks =
                       d88build::imdTracksOf(testing_support::setDisk(0, 1));
                   tracks.resize(1);
                   tracks[0].cylinderMap = true;
                   tracks[0].headMap = true;
                   Bytes bytes = d88build::imageDisk(tracks, "dumped");
                   const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0x1A});
                   // The mark, the track's header of 5 bytes, its sector map of 16.
                   bytes.resize(static_cast<std::size_t>(end - bytes.begin()) + 1 + 5 + 16 + 4);
                   return image(f, "disk.imd", bytes);
                 },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"  stopped: the file ends inside the cylinder map of track record 0; what came "
                    "before is read"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {}},
                  {"d88info_beside", 0, {}},
                  {"d88merge", 1, {}}}});
  all.push_back(
      {"imd_no_end_mark",
       kEveryProgram,
       [](const Folder& f) {
         Bytes bytes = d88build::imageDisk({}, "dumped");
         // With no tracks the mark is the last byte written, so taking one byte off leaves a
         // header that does not end.
         bytes.pop_back();
         return image(f, "disk.imd", bytes);
       },
       {{"d88cut", 0, {}},
        {"d88info", 0, {"  stopped: the header has no end mark (0x1A); what came before is read"}},
        {"d88info_sectors", 0, {}},
        {"d88info_set", 0, {}},
        {"d88info_beside", 0, {}},
        {"d88merge", 1, {}}}});
  // Record 3 stops the reading with tracks 0 to 2 in hand. The label is looked up on track 0, so
  // the disk is still found as one of the set, but the first file, DRIVER, starts on track 5: 0 of
  // 16 files are complete, and d88merge still writes an image.
  all.push_back(
      {"imd_bad_mode",
       kEveryProgram,
       [](const Folder& f) { return imageDisk(f, [](auto& tracks) { tracks[3].mode = 9; }); },
       {{"d88cut", 0, {}},
        {"d88info",
         0,
         {"  stopped: track record 3: mode 9 is none of 0..5; what came before is read",
          "    DRIVER    3072 bytes  skipped: the disk holds no sector C 2 H 1 R 1 N 1 on track 5: "
          "the track is absent (offset 0 in the track table)"}},
        {"d88info_sectors", 0, {}},
        {"d88info_set",
         0,
         {"  disk.imd, disk 0: 0 of 16 files complete; short: DRIVER, ADPCM, MUS100, MUS101, "
          "MUS102, MUS103, MUS104, MUS105, MUS106, MUS107, MUS108, MUS109, MUS110, MUS111, MUS112, "
          "MUS113",
          "    DRIVER    3072 bytes  no good copy of 12 of 12 sectors"}},
        {"d88info_beside", 0, {}},
        {"d88merge",
         0,
         {"    disk.imd: DRIVER, ADPCM, MUS100, MUS101, MUS102, MUS103, MUS104, MUS105, MUS106, "
          "MUS107, MUS108, MUS109, MUS110, MUS111, MUS112, MUS113",
          "    C 2 H 1 R 1..12 N 1 on track 5: no input holds them (DRIVER)"}}}});
  // In ImageDisk the size code belongs to the track and gives the length of its sectors (0 is 128
  // bytes, 1 is 256). Without a valid one the place of the next record cannot be worked out, so
  // this is a reason to stop.
  all.push_back(
      {"imd_bad_size_code",
       kEveryProgram,
       [](const Folder& f) { return imageDisk(f, [](auto& tracks) { tracks[3].sizeCode = 9; }); },
       {{"d88cut", 0, {}},
        {"d88info",
         0,
         {"  stopped: track record 3: size code 9 is none of 0..6; what came before is read"}},
        {"d88info_sectors", 0, {}},
        {"d88info_set", 0, {}},
        {"d88info_beside", 0, {}},
        {"d88merge", 0, {}}}});
  all.push_back({"imd_bad_record_type",
                 kEveryProgram,
                 [](const Folder& f) {
                   // The message gives the type byte 0x20 in decimal, as 32. It counts sectors
                   // from 0, so sector 2 is the third one written.
                   return imageDisk(f, [](auto& tracks) { tracks[3].sectors[2].type = 0x20; });
                 },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"  stopped: track record 3: sector 2 has record type 32, none of 0..8; what "
                    "came before is read"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {}},
                  {"d88info_beside", 0, {}},
                  {"d88merge", 0, {}}}});
  // Cylinder 90 would be track 180, past the last D88 track 163, but a record without sectors
  // loses nothing when it is left out. Such records are counted instead of stopping the reading.
  // The message joins 90 and 91 into a range and gives 95 alone.
  all.push_back({"imd_empty_tracks_past_the_disk",
                 kEveryProgram,
                 [](const Folder& f) {
                   return imageDisk(f, [](std::vector<ImdTrack>& tracks) {
                     for (int cylinder : {90, 91, 95}) {
                       ImdTrack empty;
                       empty.cylinder = static_cast<std::uint8_t>(cylinder);
                       tracks.push_back(empty);
                     }
                   });
                 },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"  3 empty track records past the 164 tracks of a D88 disk passed over "
                    "(cylinders 90..91, 95)"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {}},
                  {"d88info_beside", 0, {}},
                  {"d88merge", 0, {}}}});
  // The same with a single record, which takes the singular wording and names one cylinder without
  // a range.
  all.push_back(
      {"imd_one_empty_track_past_the_disk",
       kEveryProgram,
       [](const Folder& f) {
         return imageDisk(f, [](std::vector<ImdTrack>& tracks) {
           ImdTrack empty;
           empty.cylinder = 90;
           tracks.push_back(empty);
         });
       },
       {{"d88cut", 0, {}},
        {"d88info",
         0,
         {"  1 empty track record past the 164 tracks of a D88 disk passed over (cylinder 90)"}},
        {"d88info_sectors", 0, {}},
        {"d88info_set", 0, {}},
        {"d88info_beside", 0, {}},
        {"d88merge", 0, {}}}});
  // tracks[5] is cylinder 2, head 1 before the change. Head 2 names no side of a disk, so the
  // reading stops with tracks 0 to 4 kept.
  all.push_back(
      {"imd_head_2",
       kEveryProgram,
       [](const Folder& f) { return imageDisk(f, [](auto& tracks) { tracks[5].head = 2; }); },
       {{"d88cut", 0, {}},
        {"d88info",
         0,
         {"  stopped: track record 5: cylinder 2 has head 2; a disk has heads 0 and 1; what came "
          "before is read"}},
        {"d88info_sectors", 0, {}},
        {"d88info_set", 0, {}},
        {"d88info_beside", 0, {}},
        {"d88merge", 0, {}}}});
  // The list runs cylinder 0 head 0, cylinder 0 head 1 and so on, so tracks[4] is cylinder 2, head
  // 0. Its copy at the end becomes record 80 and is refused after the whole disk has been read.
  all.push_back({"imd_cylinder_twice",
                 kEveryProgram,
                 [](const Folder& f) {
                   return imageDisk(f, [](auto& tracks) { tracks.push_back(tracks[4]); });
                 },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"  stopped: track record 80: cylinder 2 head 0 comes a second time; what came "
                    "before is read"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {}},
                  {"d88info_beside", 0, {}},
                  {"d88merge", 0, {}}}});
  // Unlike the empty records above, this copy of track 0 carries sectors, and passing it over
  // would lose them without a word. The reader stops and gives the reason, with the 80 tracks
  // before it read.
  all.push_back({"imd_cylinder_past_the_disk",
                 kEveryProgram,
                 [](const Folder& f) {
                   return imageDisk(f, [](auto& tracks) {
                     tracks.push_back(tracks[0]);
                     tracks.back().cylinder = 90;
                   });
                 },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"  stopped: track record 80: cylinder 90 lies past the 164 tracks of a D88 "
                    "disk; what came before is read"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {}},
                  {"d88info_beside", 0, {}},
                  {"d88merge", 0, {}}}});
  // TeleDisk.
  all.push_back(
      {"td0_whole",
       kEveryProgram,
       [](const Folder& f) { return teleDisk(f, [](auto&) {}); },
       {{"d88cut", 0, {}},
        {"d88info", 0, {"disk.td0: 342107 bytes, TeleDisk, read as 1 D88 disk of 348848 bytes"}},
        {"d88info_sectors", 0, {}},
        {"d88info_set",
         0,
         {"  disk.td0, disk 0: complete", "  best copy: disk.td0, disk 0",
          "  d88merge -o merged.d88 disk.td0"}},
        {"d88info_beside", 0, {"Merged disk A, from healthy.d88, disk.td0"}},
        {"d88merge",
         0,
         {"Disk A: from disk.td0", "    DRIVER    3072 bytes  complete; from disk.td0 (12 sectors)",
          "    ADPCM    57344 bytes  complete; from disk.td0 (224 sectors)",
          "    MUS100    1280 bytes  complete; from disk.td0 (5 sectors)",
          "    MUS103     512 bytes  complete; from disk.td0 (2 sectors)",
          "    MUS111     256 bytes  complete; from disk.td0 (1 sector)",
          "    disk.td0: nothing"}}}});
  // The third argument of teleDisk turns advanced compression on. The file shrinks from 342107 to
  // 20790 bytes, but the D88 disk read from it has the same 348848 bytes.
  all.push_back({"td0_advanced_whole",
                 kEveryProgram,
                 [](const Folder& f) {
                   return teleDisk(
                       f, [](auto&) {}, true);
                 },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"disk.td0: 20790 bytes, TeleDisk, advanced compression, read as 1 D88 disk of "
                    "348848 bytes"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {}},
                  {"d88info_beside", 0, {}},
                  {"d88merge", 0, {}}}});
  // 102632 of the 342107 bytes remain and end in record 23, as with the cut ImageDisk file. ADPCM,
  // from track 31 on, and the files after it are lost, and one file stays complete.
  all.push_back({"td0_cut_short",
                 kEveryProgram,
                 [](const Folder& f) {
                   teleDisk(f, [](auto&) {});
                   f.cut("disk.td0", 0.3);
                   return one("disk.td0");
                 },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"  stopped: the file ends inside a data block at track record 23; what came "
                    "before is read"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set",
                   0,
                   {"  disk.td0, disk 0: 1 of 16 files complete; short: ADPCM, MUS100, MUS101, "
                    "MUS102, MUS103, MUS104, MUS105, MUS106, MUS107, MUS108, MUS109, MUS110, "
                    "MUS111, MUS112, MUS113"}},
                  {"d88info_beside", 0, {}},
                  {"d88merge",
                   0,
                   {"    disk.td0: ADPCM, MUS100, MUS101, MUS102, MUS103, MUS104, MUS105, MUS106, "
                    "MUS107, MUS108, MUS109, MUS110, MUS111, MUS112, MUS113"}}}});
  // The cut falls in compressed data, so how many tracks come out depends on the compression, and
  // the table pins statuses alone. All six runs end with 0, which for d88merge means that a disk
  // of the set was still found.
  all.push_back({"td0_advanced_cut_short",
                 kEveryProgram,
                 [](const Folder& f) {
                   teleDisk(
                       f, [](auto&) {}, true);
                   f.cut("disk.td0", 0.3);
                   return one("disk.td0");
                 },
                 {{"d88cut", 0, {}},
                  {"d88info", 0, {}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {}},
                  {"d88info_beside", 0, {}},
                  {"d88merge", 0, {}}}});
  // 342107 * 0.00002 is 6.84, so 6 bytes stay, half of the 12-byte header. That is too little to
  // take the file for TeleDisk, and the report is the one for a file of no known kind.
  all.push_back({"td0_cut_in_the_header",
                 kEveryProgram,
                 [](const Folder& f) {
                   teleDisk(f, [](auto&) {});
                   f.cut("disk.td0", 0.00002);
                   return one("disk.td0");
                 },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"disk.td0: 6 bytes, no disk image d88info reads: it is not an ImageDisk, "
                    "TeleDisk, SuperCard Pro, HxC or raw sector image of the set, and no D88 disk "
                    "header in it has a known media type and a size that fits the file"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {}},
                  {"d88info_beside", 0, {}},
                  {"d88merge", 1, {}}}});
  all.push_back({"td0_cut_in_the_comment",
                 kEveryProgram,
                 [](const Folder& f) {
                   Written written = teleDisk(f, [](auto&) {});
                   Bytes bytes = testing_support::readFile((f.path() / "disk.td0").string());
                   // Keeps the 12-byte file header, the comment's 10-byte header and 3 of the 6
                   // characters of "dumped". The cut comes before the first track, so d88merge has
                   // no disk to write.
                   bytes.resize(12 + 10 + 3);
                   f.write("disk.td0", bytes);
                   return written;
                 },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"  stopped: the file ends inside the comment at track record 0; what came "
                    "before is read"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {}},
                  {"d88info_beside", 0, {}},
                  {"d88merge", 1, {}}}});
  all.push_back({"td0_header_checksum",
                 kEveryProgram,
                 [](const Folder& f) {
                   teleDisk(f, [](auto&) {});
                   // Byte 4 is covered by the header's checksum and lies behind the two signature
                   // bytes, so the file is still known as TeleDisk and then stopped at. No track
                   // is read after that.
                   f.spoil("disk.td0", 4, 1, 0x77);
                   return one("disk.td0");
                 },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"  stopped: the file begins as TeleDisk, but its header fails its checksum; "
                    "what came before is read"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {}},
                  {"d88info_beside", 0, {}},
                  {"d88merge", 1, {}}}});
  // With both signature bytes replaced the file no longer counts as TeleDisk. What is left passes
  // for a D88 disk header, so the report lists tracks and records made of the dump's own bytes,
  // and d88merge finds no disk of the set in them.
  all.push_back(
      {"td0_bad_signature",
       kEveryProgram,
       [](const Folder& f) {
         teleDisk(f, [](auto&) {});
         f.spoil("disk.td0", 0, 2, 'X');
         return one("disk.td0");
       },
       {{"d88cut", 0, {}},
        {"d88info",
         0,
         {"disk.td0: 342107 bytes, 1 disk",
          "          tracks 0..1, 7..8, 16..17, 25..26, 34..36, 43..45, 53..54, 62..63, 66..67, "
          "73..74, 82..84, 91..93, 100..102, 110..111, 119..120, 128..129, 132, 139..141, "
          "148..150, 158..159: unreadable, it starts past the end of the file",
          "          tracks 9..11, 18..20, 27..29, 37..38, 46..47, 55..56, 64..65, 75..77, 85..86, "
          "94..95, 103..104, 112..113, 121..122, 130..131, 134, 142..143, 151..152, 160..161: "
          "refused, offset past the disk's size field (1073741840 bytes)",
          "  label:  none: the disk holds no sector C 0 H 0 R 16 N 1 on track 0: the track is "
          "unreadable, it starts past the end of the file"}},
        {"d88info_sectors",
         0,
         {"    C 138 H 145 R 152 N 159, 62444 bytes, status 0xC2, deleted 0xBB",
          "    C 43 H 50 R 57 N 64, 38029 bytes, status 0x63, deleted 0x5C",
          "    C 121 H 128 R 135 N 142, 58075 bytes, status 0xB1, deleted 0xAA",
          "    C 102 H 109 R 116 N 123, 53192 bytes, status 0x9E, deleted 0x97",
          "    C 136 H 143 R 150 N 157, 61930 bytes, status 0xC0, deleted 0xB9"}},
        {"d88info_set", 0, {}},
        {"d88info_beside", 0, {}},
        {"d88merge", 1, {}}}});
  all.push_back({"td0_comment_checksum",
                 kEveryProgram,
                 [](const Folder& f) {
                   teleDisk(f, [](auto&) {});
                   // Offset 22 is the first character of the comment, so "dumped" reads as
                   // "Xumped". A wrong comment costs no sector: it is shown with a note, and the
                   // runs end with 0.
                   f.spoil("disk.td0", 12 + 10, 1, 'X');
                   return one("disk.td0");
                 },
                 {{"d88cut", 0, {}},
                  {"d88info", 0, {"  comment: \"Xumped\"", "  the comment fails its checksum"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {}},
                  {"d88info_beside", 0, {}},
                  {"d88merge", 0, {}}}});
  // A wrong track header does not stop the reading. The 16 sectors of the track are kept but
  // marked with status 0xB0, and d88merge, having no other copy, takes them over and lists them as
  // not made whole.
  all.push_back({"td0_track_header_checksum",
                 kEveryProgram,
                 [](const Folder& f) {
                   teleDisk(f, [](auto&) {});
                   // The first track header's checksum, after the header, the
                   // comment's header and its 6 bytes.
                   f.spoil("disk.td0", 12 + 10 + 6 + 3, 1, 0x00);
                   return one("disk.td0");
                 },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"  the header of track record 0 fails the checksum; its sectors are taken as "
                    "read with a data error"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {}},
                  {"d88info_beside", 0, {}},
                  {"d88merge",
                   0,
                   {"    C 0 H 0 R 1..16 N 1 on track 0: no good copy; kept that of disk.td0 (256 "
                    "bytes, status 0xB0)"}}}});
  all.push_back(
      {"td0_data_checksum_one",
       kEveryProgram,
       [](const Folder& f) {
         // sectors[6] is R 7, since R starts at 1. The reader keeps the data of a sector whose
         // checksum does not fit and marks it, so ADPCM has its full length but 1 sector without a
         // good copy.
         return teleDisk(
             f, [](std::vector<Td0Track>& tracks) { tracks[31].sectors[6].wrongChecksum = true; });
       },
       {{"d88cut", 0, {}},
        {"d88info",
         0,
         {"  1 sector fails the data checksum, in track record 31; it is taken as read with a data "
          "error",
          "    ADPCM    57344 bytes  complete, but 1 sector has no good copy (a read-error mark): "
          "track 31 R 7"}},
        {"d88info_sectors", 0, {}},
        {"d88info_set", 0, {"  disk.td0, disk 0: 15 of 16 files complete; marked: ADPCM"}},
        {"d88info_beside", 0, {}},
        {"d88merge",
         0,
         {"    ADPCM    57344 bytes  complete, but 1 sector has no good copy (a read-error mark): "
          "track 31 R 7; from disk.td0 (224 sectors)",
          "    disk.td0: ADPCM",
          "    C 15 H 1 R 7 N 1 on track 31: no good copy; kept that of disk.td0 (256 bytes, "
          "status 0xB0)"}}}});
  all.push_back(
      {"td0_data_checksum_several",
       kEveryProgram,
       [](const Folder& f) {
         // Three sectors on two tracks bring out the plural wording and the lists: R 7 and 8 join
         // into 7..8, while R 2 of track 40 stands alone. Both tracks belong to ADPCM, whose 224
         // sectors fill the 14 tracks 31 to 44.
         return teleDisk(f, [](std::vector<Td0Track>& tracks) {
           tracks[31].sectors[6].wrongChecksum = true;
           tracks[31].sectors[7].wrongChecksum = true;
           tracks[40].sectors[1].wrongChecksum = true;
         });
       },
       {{"d88cut", 0, {}},
        {"d88info",
         0,
         {"  3 sectors fail the data checksum, in track records 31, 40; they are taken as read "
          "with a data error",
          "    ADPCM    57344 bytes  complete, but 3 sectors have no good copy (a read-error "
          "mark): track 31 R 7..8, track 40 R 2"}},
        {"d88info_sectors", 0, {}},
        {"d88info_set", 0, {}},
        {"d88info_beside", 0, {}},
        {"d88merge",
         0,
         {"    ADPCM    57344 bytes  complete, but 3 sectors have no good copy (a read-error "
          "mark): track 31 R 7..8, track 40 R 2; from disk.td0 (224 sectors)"}}}});
  // A wrong checksum marks a sector and the reading goes on. An unknown encoding is different: the
  // block cannot be turned into data at all, so the reading stops there with the reason.
  all.push_back({"td0_bad_encoding",
                 kEveryProgram,
                 [](const Folder& f) {
                   return teleDisk(
                       f, [](std::vector<Td0Track>& tracks) { tracks[6].sectors[2].encoding = 5; });
                 },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"  stopped: track record 6: sector 2: its data block has encoding 5, none of "
                    "0..2; what came before is read"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {}},
                  {"d88info_beside", 0, {}},
                  {"d88merge", 0, {}}}});
  // In TeleDisk the size code stands with each sector and not with the track, so one sector can be
  // given a wrong code and the message names that sector.
  all.push_back({"td0_bad_size_code",
                 kEveryProgram,
                 [](const Folder& f) {
                   return teleDisk(
                       f, [](std::vector<Td0Track>& tracks) { tracks[6].sectors[2].n = 9; });
                 },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"  stopped: track record 6: sector 2 has size code 9, none of 0..6; what came "
                    "before is read"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {}},
                  {"d88info_beside", 0, {}},
                  {"d88merge", 0, {}}}});
  // SuperCard Pro and HxC flux captures.
  all.push_back(
      {"scp_damaged",
       kEveryProgram,
       [](const Folder& f) {
         // Each entry names a track, an R, the revolution it hits and the kind of damage. The
         // capture holds 3 revolutions, so damage in one of them can be made good by the others,
         // and damage in every one cannot.
         fluxbuild::FluxOptions options;
         // R 2 of track 5 comes right in a later revolution. The damaged ID of R 3 on track 60
         // hides that sector altogether, which leaves 1279 of 1280 and a disk smaller by one
         // record of 272 bytes. R 7 of track 31, R 4 of track 20 and R 5 of track 22 have no good
         // copy: 1275 + 1 + 3 = 1279.
         options.damage = {
             {31, 7, fluxbuild::kEveryRevolution, fluxbuild::DamageKind::kData},
             {5, 2, 0, fluxbuild::DamageKind::kData},
             {60, 3, fluxbuild::kEveryRevolution, fluxbuild::DamageKind::kId},
             {20, 4, fluxbuild::kEveryRevolution, fluxbuild::DamageKind::kDataMark},
             {22, 5, fluxbuild::kEveryRevolution, fluxbuild::DamageKind::kWeak},
         };
         // Of the sectors without a good copy just the one on track 31 belongs to a file. d88info
         // --set therefore marks ADPCM alone, while d88merge also lists C 10 H 0 R 4 of track 20.
         return image(f, "disk.scp", fluxbuild::writeScp(testing_support::setDisk(0, 1), options));
       },
       {{"d88cut", 0, {}},
        {"d88info",
         0,
         {"disk.scp: 18360316 bytes, SuperCard Pro flux capture, read as 1 D88 disk of 348576 "
          "bytes",
          "  capture: SuperCard Pro flux, version 2.2, 3 revolutions a track, 80 tracks with flux; "
          "the drive at 300.0 rpm, 48 tpi; cells of 2000 ns; checksum good",
          "  decoded: 1279 sectors on 80 tracks; 1275 read right at once, 1 in a later revolution, "
          "3 without a good copy; 3 ID fields failing their CRC",
          "    track 5: 16 of 16 good; C 2 H 1 R 2 N 1 from revolution 2 of capture track 5 after "
          "1 bad read",
          "    track 20: 15 of 16 good; C 10 H 0 R 4 N 1 without a good copy (3 bad reads, 0 "
          "agreeing on the data kept)",
          "    tracks 0..4, 6..19, 21, 23..30, 32..79: every sector read right at once (15..16 "
          "each)"}},
        {"d88info_sectors", 0, {}},
        {"d88info_set",
         0,
         {"  disk.scp, disk 0: 15 of 16 files complete; marked: ADPCM",
          "  best copy: disk.scp, disk 0", "  d88merge -o merged.d88 disk.scp"}},
        {"d88info_beside", 0, {"Merged disk A, from healthy.d88, disk.scp"}},
        {"d88merge",
         0,
         {"Disk A: from disk.scp", "    DRIVER    3072 bytes  complete; from disk.scp (12 sectors)",
          "    ADPCM    57344 bytes  complete, but 1 sector has no good copy (a read-error mark): "
          "track 31 R 7; from disk.scp (224 sectors)",
          "    MUS100    1280 bytes  complete; from disk.scp (5 sectors)",
          "    MUS103     512 bytes  complete; from disk.scp (2 sectors)",
          "    MUS111     256 bytes  complete; from disk.scp (1 sector)", "    disk.scp: ADPCM",
          "    C 10 H 0 R 4 N 1 on track 20: no good copy; kept that of disk.scp (256 bytes, "
          "status 0xB0)"}}}});
  // In 0.4 of the file 31 tracks are whole; the other 49 lie outside it and are skipped one by
  // one, with no stop. 31 * 16 gives the 496 sectors. The checksum no longer fits, which is told
  // but does not keep the tracks from being read.
  all.push_back({"scp_cut_short",
                 kEveryProgram,
                 [](const Folder& f) {
                   image(f, "disk.scp", fluxbuild::writeScp(testing_support::setDisk(0, 1)));
                   f.cut("disk.scp", 0.4);
                   return one("disk.scp");
                 },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"  capture: SuperCard Pro flux, version 2.2, 3 revolutions a track, 31 tracks "
                    "with flux; the drive at 300.0 rpm, 48 tpi; cells of 2000 ns; checksum wrong",
                    "  decoded: 496 sectors on 31 tracks; 496 read right at once, 0 in a later "
                    "revolution, 0 without a good copy; 49 tracks outside the file, skipped",
                    "    tracks 0..30: every sector read right at once (16 each)"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set",
                   0,
                   {"  disk.scp, disk 0: 1 of 16 files complete; short: ADPCM, MUS100, MUS101, "
                    "MUS102, MUS103, MUS104, MUS105, MUS106, MUS107, MUS108, MUS109, MUS110, "
                    "MUS111, MUS112, MUS113"}},
                  {"d88info_beside", 0, {}},
                  {"d88merge",
                   0,
                   {"    disk.scp: ADPCM, MUS100, MUS101, MUS102, MUS103, MUS104, MUS105, MUS106, "
                    "MUS107, MUS108, MUS109, MUS110, MUS111, MUS112, MUS113"}}}});
  // Leaves a few hundred bytes of a capture of some 18 million: enough to know it by, too few for
  // its track table. Without the table no track can be found, so the reading stops at once.
  all.push_back({"scp_track_table_cut_short",
                 kEveryProgram,
                 [](const Folder& f) {
                   image(f, "disk.scp", fluxbuild::writeScp(testing_support::setDisk(0, 1)));
                   f.cut("disk.scp", 0.00002);
                   return one("disk.scp");
                 },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"  stopped: the header or the track table does not fit the file; what came "
                    "before is read"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {}},
                  {"d88info_beside", 0, {}},
                  {"d88merge", 1, {}}}});
  all.push_back({"scp_unread_flux_width",
                 kEveryProgram,
                 [](const Folder& f) {
                   image(f, "disk.scp", fluxbuild::writeScp(testing_support::setDisk(0, 1)));
                   // Overwrites byte 9 of the header with 12, which the reader takes for the width
                   // of the flux values. It stops before a track is decoded, so d88merge has no
                   // disk to write.
                   f.spoil("disk.scp", 9, 1, 12);
                   return one("disk.scp");
                 },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"  stopped: flux values of that width are not read; what came before is read"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {}},
                  {"d88info_beside", 0, {}},
                  {"d88merge", 1, {}}}});
  // The name ends in .scp, but the content decides: the text gets the same report as notes.txt,
  // with no word of a damaged capture.
  all.push_back({"scp_not_a_capture",
                 kEveryProgram,
                 [](const Folder& f) { return image(f, "disk.scp", kNote); },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"disk.scp: 6 bytes, no disk image d88info reads: it is not an ImageDisk, "
                    "TeleDisk, SuperCard Pro, HxC or raw sector image of the set, and no D88 disk "
                    "header in it has a known media type and a size that fits the file"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {}},
                  {"d88info_beside", 0, {}},
                  {"d88merge", 1, {}}}});
  // This image holds 1 revolution a track, so a sector is read right at once or has no good copy;
  // there is no later revolution to turn to.
  all.push_back(
      {"hfe_whole",
       kEveryProgram,
       [](const Folder& f) {
         return image(f, "disk.hfe", fluxbuild::writeHfe(testing_support::setDisk(0, 1)));
       },
       {{"d88cut", 0, {}},
        {"d88info",
         0,
         {"disk.hfe: 1004544 bytes, HxC bitcell image, read as 1 D88 disk of 348848 bytes",
          "  capture: HxC bitcell image, revision 0, 1 revolution a track, 80 tracks with flux; "
          "the drive at 300.0 rpm; cells of 2000 ns",
          "  decoded: 1280 sectors on 80 tracks; 1280 read right at once, 0 in a later revolution, "
          "0 without a good copy"}},
        {"d88info_sectors", 0, {}},
        {"d88info_set",
         0,
         {"  disk.hfe, disk 0: complete", "  best copy: disk.hfe, disk 0",
          "  d88merge -o merged.d88 disk.hfe"}},
        {"d88info_beside", 0, {"Merged disk A, from healthy.d88, disk.hfe"}},
        {"d88merge",
         0,
         {"Disk A: from disk.hfe", "    DRIVER    3072 bytes  complete; from disk.hfe (12 sectors)",
          "    ADPCM    57344 bytes  complete; from disk.hfe (224 sectors)",
          "    MUS100    1280 bytes  complete; from disk.hfe (5 sectors)",
          "    MUS103     512 bytes  complete; from disk.hfe (2 sectors)",
          "    MUS111     256 bytes  complete; from disk.hfe (1 sector)",
          "    disk.hfe: nothing"}}}});
  all.push_back(
      {"hfe_version_3",
       kEveryProgram,
       [](const Folder& f) {
         fluxbuild::FluxOptions options;
         options.hfeVersion3 = true;
         // Revolution 0 is the one revolution there is. The damage that the SCP capture makes good
         // on track 5 therefore leaves this sector without a good copy.
         options.damage = {{31, 7, 0, fluxbuild::DamageKind::kData}};
         return image(f, "disk.hfe", fluxbuild::writeHfe(testing_support::setDisk(0, 1), options));
       },
       {{"d88cut", 0, {}},
        {"d88info",
         0,
         {"  capture: HxC bitcell image, version 3, revision 0, 1 revolution a track, 80 tracks "
          "with flux; the drive at 300.0 rpm; cells of 2000 ns",
          "    track 31: 15 of 16 good; C 15 H 1 R 7 N 1 without a good copy (1 bad read, 1 "
          "agreeing on the data kept)",
          "    tracks 0..30, 32..79: every sector read right at once (16 each)"}},
        {"d88info_sectors", 0, {}},
        {"d88info_set", 0, {"  disk.hfe, disk 0: 15 of 16 files complete; marked: ADPCM"}},
        {"d88info_beside", 0, {}},
        {"d88merge",
         0,
         {"    ADPCM    57344 bytes  complete, but 1 sector has no good copy (a read-error mark): "
          "track 31 R 7; from disk.hfe (224 sectors)",
          "    disk.hfe: ADPCM",
          "    C 15 H 1 R 7 N 1 on track 31: no good copy; kept that of disk.hfe (256 bytes, "
          "status 0xB0)"}}}});
  // Half the file gives tracks 0 to 37. ADPCM starts on track 31, so 7 tracks of 16 sectors come
  // out of it: 112 sectors, or 28672 bytes. The first sector not found is R 1 of track 38, which
  // is cylinder 19, head 0.
  all.push_back(
      {"hfe_cut_short",
       kEveryProgram,
       [](const Folder& f) {
         image(f, "disk.hfe", fluxbuild::writeHfe(testing_support::setDisk(0, 1)));
         f.cut("disk.hfe", 0.5);
         return one("disk.hfe");
       },
       {{"d88cut",
         0,
         {"d88cut: ADPCM: only 28672 of 57344 bytes could be read; the rest is zero-filled"}},
        {"d88info",
         0,
         {"    ADPCM    57344 bytes  zero-filled after 28672 of 57344 bytes: the disk holds no "
          "sector C 19 H 0 R 1 N 1 on track 38: the track is absent (offset 0 in the track "
          "table)"}},
        {"d88info_sectors", 0, {}},
        {"d88info_set",
         0,
         {"  disk.hfe, disk 0: 1 of 16 files complete; short: ADPCM, MUS100, MUS101, MUS102, "
          "MUS103, MUS104, MUS105, MUS106, MUS107, MUS108, MUS109, MUS110, MUS111, MUS112, "
          "MUS113"}},
        {"d88info_beside", 0, {}},
        {"d88merge",
         0,
         {"    ADPCM    57344 bytes  zero-filled after 28672 of 57344 bytes: the disk holds no "
          "sector C 19 H 0 R 1 N 1 on track 38: the track is absent (offset 0 in the track table); "
          "from disk.hfe (112 sectors)",
          "    disk.hfe: ADPCM, MUS100, MUS101, MUS102, MUS103, MUS104, MUS105, MUS106, MUS107, "
          "MUS108, MUS109, MUS110, MUS111, MUS112, MUS113"}}}});
  // KryoFlux stream sets.
  all.push_back(
      {"kryoflux_whole",
       kEveryProgram,
       [](const Folder& f) { return streamSet(f, {}); },
       {{"d88cut", 0, {}},
        {"d88info",
         0,
         {"streams: 9557584 bytes, KryoFlux stream files, read as 1 D88 disk of 348848 bytes",
          "  capture: KryoFlux stream files, 3 revolutions a track, 80 tracks with flux; the drive "
          "at 300.0 rpm; a sample clock of 24027428.6 Hz (from KFInfo); cells of 2000 ns; 80 "
          "streams ended well; no track missing"}},
        {"d88info_sectors", 0, {}},
        {"d88info_set",
         0,
         {"  streams, disk 0: complete", "  best copy: streams, disk 0",
          "  d88merge -o merged.d88 streams"}},
        {"d88info_beside", 0, {"Merged disk A, from healthy.d88, streams"}},
        {"d88merge",
         0,
         {"Disk A: from streams", "    DRIVER    3072 bytes  complete; from streams (12 sectors)",
          "    ADPCM    57344 bytes  complete; from streams (224 sectors)",
          "    MUS100    1280 bytes  complete; from streams (5 sectors)",
          "    MUS103     512 bytes  complete; from streams (2 sectors)",
          "    MUS111     256 bytes  complete; from streams (1 sector)",
          "    streams: nothing"}}}});
  // Tracks 10 and 11 hold no sector of a file, so their loss shows in the capture's lines alone,
  // while track 40 lies inside ADPCM. Tracks 31 to 39 give 144 sectors, 36864 bytes, and the rest
  // is zero-filled. The merge also counts the sectors after the gap: 224 - 16 = 208.
  all.push_back({"kryoflux_missing_tracks",
                 kEveryProgram,
                 [](const Folder& f) {
                   fluxbuild::StreamOptions stream;
                   stream.missing = {10, 11, 40};
                   return streamSet(f, stream);
                 },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"  capture: KryoFlux stream files, 3 revolutions a track, 77 tracks with flux; "
                    "the drive at 300.0 rpm; a sample clock of 24027428.6 Hz (from KFInfo); cells "
                    "of 2000 ns; 77 streams ended well; tracks missing: 10..11, 40",
                    "    tracks 0..9, 12..39, 41..79: every sector read right at once (16 each)"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {"  streams, disk 0: 15 of 16 files complete; short: ADPCM"}},
                  {"d88info_beside", 0, {}},
                  {"d88merge",
                   0,
                   {"    ADPCM    57344 bytes  zero-filled after 36864 of 57344 bytes: the disk "
                    "holds no sector C 20 H 0 R 1 N 1 on track 40: the track is absent (offset 0 "
                    "in the track table); from streams (208 sectors)",
                    "    streams: ADPCM"}}}});
  // Two separate faults. The stream of capture track 20 ends with a result other than success.
  // That of capture track 30 is 61440 - 61376 = 64 bytes short of the position its StreamInfo
  // names, and one revolution is given up, so the capture line says 2..3 revolutions.
  all.push_back({"kryoflux_stopped_and_lost",
                 kEveryProgram,
                 [](const Folder& f) {
                   fluxbuild::StreamOptions stream;
                   stream.stoppedTrack = 20;
                   stream.lossTrack = 30;
                   return streamSet(f, stream);
                 },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"  capture: KryoFlux stream files, 2..3 revolutions a track, 80 tracks with "
                    "flux; the drive at 300.0 rpm; a sample clock of 24027428.6 Hz (from KFInfo); "
                    "cells of 2000 ns; 79 streams ended well, 1 not; no track missing",
                    "    stream of capture track 20 (cylinder 10 head 0): the stream ended with "
                    "result 1 (a buffering problem)",
                    "    stream of capture track 30 (cylinder 15 head 0): StreamInfo gives stream "
                    "position 61440 where the stream read reaches 61376; revolution 2 not used"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {}},
                  {"d88info_beside", 0, {}},
                  {"d88merge", 0, {}}}});
  // Without KFInfo the files are not taken for a stream set. Each of the 80 is then a file that is
  // no image: d88info passes them over and ends with 0, while d88cut and d88merge end with 1.
  all.push_back(
      {"kryoflux_without_kfinfo",
       kEveryProgram,
       [](const Folder& f) {
         fluxbuild::StreamOptions stream;
         stream.kfInfo = false;
         return streamSet(f, stream);
       },
       {{"d88cut", 1, {}},
        {"d88info", 0, {"Passed over, no disk image: 80"}},
        {"d88info_sectors", 0, {}},
        {"d88info_set", 0, {"d88info: streams/track00.0.raw: no disk image; passed over"}},
        {"d88info_beside", 0, {}},
        {"d88merge", 1, {}}}});
  all.push_back({"kryoflux_many_faults_in_a_stream",
                 kEveryProgram,
                 [](const Folder& f) {
                   // track05.0.raw is cylinder 5, head 0, which the messages call capture track 10
                   // (5 * 2 + 0). The rest of the set stays healthy, so the statuses stay 0.
                   Written written = streamSet(f, {});
                   // Index blocks too short to hold an index, more than are told one by one.
                   Bytes bytes =
                       testing_support::readFile((f.path() / "streams/track05.0.raw").string());
                   // An out-of-band block: 0x0D, type 2, a length of 4 with the low byte first,
                   // and 4 bytes of content where an index needs 12. Forty of them go in front of
                   // the stream, so the first stands at byte 0. The pinned "24 faults more" fits
                   // 16 that are told one by one.
                   Bytes shortIndex = {0x0D, 0x02, 0x04, 0x00, 0, 0, 0, 0};
                   for (int i = 0; i < 40; ++i)
                     bytes.insert(bytes.begin(), shortIndex.begin(), shortIndex.end());
                   f.write("streams/track05.0.raw", bytes);
                   return written;
                 },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"    stream of capture track 10 (cylinder 5 head 0): out-of-band block of type "
                    "2 at byte 0 holds 4 bytes, fewer than 12",
                    "    stream of capture track 10 (cylinder 5 head 0): 24 faults more"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {}},
                  {"d88info_beside", 0, {}},
                  {"d88merge", 0, {}}}});
  // File names count cylinder and head, the report counts capture tracks: track12.0 is 12 * 2 + 0
  // = 24 and track13.1 is 13 * 2 + 1 = 27. The first keeps half its stream and has no closing
  // block. The second keeps a few bytes, too few for its first block, and 27 drops out of the
  // tracks read right.
  all.push_back({"kryoflux_file_cut_short",
                 kEveryProgram,
                 [](const Folder& f) {
                   Written written = streamSet(f, {});
                   f.cut("streams/track12.0.raw", 0.5);
                   f.cut("streams/track13.1.raw", 0.0001);
                   return written;
                 },
                 {{"d88cut", 0, {}},
                  {"d88info",
                   0,
                   {"    stream of capture track 24 (cylinder 12 head 0): no StreamEnd block",
                    "    stream of capture track 27 (cylinder 13 head 1): out-of-band block of "
                    "type 4 at byte 0 runs past the file's end",
                    "    stream of capture track 27 (cylinder 13 head 1): no index pulse: the "
                    "stream read as one revolution",
                    "    tracks 0..26, 28..79: every sector read right at once (15..16 each)"}},
                  {"d88info_sectors", 0, {}},
                  {"d88info_set", 0, {}},
                  {"d88info_beside", 0, {}},
                  {"d88merge", 0, {}}}});
  // Archives and the entries they pass over.
  all.push_back(
      {"zip_nested_and_note",
       kEveryProgram,
       [](const Folder& f) {
         // The command packs disk.d88 into inner.zip and then puts that beside the loose files, so
         // the disk is there twice. The inner copy is passed over and makes the status 1, although
         // the outer copy is read. FILES does not cover inner.zip, so its name is handed over
         // separately.
         return archive(f, "outer.zip", {{"disk.d88", markedImage()}, {"notes.txt", kNote}},
                        "zip -q inner.zip disk.d88 && zip -q ARCHIVE inner.zip FILES", nullptr,
                        {"inner.zip"});
       },
       {{"d88cut",
         1,
         {"d88cut: outer.zip:inner.zip: an archive inside an archive is not opened; passed over",
          "d88cut: outer.zip: disk A is read from disk.d88"}},
        {"d88info",
         1,
         {"d88info: outer.zip:inner.zip: an archive inside an archive is not opened; passed over",
          "outer.zip:disk.d88: 348848 bytes, 1 disk"}},
        {"d88info_sectors", 1, {}},
        {"d88info_set",
         1,
         {"d88info: outer.zip:notes.txt: no disk image; passed over",
          "  outer.zip:disk.d88, disk 0: 15 of 16 files complete; marked: ADPCM",
          "  best copy: outer.zip:disk.d88, disk 0", "  d88merge -o merged.d88 outer.zip"}},
        {"d88info_beside", 1, {"Merged disk A, from healthy.d88, outer.zip:disk.d88"}},
        {"d88merge",
         1,
         {"d88merge: outer.zip:inner.zip: an archive inside an archive is not opened; passed over",
          "Disk A: from outer.zip:disk.d88",
          "    DRIVER    3072 bytes  complete; from outer.zip:disk.d88 (12 sectors)",
          "    ADPCM    57344 bytes  complete, but 4 sectors have no good copy (a read-error "
          "mark): track 31 R 7..10; from outer.zip:disk.d88 (224 sectors)",
          "    MUS100    1280 bytes  complete; from outer.zip:disk.d88 (5 sectors)",
          "    MUS103     512 bytes  complete; from outer.zip:disk.d88 (2 sectors)",
          "    MUS111     256 bytes  complete; from outer.zip:disk.d88 (1 sector)",
          "    outer.zip:disk.d88: ADPCM",
          "    C 15 H 1 R 7..10 N 1 on track 31: no good copy; kept that of outer.zip:disk.d88 "
          "(256 bytes, status 0xE0)"}}}});
  all.push_back({"zip_encrypted", kEveryProgram,
                 [](const Folder& f) {
                   // The programs are not given the password. A zip encrypted this way still shows
                   // the names of its entries, so the message can name disk.d88.
                   return archive(f, "locked.zip", {{"disk.d88", markedImage()}},
                                  "zip -q -P secret ARCHIVE FILES");
                 },
                 failingAlike("locked.zip:disk.d88: the entry is encrypted; passed over")});
  all.push_back({"7z_encrypted", kEveryProgram,
                 [](const Folder& f) {
                   // As with the zip, the entry's name stays readable: 7z encrypts the contents
                   // and leaves the list of names open unless it is told otherwise.
                   return archive(f, "locked.7z", {{"disk.d88", markedImage()}},
                                  "7z a -psecret ARCHIVE FILES");
                 },
                 failingAlike("locked.7z:disk.d88: the entry is encrypted; passed over")});
  all.push_back({"zip_damaged", kEveryProgram,
                 [](const Folder& f) {
                   // The 64 bytes of 0xFF from offset 200 fall in the compressed data, behind the
                   // entry's header. The archive can therefore be opened and its entry found
                   // before the decompression fails.
                   return archive(f, "damaged.zip", {{"disk.d88", markedImage()}},
                                  "zip -q ARCHIVE FILES",
                                  [](const Folder& f) { f.spoil("damaged.zip", 200, 64); });
                 },
                 failingAlike("damaged.zip: the archive is damaged (ZIP decompression failed "
                              "(-3)); what came before is kept")});
  all.push_back({"zip_cut_short", kEveryProgram,
                 [](const Folder& f) {
                   // The cut falls in disk.d88, by far the larger entry, and takes notes.txt and
                   // the zip's closing directory with it. The message differs from that of the
                   // damaged zip in the code it quotes, -5 in place of -3.
                   return archive(f, "cut.zip", {{"disk.d88", markedImage()}, {"notes.txt", kNote}},
                                  "zip -q ARCHIVE FILES",
                                  [](const Folder& f) { f.cut("cut.zip", 0.5); });
                 },
                 failingAlike("cut.zip: the archive is damaged (ZIP decompression failed (-5)); "
                              "what came before is kept")});
  all.push_back(
      {"tgz_cut_short", kEveryProgram,
       [](const Folder& f) {
         // The whole tar is a single gzip stream, so the cut shows as truncated gzip input and not
         // as a fault of one entry.
         return archive(f, "cut.tar.gz", {{"disk.d88", markedImage()}}, "bsdtar -czf ARCHIVE FILES",
                        [](const Folder& f) { f.cut("cut.tar.gz", 0.5); });
       },
       failingAlike(
           "cut.tar.gz: the archive is damaged (truncated gzip input); what came before is kept")});
  all.push_back(
      {"lzh_cut_short", kEveryProgram,
       [](const Folder& f) {
         // The cut falls in the body of the one entry, and the message speaks of the archive, not
         // of the entry.
         return archive(f, "cut.lzh", {{"disk.d88", markedImage()}}, "jlha aq ARCHIVE FILES",
                        [](const Folder& f) { f.cut("cut.lzh", 0.5); });
       },
       failingAlike(
           "cut.lzh: the archive is damaged (Truncated LHa file body); what came before is kept")});
  all.push_back(
      {"lzh_damaged", kEveryProgram,
       [](const Folder& f) {
         // Bytes are changed inside the body and none are lost. The message names the entry and
         // passes over it, where the cut file above is told as a damaged archive; the status is 1
         // in both.
         return archive(f, "damaged.lzh", {{"disk.d88", markedImage()}}, "jlha aq ARCHIVE FILES",
                        [](const Folder& f) { f.spoil("damaged.lzh", 400, 16); });
       },
       failingAlike("damaged.lzh:disk.d88: the entry cannot be read (Bad lzh data); passed over")});
  all.push_back({"zip_entry_too_large",
                 {"d88cut", "d88info", "d88merge"},
                 [](const Folder& f) {
                   // The shell makes this archive, not archive(), so the names are given by hand.
                   // truncate makes large.d88 a file of 270 MiB of zeros, and the limit of 256 MiB
                   // counts that expanded size. With no disk of the set seen in it, d88cut and
                   // d88info end with 0; d88merge has no input left and ends with 1.
                   Written written = one("large.zip");
                   written.names = {"large.zip:large.d88", "large.d88"};
                   if (!f.shell("truncate -s 270M large.d88 && bsdtar --format zip -cf large.zip "
                                "large.d88 && rm large.d88")) {
                     written.skip = "could not write a zip of 270 MiB with truncate and bsdtar";
                   }
                   return written;
                 },
                 {{"d88cut",
                   0,
                   {"d88cut: large.zip:large.d88: the entry expands past 256 MiB, the most one "
                    "entry may; passed over"}},
                  {"d88info",
                   0,
                   {"d88info: large.zip:large.d88: the entry expands past 256 MiB, the most one "
                    "entry may; passed over"}},
                  {"d88merge",
                   1,
                   {"d88merge: large.zip:large.d88: the entry expands past 256 MiB, the most one "
                    "entry may; passed over"}}}});
  // A tar cut where its first entry ends: the null blocks of its end mark gone.
  all.push_back(
      {"tar_cut_at_an_entry", kEveryProgram,
       [](const Folder& f) {
         const Bytes disk = markedImage();
         // A tar entry is a 512-byte header and its data padded to blocks of 512. 348848 bytes
         // take 682 blocks, 349184 bytes, so `kept` is 349696. A cut there loses more.d88 and the
         // end mark but leaves disk.d88 whole, so nothing but the absent mark shows that something
         // is gone.
         const std::size_t kept = 512 + (disk.size() + 511) / 512 * 512;
         return archive(f, "cut.tar",
                        {{"disk.d88", disk},
                         {"more.d88", d88build::serialiseImage({testing_support::setDisk(1, 1)})}},
                        "bsdtar -cf ARCHIVE FILES", [kept](const Folder& f) {
                          f.shell("truncate -s " + std::to_string(kept) + " cut.tar");
                        });
       },
       failingAlike("cut.tar: the archive ends after disk.d88 without its end mark: it may be cut "
                    "there, and what followed lost; what came before is kept")});
  // A D88 file of many disks is the one dump past the bound: its first disk is
  // of the set.
  all.push_back({"zip_entry_too_large_with_a_disk",
                 {"d88cut", "d88info", "d88merge"},
                 [](const Folder& f) {
                   Written written = one("large.zip");
                   written.names = {"large.zip:large.d88", "large.d88"};
                   // The marked image comes first and truncate then extends it with zeros, so the
                   // entry begins with a disk of the set. That turns the status of d88cut and
                   // d88info from 0 to 1 and adds the clause about the disk to the message.
                   f.write("large.d88", markedImage());
                   if (!f.shell("truncate -s 270M large.d88 && bsdtar --format zip -cf large.zip "
                                "large.d88 && rm large.d88")) {
                     written.skip = "could not write a zip of 270 MiB with truncate and bsdtar";
                   }
                   return written;
                 },
                 {{"d88cut",
                   1,
                   {"d88cut: large.zip:large.d88: the entry expands past 256 MiB, the most one "
                    "entry may, and holds a disk of the set; passed over"}},
                  {"d88info",
                   1,
                   {"d88info: large.zip:large.d88: the entry expands past 256 MiB, the most one "
                    "entry may, and holds a disk of the set; passed over"}},
                  {"d88merge",
                   1,
                   {"d88merge: large.zip:large.d88: the entry expands past 256 MiB, the most one "
                    "entry may, and holds a disk of the set; passed over"}}}});
  // Devices, a FIFO and folders.
  all.push_back({"zip_past_the_archive_limit",
                 {"d88info"},
                 [](const Folder& f) {
                   // Each part of 250 MiB stays below the 256 MiB allowed for one entry. Four of
                   // them make 1000 MiB, below the 1024 allowed for an archive; with the fifth it
                   // would be 1250, so the message names part5.d88.
                   Written written = one("huge.zip");
                   std::string files;
                   for (int i = 1; i <= 5; ++i) {
                     const std::string name = "part" + std::to_string(i) + ".d88";
                     files += " " + name;
                     written.names.insert(written.names.end(), {"huge.zip:" + name, name});
                   }
                   // The parts are removed once they are packed, so the programs find huge.zip in
                   // the folder and not the parts beside it.
                   if (!f.shell("for p in" + files +
                                "; do truncate -s 250M $p; done && bsdtar "
                                "--format zip -cf huge.zip" +
                                files + " && rm" + files)) {
                     written.skip = "could not write a zip of 1250 MiB with truncate and bsdtar";
                   }
                   return written;
                 },
                 {{"d88info",
                   1,
                   {"d88info: huge.zip:part5.d88: the archive expands past 1024 MiB, the most one "
                    "archive may; this entry and the rest are passed over"}}}});
  // An absolute path means the same from each run's folder, and nothing has to be written. Read
  // like a file, /dev/null would look like the empty image of d88_empty, which is status 0 for
  // d88info; the refusal by type gives 1.
  all.push_back({"dev_null",
                 kEveryProgram,
                 [](const Folder&) { return one("/dev/null"); },
                 {{"d88cut",
                   1,
                   {"d88cut: cannot open /dev/null: it is a character device, not an image file"}},
                  {"d88info",
                   1,
                   {"d88info: cannot open /dev/null: it is a character device, not an image file"}},
                  {"d88info_sectors", 1, {}},
                  {"d88info_set", 1, {}},
                  {"d88info_beside", 1, {}},
                  {"d88merge", 1, {}}}});
  // /dev/zero has no end, so reading it to the end would not finish. The expected line shows that
  // the type is looked at first.
  all.push_back({"dev_zero",
                 kEveryProgram,
                 [](const Folder&) { return one("/dev/zero"); },
                 {{"d88cut",
                   1,
                   {"d88cut: cannot open /dev/zero: it is a character device, not an image file"}},
                  {"d88info",
                   1,
                   {"d88info: cannot open /dev/zero: it is a character device, not an image file"}},
                  {"d88info_sectors", 1, {}},
                  {"d88info_set", 1, {}},
                  {"d88info_beside", 1, {}},
                  {"d88merge", 1, {}}}});
  all.push_back(
      {"fifo",
       kEveryProgram,
       [](const Folder& f) {
         Written written = one("pipe.d88");
         // An ordinary open of a FIFO for reading waits until someone opens it for writing, and
         // here nobody does. A program that did not look at the type first would hang until the
         // run's timeout.
         if (::mkfifo((f.path() / "pipe.d88").c_str(), 0600) != 0) {
           written.skip = "mkfifo failed";
         }
         return written;
       },
       {{"d88cut", 1, {}},
        {"d88info", 1, {"d88info: cannot open pipe.d88: it is a FIFO, not an image file"}},
        {"d88info_sectors", 1, {}},
        {"d88info_set", 1, {}},
        {"d88info_beside", 1, {}},
        {"d88merge", 1, {"d88merge: cannot open pipe.d88: it is a FIFO, not an image file"}}}});
  all.push_back(
      {"socket",
       kEveryProgram,
       [](const Folder& f) {
         Written written = one("socket.d88");
         // A socket has a name in the folder but cannot be opened like a file. The expected lines
         // give its type as the reason, in the same form as for the FIFO and the devices.
         if (!bindSocket(f.path() / "socket.d88")) written.skip = "no socket could be bound";
         return written;
       },
       {{"d88cut", 1, {}},
        {"d88info", 1, {"d88info: cannot open socket.d88: it is a socket, not an image file"}},
        {"d88info_sectors", 1, {}},
        {"d88info_set", 1, {}},
        {"d88info_beside", 1, {}},
        {"d88merge", 1, {"d88merge: cannot open socket.d88: it is a socket, not an image file"}}}});
  all.push_back({"folder_empty",
                 kEveryProgram,
                 [](const Folder& f) {
                   // The folder is made directly, since Folder::write makes folders only on the
                   // way to a file.
                   fs::create_directory(f.path() / "empty");
                   return one("empty");
                 },
                 {{"d88cut", 1, {}},
                  {"d88info", 1, {"d88info: cannot open empty: the folder holds no file"}},
                  {"d88info_sectors", 1, {}},
                  {"d88info_set", 1, {}},
                  {"d88info_beside", 1, {}},
                  {"d88merge", 1, {"d88merge: cannot open empty: the folder holds no file"}}}});
  // The dumps lie in two subfolders, so the programs have to walk down from the operand. d88cut
  // ends with 1 on this folder, though it reads a folder of KryoFlux streams as one disk.
  all.push_back(
      {"folder_of_dumps",
       kEveryProgram,
       [](const Folder& f) {
         f.write("dumps/a/disk.d88", markedImage());
         f.write("dumps/b/notes.txt", kNote);
         // Written without a comment, the dump is 10 + 6 bytes shorter than that of td0_whole:
         // 342091, of which 0.3 leaves the 102627 in the report. 23 whole tracks and 15 sectors of
         // the next come out of it, a D88 disk of 688 + 23 * 4352 + 15 * 272 = 104864 bytes.
         f.write("dumps/b/cut.td0", d88build::teleDisk(d88build::td0TracksOf(markedDisk()), {}));
         f.cut("dumps/b/cut.td0", 0.3);
         Written written = one("dumps");
         // The reports name the files that were found, not just the folder given as the operand,
         // so their paths are listed here.
         written.names = {"dumps/a/disk.d88", "dumps/b/notes.txt", "dumps/b/cut.td0"};
         return written;
       },
       {{"d88cut", 1, {}},
        {"d88info",
         0,
         {"dumps/a/disk.d88: 348848 bytes, 1 disk",
          "dumps/b/cut.td0: 102627 bytes, TeleDisk, read as 1 D88 disk of 104864 bytes",
          "Merged disk A, from dumps/a/disk.d88, dumps/b/cut.td0"}},
        {"d88info_sectors", 0, {}},
        {"d88info_set",
         0,
         {"d88info: dumps/b/notes.txt: no disk image; passed over", "Disk A: found 2 times",
          "  dumps/a/disk.d88, disk 0: 15 of 16 files complete; marked: ADPCM",
          "  dumps/b/cut.td0, disk 0: 1 of 16 files complete; short: ADPCM, MUS100, MUS101, "
          "MUS102, MUS103, MUS104, MUS105, MUS106, MUS107, MUS108, MUS109, MUS110, MUS111, MUS112, "
          "MUS113",
          "  best copy: dumps/a/disk.d88, disk 0",
          "  d88merge -o merged.d88 dumps/a/disk.d88 dumps/b/cut.td0"}},
        {"d88info_beside",
         0,
         {"Merged disk A, from healthy.d88, dumps/a/disk.d88, dumps/b/cut.td0"}},
        {"d88merge",
         0,
         {"Disk A: from dumps/a/disk.d88, dumps/b/cut.td0",
          "    DRIVER    3072 bytes  complete; from dumps/a/disk.d88 (12 sectors)",
          "    ADPCM    57344 bytes  complete, but 4 sectors have no good copy (a read-error "
          "mark): track 31 R 7..10; from dumps/a/disk.d88 (224 sectors)",
          "    MUS100    1280 bytes  complete; from dumps/a/disk.d88 (5 sectors)",
          "    MUS103     512 bytes  complete; from dumps/a/disk.d88 (2 sectors)",
          "    MUS111     256 bytes  complete; from dumps/a/disk.d88 (1 sector)",
          "    dumps/a/disk.d88: ADPCM",
          "    dumps/b/cut.td0: ADPCM, MUS100, MUS101, MUS102, MUS103, MUS104, MUS105, MUS106, "
          "MUS107, MUS108, MUS109, MUS110, MUS111, MUS112, MUS113",
          "    C 15 H 1 R 7..10 N 1 on track 31: no good copy; kept that of dumps/a/disk.d88 (256 "
          "bytes, status 0xE0)"}}}});
  // Wrong command lines.
  all.push_back({"cut_no_operand",
                 {"d88cut"},
                 [](const Folder&) { return Written(); },
                 {{"d88cut", 1, {"Usage: " D88CUT_PATH " [d88file]"}}}});
  all.push_back({"cut_two_operands",
                 {"d88cut"},
                 [](const Folder& f) {
                   Written written = image(f, "disk.d88", markedImage());
                   // The same readable file is given twice, so it is the number of operands that
                   // is wrong and not one of them.
                   written.operands.push_back("disk.d88");
                   return written;
                 },
                 {{"d88cut", 1, {}}}});
  // No file of this name exists and no text is pinned, so the row holds d88cut to status 1 and to
  // the two language checks.
  all.push_back({"cut_unknown_option",
                 {"d88cut"},
                 [](const Folder&) { return one("--bogus"); },
                 {{"d88cut", 1, {}}}});
  // Makes the writer of a row that gives its whole command line. args is captured by value, since
  // the writer runs long after this call has returned. disk.d88 is written for each such row, so
  // where the line names it, the image itself is not what goes wrong.
  const auto line = [](std::vector<std::string> args) {
    return [args](const Folder& f) {
      f.write("disk.d88", markedImage());
      return Written{args, {}, ""};
    };
  };
  // d88info and d88merge answer a wrong command line with status 2, apart from the 1 that stands
  // for an input they cannot read. d88cut has 1 for both.
  all.push_back({"info_unknown_option",
                 {"d88info"},
                 line({"--bogus", "disk.d88"}),
                 {{"d88info", 2, {"d88info: unknown option '--bogus'", "Try 'd88info --help'."}}}});
  // --sectors exists but takes no value, and d88info calls the whole word unknown. d88merge has a
  // message of its own for the like case, --force=yes below.
  all.push_back({"info_value_to_a_flag",
                 {"d88info"},
                 line({"--sectors=1", "disk.d88"}),
                 {{"d88info", 2, {"d88info: unknown option '--sectors=1'"}}}});
  // --s begins both --sectors and --set, so the prefix does not settle on one. The message lists
  // the full options, which is why englishWords must not take --s out of --sectors.
  all.push_back({"info_ambiguous_prefix",
                 {"d88info"},
                 line({"--s", "disk.d88"}),
                 {{"d88info", 2, {"d88info: option '--s' is ambiguous: --sectors, --set"}}}});
  // --jobs stands last, so no word after it can serve as its value; disk.d88 comes earlier and
  // does not count as one.
  all.push_back({"info_missing_value",
                 {"d88info"},
                 line({"--set", "disk.d88", "--jobs"}),
                 {{"d88info", 2, {"d88info: option '--jobs' needs a number of threads"}}}});
  // 0 is a number but no usable count of threads, and the message quotes it as it was given.
  all.push_back({"info_wrong_value",
                 {"d88info"},
                 line({"--set", "-j", "0", "disk.d88"}),
                 {{"d88info", 2, {"d88info: invalid number of threads '0'"}}}});
  // An option but no image. The usage line begins with the path the program was run by, so the
  // expected text is put together from D88INFO_PATH.
  all.push_back({"info_no_operand",
                 {"d88info"},
                 line({"--sectors"}),
                 {{"d88info", 2, {"Usage: " D88INFO_PATH " [--sectors] IMAGE"}}}});
  // This label adds no arguments, so -o is part of the line. Everything but the first word is in
  // order, which leaves the unknown option as the one thing to report.
  all.push_back({"merge_unknown_option",
                 {"d88merge_as_given"},
                 line({"--bogus", "-o", "out.d88", "disk.d88"}),
                 {{"d88merge_as_given",
                   2,
                   {"d88merge: unknown option '--bogus'", "Try 'd88merge --help'."}}}});
  // The option stands at the end of the line, like --jobs above. d88merge words this the same way
  // for an option whatever the value is for: "needs a value".
  all.push_back({"merge_missing_value",
                 {"d88merge_as_given"},
                 line({"disk.d88", "--output"}),
                 {{"d88merge_as_given", 2, {"d88merge: option '--output' needs a value"}}}});
  all.push_back({"merge_value_to_a_flag",
                 {"d88merge_as_given"},
                 line({"--force=yes", "-o", "out.d88", "disk.d88"}),
                 {{"d88merge_as_given", 2, {"d88merge: option '--force' takes no value"}}}});
  // The label d88merge would add -o merged.d88 by itself, and the lack of an output could not
  // arise.
  all.push_back({"merge_no_output",
                 {"d88merge_as_given"},
                 line({"disk.d88"}),
                 {{"d88merge_as_given", 2, {"d88merge: no output file given (-o OUTPUT)"}}}});
  all.push_back({"merge_no_input",
                 {"d88merge_as_given"},
                 line({"-o", "out.d88"}),
                 {{"d88merge_as_given", 2, {"d88merge: no input image given"}}}});
  // Two different names, so neither can be taken as a mere repetition of the other.
  all.push_back({"merge_two_outputs",
                 {"d88merge_as_given"},
                 line({"-o", "out.d88", "-o", "again.d88", "disk.d88"}),
                 {{"d88merge_as_given", 2, {"d88merge: more than one output file given"}}}});
  // The empty word counts as a name that was given, so the message is not the one for a line
  // without -o. namesOf drops this operand again.
  all.push_back({"merge_empty_output",
                 {"d88merge_as_given"},
                 line({"-o", "", "disk.d88"}),
                 {{"d88merge_as_given", 2, {"d88merge: the output file name is empty"}}}});
  // The command line is well formed, so the status is 1 and not 2. The output is also an input,
  // and writing it would destroy what is being read.
  all.push_back({"merge_output_exists",
                 {"d88merge_as_given"},
                 line({"-o", "disk.d88", "disk.d88"}),
                 {{"d88merge_as_given", 1, {"d88merge: disk.d88: is an input; not replaced"}}}});
  return all;
}

// The words a Japanese line may hold in ASCII besides numbers, single
// letters (C, H, R, N, disk A) and the names of the run: the formats' names
// and the names of their blocks and fields, units, and the abbreviations a
// Japanese user reads as they are.
const char* const kKeptWords[] = {
    // Formats of images and their parts: TeleDisk's signatures, KryoFlux's
    // blocks and the keys of its KFInfo.
    "ImageDisk", "TeleDisk", "SuperCard", "Pro", "HxC", "HFE", "KryoFlux", "SCP", "IMD", "TD", "td",
    "KFInfo", "StreamInfo", "StreamEnd", "EOF", "sck", "ick", "raw", "MFM", "FM", "CRC", "ID",
    // Formats of archives, and a kind of file.
    "zip", "ZIP", "lzh", "LZH", "LHa", "LHA", "tar", "cab", "cpio", "ISO", "gzip", "xz", "FIFO",
    // Units.
    "rpm", "tpi", "ns", "Hz", "kbps", "KB", "KiB", "MiB", "GiB",
    // The names the programs' help gives what a command line holds.
    "IMAGE", "INPUT", "OUTPUT", "ARCHIVE", "ENTRY"};

// The names a run's output may hold: the operands and the names the input
// gave, the files of the set and what the fixture writes, and the system's
// own error texts.
std::vector<std::string> namesOf(const Written& written, const Program& program) {
  std::vector<std::string> names = written.operands;
  // A usage line begins with the path the program was run by, and the folders in that path may
  // hold plain words.
  names.push_back(program.path);
  names.insert(names.end(), written.names.begin(), written.names.end());
  names.insert(names.end(), {"healthy.d88", "merged.d88", "out.d88", "again.d88"});
  for (int disk = 0; disk < diskset::kDiskLabelCount; ++disk) {
    // A label without a cut list has no files, and the pointer could not be followed in the next
    // line.
    if (diskset::kDiskLabels[disk].cutList == nullptr) continue;
    diskset::forEachCut(*diskset::kDiskLabels[disk].cutList,
                        [&](const diskset::FileCut& cut) { names.push_back(cut.name); });
  }
  // Covers the texts of error numbers 1 to 133 in this process's language. A message that a
  // program passes on from the system, such as "No such file or directory", is then taken out as
  // one phrase.
  for (int error = 1; error < 134; ++error) names.push_back(std::strerror(error));
  // The longest first, so that no shorter name breaks a longer one.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  // An empty name has to go: englishWords would find it at the same place again and again, put in
  // a space each time and not come to an end. merge_empty_output does bring one, as an operand.
  names.erase(std::remove(names.begin(), names.end(), std::string()), names.end());
  return names;
}

// d88cut's recognition lines ("Disk A (...)", "cutting ... NAME") and its
// usage line are the same bytes in every locale.
bool fixedLineOfD88cut(const std::string& line) {
  // rfind with a start of 0 can match at the beginning of the line and nowhere else, which makes
  // it a test for a prefix.
  return line.rfind("Disk ", 0) == 0 || line.rfind("cutting ... ", 0) == 0 ||
         line.rfind("Usage: ", 0) == 0;
}

// The English words in `line`: ASCII words of two letters or more outside
// double quotes (what a file holds), options (a word after '-'), `names` and
// kKeptWords.
std::vector<std::string> englishWords(std::string line, const std::vector<std::string>& names) {
  // The names go out first, since some hold plain words that the scan below would count, such as
  // notes.txt. The order matters: taking disk.d88 out of dumps/a/disk.d88 before the full path
  // would leave "dumps" behind.
  for (const std::string& name : names) {
    // An option given (--s) is an option where it stands, not a name to take
    // out of a longer one (--sectors).
    if (name[0] == '-') continue;
    for (std::size_t at = line.find(name); at != std::string::npos; at = line.find(name, at)) {
      // A space, not nothing, takes the name's place, so the text on either side cannot grow
      // together into a new word. The search goes on from that same position, which now holds the
      // space.
      line.replace(at, name.size(), " ");
    }
  }
  std::vector<std::string> words;
  bool quoted = false;
  bool option = false;
  std::string word;
  // One step past the end, with c as a space, so a word that ends the line is closed and judged
  // like the others.
  for (std::size_t i = 0; i <= line.size(); ++i) {
    const char c = i < line.size() ? line[i] : ' ';
    // A dash continues a word but cannot begin one: out-of-band is one word, while the dashes of
    // --bogus are passed with the word still empty. In the C locale the bytes of Japanese UTF-8
    // text are not alphanumeric and end a word as a space does. The cast keeps them from reaching
    // isalnum as negative values.
    if (std::isalnum(static_cast<unsigned char>(c)) || (c == '-' && !word.empty())) {
      // Decided at the first character and then kept for the whole word: in --set it is the dash
      // before the s that counts.
      if (word.empty()) option = i > 0 && line[i - 1] == '-';
      word += c;
      continue;
    }
    // A word passes inside quotes, as an option, as a single letter such as C or H, with a digit
    // in it (0xE0, MUS101, D88) or from the list. Where two separators meet the word is empty and
    // passes by its length.
    const bool kept =
        quoted || option || word.size() < 2 ||
        std::any_of(word.begin(), word.end(),
                    [](char d) { return std::isdigit(static_cast<unsigned char>(d)); }) ||
        std::find(std::begin(kKeptWords), std::end(kKeptWords), word) != std::end(kKeptWords);
    if (!kept) words.push_back(word);
    word.clear();
    // Switched after the word has been judged, so a word that touches the closing quote still
    // counts as quoted and one before an opening quote does not. The state starts anew with each
    // line.
    if (c == '"') quoted = !quoted;
  }
  return words;
}

// Each line of `text` that holds an English word, with its words.
std::string linesWithEnglish(const std::string& stream, const std::string& text,
                             const std::vector<std::string>& names, bool d88cut) {
  // The result serves as the failure message and is empty when nothing was found, so the caller
  // can test it and print it as it is. The stream's name goes in front of each line.
  std::ostringstream found;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // The fixed lines are allowed to d88cut alone; the same words from another program are judged
    // like any other line.
    if (d88cut && fixedLineOfD88cut(line)) continue;
    const std::vector<std::string> words = englishWords(line, names);
    if (words.empty()) continue;
    found << "  " << stream << ": " << line << "\n    English:";
    for (const std::string& w : words) found << " " << w;
    found << "\n";
  }
  return found.str();
}

// The check itself on lines of each kind: what it must pass and what it must
// find.
TEST(EnglishWordsOfOurs, AreFoundOutsideNamesQuotesOptionsAndSystemTexts) {
  // Goes through namesOf as a run does, so the cases also cover what that puts on the list: the
  // device path, the archive entry and the system's text must all vanish before the words are
  // counted.
  const Written written = {{"disk.td0", "/dev/null"}, {"cut.lzh:disk.d88"}, ""};
  const std::vector<std::string> names = namesOf(written, program("d88info"));
  const struct {
    std::string line;
    std::vector<std::string> words;
  } cases[] = {
      {"disk.td0: 342107 バイト、TeleDisk、1 枚の D88 ディスク（348848 バイト）として読みました",
       {}},
      {"  コメント: \"dumped by hand\"", {}},
      {"d88info: disk.td0 を開けません: No such file or directory", {}},
      {"'d88info --help' で使い方を確かめてください。", {}},
      {"    MUS101    1024 バイト  ディスクにセクター C 22 H 1 R 3 N 1 がありません", {}},
      {"  名前:   \"sz\\x81\\x88\"、ステータス 0xE0", {}},
      {"d88info: cut.lzh:disk.d88: エントリーを読めません（Bad lzh data）。読み飛ばします",
       {"Bad", "data"}},
      {"d88info: /dev/null を開けません: it is a character device, not an image file",
       {"it", "is", "character", "device", "not", "an", "image", "file"}},
      {"  ストリーム: 24 faults more", {"faults", "more"}},
      {"d88merge: unknown option '--bogus'", {"unknown", "option"}},
  };
  // The words must come in the order of the line. In "Bad lzh data" the middle word is on the kept
  // list and is not expected; in the device case the lone "a" is too short to count.
  for (const auto& c : cases) EXPECT_EQ(englishWords(c.line, names), c.words) << c.line;
}

// The locales the runs take, built once for every test of this build with
// localedef (the C library's own are seldom all installed), or empty when
// they cannot be built.
std::string builtLocales() {
  // The place is fixed when the test is built, so the locales outlast one process and the next
  // finds them ready.
  const fs::path place = INPUT_LANGUAGE_LOCALES;
  // Both locales must have their LC_CTYPE file. Where the en_US source is not installed that one
  // is not built, and the function returns an empty string even though the Japanese locale was
  // made.
  const auto complete = [](const fs::path& folder) {
    return fs::exists(folder / "ja_JP.UTF-8" / "LC_CTYPE") &&
           fs::exists(folder / "en_US.UTF-8" / "LC_CTYPE");
  };
  if (complete(place)) return place.string();
  // Built under a name with the process id, so tests that run at the same time do not write into
  // one folder. The removal clears what an earlier process with the same id may have left.
  const fs::path mine = place.string() + "." + std::to_string(::getpid());
  fs::remove_all(mine);
  if (!testing_support::buildJapaneseLocales(mine, {{"ja_JP.UTF-8", "UTF-8"}})) return "";
  if (fs::exists("/usr/share/i18n/locales/en_US")) {
    // Any status but 0 counts as a failed build below, so the option quiets a class of warnings
    // that should not decide it.
    const std::string command = "localedef --no-warnings=ascii -i en_US -f UTF-8 '" +
                                (mine / "en_US.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return "";
  }
  // Another test may have put its own in place first: either serves.
  std::error_code error;
  // The finished folder appears in one step, so another process sees it whole or not at all. Where
  // `place` already holds files the rename fails; the error goes into the variable instead of an
  // exception, and the next line clears the spare copy. After a rename that worked there is
  // nothing left to remove.
  fs::rename(mine, place, error);
  fs::remove_all(mine, error);
  // Judged again whoever filled the place, so the answer does not depend on which process came
  // first.
  return complete(place) ? place.string() : "";
}

// One program on one input: the test's parameter.
struct Run {
  // Pointers and not copies: the rows are in a static table in runs() and the programs in
  // kPrograms, so both outlive the tests.
  const Input* input;
  const Program* program;
  const English* english;  // nullptr when the table has none
};

// "imd_cut_short_d88info_sectors"
std::string nameOf(const Run& run) {
  // gtest wants parameter names that are unique and made of letters, digits and underscores. The
  // pair meets that as long as the names of the rows and the labels do.
  return std::string(run.input->name) + "_" + run.program->label;
}

// gtest finds this by the argument's type when it prints a parameter. Without it a message would
// show the bytes of three pointers.
void PrintTo(const Run& run, std::ostream* out) { *out << nameOf(run); }

std::vector<Run> runs() {
  // Static, so the rows are built once and keep their addresses until the program ends. Every Run
  // points into this vector, which must not grow after this line.
  static const std::vector<Input> table = inputs();
  std::vector<Run> all;
  for (const Input& input : table) {
    for (const char* label : input.programs) {
      // Stays null when the row has no entry for the label. That is caught later, by the assertion
      // in EveryEnglishLocaleGivesTheBytesOfNoLocale, so the failure carries the name of the row
      // and the program.
      const English* english = nullptr;
      for (const English& e : input.english) {
        // Compared as text, since both sides are char pointers and equal labels need not share an
        // address.
        if (std::string(e.program) == label) english = &e;
      }
      all.push_back({&input, &program(label), english});
    }
  }
  return all;
}

// One program on one input. SetUp writes the input once into work_, and runIn gives each run a
// folder of links to it, so a test can compare several runs that start from the same files.
class InputLanguage : public ::testing::TestWithParam<Run> {
 protected:
  void SetUp() override {
    // The locales come first, so a skip here leaves before any input is written. GTEST_SKIP
    // returns from SetUp, and gtest then does not run the test's body.
    locales_ = builtLocales();
    if (locales_.empty()) {
      GTEST_SKIP() << "the runs in Japanese and English locales need them built with localedef "
                      "from the sources in /usr/share/i18n/locales: install the Debian package "
                      "locales";
    }
    work_ = dir_.path() / "work";
    fs::create_directory(work_);
    const Folder folder(work_);
    // Written for each row, as the label d88info_beside names this file before the operands. It is
    // disk A without marks, the second copy that lets the merged verdicts appear.
    folder.write("healthy.d88", d88build::serialiseImage({testing_support::setDisk(0, 1)}));
    written_ = GetParam().input->write(folder);
    // A row that needs a tool the machine lacks gives its reason here and is skipped, not failed.
    if (!written_.skip.empty()) GTEST_SKIP() << written_.skip;
  }

  // The run in a fresh copy of the folder with LANG `lang` (unset when empty),
  // no other locale variable set.
  RunResult runIn(const std::string& lang) {
    const Program& program = *GetParam().program;
    // Takes out the variables that could outweigh or add to LANG: LC_ALL stands above it,
    // LC_MESSAGES and LC_CTYPE replace it for their part, and LANGUAGE can change which
    // translations are looked up.
    std::vector<std::string> command = {"-u",       "LC_ALL", "-u",       "LC_MESSAGES", "-u",
                                        "LC_CTYPE", "-u",     "LANGUAGE", "-u",          "LANG"};
    if (!lang.empty()) command.push_back("LANG=" + lang);
    // Set in the run without LANG as well, so the reference run differs from the others in LANG
    // alone.
    command.push_back("LOCPATH=" + locales_);
    command.push_back(program.path);
    // The label's own arguments come before the operands: d88merge gets -o merged.d88 ahead of its
    // inputs, and d88info_beside reads healthy.d88 first.
    command.insert(command.end(), program.before.begin(), program.before.end());
    command.insert(command.end(), written_.operands.begin(), written_.operands.end());
    // What a run wrote (d88cut's files, d88merge's image) is not there for the next.
    const fs::path folder = dir_.path() / ("run" + std::to_string(++runs_));
    // The counter gives each run a new name. create_directory does not fail on a folder that is
    // already there, so with one name the files of an earlier run would be mixed in without a
    // word.
    fs::create_directory(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(work_)) {
      // Links spare a copy of captures of many megabytes. Only the top level is linked, so a
      // folder such as streams is shared as a whole, while new files land in the run's own folder.
      // A program that wrote through a link would change the input for the next run.
      fs::create_symlink(entry.path(), folder / entry.path().filename());
    }
    // The limit of 60 seconds ends a program that hangs, for one on a FIFO or a device without an
    // end, and the test goes on to judge the run.
    return testing_support::runProgram("/usr/bin/env", command, folder, "timeout 60 ");
  }

  // Holds work and the folders run1, run2 and so on, side by side, so a run does not see the
  // folder of another.
  testing_support::ScopedTempDir dir_;
  fs::path work_;
  std::string locales_;
  Written written_;
  int runs_ = 0;
};

TEST_P(InputLanguage, AJapaneseRunHoldsNoEnglishWordOfOurs) {
  const RunResult japanese = runIn("ja_JP.UTF-8");
  const RunResult english = runIn("");
  // The exit status must not depend on the language. The English run is made for this line alone;
  // its text is checked by the other test.
  EXPECT_EQ(japanese.status, english.status) << japanese.err;
  // The names come from the input as it was written, so a file or entry name in a Japanese line is
  // not counted as an English word.
  const std::vector<std::string> names = namesOf(written_, *GetParam().program);
  const bool d88cut = std::string(GetParam().program->label) == "d88cut";
  // Both streams are searched before the check, so one failure lists all the lines with English in
  // the run.
  const std::string found = linesWithEnglish("stdout", japanese.out, names, d88cut) +
                            linesWithEnglish("stderr", japanese.err, names, d88cut);
  EXPECT_TRUE(found.empty()) << "lines with English in ja_JP.UTF-8:\n" << found;
}

// `text` with each disk's name line of d88info's report left out: a name
// written in Shift_JIS reads as written where the locale's text holds it.
std::string withoutDiskNames(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // One past the newline, or the end of the text where there is none. start therefore moves on
    // in each round, and a last line without a newline keeps its form.
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    // The line is replaced by a fixed one and not dropped, so a report with one name line more or
    // fewer still differs. The prefix takes in the opening quote, and a line without it is
    // compared as it is.
    out += line.rfind("  name:   \"", 0) == 0 ? "  name:\n" : line;
    start = end;
  }
  return out;
}

TEST_P(InputLanguage, EveryEnglishLocaleGivesTheBytesOfNoLocale) {
  const RunResult none = runIn("");
  for (const char* lang : {"C", "C.UTF-8", "en_US.UTF-8"}) {
    SCOPED_TRACE(lang);
    const RunResult run = runIn(lang);
    // In the C locale the bytes must be equal throughout, names included. In the two UTF-8 locales
    // the name lines are levelled on both sides, since there the codeset decides how a name is
    // shown.
    if (std::string(lang) == "C") {
      EXPECT_EQ(run.out, none.out);
    } else {
      EXPECT_EQ(withoutDiskNames(run.out), withoutDiskNames(none.out));
    }
    EXPECT_EQ(run.err, none.err);
    EXPECT_EQ(run.status, none.status);
  }
  const English* english = GetParam().english;
  // An assertion that ends the test, since the lines below go through the pointer.
  ASSERT_NE(english, nullptr) << "the table pins no English run of this program on this input";
  EXPECT_EQ(none.status, english->status) << none.err;
  // The lines of both streams go into one set, so a pinned line may come from either and its place
  // does not matter. A line printed twice is held once, which is why a count of 1 is right for it
  // too.
  std::set<std::string> lines;
  for (const std::string& text : {none.out, none.err}) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.insert(line);
  }
  for (const std::string& line : english->lines) {
    // The message shows at most 6000 bytes of stdout and 3000 of stderr, since a report with
    // --sectors lists every record and can be very long.
    EXPECT_EQ(lines.count(line), 1u) << "no line \"" << line << "\" in:\n"
                                     << none.out.substr(0, 6000) << none.err.substr(0, 3000);
  }
}

// gtest hands over the parameter with its index. The index is left out of the name, so a new row
// does not rename the tests after it.
std::string runName(const ::testing::TestParamInfo<Run>& info) { return nameOf(info.param); }

// Runs both TEST_P bodies for each pair of row and label: a row with six programs gives twelve
// tests.
INSTANTIATE_TEST_SUITE_P(EveryInput, InputLanguage, ::testing::ValuesIn(runs()), runName);

}  // namespace
