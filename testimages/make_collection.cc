// Writes a synthetic collection of dumps into a folder, as a collector keeps
// them: the set's five disks many times over, whole and damaged, among far more
// images of other disks, in nested folders and in zip, 7z and lzh archives,
// beside files that are no image. The same seed gives the same bytes.
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "diskset/catalogue.h"
#include "testimages/collection_archives.h"
#include "testimages/collection_images.h"
#include "testimages/tool_command_line.h"

namespace {

using collbuild::ArchiveKind;
using collbuild::Kind;
using collbuild::MadeFile;
using collbuild::Rng;

// The help repeats figures that the constants below hold (2,000 images by default, 30 at least),
// so a change to one needs the other changed by hand.
const toolcli::Tool kTool = {
    "make_collection", "FOLDER [IMAGES [SEED]]",
    "Writes into FOLDER (new, or empty) a made-up collection of IMAGES disk images\n"
    "(2,000 by default, about 700 MB; at least 30) for timing d88info over many\n"
    "files: copies of make_demo_image's five disks, whole, as one image and\n"
    "damaged (marked, missing, short, differing, deleted and duplicate sectors,\n"
    "cut short, the label misread), images of other disks (other labels, blank,\n"
    "other geometries), a few dumps in the other formats, some files that are no\n"
    "image, in nested folders and in zip and 7z archives, and lzh archives when\n"
    "jlha is on PATH. The same SEED (a number, 1 by default) gives the same bytes.\n"
    "It prints what it wrote.\n"
    "\n"
    "  --list      also list every file written: its path (ARCHIVE:ENTRY inside an\n"
    "              archive), what it is, and of what disk\n"
    "  -h, --help  print this help\n"
    "  --          end of the options: a FOLDER may then begin with -\n"};

constexpr int kDefaultImages = 2000;
// Low enough for small runs, yet it must cover the least counts planKinds sets for each kind of
// image. The refusal in parseOptions spells out this number and kMostImages as text.
constexpr int kFewestImages = 30;
constexpr int kMostImages = 100000;
constexpr int kDeepestFolder = 6;

// One folder of the tree. Entry 0 of the list is the collection's folder itself, with an empty
// path and depth 0; a parent comes before its children.
struct Folder {
  std::string path;  // relative to the collection's folder; "" is the folder itself
  int depth = 0;
};

// Grows a random tree of `count` folders, the collection's own included: folder k hangs under one
// picked from the k folders made before it.
std::vector<Folder> makeFolders(int count, Rng& rng) {
  static const char* const kWords[] = {
      "games",  "utilities",  "backup",       "old",   "2019",  "archive",     "misc",
      "ゲーム", "未整理",     "バックアップ", "dumps", "pc",    "from_friend", "disk images",
      "sets",   "new folder", "整理済み",     "work",  "tools", "copies"};
  std::vector<Folder> folders = {{"", 0}};
  for (int k = 1; k < count; ++k) {
    const Folder* parent = &folders[static_cast<std::size_t>(rng.below(k))];
    // A parent already at the greatest depth is drawn again, so no folder lies deeper than
    // kDeepestFolder. The loop can end because folder 0, at depth 0, is among the candidates.
    while (parent->depth >= kDeepestFolder) {
      parent = &folders[static_cast<std::size_t>(rng.below(k))];
    }
    // The number k makes each name unique even when the same word is drawn twice under one parent.
    const std::string name =
        std::string(kWords[rng.below(sizeof kWords / sizeof kWords[0])]) + " " + std::to_string(k);
    // The new folder is built in full from `parent` before the list grows; growing may move the
    // elements, so `parent` must not be used after this line.
    folders.push_back({parent->path.empty() ? name : parent->path + "/" + name, parent->depth + 1});
  }
  return folders;
}

// The kinds of the collection's files, shuffled: IMAGES images, then a share of
// files that are no image.
std::vector<Kind> planKinds(int images, Rng& rng) {
  // Each kind gets a share with a floor, so that small collections still show it. For 2,000
  // images: 120 set copies, 20 five-disk images, 80 blank disks and 100 of other geometries.
  std::map<Kind, int> counts;
  counts[Kind::kSetCopy] = std::max(5, images * 6 / 100);
  counts[Kind::kSetImage] = std::max(1, images / 100);
  counts[Kind::kDamagedCopy] = std::max(collbuild::kHarmCount, images * 8 / 100);
  // A multiple of the format count, so taking the formats in turn gives each one equally often.
  counts[Kind::kDump] = collbuild::kDumpFormatCount * std::max(1, images / 1000);
  counts[Kind::kBlankDisk] = std::max(2, images * 4 / 100);
  counts[Kind::kOtherGeometry] = std::max(3, images * 5 / 100);
  int others = images;
  // Other disks fill what is left of `images`, so the sum must be taken before kOtherDisk and
  // kNotImage enter the map. The remainder must not be negative: at 30 images the floors take 5 +
  // 1 + 2 + 3 = 11, leaving 19 to hold one damaged copy for each harm and one dump for each
  // format.
  for (const auto& [kind, count] : counts) others -= count;
  counts[Kind::kOtherDisk] = others;
  // These come on top of the images: 2,000 images bring 50 such files, 2,050 in all.
  counts[Kind::kNotImage] = std::max(3, images / 40);
  std::vector<Kind> kinds;
  for (const auto& [kind, count] : counts) kinds.insert(kinds.end(), count, kind);
  // A Fisher-Yates shuffle: each place from the last down swaps with one at or before it. The list
  // starts in the map's key order, so the result depends on the generator alone.
  for (std::size_t i = kinds.size() - 1; i > 0; --i) {
    std::swap(kinds[i], kinds[static_cast<std::size_t>(rng.below(static_cast<int>(i) + 1))]);
  }
  return kinds;
}

// What was written, for the summary.
struct Tally {
  // Images count wherever they lie, inside archives too; files that are no image are left out of
  // both numbers.
  int images = 0, imagesInArchives = 0;
  std::map<Kind, int> kinds;
  // By disk of the set, A to E. A five-disk image adds one to every entry of setCopies.
  int setCopies[5] = {}, damagedCopies[5] = {};
  // Indexed by the Kind's number: how often each detail text occurred. The map keeps the texts
  // sorted for the summary.
  std::map<std::string, int> details[collbuild::kKindCount];
  std::map<ArchiveKind, int> archives, archiveEntries;
  // Files as they lie in the folders: loose ones and archives, not the entries inside archives.
  // `bytes` counts the same files.
  int files = 0;
  long long bytes = 0;
  std::vector<std::string> list;  // with --list: one line a file
};

// Puts a comma wherever the digits still to come are a multiple of three: in 1234567 before the 2
// (six left) and the 5 (three left), giving 1,234,567. It expects a value from 0 up, as a minus
// sign would count as a digit.
std::string withSeparators(long long value) {
  std::string digits = std::to_string(value), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string detailList(const std::map<std::string, int>& details) {
  std::string out;
  for (const auto& [detail, count] : details) {
    out += (out.empty() ? "" : ", ") + detail + " " + std::to_string(count);
  }
  return out;
}

void printSummary(const std::string& folder, const Tally& t, const std::vector<Folder>& folders,
                  bool lzh) {
  int deepest = 0;
  for (const Folder& f : folders) deepest = std::max(deepest, f.depth);
  std::printf("make_collection: wrote %s\n", folder.c_str());
  std::printf("  files: %d, %s bytes, in %d folders up to %d deep\n", t.files,
              withSeparators(t.bytes).c_str(), static_cast<int>(folders.size()), deepest);
  std::printf("  images: %d (%d loose, %d in archives)\n", t.images, t.images - t.imagesInArchives,
              t.imagesInArchives);
  std::printf("  disks of the set, complete (copies, five-disk images, dumps):");
  for (int row = 0; row < 5; ++row) std::printf(" %c %d", 'A' + row, t.setCopies[row]);
  // The tally is const and may lack a kind, so each lookup checks count() before at(), which would
  // throw on a missing key.
  std::printf("\n  damaged copies: %d (",
              t.kinds.count(Kind::kDamagedCopy) ? t.kinds.at(Kind::kDamagedCopy) : 0);
  for (int row = 0; row < 5; ++row)
    std::printf("%s%c %d", row ? " " : "", 'A' + row, t.damagedCopies[row]);
  std::printf("): %s\n", detailList(t.details[static_cast<int>(Kind::kDamagedCopy)]).c_str());
  static const struct {
    Kind kind;
    const char* what;
  } kLines[] = {{Kind::kSetCopy, "copies of one disk of the set"},
                {Kind::kSetImage, "images of the five disks"},
                {Kind::kDump, "dumps of the set's disks in other formats"},
                {Kind::kOtherDisk, "images of other disks"},
                {Kind::kBlankDisk, "blank disks"},
                {Kind::kOtherGeometry, "disks of other geometries"},
                {Kind::kNotImage, "files that are no image"}};
  for (const auto& line : kLines) {
    const int count = t.kinds.count(line.kind) ? t.kinds.at(line.kind) : 0;
    std::printf("  %s: %d (%s)\n", line.what, count,
                detailList(t.details[static_cast<int>(line.kind)]).c_str());
  }
  std::printf("  archives:");
  for (const ArchiveKind kind : {ArchiveKind::kZip, ArchiveKind::kSevenZip, ArchiveKind::kLzh}) {
    const int count = t.archives.count(kind) ? t.archives.at(kind) : 0;
    const int entries = t.archiveEntries.count(kind) ? t.archiveEntries.at(kind) : 0;
    // The + 1 skips the extension's leading dot.
    std::printf(" %s %d (%d entries)", collbuild::archiveExtension(kind) + 1, count, entries);
  }
  std::printf("\n");
  if (!lzh) std::printf("  no lzh archive: jlha is not on PATH\n");
}

// What the listing says a file is.
std::string describe(const MadeFile& file) {
  // Indexed by the Kind's number, so the texts must stay in the order of that enumeration.
  static const char* const kWhat[collbuild::kKindCount] = {
      "copy of one disk", "the five disks", "damaged copy", "other disk",
      "blank disk",       "other geometry", "dump",         "no image"};
  std::string what = kWhat[static_cast<int>(file.kind)];
  // A setDisk below 0 marks a file that belongs to no disk of the set.
  if (file.setDisk >= 0 && file.kind != Kind::kSetCopy) {
    what += std::string(" of disk ") + static_cast<char>('A' + file.setDisk);
  }
  return what + ": " + file.detail;
}

// Enters one made file in the tally. `place` is its path, or ARCHIVE:ENTRY inside an archive. Set
// copies, dumps and damaged copies must have a setDisk from 0 to 4, as it indexes the arrays here.
void count(Tally& t, const MadeFile& file, const std::string& place, bool inArchive, bool list) {
  if (list) t.list.push_back(place + "\t" + describe(file));
  ++t.kinds[file.kind];
  ++t.details[static_cast<int>(file.kind)][file.detail];
  if (file.kind != Kind::kNotImage) {
    ++t.images;
    if (inArchive) ++t.imagesInArchives;
  }
  if (file.kind == Kind::kSetCopy || file.kind == Kind::kDump) ++t.setCopies[file.setDisk];
  if (file.kind == Kind::kSetImage) {
    for (int& copies : t.setCopies) ++copies;
  }
  if (file.kind == Kind::kDamagedCopy) ++t.damagedCopies[file.setDisk];
  // An entry adds nothing to files and bytes here; writeArchive adds its archive once, with the
  // size it has on disk.
  if (!inArchive) {
    ++t.files;
    t.bytes += static_cast<long long>(file.bytes.size());
  }
}

// `index` is the file's number among its own kind, not in the whole list, so the choices below
// cycle evenly: set copy 7 is of disk 7 % 5 = 2, which is C.
MadeFile makeFile(Kind kind, int index, Rng& rng) {
  switch (kind) {
    case Kind::kSetCopy: return collbuild::setCopy(index % 5, rng);
    case Kind::kSetImage: return collbuild::setImage(rng);
    case Kind::kDamagedCopy:
      // The harm changes with each copy and the disk only after a full round of harms. The first
      // kHarmCount copies are thus all of disk A, one for each harm, and planKinds makes at least
      // that many.
      return collbuild::damagedCopy(index / collbuild::kHarmCount % 5,
                                    static_cast<collbuild::Harm>(index % collbuild::kHarmCount),
                                    rng);
    case Kind::kDump:
      return collbuild::setDump(index % 5, index % collbuild::kDumpFormatCount, rng);
    case Kind::kOtherDisk: return collbuild::otherDisk(rng);
    case Kind::kBlankDisk: return collbuild::blankDisk(rng);
    case Kind::kOtherGeometry: return collbuild::otherGeometry(rng);
    case Kind::kNotImage: break;
  }
  return collbuild::notImage(rng);
}

// True for an empty text. The cast matters where char is signed: the bytes of a multi-byte UTF-8
// character would otherwise be negative and pass the test.
bool isAscii(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

namespace fs = std::filesystem;

struct Options {
  fs::path root;
  std::string folder;  // as given, for the summary
  int images = kDefaultImages;
  int seed = 1;
  bool list = false;
};

// The options from the command line, or the status to exit with.
int parseOptions(int argc, char** argv, Options* options) {
  std::vector<std::string> operands;
  const int parsed = toolcli::parse(kTool, argc, argv, {{"--list", &options->list}}, &operands);
  if (parsed >= 0) return parsed;
  if (operands.empty() || operands.size() > 3) {
    return toolcli::refuse(kTool,
                           "give the FOLDER, and the number of IMAGES and the SEED if wanted");
  }
  if (operands.size() >= 2 &&
      !toolcli::parseCount(operands[1], kFewestImages, kMostImages, &options->images)) {
    return toolcli::refuse(kTool, "IMAGES is a number from 30 to 100000, not " + operands[1]);
  }
  if (operands.size() == 3 && !toolcli::parseCount(operands[2], 0, 2147483647, &options->seed)) {
    return toolcli::refuse(kTool, "SEED is a number, not " + operands[2]);
  }
  options->folder = operands[0];
  options->root = operands[0];
  std::error_code error;
  // A folder that does not exist yet is accepted, and makeFolderTree creates it. is_empty gives
  // false when it fails, so a folder that cannot be read is refused here as well.
  if (fs::exists(options->root, error) && !fs::is_empty(options->root, error)) {
    return toolcli::refuse(kTool, operands[0] + " is not empty");
  }
  return -1;
}

// Writes the collection: its folders, its archives and then its loose files,
// each step drawing on one plan's random numbers in the same order.
class CollectionWriter {
 public:
  // Keeps a reference to the options, which must outlive the writer.
  explicit CollectionWriter(const Options& options)
      : options_(options), plan_(static_cast<std::uint64_t>(options.seed)) {}

  int write() {
    // The folders, the kinds and then the places draw on plan_ in turn, so moving or adding a draw
    // changes the collection a seed gives. For 2,000 images this makes 133 folders.
    folders_ = makeFolders(std::max(8, options_.images / 15), plan_);
    if (!makeFolderTree()) return toolcli::kWriteFailed;
    kinds_ = planKinds(options_.images, plan_);
    numberEachKind();
    lzh_ = collbuild::lzhWriterFound();
    if (!writeArchives() || !writeLooseFiles()) return toolcli::kWriteFailed;
    printSummary(options_.folder, tally_, folders_, lzh_);
    for (const std::string& line : tally_.list) std::printf("%s\n", line.c_str());
    return toolcli::kDone;
  }

 private:
  bool makeFolderTree() {
    std::error_code error;
    for (const Folder& folder : folders_) {
      const fs::path path = options_.root / fs::u8path(folder.path);
      // An existing folder is no error here. The first entry's empty path stands for the root, so
      // that is made too.
      fs::create_directories(path, error);
      if (error) {
        std::fprintf(stderr, "%s: cannot make the folder %s: %s\n", kTool.name,
                     path.string().c_str(), error.message().c_str());
        return false;
      }
    }
    return true;
  }

  // Each file's place among the files of its kind, which picks the disk of a
  // copy, the harm of a damaged one and the format of a dump in turn.
  void numberEachKind() {
    ordinals_.resize(kinds_.size());
    std::map<Kind, int> seen;
    // The count before the increment is the number: for kinds X, Y, X the ordinals are 0, 0, 1.
    for (std::size_t i = 0; i < kinds_.size(); ++i) ordinals_[i] = seen[kinds_[i]]++;
  }

  // A place in a folder picked at random, relative to the collection's folder.
  std::string placeIn(const std::string& name) {
    const Folder& folder =
        folders_[static_cast<std::size_t>(plan_.below(static_cast<int>(folders_.size())))];
    return folder.path.empty() ? name : folder.path + "/" + name;
  }

  // Gives each file a generator of its own, seeded from the seed and its index, so its bytes
  // depend neither on plan_ nor on whether it goes into an archive. With seed 1, file 5 starts
  // from 1000003 + 5 = 1000008. The factor exceeds the largest possible index, so no two pairs of
  // seed and index give the same sum.
  MadeFile fileFor(std::size_t index) const {
    Rng mix(static_cast<std::uint64_t>(options_.seed) * 1000003u + index);
    Rng rng(mix.next());
    return makeFile(kinds_[index], ordinals_[index], rng);
  }

  static std::string nameOf(const std::string& stem, const std::string& extension,
                            std::size_t index) {
    char number[24];
    // At least four digits: 7 gives -0007 and 12345 gives -12345. As the index is unique in the
    // collection, two files cannot end up with the same name in one folder or archive.
    std::snprintf(number, sizeof number, "-%04zu", index);
    return stem + number + extension;
  }

  // The archives hold the first files of the shuffled list, a few each.
  bool writeArchives() {
    static const ArchiveKind kTurns[] = {ArchiveKind::kLzh, ArchiveKind::kZip,
                                         ArchiveKind::kSevenZip, ArchiveKind::kLzh,
                                         ArchiveKind::kZip};
    static const char* const kArchiveStems[] = {"set",      "dumps",     "disks",
                                                "ゲーム集", "old disks", "from_friend"};
    // At least three, so that the first three turns bring one archive of each kind when lzh can be
    // written; 2,000 images make 33.
    const int archives = std::max(3, options_.images / 60);
    for (int k = 0; k < archives && next_ < kinds_.size(); ++k) {
      ArchiveKind kind = kTurns[k % 5];
      if (kind == ArchiveKind::kLzh && !lzh_) kind = ArchiveKind::kZip;
      // From 2 to 8 files; the last archive may get fewer if the list runs out.
      const int size = 2 + plan_.below(7);
      const std::string place = placeIn(std::string(kArchiveStems[plan_.below(6)]) + "-" +
                                        std::to_string(k) + collbuild::archiveExtension(kind));
      if (!writeArchive(kind, size, place)) return false;
    }
    return true;
  }

  // The archive `place` of `kind`, holding the next `size` files.
  bool writeArchive(ArchiveKind kind, int size, const std::string& place) {
    const fs::path path = options_.root / fs::u8path(place);
    std::vector<collbuild::ArchiveEntry> entries;
    // next_ moves on with each file taken, so the next archive, and at last writeLooseFiles, goes
    // on where this one stops.
    for (int j = 0; j < size && next_ < kinds_.size(); ++j, ++next_) {
      MadeFile file = fileFor(next_);
      // jlha is given the names as they are: only ASCII ones reach the archive intact.
      const bool ascii = kind != ArchiveKind::kLzh || isAscii(file.stem);
      std::string name = nameOf(ascii ? file.stem : "file", file.extension, next_);
      // Drawn for every entry, whatever the archive's kind, which keeps later draws in step.
      if (plan_.chance(40)) name = "disks/" + name;
      count(tally_, file, place + ":" + name, true, options_.list);
      entries.push_back({name, std::move(file.bytes)});
    }
    std::string why;
    if (!collbuild::writeArchive(kind, path.string(), entries,
                                 (options_.root / ".scratch").string(), &why)) {
      std::fprintf(stderr, "%s: cannot write %s: %s\n", kTool.name, path.string().c_str(),
                   why.c_str());
      return false;
    }
    ++tally_.archives[kind];
    tally_.archiveEntries[kind] += static_cast<int>(entries.size());
    // The archive itself counts as one file, since count() left its entries out.
    ++tally_.files;
    std::error_code error;
    tally_.bytes += static_cast<long long>(fs::file_size(path, error));
    return true;
  }

  // The files no archive took, each in a folder of its own picking.
  bool writeLooseFiles() {
    // Starts at the first file the archives left and runs to the end of the list, so every planned
    // file is written exactly once.
    for (; next_ < kinds_.size(); ++next_) {
      const MadeFile file = fileFor(next_);
      const std::string place = placeIn(nameOf(file.stem, file.extension, next_));
      const fs::path path = options_.root / fs::u8path(place);
      if (!d88build::writeFile(path.string(), file.bytes)) {
        std::fprintf(stderr, "%s: cannot write %s\n", kTool.name, path.string().c_str());
        return false;
      }
      count(tally_, file, place, false, options_.list);
    }
    return true;
  }

  // The members are initialised in this order, options_ before plan_, which takes its seed from
  // the options.
  const Options& options_;
  Rng plan_;
  std::vector<Folder> folders_;
  std::vector<Kind> kinds_;
  std::vector<int> ordinals_;
  bool lzh_ = false;
  std::size_t next_ = 0;  // the next file of kinds_ to write
  Tally tally_;
};

}  // namespace

int main(int argc, char** argv) {
  // libarchive turns the entries' UTF-8 names into each format's own encoding
  // through the locale's: one that reads UTF-8 gives every name, whatever the user's.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  Options options;
  const int refused = parseOptions(argc, argv, &options);
  if (refused >= 0) return refused;
  return CollectionWriter(options).write();
}
