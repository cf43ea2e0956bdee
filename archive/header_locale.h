// The character locale libarchive reads an archive's headers in.
//
// libarchive turns the names of LHA's level-0 headers into wide characters in
// the current locale (to turn DOS's folder separators round), and gives the
// archive up when they do not convert: a name in Shift_JIS, as LHA for DOS and
// Windows writes them, in the C locale. So, where the system has a UTF-8
// locale, the headers are read in it, on this thread alone, with LHA's names
// taken as CP932: they arrive in UTF-8. Windows converts through code pages
// instead: LHA's names are taken as CP932 there too, whatever the system's code
// page, and every name is asked for in UTF-8, as the programs hold names there.
#ifndef ARCHIVE_HEADER_LOCALE_H_
#define ARCHIVE_HEADER_LOCALE_H_

#include <string>

namespace archive {

// libarchive's entry, declared in the namespace its header is read into
// (libarchive_stream.cc).
namespace libarchive {
struct archive_entry;
}  // namespace libarchive

// True when LHA's names are read as CP932.
bool lhaNamesInCp932();

// The name of `entry` as the programs hold names: on Windows its wide form in
// UTF-8 (libarchive keeps names wide there, and gives no UTF-8 of them),
// elsewhere as the headers' locale gives it; empty when it has none.
std::string entryName(libarchive::archive_entry* entry);

// While one stands, this thread reads headers in the UTF-8 locale, when there
// is one.
class Utf8Headers {
 public:
  Utf8Headers();
  ~Utf8Headers();
  Utf8Headers(const Utf8Headers&) = delete;
  Utf8Headers& operator=(const Utf8Headers&) = delete;

  // True when headers are read in a UTF-8 locale.
  static bool available();

 private:
  void* previous_ = nullptr;  // the locale this thread had before, where one was set
};

}  // namespace archive

#endif  // ARCHIVE_HEADER_LOCALE_H_
