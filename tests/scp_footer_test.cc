// The SCP reader on captures ending in an extension footer: the version and
// the other fields it holds, and footers that do not fit.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>

#include "d88/byte_source.h"
#include "d88/d88_format.h"
#include "flux/capture_reader.h"
#include "testimages/d88_builder.h"
#include "testimages/flux_writer.h"

namespace {

using d88build::Bytes;

// The source lives only for this call, so the tests look at the returned capture after the source
// is gone.
flux::Capture readScp(const Bytes& bytes) {
  d88::MemorySource source(bytes.data(), bytes.size());
  return flux::readScp(source);
}

// The four version bytes differ from one another, as do the texts and the two times, so a reader
// that swaps two fields fails the comparison.
fluxbuild::FluxOptions withFooter() {
  fluxbuild::FluxOptions options;
  options.revolutions = 2;
  fluxbuild::ScpFooter& footer = options.scpFooter;
  footer.write = true;
  footer.applicationVersion = 0x17;
  footer.hardwareVersion = 0x10;
  footer.firmwareVersion = 0x15;
  footer.formatRevision = 0x24;
  footer.manufacturer = "Maker";
  footer.model = "DRIVE-5X";
  footer.serial = "0042";
  footer.creator = "someone";
  footer.application = "Test Writer";
  footer.comments = "disk A";
  footer.created = 1700000000;
  footer.modified = 1700000600;
  return options;
}

// Built once and shared by all the tests. A test that changes bytes takes its own copy first, or
// the change would show up in the tests that run after it.
const Bytes& capture() {
  static const Bytes bytes = fluxbuild::writeScp(d88build::standardDisk(3, 1), withFooter());
  return bytes;
}

// Where the footer's fields lie, counted from the file's end.
constexpr std::size_t kFooterSize = 0x30;
// The footer begins with six 4-byte offsets, one for each text, numbered 0 to 5. Text 5 has its
// offset at size - 48 + 20 = size - 28. The place is counted from the end, so `bytes` must still
// have its full length.
std::size_t textOffsetAt(const Bytes& bytes, int text) {
  return bytes.size() - kFooterSize + 4 * text;
}

// Writes the lowest byte first, the order in which decodeLe32 reads it back. The four bytes from
// `at` must lie inside `bytes`; nothing here checks that.
void putLe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(ScpFooter, AHeaderOfVersion0TakesItsVersionFromTheFooter) {
  const Bytes& bytes = capture();
  ASSERT_EQ(bytes[3], 0);            // the header's version
  ASSERT_EQ(bytes[8] & 0x20, 0x20);  // its footer flag
  // The footer's last bytes, literally: the versions, then "FPCS".
  const Bytes tail(bytes.end() - 8, bytes.end());
  EXPECT_EQ(tail, (Bytes{0x17, 0x10, 0x15, 0x24, 'F', 'P', 'C', 'S'}));

  const flux::Capture capture = readScp(bytes);
  ASSERT_EQ(capture.status, flux::CaptureStatus::kDecoded);
  const flux::CaptureReport& report = capture.report;
  // This is the footer's formatRevision, not its applicationVersion of 0x17.
  EXPECT_EQ(report.version, 0x24);
  EXPECT_TRUE(report.versionFromFooter);
  EXPECT_TRUE(report.checksumGood);
  const flux::CaptureFooter& footer = report.footer;
  EXPECT_TRUE(footer.present);
  EXPECT_EQ(footer.applicationVersion, 0x17);
  EXPECT_EQ(footer.hardwareVersion, 0x10);
  EXPECT_EQ(footer.firmwareVersion, 0x15);
  EXPECT_EQ(footer.formatRevision, 0x24);
  EXPECT_EQ(footer.manufacturer, "Maker");
  EXPECT_EQ(footer.model, "DRIVE-5X");
  EXPECT_EQ(footer.serial, "0042");
  EXPECT_EQ(footer.creator, "someone");
  EXPECT_EQ(footer.application, "Test Writer");
  EXPECT_EQ(footer.comments, "disk A");
  EXPECT_EQ(footer.created, 1700000000);
  EXPECT_EQ(footer.modified, 1700000600);
  EXPECT_EQ(capture.disk.tracks[0].size(), 16u);
}

TEST(ScpFooter, AVersionInTheHeaderStands) {
  Bytes bytes = capture();
  // With a version in the header the footer's 0x24 no longer decides, though the footer is still
  // read and reported.
  bytes[3] = 0x22;
  const flux::Capture capture = readScp(bytes);
  EXPECT_EQ(capture.report.version, 0x22);
  EXPECT_FALSE(capture.report.versionFromFooter);
  EXPECT_TRUE(capture.report.footer.present);
}

// One way to damage the footer, with what the reader should still report. `apply` changes the
// bytes in place and keeps their count, so offsets counted from the end stay right.
struct FooterFault {
  const char* name;
  void (*apply)(Bytes&);
  bool present;                             // the footer is still read
  const char* model;                        // the model read (text 1)
  const char* comments;                     // the comments read (text 5)
  const char* application = "Test Writer";  // text 4
};

// GoogleTest finds this by its name and prints the case's name in a failure instead of the raw
// bytes of the struct.
void PrintTo(const FooterFault& fault, std::ostream* out) { *out << fault.name; }

// A bad offset or length empties just the text it belongs to, while the footer stays present. Only
// the last case, without the signature, loses the footer as a whole.
const FooterFault kFooterFaults[] = {
    {"a text past the file's end",
     [](Bytes& b) { putLe32(b, textOffsetAt(b, 1), static_cast<std::uint32_t>(b.size()) + 4); },
     true, "", "disk A"},
    {"a text inside the header", [](Bytes& b) { putLe32(b, textOffsetAt(b, 1), 0x20); }, true, "",
     "disk A"},
    {"a text inside the footer",
     [](Bytes& b) { putLe32(b, textOffsetAt(b, 1), static_cast<std::uint32_t>(b.size() - 8)); },
     true, "", "disk A"},
    {"a text longer than the room before the footer",
     [](Bytes& b) {
       // The offset leads to a 2-byte length with the characters after it. Setting both bytes to
       // 0xFF claims 65535 characters, far more than lie before the footer.
       const std::uint32_t at = d88::decodeLe32(b.data() + textOffsetAt(b, 5));
       b[at] = 0xFF;
       b[at + 1] = 0xFF;
     },
     true, "DRIVE-5X", ""},
    {"a text of bytes that are no text",
     [](Bytes& b) {
       const std::uint32_t at = d88::decodeLe32(b.data() + textOffsetAt(b, 1));
       // The characters start 2 bytes in, after the length, so this replaces the D and the R of
       // "DRIVE-5X". Each byte that is no text is read as one question mark and the rest of the
       // text is kept.
       b[at + 2] = 0x07;
       b[at + 3] = 0xE8;
     },
     true,
     "?"
     "?IVE-5X",
     "disk A"},
    {"every text offset 0",
     [](Bytes& b) {
       // An offset of 0 means there is no such text, so all of them are empty while the footer and
       // its version remain.
       for (int k = 0; k < 6; ++k) putLe32(b, textOffsetAt(b, k), 0);
     },
     true, "", "", ""},
    {"no signature", [](Bytes& b) { b[b.size() - 1] = 'X'; }, false, "", "", ""},
};

class ScpFooterFaults : public ::testing::TestWithParam<FooterFault> {};

TEST_P(ScpFooterFaults, AFooterThatDoesNotFitLosesOnlyWhatDoesNotFit) {
  const FooterFault& fault = GetParam();
  Bytes bytes = capture();
  fault.apply(bytes);
  const flux::Capture capture = readScp(bytes);
  ASSERT_EQ(capture.status, flux::CaptureStatus::kDecoded);
  // Damage to the footer must not cost any track data: the track keeps its 16 sectors in every
  // case.
  EXPECT_EQ(capture.disk.tracks[0].size(), 16u);
  const flux::CaptureFooter& footer = capture.report.footer;
  EXPECT_EQ(footer.present, fault.present);
  EXPECT_EQ(footer.model, fault.model);
  EXPECT_EQ(footer.comments, fault.comments);
  EXPECT_EQ(footer.application, fault.application);
  // Without a footer the version falls back to the header's own, which is 0 in this capture.
  EXPECT_EQ(capture.report.version, fault.present ? 0x24 : 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, ScpFooterFaults, ::testing::ValuesIn(kFooterFaults),
                         [](const ::testing::TestParamInfo<FooterFault>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and wants each to be unique. "no signature" becomes
                           // "nosignature"; two cases that differ only in spaces or punctuation
                           // would collide.
                           std::string name;
                           for (const char* p = info.param.name; *p != '\0'; ++p) {
                             // isalnum is undefined for a negative char, hence the cast.
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

TEST(ScpFooter, ACaptureCutInItsFooterOrTextsIsReadWithoutOne) {
  const Bytes& whole = capture();
  // Text 0 is the first one written, so its offset marks where the track data ends. The cuts run
  // from there, with no texts at all, up to one byte short of the whole file.
  const std::size_t textsAt = d88::decodeLe32(whole.data() + textOffsetAt(whole, 0));
  for (std::size_t size = textsAt; size < whole.size(); ++size) {
    SCOPED_TRACE("cut to " + std::to_string(size) + " bytes");
    const flux::Capture capture = readScp(Bytes(whole.begin(), whole.begin() + size));
    ASSERT_EQ(capture.status, flux::CaptureStatus::kDecoded);
    EXPECT_FALSE(capture.report.footer.present);
    EXPECT_EQ(capture.report.version, 0);
    EXPECT_EQ(capture.disk.tracks[0].size(), 16u);
  }
}

}  // namespace
