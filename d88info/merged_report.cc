/*
 * Drops repeats of the same file from the opened images, has the rest judged together, and writes
 * a block of text for each merged disk. reportMergedVerdicts builds the inputs and picks the
 * language; verdictsIn renders the whole text before any of it is written. The inputs take the
 * addresses of the opened images, so these must stay alive and in place until the text is done.
 */
#include "d88info/merged_report.h"

#include <algorithm>
#include <memory>

#include "cli/console.h"
#include "d88/d88_image.h"
#include "d88/file_identity.h"
#include "diskset/catalogue.h"
#include "merge/disk_merge.h"
#include "messages/words.h"
#include "report/disk_report.h"
#include "verdict/merged_disk_verdicts.h"

namespace d88info {

namespace {

using messages::Language;

// The verdicts on the merged disks, each of at least two sources, in `language`.
std::string verdictsIn(const std::vector<merge::Input>& inputs,
                       const std::vector<verdict::MergedDiskVerdict>& merged, Language language) {
  const messages::Words words(language);
  std::string out;
  for (const verdict::MergedDiskVerdict& each : merged) {
    std::vector<std::string> from;
    for (const merge::Source& source : each.disk.sources) {
      // source.input indexes `inputs`, not the paths the caller gave, and the two drift apart once
      // a repeat is dropped: for paths A, A, B the input at 1 is B.
      from.push_back(
          report::printablePath(inputs[static_cast<std::size_t>(source.input)].name.c_str()));
    }
    out += words.told("\nMerged disk %c, from %s\n", diskset::kDiskLabels[each.disk.row].letter,
                      words.list(from));
    out += words.said(each.files.empty() ? N_("  files:  none\n") : N_("  files:\n"));
    for (const verdict::MergedFile& file : each.files) {
      out += words.told("    %-7s %6d bytes  %s%s\n", file.sources.name,
                        static_cast<int>(file.sources.length),
                        verdict::verdictWords(file.verdict, language),
                        words.finding(verdict::disagreementFinding(file.sources)));
    }
  }
  if (merged.empty()) out += words.said("\nMerged: no disk of the set is found more than once\n");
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
    // Only earlier images are searched, so the first of several repeats is the one kept. Both
    // sides must be identified: an image without an identity goes into the merge even when it is a
    // repeat.
    const bool named =
        image.identified &&
        std::any_of(images.begin(), images.begin() + i, [&image](const auto& earlier) {
          return earlier->identified && d88::sameFile(earlier->identity, image.identity);
        });
    if (!named) {
      const d88::DumpFindings& found = images[i]->opening.found;
      inputs.push_back({paths[i], &images[i]->image, found.rebuilt, found.unread});
    }
  }
  const std::vector<verdict::MergedDiskVerdict> merged = verdict::judgeMergedDisks(inputs);
  const std::string english = verdictsIn(inputs, merged, Language::kEnglish);
  if (messages::userLanguage() == Language::kEnglish) {
    std::fputs(english.c_str(), out);
    return;
  }
  // Both wordings are handed over, as `out` may be unable to show the Japanese one.
  cli::writeMessage(out, english.c_str(), verdictsIn(inputs, merged, Language::kJapanese).c_str());
}

}  // namespace d88info
