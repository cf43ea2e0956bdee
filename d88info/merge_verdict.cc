/*
 * Boils several opened images down to a text on the disks that two or more sources share. The
 * images become merge inputs, less repeated files; one merge runs over them, and its result is
 * worded in English and, when the user's language is another, in Japanese too. The inputs hold
 * pointers into the caller's images, so those must stay alive until the text is made.
 */
#include "d88info/merge_verdict.h"

#include <algorithm>
#include <memory>

#include "cli/console.h"
#include "d88/d88_image.h"
#include "d88/file_identity.h"
#include "diskset/catalogue.h"
#include "merge/disk_merge.h"
#include "merge/file_verdict.h"
#include "messages/catalogue.h"
#include "report/disk_report.h"
#include "text/format.h"
#include "verdict/merged_verdict.h"

namespace d88info {

namespace {

using messages::Language;

// The verdicts on the merged disks, each of at least two sources, in `language`.
std::string verdictsIn(const std::vector<merge::Input>& inputs,
                       const std::vector<merge::MergedDisk>& disks, Language language) {
  const auto said = [language](const char* english) {
    return messages::inLanguage(language, english);
  };
  std::string out;
  bool any = false;
  for (const merge::MergedDisk& disk : disks) {
    // A disk with a single source has nothing to merge and leaves `any` false; when no disk gets
    // past this test, the closing line says so.
    if (disk.sources.size() < 2) continue;
    any = true;
    std::string from;
    for (const merge::Source& source : disk.sources) {
      if (!from.empty()) from += ", ";
      // source.input counts in `inputs`, from which repeated images are gone, so it must not be
      // used as an index into the caller's `paths`.
      from += report::printablePath(inputs[static_cast<std::size_t>(source.input)].name.c_str());
    }
    out += text::format(said("\nMerged disk %c, from %s\n"), diskset::kDiskLabels[disk.row].letter,
                        from.c_str());
    const std::vector<verdict::MergedFile> files = verdict::judgeMergedFiles(disk, language);
    out += said(files.empty() ? "  files:  none\n" : "  files:\n");
    for (const verdict::MergedFile& file : files) {
      out += text::format(said("    %-7s %6d bytes  %s%s\n"), file.merged.name.c_str(),
                          static_cast<int>(file.merged.length),
                          verdict::verdictWords(file.verdict, language).c_str(),
                          verdict::disagreementWords(file.merged, language).c_str());
    }
  }
  if (!any) out += said("\nMerged: no disk of the set is found more than once\n");
  return out;
}

}  // namespace

void reportMergedVerdicts(const std::vector<std::string>& paths,
                          const std::vector<std::unique_ptr<report::OpenedImage>>& images,
                          std::FILE* out) {
  std::vector<merge::Input> inputs;
  for (std::size_t i = 0; i < images.size(); ++i) {
    // An image named twice is merged once, as d88merge reads it.
    const report::OpenedImage& image = *images[i];
    // Compares by file identity, not by path: with images a, b and a again, the third matches the
    // first and is dropped. An image without an identity cannot be compared, so it is kept.
    const bool named =
        image.identified &&
        std::any_of(images.begin(), images.begin() + i, [&image](const auto& earlier) {
          return earlier->identified && d88::sameFile(earlier->identity, image.identity);
        });
    if (!named) inputs.push_back({paths[i], &images[i]->image});
  }
  const std::vector<merge::MergedDisk> disks = merge::mergeInputs(inputs);
  const std::string english = verdictsIn(inputs, disks, Language::kEnglish);
  if (messages::userLanguage() == Language::kEnglish) {
    std::fputs(english.c_str(), out);
    return;
  }
  cli::writeMessage(out, english.c_str(), verdictsIn(inputs, disks, Language::kJapanese).c_str());
}

}  // namespace d88info
