/*
 * Writes test archives by running external programs, and prepares the disk images that go into
 * them. A table row supplies the program, its leading options and the suffix, which writeArchive
 * joins into one command run inside the target directory. toolPresent can be asked beforehand, and
 * noTool words the reason when the answer is false. writeDemoDisks runs the image maker twice,
 * cuts both results with splitDisks and returns bare file names, the form writeArchive takes.
 */
#include "tests/archive_support.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#if defined(_WIN32)
#include <windows.h>
#endif

namespace testing_support {

namespace fs = std::filesystem;

// clang-format off
const std::vector<ArchiveKind> kArchiveKinds = {
    {"zip",       "zip",    "zip",              ".zip",     {"-q", "-X"},                     false, "zip"},
    {"lzh",       "jlha",   "jlha-utils",       ".lzh",     {"aq"},                           false, "lha"},
    {"7z",        "7z",     "p7zip-full",       ".7z",      {"a", "-bd", "-bso0"},            false, "7-Zip"},
    {"bsdtar_7z", "bsdtar", "libarchive-tools", ".7z",      {"--format", "7zip", "-cf"},      false, "7-Zip"},
    {"tar",       "bsdtar", "libarchive-tools", ".tar",     {"-cf"},                          false, "tar"},
    {"tar_gz",    "bsdtar", "libarchive-tools", ".tar.gz",  {"-czf"},                         false, "tar (gzip)"},
    {"tar_bz2",   "bsdtar", "libarchive-tools", ".tar.bz2", {"-cjf"},                         false, "tar (bzip2)"},
    {"tar_xz",    "bsdtar", "libarchive-tools", ".tar.xz",  {"-cJf"},                         false, "tar (xz)"},
    {"cpio",      "bsdtar", "libarchive-tools", ".cpio",    {"--format", "newc", "-cf"},      false, "cpio"},
    {"iso9660",   "bsdtar", "libarchive-tools", ".iso",     {"--format", "iso9660", "-cf"},   false, "ISO 9660"},
    {"gzip",      "gzip",   "gzip",             ".gz",      {"-k", "-n"},                     true,  "gzip"},
    {"bzip2",     "bzip2",  "bzip2",            ".bz2",     {"-k"},                           true,  "bzip2"},
    {"xz",        "xz",     "xz-utils",         ".xz",      {"-k"},                           true,  "xz"},
    {"lzma",      "lzma",   "xz-utils",         ".lzma",    {"-k"},                           true,  "lzma"},
};
// clang-format on

void PrintTo(const ArchiveKind& kind, std::ostream* out) { *out << kind.name; }

// The reference points into kArchiveKinds itself, so it lasts as long as the table. An unknown
// name throws.
const ArchiveKind& archiveKind(const std::string& name) {
  for (const ArchiveKind& kind : kArchiveKinds) {
    if (name == kind.name) return kind;
  }
  throw std::invalid_argument("no archive kind " + name);
}

bool toolPresent(const std::string& tool) {
#if defined(_WIN32)
  // A Windows program, TOOL.exe, on PATH, or under wine the host's TOOL, which
  // runProgram runs through the host's sh (wine's cmd runs no host program).
  char found[MAX_PATH];
  const DWORD length = SearchPathA(nullptr, tool.c_str(), ".exe", MAX_PATH, found, nullptr);
  // SearchPathA returns 0 when it finds nothing and the size it needs when the buffer is too
  // small, so a path was found just for a length between the two.
  return (length > 0 && length < MAX_PATH) || !hostProgram(tool).empty();
#else
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
#endif
}

std::string noTool(const ArchiveKind& kind) {
  return std::string("writing a ") + kind.name + " archive needs the program " + kind.tool +
         ": install the Debian package " + kind.debianPackage;
}

std::string writeArchive(const ArchiveKind& kind, const fs::path& dir, const std::string& archive,
                         const std::vector<std::string>& files, std::string* why) {
  std::vector<std::string> args = kind.options;
  std::string written = archive;
  if (kind.singleFile) {
    // at(0) throws when files is empty. With gzip, A.d88 becomes A.d88.gz.
    written = files.at(0) + kind.suffix;
  } else {
    // The archive's name must follow the options at once, because -cf and its like take the next
    // argument as the output file.
    args.push_back(archive);
  }
  args.insert(args.end(), files.begin(), files.end());
  const RunResult run = runProgram(kind.tool, args, dir);
  const fs::path path = dir / written;
  // A zero status is not enough: the expected file must exist too. *why is set on this path alone.
  if (run.status != 0 || !fs::exists(path)) {
    *why =
        std::string(kind.tool) + " exited " + std::to_string(run.status) + ": " + run.out + run.err;
    return std::string();
  }
  return path.string();
}

std::vector<Bytes> splitDisks(const Bytes& image) {
  constexpr std::size_t kDiskSizeOffset = 0x1C;
  std::vector<Bytes> disks;
  for (std::size_t at = 0; at + kDiskSizeOffset + 4 <= image.size();) {
    const std::uint8_t* size = image.data() + at + kDiskSizeOffset;
    // The size is little-endian and counts the whole disk, header included: B0 02 00 00 is 0x2B0,
    // or 688 bytes.
    const std::size_t bytes =
        static_cast<std::size_t>(size[0]) | static_cast<std::size_t>(size[1]) << 8 |
        static_cast<std::size_t>(size[2]) << 16 | static_cast<std::size_t>(size[3]) << 24;
    // A size of 0 would never advance the loop, and one larger than what is left would copy past
    // the end. Disks already cut are kept; the rest of the image is dropped.
    if (bytes == 0 || bytes > image.size() - at) break;
    disks.emplace_back(image.begin() + static_cast<std::ptrdiff_t>(at),
                       image.begin() + static_cast<std::ptrdiff_t>(at + bytes));
    at += bytes;
  }
  return disks;
}

std::vector<std::string> writeDemoDisks(const fs::path& dir) {
  // Both runs write a file called demo.d88, so the undamaged one gets a directory of its own.
  const fs::path scratch = dir / "demo-scratch";
  fs::create_directory(scratch);
  const RunResult whole = runProgram(MAKE_DEMO_IMAGE_PATH, {"demo.d88"}, scratch);
  const RunResult damaged = runProgram(MAKE_DEMO_IMAGE_PATH, {"--damaged", "demo.d88"}, dir);
  std::vector<Bytes> disks = splitDisks(readFile((scratch / "demo.d88").string()));
  const std::vector<Bytes> damagedDisks = splitDisks(readFile((dir / "demo.d88").string()));
  fs::remove_all(scratch);
  fs::remove(dir / "demo.d88");
  // The fixed count also guards damagedDisks[0] below, which needs at least one disk.
  if (whole.status != 0 || damaged.status != 0 || disks.size() != 5 || damagedDisks.size() != 5) {
    return {};
  }
  std::vector<std::string> names;
  for (std::size_t i = 0; i < disks.size(); ++i) {
    names.push_back(std::string(1, static_cast<char>('A' + i)) + ".d88");
    writeBytes((dir / names.back()).string(), disks[i]);
  }
  names.push_back("damaged.d88");
  writeBytes((dir / names.back()).string(), damagedDisks[0]);
  return names;
}

}  // namespace testing_support
