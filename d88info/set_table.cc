/*
 * Prints a table with an entry for each row of diskset::kDiskLabels, then the command that would
 * merge the copies, then a tally of what was read. printSetTable takes one overview of the reads
 * and walks it beside the label rows, handing each found disk to printDisk, which prints its
 * copies, the best of them and the outlook of a merge. The overview refers to inputs and images by
 * index, so it must be used with the same `reads` it was made from. Each case of a line has a full
 * format string of its own, whose arguments must keep that string's order.
 */
#include "d88info/set_table.h"

#include <string>

#include "cli/console.h"
#include "diskset/catalogue.h"
#include "text/finding.h"
#include "text/names.h"

namespace d88info {

namespace {

// Only a name in the suggested command: nothing here creates or checks such a file.
constexpr const char* kMergedName = "merged.d88";

// File names as a list, joined as the reader's language joins them.
text::List namesOf(const std::vector<std::string>& names) { return text::List{names}; }

// The line of a copy with complete files that hold rebuilt sectors, named after
// the rest.
void printCopyWithRebuilt(const std::string& where, int disk, const collection::CopyPlace& place,
                          std::FILE* out) {
  const text::List shortFiles = namesOf(place.shortFiles);
  const text::List markedFiles = namesOf(place.markedFiles);
  const text::List rebuiltFiles = namesOf(place.rebuiltFiles);
  const int complete = place.complete;
  const int files = static_cast<int>(place.copy->files.size());
  // The wording follows from which lists are empty, not from comparing `complete` with `files`.
  // With 5 files, `complete` at 4, one short file and none marked, the line reads "4 of 5 files
  // complete; short: ...; rebuilt: ...".
  if (place.shortFiles.empty() && place.markedFiles.empty()) {
    cli::printMessage(out, "  %s, disk %d: complete; rebuilt: %s\n", where.c_str(), disk,
                      rebuiltFiles);
  } else if (place.markedFiles.empty()) {
    cli::printMessage(out, "  %s, disk %d: %d of %d files complete; short: %s; rebuilt: %s\n",
                      where.c_str(), disk, complete, files, shortFiles, rebuiltFiles);
  } else if (place.shortFiles.empty()) {
    cli::printMessage(out, "  %s, disk %d: %d of %d files complete; marked: %s; rebuilt: %s\n",
                      where.c_str(), disk, complete, files, markedFiles, rebuiltFiles);
  } else {
    cli::printMessage(out,
                      "  %s, disk %d: %d of %d files complete; short: %s; marked: %s; rebuilt: "
                      "%s\n",
                      where.c_str(), disk, complete, files, shortFiles, markedFiles, rebuiltFiles);
  }
}

void printCopy(const collection::InputRead& read, const collection::CopyPlace& place,
               std::FILE* out) {
  const std::string where = text::printableName(read.images[place.image].name);
  const int disk = static_cast<int>(place.copy->disk);
  // Copies with rebuilt files leave here, so the four formats below need not mention them.
  if (!place.rebuiltFiles.empty()) {
    printCopyWithRebuilt(where, disk, place, out);
    return;
  }
  const std::vector<std::string>& shortFiles = place.shortFiles;
  const std::vector<std::string>& markedFiles = place.markedFiles;
  const int complete = place.complete;
  const int files = static_cast<int>(place.copy->files.size());
  if (shortFiles.empty() && markedFiles.empty()) {
    cli::printMessage(out, "  %s, disk %d: complete\n", where.c_str(), disk);
  } else if (markedFiles.empty()) {
    cli::printMessage(out, "  %s, disk %d: %d of %d files complete; short: %s\n", where.c_str(),
                      disk, complete, files, namesOf(shortFiles));
  } else if (shortFiles.empty()) {
    cli::printMessage(out, "  %s, disk %d: %d of %d files complete; marked: %s\n", where.c_str(),
                      disk, complete, files, namesOf(markedFiles));
  } else {
    cli::printMessage(out, "  %s, disk %d: %d of %d files complete; short: %s; marked: %s\n",
                      where.c_str(), disk, complete, files, namesOf(shortFiles),
                      namesOf(markedFiles));
  }
}

// The line of a merged file some of whose sectors have rebuilt good copies alone.
void printMergedWithRebuilt(const collection::MergedFileOutlook& file, std::FILE* out) {
  // The counts are narrowed to int to match the %d of the formats.
  const char* name = file.name.c_str();
  const int length = static_cast<int>(file.length);
  const int missing = static_cast<int>(file.withoutGoodCopy);
  const int sectors = static_cast<int>(file.sectors);
  const int differ = static_cast<int>(file.disagreeing);
  const int rebuilt = static_cast<int>(file.rebuilt);
  // Missing and differing sectors choose the format independently of each other. With 2 of 12
  // sectors missing, none differing and 3 rebuilt, the line reads "no good copy of 2 of 12
  // sectors; 3 rebuilt".
  if (missing == 0 && differ == 0) {
    cli::printMessage(out, "    %-7s %6d bytes  complete; %d of %d sectors rebuilt\n", name, length,
                      rebuilt, sectors);
  } else if (missing == 0) {
    cli::printMessage(out,
                      "    %-7s %6d bytes  complete; good copies differ in %d of %d sectors; %d "
                      "rebuilt\n",
                      name, length, differ, sectors, rebuilt);
  } else if (differ == 0) {
    cli::printMessage(out, "    %-7s %6d bytes  no good copy of %d of %d sectors; %d rebuilt\n",
                      name, length, missing, sectors, rebuilt);
  } else {
    cli::printMessage(out,
                      "    %-7s %6d bytes  no good copy of %d of %d sectors; good copies differ "
                      "in %d; %d rebuilt\n",
                      name, length, missing, sectors, differ, rebuilt);
  }
}

// Prints the outlook of one merged file. A file is called complete when no sector lacks a good
// copy, even if good copies disagree; the disagreement is then added to the same line.
void printMergedFile(const collection::MergedFileOutlook& file, std::FILE* out) {
  if (file.rebuilt > 0) {
    printMergedWithRebuilt(file, out);
    return;
  }
  const char* name = file.name.c_str();
  const int length = static_cast<int>(file.length);
  const int missing = static_cast<int>(file.withoutGoodCopy);
  const int sectors = static_cast<int>(file.sectors);
  const int differ = static_cast<int>(file.disagreeing);
  if (missing == 0 && differ == 0) {
    cli::printMessage(out, "    %-7s %6d bytes  complete\n", name, length);
  } else if (missing == 0) {
    // Here `differ` comes before `sectors`, while the last format below states the total with the
    // missing sectors and gives `differ` last, without a total.
    cli::printMessage(out, "    %-7s %6d bytes  complete; good copies differ in %d of %d sectors\n",
                      name, length, differ, sectors);
  } else if (differ == 0) {
    cli::printMessage(out, "    %-7s %6d bytes  no good copy of %d of %d sectors\n", name, length,
                      missing, sectors);
  } else {
    cli::printMessage(out,
                      "    %-7s %6d bytes  no good copy of %d of %d sectors; good copies differ "
                      "in %d\n",
                      name, length, missing, sectors, differ);
  }
}

// Prints all that is known of one disk that was found. disk.places must not be empty, because the
// best copy is looked up in it without a check.
void printDisk(const std::vector<collection::InputRead>& reads, const collection::DiskOutlook& disk,
               std::FILE* out) {
  const char letter = diskset::kDiskLabels[disk.row].letter;
  const int copies = static_cast<int>(disk.places.size());
  if (copies == 1) {
    cli::printMessage(out, "Disk %c: found once\n", letter);
  } else {
    cli::printMessage(out, "Disk %c: found %d times\n", letter, copies);
  }
  for (const collection::CopyPlace& place : disk.places) printCopy(reads[place.input], place, out);
  // disk.best indexes disk.places, not `reads`; the input and image of the best copy are then
  // reached through that place.
  const collection::CopyPlace& best = disk.places[disk.best];
  cli::printMessage(out, "  best copy: %s, disk %d\n",
                    text::printableName(reads[best.input].images[best.image].name).c_str(),
                    static_cast<int>(best.copy->disk));
  // A disk can be found and still offer no merged files, so this case gets a line of its own
  // instead of a heading with nothing under it.
  if (disk.merged.empty()) {
    cli::printMessage(out, "  a merge of every copy: no files\n");
    return;
  }
  cli::printMessage(out, "  a merge of every copy gives:\n");
  for (const collection::MergedFileOutlook& file : disk.merged) printMergedFile(file, out);
}

// The disks of `reads` whose labels miss row `row`'s by a byte or two: read as
// no disk of the set, and so in no merge.
void printNearMisses(const std::vector<collection::InputRead>& reads, std::int32_t row,
                     std::FILE* out) {
  for (const collection::InputRead& read : reads) {
    for (const collection::ImageRead& image : read.images) {
      for (const diskset::DiskNearMiss& near : image.nearMisses) {
        // Rows are compared by address, so a near miss matches only if its row points into
        // diskset::kDiskLabels itself; a copy of the row would not match. As the caller passes one
        // row at a time, each near miss is printed under the disk it resembles.
        if (near.miss.row != &diskset::kDiskLabels[row]) continue;
        cli::printMessage(out, "  %s: %s; not merged\n", text::printableName(image.name).c_str(),
                          diskset::nearMissFinding(near.disk, near.miss));
      }
    }
  }
}

// The argument d88merge takes for the input `path`: never one it would read as
// an option.
std::string mergeArgument(const std::string& path) {
  // "-a.d88" becomes "./-a.d88", which names the same file without a leading dash. The prefix goes
  // on before the quoting, as quotes are gone by the time a program sees its arguments. The test
  // for an empty path must come first, since front() needs a character.
  return collection::shellQuoted(!path.empty() && path.front() == '-' ? "./" + path : path);
}

}  // namespace

void printSetTable(const std::vector<collection::InputRead>& reads, std::FILE* out) {
  const collection::SetOverview overview = collection::overviewOf(reads);
  std::size_t next = 0;
  for (std::int32_t row = 0; row < diskset::kDiskLabelCount; ++row) {
    // `next` moves on only when a row matches, so overview.disks must be in rising order of row
    // with no row twice. With disks at rows 0 and 2, row 1 prints "not found" and `next` waits at
    // the second disk. An entry out of order would hold it there, and every later row would be
    // printed as not found.
    if (next < overview.disks.size() && overview.disks[next].row == row) {
      printDisk(reads, overview.disks[next++], out);
    } else {
      cli::printMessage(out, "Disk %c: not found\n", diskset::kDiskLabels[row].letter);
    }
    // Printed for found and missing disks alike, so a "not found" line can be followed by the disk
    // that nearly matched.
    printNearMisses(reads, row, out);
  }
  if (overview.disks.empty()) {
    cli::printMessage(out, "\nNo disk of the set is found: there is nothing to merge.\n");
  } else {
    std::string command = std::string("d88merge -o ") + kMergedName;
    // mergeInputs holds indexes into `reads`, and the arguments keep its order.
    for (std::size_t input : overview.mergeInputs) {
      command += ' ';
      command += mergeArgument(reads[input].path);
    }
    // The command goes in as an argument of %s, so a percent sign in a path is not taken for a
    // conversion.
    cli::printMessage(out, "\nThe merge of every copy is built by:\n  %s\n", command.c_str());
  }
  int images = 0;
  int others = 0;
  int noImage = 0;
  int unreadable = 0;
  for (const collection::InputRead& read : reads) {
    // One input can hold several images and also files that are none, so the tallies can add up to
    // more than the files read. An input with three images, one of them without disks of the set,
    // and one file that is no image counts as 1 read, 2 images, 1 other and 1 passed over.
    switch (read.kind) {
      case collection::InputRead::Kind::kImages:
        for (const collection::ImageRead& image : read.images) {
          // The conditional picks which counter to raise. An image with near misses but no disk of
          // the set counts among the others.
          ++(image.disks.empty() ? others : images);
        }
        noImage += static_cast<int>(read.noImage.size());
        // Entries left out for the budget are counted as unreadable too.
        unreadable += static_cast<int>(read.unreadable.size() + read.overBudget.size());
        break;
      case collection::InputRead::Kind::kNoImage: ++noImage; break;
      case collection::InputRead::Kind::kUnreadable: ++unreadable; break;
    }
  }
  cli::printMessage(out,
                    "\nFiles read: %d; images with disks of the set: %d; other images: %d; "
                    "passed over, no disk image: %d; unreadable: %d\n",
                    static_cast<int>(reads.size()), images, others, noImage, unreadable);
}

}  // namespace d88info
