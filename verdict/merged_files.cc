/*
 * Judges a merged disk's files by building the disk as an image in memory and running the ordinary
 * judgeFile over it, so that merged and unmerged files are held to the same rules. fileSources
 * supplies the merge's account of each file, and rebuiltSectors tells judgeFile which sectors were
 * rebuilt. Verdicts and accounts are matched by their place in the cut list.
 */
#include "verdict/merged_files.h"

#include <memory>
#include <utility>

#include "d88/byte_source.h"
#include "d88/d88_image.h"
#include "diskset/catalogue.h"
#include "diskset/disk_plan.h"

namespace verdict {

std::vector<d88::RebuiltSector> rebuiltSectors(const merge::MergedDisk& disk) {
  std::vector<d88::RebuiltSector> rebuilt;
  for (std::int32_t track = 0; track < d88::kTrackCount; ++track) {
    const std::vector<d88::RecordContent>& records = disk.content.tracks[track];
    // Records and choices run in parallel, and the shorter list ends the loop.
    for (std::size_t i = 0; i < records.size() && i < disk.choices[track].size(); ++i) {
      const merge::SectorChoice& choice = disk.choices[track][i];
      if (!merge::rebuiltOnly(choice)) continue;
      const d88::RecordContent& r = records[i];
      // One rebuilt from several captures' readings is worded by the merge's
      // report, which names the dumps.
      rebuilt.push_back(d88::RebuiltSector{
          0, track, r.c, r.h, r.r, r.n,
          choice.rebuilt.empty() ? text::Finding() : choice.rebuilt.front().how});
    }
  }
  return rebuilt;
}

std::vector<MergedFile> judgeMergedFiles(const merge::MergedDisk& disk) {
  std::vector<MergedFile> files;
  std::vector<FileSources> sources = fileSources(disk);
  // A disk without a cut list gives no sources, so returning here also keeps the null list from
  // being dereferenced below.
  if (sources.empty()) return files;
  std::vector<std::uint8_t> bytes;
  d88::WriteResult built = d88::WriteResult::kWritten;
  d88::D88Image image;
  // The order counts: the bytes must be built before the source is made over them, and the image
  // opened before its only disk, 0, is selected.
  const bool opened =
      merge::buildImage({disk}, &bytes, &built) &&
      image.openSource(std::make_unique<d88::MemorySource>(bytes.data(), bytes.size())) &&
      diskset::selectSetDisk(image, 0);
  const diskset::CutList* list = diskset::kDiskLabels[disk.row].cutList;
  std::vector<std::uint8_t> buffer(diskset::kTransferBufferSize);
  const std::vector<d88::RebuiltSector> rebuilt = rebuiltSectors(disk);
  std::size_t i = 0;
  diskset::forEachCut(*list, [&](const diskset::FileCut& cut) {
    MergedFile file;
    if (opened) {
      file.verdict = judgeFile(image, cut, buffer.data(), diskset::kTransferBufferSize,
                               static_cast<std::int64_t>(bytes.size()), rebuilt);
    } else {
      // The outcome keeps its default, kSkipped, so the file is still listed, with a reason.
      file.verdict.why =
          text::Finding("its first sector is not found: the merged disk could not be built");
    }
    // fileSources walks the same list in the same order, so the i-th account belongs to the i-th
    // cut.
    if (i < sources.size()) file.sources = std::move(sources[i]);
    ++i;
    files.push_back(std::move(file));
  });
  return files;
}

text::Finding disagreementFinding(const FileSources& sources) {
  const std::size_t count = sources.disagreements.size();
  if (count == 0) return text::Finding();
  if (count == 1) return text::Finding("; the good copies of 1 sector disagree");
  return text::Finding("; the good copies of %lld sectors disagree", static_cast<long long>(count));
}

}  // namespace verdict
