/*
 * Gives the tests disk images built in memory, scratch folders, and a way to run programs through
 * a shell with their output captured. The run functions share one routine that builds a command
 * line, sends the output to files beside the working folder, reads those back and removes them.
 * Under wine, a tool that only the host has goes to the host's sh, and its exit status comes back
 * through a file. Other helpers even out line ends before a comparison, list an image's records
 * through the reader, and find the fixtures folder or say where it was looked for.
 */
#include "tests/test_support.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>

#include "d88/d88_image.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include "text/utf16.h"

namespace testing_support {

namespace fs = std::filesystem;

// The first 13 characters are padded with asterisks, so the rest of the label starts at the same
// column in each row.
const char* const kLabels[5] = {
    "OPENING DISK*Quorvinta 2     ******* Ver 0.1", "MAIN DISK ***Quorvinta 2     ******* Ver 0.1",
    "CAMP DISK ***Quorvinta 2     ******* Ver 0.1", "MAKING DISK**Quorvinta 2     ******* Ver 0.1",
    "USER DISK ***Quorvinta 2     ******* Ver 0.1",
};

d88build::Disk setDisk(int row, int seed) {
  d88build::Disk disk = d88build::standardDisk(seed);
  // `row` indexes kLabels directly, so it must not go above 4.
  if (row >= 0) d88build::putLabel(disk, kLabels[row]);
  return disk;
}

std::int64_t standardRecordOffset(int disk, int track, int r, int trackCount) {
  // A record is a 16-byte header and 256 data bytes, 272 in all, and a track holds 16 of them,
  // 4352 bytes. `r` counts from 1: disk 0, track 1, r 3 is at 688 + 4352 + 2 * 272 = 5584.
  constexpr std::int64_t kHeader = 688, kRecord = 16 + 256, kTrack = 16 * kRecord;
  return disk * (kHeader + trackCount * kTrack) + kHeader + track * kTrack + (r - 1) * kRecord;
}

d88::ReadResult FailingSource::readAt(std::int64_t offset, void* dest, std::int64_t count) {
  if (offset < 0 || count <= 0) return d88::ReadResult();
  const std::int64_t size = static_cast<std::int64_t>(bytes_.size());
  // The end is cut to the image's size before the fault test, so a read that only runs past the
  // last byte is short and not failed. With 1000 bytes of which [300, 400) fail, 256 bytes from
  // 200 give 100 bytes and a fault, while the same count from 990 gives 10 bytes and no fault.
  std::int64_t end = std::min(offset + count, size);
  // Only bytes the image holds can fail.
  const bool fails = end > failFrom_ && offset < failTo_ && offset < size;
  if (fails) {
    // A read that starts inside the failing range ends where it starts, and so delivers nothing.
    end = std::max(offset, failFrom_);
    ++failures_;
  }
  // An offset past the image's end would make this negative; it counts as zero bytes, and `dest`
  // is left alone.
  const std::int64_t got = std::max<std::int64_t>(0, end - offset);
  if (got > 0) std::memcpy(dest, bytes_.data() + offset, static_cast<std::size_t>(got));
  return fails ? d88::failedRead(offset, got, error_) : d88::ReadResult{got, d88::ReadFault()};
}

bool openFile(d88::D88Image& image, const char* path) {
  return image.openSource(d88::FileSource::open(path)).done;
}

// The second holds 18 name characters with no NUL in the first 17 bytes.
const RealImage kRealImages[2] = {{"real-x1-2d.d88", ""},
                                  {"real-hubasic-2d.d88", "by_github_ORYZAP"}};

ScopedTempDir::ScopedTempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = base / ("d88cut-test-" + std::to_string(random()));
    std::error_code error;
    // Creating the folder is itself the test that the name is free: create_directory returns false
    // for one that exists, and the next attempt draws another name. A base folder that cannot be
    // written fails each attempt the same way and ends in the throw below.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code error;
  // Folders a test made unwritable must not survive it.
  for (auto& entry : fs::recursive_directory_iterator(path_, error)) {
    // The iterator enters a folder only when it next advances, so the rights added here come in
    // time for it to list that folder. Adding keeps the permission bits already set.
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  fs::remove_all(path_, error);
}

// A file that is absent or cannot be opened reads as empty, with no error; runOnHost and run rely
// on that. Binary mode keeps each CR LF as written, which matters to tests of line ends.
Bytes readFile(const std::string& path) {
  std::ifstream in(fs::u8path(path), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string readText(const std::string& path) {
  const Bytes bytes = readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

void writeBytes(const std::string& path, const Bytes& bytes) {
  if (!d88build::writeFile(path, bytes)) throw std::runtime_error("cannot write " + path);
}

namespace {

std::string quote(const std::string& text) {
#if defined(_WIN32)
  // Nothing is escaped here, so on Windows `text` must hold no double quote.
  return "\"" + text + "\"";
#else
  std::string quoted = "'";
  for (char ch : text) {
    if (ch == '\'') {
      // Inside single quotes sh has no escape, so the quote is closed, an escaped one is added and
      // the quoting opens again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += ch;
    }
  }
  return quoted + "'";
#endif
}

}  // namespace

namespace {

#if defined(_WIN32)
// The host's name of `path` when the tests run under wine; empty elsewhere.
std::string hostPathOf(const fs::path& path) {
  using Convert = char*(CDECL*)(LPCWSTR);
  // Only wine's kernel32 exports this function, so a null pointer also tells that the tests run on
  // Windows itself. The lookup is made once.
  static const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
  if (convert == nullptr) return std::string();
  char* name = convert(fs::absolute(path).wstring().c_str());
  if (name == nullptr) return std::string();
  const std::string out = name;
  // Wine allocates the name on the process heap and leaves it to the caller to free, after the
  // copy above is made.
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

bool isWindowsProgram(const std::string& program) {
  wchar_t found[MAX_PATH];
  const DWORD length =
      SearchPathW(nullptr, text::wideOf(program).c_str(), L".exe", MAX_PATH, found, nullptr);
  // Zero means not found; MAX_PATH or more is the size the buffer would have needed, and then
  // `found` holds no usable path.
  return length > 0 && length < MAX_PATH;
}

// The host's sh needs single quotes even in a Windows build, where quote() gives double ones.
std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

// Runs `command`, a line of the host's sh, from inside wine. A host program
// started so gives wine no handle to wait on: the script leaves its status in
// a file of its own, and the run waits for that file.
int runOnHost(const std::string& command, const fs::path& capture) {
  const fs::path status = fs::path(capture.wstring() + L".status");
  const std::string hostStatus = hostPathOf(status);
  // The status is written under another name and then renamed, so the wait below cannot find the
  // file while it is still empty. The semicolon has it written when the command fails, too.
  const std::string script = command + "; echo $? >" + shellQuoted(hostStatus + ".part") +
                             " && mv " + shellQuoted(hostStatus + ".part") + " " +
                             shellQuoted(hostStatus);
  // Passed to sh as one argument: the script holds no double quote.
  if (script.find('"') != std::string::npos) return -1;
  // Wine maps drive Z: to the host's root folder. CreateProcessW may write into its command line,
  // so the line is kept in a string that can be changed.
  std::wstring line = L"Z:\\bin\\sh -c \"" + text::wideOf(script) + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started)) {
    return -1;
  }
  if (started.hProcess != nullptr) CloseHandle(started.hProcess);
  if (started.hThread != nullptr) CloseHandle(started.hThread);
  // Polls every 10 ms, 60000 times at most, which is about ten minutes. If the file has not come
  // by then, it reads as empty and the result is -1.
  for (int waited = 0; waited < 600 * 100 && !fs::exists(status); ++waited) Sleep(10);
  const std::string text = readText(status.u8string());
  fs::remove(status);
  return text.empty() ? -1 : std::atoi(text.c_str());
}
#endif

RunResult run(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
              const std::string& shellPrefix, bool merged) {
  // Captured output goes beside the working folder, so that the folder holds
  // only what the program wrote. Runs may go on in several threads at once.
  static std::atomic<int> runs{0};
  // The atomic counter gives each run its own number, so runs that share a folder do not share
  // files: the third run in /tmp/work captures to /tmp/work.run3.out and /tmp/work.run3.err.
  const fs::path capture =
      cwd.parent_path() / fs::u8path(cwd.filename().u8string() + ".run" + std::to_string(++runs));
  const std::string outPath = capture.u8string() + ".out";
  const std::string errPath = capture.u8string() + ".err";
  RunResult result;
#if defined(_WIN32)
  // Under wine, a tool that has no Windows build is the host's, run by its sh.
  if (!isWindowsProgram(program) && !hostProgram(program).empty()) {
    std::string command = "cd " + shellQuoted(hostPathOf(cwd)) + " && " + shellPrefix +
                          shellQuoted(hostProgram(program));
    for (const std::string& arg : args) command += " " + shellQuoted(arg);
    command += " >" + shellQuoted(hostPathOf(fs::u8path(outPath))) +
               (merged ? " 2>&1" : " 2>" + shellQuoted(hostPathOf(fs::u8path(errPath))));
    result.status = runOnHost(command, capture);
  } else {
    // The /d lets cd change the drive as well as the folder.
    std::string command = "cd /d " + quote(cwd.u8string()) + " && " + shellPrefix + quote(program);
    for (const std::string& arg : args) command += " " + quote(arg);
    command += " >" + quote(outPath) + (merged ? " 2>&1" : " 2>" + quote(errPath));
    // Wide, so that a name outside the ANSI code page reaches the program whole.
    result.status = _wsystem(text::wideOf(command).c_str());
  }
#else
  // shellPrefix goes in unquoted, as shell text, so it must bring its own trailing space or
  // separator.
  std::string command = "cd " + quote(cwd.string()) + " && " + shellPrefix + quote(program);
  for (const std::string& arg : args) command += " " + quote(arg);
  // 2>&1 has to follow the redirection of stdout, because it copies where stdout points at that
  // moment; in the other order stderr would escape the file.
  command += " >" + quote(outPath) + (merged ? " 2>&1" : " 2>" + quote(errPath));
  const int raw = std::system(command.c_str());
  // std::system returns a wait status, not the exit code. A shell that did not exit normally, or
  // could not be started, gives -1.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
  result.out = readText(outPath);
  result.err = merged ? "" : readText(errPath);
  fs::remove(fs::u8path(outPath));
  // A merged run writes no such file; removing one that is absent is no error.
  fs::remove(fs::u8path(errPath));
  return result;
}

}  // namespace

std::string hostProgram(const std::string& program) {
#if defined(_WIN32)
  // Only a bare name is looked up: a path, or a name with a dot such as an .exe, gives an empty
  // result. So does a run outside wine, where drive Z: has no host name.
  if (program.empty() || program.find_first_of("/\\:.") != std::string::npos ||
      hostPathOf(fs::path(L"Z:\\")).empty()) {
    return std::string();
  }
  for (const char* folder : {"/usr/bin/", "/bin/"}) {
    std::error_code error;
    if (fs::is_regular_file(fs::u8path("Z:" + std::string(folder) + program), error)) {
      return folder + program;
    }
  }
#else
  (void)program;
#endif
  return std::string();
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const fs::path& cwd, const std::string& shellPrefix) {
  return run(program, args, cwd, shellPrefix, false);
}

RunResult runProgramMerged(const std::string& program, const std::vector<std::string>& args,
                           const fs::path& cwd) {
  return run(program, args, cwd, "", true);
}

std::string versionText(const std::string& program) {
  return program + " " + D88CUT_VERSION +
         "\n"
         "Copyright (C) 2026 The d88cut developers\n"
         "License: MIT <https://opensource.org/licenses/MIT>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

RunResult lineFeedsOnly(RunResult run) {
  for (std::string* text : {&run.out, &run.err}) {
    std::string plain;
    for (std::size_t i = 0; i < text->size(); ++i) {
      // Only a CR directly before a line feed is dropped. A lone CR stays, also as the last
      // character, and CR CR LF becomes CR LF.
      if (!((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n')) {
        plain += (*text)[i];
      }
    }
    *text = plain;
  }
  return run;
}

std::string console(const std::string& text) {
#if defined(_WIN32)
  std::string out;
  for (char ch : text) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
#else
  return text;
#endif
}

std::vector<std::string> listDir(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // The order of directory iteration is unspecified; sorting lets callers compare with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string hex(const Bytes& bytes, std::size_t limit) {
  std::ostringstream out;
  const std::size_t shown = std::min(bytes.size(), limit);
  for (std::size_t i = 0; i < shown; ++i) {
    char two[4];
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    out << two << (i + 1 < shown ? " " : "");
  }
  // The total is added only when bytes were left out: ff 00 1a with limit 2 gives "ff 00 ... (3
  // bytes)".
  if (shown < bytes.size()) out << " ... (" << bytes.size() << " bytes)";
  return out.str();
}

std::vector<ListedRecord> listTrack(const Bytes& image, int track) {
  d88::D88Image reader;
  std::vector<ListedRecord> out;
  if (!reader.openSource(std::make_unique<d88::MemorySource>(image.data(), image.size())) ||
      !reader.selectDisk(0)) {
    // An image that does not open, or has no disk 0, gives an empty list, the same as a track
    // without records.
    return out;
  }
  std::vector<d88::SectorRecord> records(d88::kMaxWalkRecords);
  const d88::TrackWalk walk = reader.walkTrack(track, records.data(), d88::kMaxWalkRecords);
  // The density byte, which the listing leaves out, from the record headers.
  std::size_t at = static_cast<std::size_t>(reader.trackOffset(track));
  for (std::int32_t i = 0; i < walk.records; ++i) {
    const d88::SectorRecord& s = records[static_cast<std::size_t>(i)];
    ListedRecord listed{s.id.c, s.id.h, s.id.r, s.id.n, image[at + 6], s.deleted, s.status, {}};
    listed.data.assign(image.begin() + static_cast<std::ptrdiff_t>(at + 16),
                       image.begin() + static_cast<std::ptrdiff_t>(at + 16 + s.dataSize));
    // `at` must keep step with the reader's records, which lie back to back: after a 256-byte
    // record at 688 the next header is at 960.
    at += 16 + s.dataSize;
    out.push_back(std::move(listed));
  }
  return out;
}

namespace {
fs::path fixturesPlace() {
  // lexically_normal resolves the ".." by text alone, so the messages below can name the folder
  // even when it does not exist: /src/d88cut gives /src/shared/fixtures.
  return (fs::path(D88CUT_SOURCE_DIR) / ".." / "shared" / "fixtures").lexically_normal();
}
}  // namespace

fs::path fixturesDir() {
  const fs::path dir = fixturesPlace();
  std::error_code error;
  return fs::is_directory(dir, error) ? dir : fs::path();
}

std::string noCaptureFixtures() {
  return "the tests on flux captures written by another program need the folder of fixtures "
         "beside the checkout, " +
         fixturesPlace().string() +
         ", which is absent; no package installs it and the source does not hold it, so there "
         "is nothing to install: these tests run where that folder stands";
}

std::string noFixtures() {
  return "the tests on real disk images need the folder of real D88 images beside the "
         "checkout, " +
         fixturesPlace().string() +
         ", which is absent; no package installs it and the source does not hold it, so there "
         "is nothing to install: these tests run where that folder stands";
}

}  // namespace testing_support
