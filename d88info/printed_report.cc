#include "d88info/printed_report.h"

#include "cli/console.h"
#include "messages/language.h"

namespace d88info {

namespace {

// Writes `text` a line at a time, as a report printed line by line reaches the
// stream: a write that fails leaves the rest in the stream's buffer, so that
// the last flush fails too and names the cause.
void writeLines(const std::string& text, std::FILE* out) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    std::fwrite(text.data() + start, 1, end - start, out);
    start = end;
  }
}

bool isAscii(const std::string& text) {
  for (const char ch : text) {
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  return true;
}

}  // namespace

bool printOpenedImage(const char* path, report::OpenedImage& opened,
                      const report::ReportOptions& options, std::FILE* out) {
  // Disk names as they were written, in UTF-8 like the Japanese; where the
  // console cannot show them, the report with their bytes beyond ASCII as \xNN.
  report::ReportOptions inEnglish = options;
  inEnglish.language = messages::Language::kEnglish;
  inEnglish.decodeShiftJis = cli::shiftJisToUtf8;
  std::string english;
  const bool unreadable = report::reportOpenedImage(path, opened, inEnglish, &english);
  std::string plain;
  if (!isAscii(english)) {
    inEnglish.decodeShiftJis = nullptr;
    report::reportOpenedImage(path, opened, inEnglish, &plain);
  }
  if (messages::userLanguage() == messages::Language::kEnglish) {
    if (plain.empty()) {
      writeLines(english, out);
    } else {
      cli::writeText(out, plain.c_str(), english.c_str());
    }
    return unreadable;
  }
  report::ReportOptions inJapanese = options;
  inJapanese.language = messages::Language::kJapanese;
  inJapanese.decodeShiftJis = cli::shiftJisToUtf8;
  std::string japanese;
  report::reportOpenedImage(path, opened, inJapanese, &japanese);
  cli::writeMessage(out, plain.empty() ? english.c_str() : plain.c_str(), japanese.c_str());
  return unreadable;
}

bool printImage(const char* path, const report::ReportOptions& options, std::FILE* out,
                text::Finding* error, bool* unreadable) {
  report::OpenedImage opened;
  if (!report::openImage(path, &opened, error)) return false;
  *unreadable = printOpenedImage(path, opened, options, out);
  return true;
}

}  // namespace d88info
