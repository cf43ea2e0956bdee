#include "d88info/merge_verdict.h"

#include <algorithm>
#include <memory>

#include "d88/d88_image.h"
#include "d88/file_identity.h"
#include "diskset/catalogue.h"
#include "merge/disk_merge.h"
#include "merge/file_verdict.h"
#include "report/disk_report.h"

namespace d88info {

namespace {

std::string sectorText(const merge::RunSector& sector) {
  char text[96];
  std::snprintf(text, sizeof text, "C %d H %d R %d N %d on track %d", static_cast<int>(sector.at.c),
                static_cast<int>(sector.at.h), static_cast<int>(sector.at.r),
                static_cast<int>(sector.n), static_cast<int>(sector.at.track));
  return text;
}

std::string verdictText(const merge::FileVerdict& verdict) {
  std::string text;
  if (verdict.complete) {
    text = "complete";
  } else if (verdict.faults.empty()) {
    text = "not complete: it has no sectors to read";
  } else {
    const merge::RunSector& first = verdict.faults.front();
    text = "not complete: " + sectorText(first) +
           (first.choice == nullptr ? " is in no image" : " has no good copy");
    if (verdict.faults.size() > 1) {
      text += ", and " + std::to_string(verdict.faults.size() - 1) + " more";
    }
  }
  if (!verdict.disagreements.empty()) {
    text += "; the good copies of " + std::to_string(verdict.disagreements.size()) + " sector" +
            (verdict.disagreements.size() == 1 ? "" : "s") + " disagree";
  }
  return text;
}

}  // namespace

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
    const std::vector<merge::FileVerdict> verdicts = merge::judgeFiles(disk);
    std::fprintf(out, verdicts.empty() ? "  files:  none\n" : "  files:\n");
    for (const merge::FileVerdict& verdict : verdicts) {
      std::fprintf(out, "    %-7s %6d bytes  %s\n", verdict.name.c_str(),
                   static_cast<int>(verdict.length), verdictText(verdict).c_str());
    }
  }
  if (!any) std::fprintf(out, "\nMerged: no disk of the set is found more than once\n");
}

}  // namespace d88info
