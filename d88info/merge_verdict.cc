#include "d88info/merge_verdict.h"

#include <algorithm>
#include <memory>

#include "d88/d88_image.h"
#include "d88/file_identity.h"
#include "diskset/catalogue.h"
#include "merge/disk_merge.h"
#include "merge/file_verdict.h"
#include "report/disk_report.h"
#include "verdict/merged_verdict.h"

namespace d88info {

void reportMergedVerdicts(const std::vector<std::string>& paths,
                          const std::vector<std::unique_ptr<report::OpenedImage>>& images,
                          std::FILE* out) {
  std::vector<merge::Input> inputs;
  for (std::size_t i = 0; i < images.size(); ++i) {
    // An image named twice is merged once, as d88merge reads it.
    const report::OpenedImage& image = *images[i];
    const bool named =
        image.identified &&
        std::any_of(images.begin(), images.begin() + i, [&image](const auto& earlier) {
          return earlier->identified && d88::sameFile(earlier->identity, image.identity);
        });
    if (!named) inputs.push_back({paths[i], &images[i]->image});
  }
  bool any = false;
  for (const merge::MergedDisk& disk : merge::mergeInputs(inputs)) {
    if (disk.sources.size() < 2) continue;
    any = true;
    std::string from;
    for (const merge::Source& source : disk.sources) {
      if (!from.empty()) from += ", ";
      from += report::printablePath(inputs[static_cast<std::size_t>(source.input)].name.c_str());
    }
    std::fprintf(out, "\nMerged disk %c, from %s\n", diskset::kDiskLabels[disk.row].letter,
                 from.c_str());
    const std::vector<verdict::MergedFile> files = verdict::judgeMergedFiles(disk);
    std::fprintf(out, files.empty() ? "  files:  none\n" : "  files:\n");
    for (const verdict::MergedFile& file : files) {
      std::fprintf(out, "    %-7s %6d bytes  %s%s\n", file.merged.name.c_str(),
                   static_cast<int>(file.merged.length),
                   verdict::verdictWords(file.verdict).c_str(),
                   verdict::disagreementWords(file.merged).c_str());
    }
  }
  if (!any) std::fprintf(out, "\nMerged: no disk of the set is found more than once\n");
}

}  // namespace d88info
