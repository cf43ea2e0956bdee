// Writes the fuzzers' seed images and captures into a folder.
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "diskset/catalogue.h"
#include "flux/stream_set.h"
#include "testimages/archive_writers.h"
#include "testimages/d88_builder.h"
#include "testimages/dump_writers.h"
#include "testimages/flux_writer.h"
#include "testimages/stream_writer.h"

using d88build::Disk;

namespace {

// The tracks that row `row`'s label sector and cuts read.
std::set<int> tracksRead(int row) {
  std::set<int> tracks = {diskset::kLabelSector.track};
  const diskset::CutList* list = diskset::kDiskLabels[row].cutList;
  if (list == nullptr) return tracks;
  diskset::forEachCut(*list, [&](const diskset::FileCut& cut) {
    d88::RunPosition at{cut.track, cut.c, cut.h, cut.r};
    for (std::int32_t done = 0; done < cut.skip + cut.length; done += 128 << cut.n) {
      tracks.insert(at.track);
      at = d88::nextInRun(at, diskset::kFirstSector, diskset::kLastSector);
    }
  });
  return tracks;
}

// Only the tracks the disk's label and cuts read, to keep the seed small: the
// smaller the inputs, the more of them a fuzzer runs.
Disk labelledDisk(int row, int seed) {
  Disk disk = d88build::standardDisk(seed, 53);
  const std::set<int> keep = tracksRead(row);
  for (int t = 0; t < 53; ++t) {
    if (keep.count(t) == 0) disk.tracks.erase(t);
  }
  d88build::putLabel(disk, diskset::kDiskLabels[row].label);
  return disk;
}

using Images = std::vector<std::pair<std::string, d88build::Bytes>>;

// Records of odd counts and sizes, on a disk with a label.
Disk oddRecordsDisk() {
  Disk odd = d88build::standardDisk(7, 2);
  d88build::putLabel(odd, diskset::kDiskLabels[4].label);
  odd.tracks[0][0].recordCount = 0;
  odd.tracks[0][3].recordCount = 2;
  odd.tracks[1][5].recordCount = 65535;
  odd.tracks[1][6].data.resize(1024, 0x5A);
  odd.tracks[1][7].data.clear();
  odd.tracks[1][8].n = 3;
  return odd;
}

// A labelled disk of only tracks 0 and 4.
Disk smallDisk() {
  Disk small;
  small.name = "SMALL";
  small.tracks[0] = d88build::standardDisk(8, 1).tracks[0];
  d88build::putLabel(small, diskset::kDiskLabels[3].label);
  small.tracks[4] = d88build::standardDisk(8, 5).tracks[4];
  return small;
}

Images d88Images() {
  std::vector<std::pair<std::string, std::vector<Disk>>> seeds;
  std::vector<Disk> five;
  for (int row = 0; row < 5; ++row) five.push_back(labelledDisk(row, row + 1));
  seeds.push_back({"five-labels.d88", five});

  Disk repeated = labelledDisk(3, 6);
  repeated.sizeField = 0;
  seeds.push_back({"size-zero.d88", {repeated}});
  seeds.push_back({"odd-records.d88", {oddRecordsDisk()}});
  const Disk small = smallDisk();
  seeds.push_back({"small-disk-d.d88", {small, small}});

  Images images;
  for (const auto& [name, disks] : seeds) images.push_back({name, d88build::serialiseImage(disks)});
  // Overlapping headers that lead every disk into one run of records, in both
  // of the shapes that keep walks long.
  images.push_back({"overlapping-headers.d88",
                    d88build::slowImage(4, diskset::kDiskLabels[0].label,
                                        d88build::SlowShape::kCountEverywhere, true)});
  images.push_back({"count-one-after-first.d88",
                    d88build::slowImage(3, diskset::kDiskLabels[1].label,
                                        d88build::SlowShape::kCountOneAfterFirst, true)});
  return images;
}

// The other formats' dumps: of one disk of the set each, with a few of the
// marks and layouts their readers tell apart.
void addOtherDumps(Images* images) {
  Disk marked = labelledDisk(1, 9);
  marked.tracks[0][1].deleted = 0x10;
  marked.tracks[0][2].status = 0xB0;
  marked.tracks[0][3].data.assign(256, 0xE5);
  images->push_back({"disk-a.2d", d88build::rawImage(labelledDisk(0, 2))});
  std::vector<d88build::ImdTrack> imd = d88build::imdTracksOf(marked);
  imd[0].mode = 2;
  imd[0].sectors[4].type = 0;
  imd[0].sectors[4].data.clear();
  imd[1].cylinderMap = imd[1].headMap = true;
  images->push_back({"disk-b.imd", d88build::imageDisk(imd, "seed")});
  std::vector<d88build::Td0Track> td0 = d88build::td0TracksOf(labelledDisk(3, 3));
  td0[0].sectors[5].flags = 0x20 | 0x01;
  d88build::Td0Options options;
  options.comment = "seed\nlines";
  images->push_back({"disk-d.td0", d88build::teleDisk(td0, options)});
  options.advanced = true;
  images->push_back({"disk-d-advanced.td0", d88build::teleDisk(td0, options)});
}

// One track with a deleted data mark.
Disk oneTrackDisk() {
  Disk track = d88build::standardDisk(9, 1);
  track.tracks[0][4].deleted = 0x10;
  return track;
}

Disk oneCylinderDisk() { return d88build::standardDisk(10, 2); }

// Two revolutions, a sector's data damaged in the first.
fluxbuild::FluxOptions twoRevolutions() {
  fluxbuild::FluxOptions twice;
  twice.revolutions = 2;
  twice.damage = {fluxbuild::Damage{0, 3, 0, fluxbuild::DamageKind::kData}};
  return twice;
}

// Flux captures of one track: two revolutions with a sector damaged in one
// and a deleted data mark; one cylinder of cells with an ID field lost.
void addFluxCaptures(Images* images) {
  const Disk track = oneTrackDisk();
  images->push_back({"one-track.scp", fluxbuild::writeScp(track, twoRevolutions())});
  // One revolution ending in a footer, and an unformatted track past the disk.
  fluxbuild::FluxOptions footer;
  footer.revolutions = 1;
  footer.scpFooter.write = true;
  footer.scpFooter.comments = "seed";
  footer.unformattedTracks = 1;
  images->push_back({"one-track-footer.scp", fluxbuild::writeScp(track, footer)});
  // Worn in every revolution, each in its own places: the sectors with no good
  // copy are decoded again, voted on and searched.
  fluxbuild::FluxOptions worn;
  worn.wear = {fluxbuild::Wear{fluxbuild::WearKind::kScattered, 2, 0.5, 7},
               fluxbuild::Wear{fluxbuild::WearKind::kNoisy, 1, 0.3, 8}};
  images->push_back({"one-track-worn.scp", fluxbuild::writeScp(track, worn)});
  images->push_back({"one-track-worn.raw", fluxbuild::writeStreamSet(track, worn).at(0).bytes});
  const Disk cylinder = oneCylinderDisk();
  fluxbuild::FluxOptions lost;
  lost.damage = {fluxbuild::Damage{1, 7, fluxbuild::kEveryRevolution, fluxbuild::DamageKind::kId}};
  images->push_back({"one-cylinder.hfe", fluxbuild::writeHfe(cylinder, lost)});
  // A data field bad in the one revolution an HxC image holds: decoded again.
  fluxbuild::FluxOptions bad = lost;
  bad.damage.push_back(
      fluxbuild::Damage{0, 2, fluxbuild::kEveryRevolution, fluxbuild::DamageKind::kData});
  images->push_back({"one-cylinder-bad-data.hfe", fluxbuild::writeHfe(cylinder, bad)});
  lost.hfeVersion3 = true;
  images->push_back({"one-cylinder-v3.hfe", fluxbuild::writeHfe(cylinder, lost)});
}

// Stream files: one track's, one stopped with an error, and a set of a
// cylinder with bytes lost in one revolution of its second track.
void addStreamFiles(Images* images) {
  const Disk track = oneTrackDisk();
  const fluxbuild::FluxOptions twice = twoRevolutions();
  fluxbuild::StreamOptions stream;
  stream.stoppedTrack = 0;
  images->push_back({"one-track.raw", fluxbuild::writeStreamSet(track, twice).at(0).bytes});
  images->push_back({"stopped.raw", fluxbuild::writeStreamSet(track, twice, stream).at(0).bytes});
  stream = fluxbuild::StreamOptions();
  stream.lossTrack = 1;
  stream.lossRevolution = 0;
  std::vector<flux::StreamFile> files;
  for (fluxbuild::NamedFile& file : fluxbuild::writeStreamSet(oneCylinderDisk(), twice, stream)) {
    const auto size = static_cast<std::int64_t>(file.bytes.size());
    files.push_back(
        flux::StreamFile{0, static_cast<std::int32_t>(files.size()),
                         std::make_unique<d88::OwnedMemorySource>(std::move(file.bytes)), size});
  }
  flux::StreamSetSource set(std::move(files));
  d88build::Bytes setBytes(static_cast<std::size_t>(set.size()));
  set.readAt(0, setBytes.data(), set.size());
  images->push_back({"one-cylinder.kfset", std::move(setBytes)});
}

// Several dumps of one disk in as many formats, for the merge of dumps: each
// a le32 length and its bytes after "DUMPS".
void addDumpsOfOneDisk(Images* images) {
  const Disk a = labelledDisk(0, 4);
  d88build::Bytes dumps = {'D', 'U', 'M', 'P', 'S'};
  for (const d88build::Bytes& dump :
       {d88build::serialiseImage({a}), d88build::imageDisk(d88build::imdTracksOf(a)),
        d88build::teleDisk(d88build::td0TracksOf(a), d88build::Td0Options()),
        d88build::rawImage(a)}) {
    for (int shift : {0, 8, 16, 24})
      dumps.push_back(static_cast<std::uint8_t>(dump.size() >> shift));
    dumps.insert(dumps.end(), dump.begin(), dump.end());
  }
  images->push_back({"disk-a-four-formats.dumps", dumps});
}

// Two captures of one worn track of disk A, in places of their own: the merge
// rebuilds a sector neither gives back from the readings of both.
void addWornCapturesOfOneDisk(Images* images) {
  Disk track = d88build::standardDisk(11, 1);
  d88build::putLabel(track, diskset::kDiskLabels[0].label);
  d88build::Bytes dumps = {'D', 'U', 'M', 'P', 'S'};
  for (std::uint32_t pass = 0; pass < 2; ++pass) {
    fluxbuild::FluxOptions worn;
    worn.revolutions = 2;
    worn.seed = 1 + 100 * pass;
    worn.wear = {fluxbuild::Wear{fluxbuild::WearKind::kScattered, 3, 0.6, 3, false, pass}};
    const d88build::Bytes dump = fluxbuild::writeScp(track, worn);
    for (int shift : {0, 8, 16, 24})
      dumps.push_back(static_cast<std::uint8_t>(dump.size() >> shift));
    dumps.insert(dumps.end(), dump.begin(), dump.end());
  }
  images->push_back({"disk-a-two-worn-captures.dumps", dumps});
}

// Archives of a small disk, a D88 of no disk of the set and a line of
// text, as d88cut reads them; a name in Shift_JIS ("ディスク"). False, said on
// stderr, when libarchive cannot write one.
bool addArchives(Images* images) {
  const std::vector<archive_writers::NamedBytes> inside = {
      {"small-d.d88", d88build::serialiseImage({smallDisk()})},
      {"\x83\x66\x83\x42\x83\x58\x83\x4E.d88", d88build::serialiseImage({oddRecordsDisk()})},
      {"readme.txt", {'s', 'e', 'e', 'd', '\n'}},
  };
  const struct {
    const char* file;
    const char* format;
    const char* filter;
  } kArchives[] = {
      {"small.zip", "zip", "none"},       {"small.7z", "7zip", "none"},
      {"small.tar.gz", "gnutar", "gzip"}, {"small.tar.xz", "gnutar", "xz"},
      {"small.d88.bz2", "raw", "bzip2"},
  };
  for (const auto& each : kArchives) {
    const bool single = std::string(each.format) == "raw";
    const d88build::Bytes bytes = archive_writers::written(
        each.format, each.filter,
        single ? std::vector<archive_writers::NamedBytes>{inside[0]} : inside);
    if (bytes.empty()) {
      std::fprintf(stderr, "libarchive cannot write %s\n", each.file);
      return false;
    }
    images->push_back({each.file, bytes});
  }
  images->push_back({"small.lzh", archive_writers::storedLzh(inside)});
  return true;
}

// False, said on stderr, when a file cannot be written.
bool writeImages(const std::string& dir, const Images& images) {
  for (const auto& [name, bytes] : images) {
    if (!d88build::writeFile(dir + "/" + name, bytes)) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s FOLDER\n", argc > 0 ? argv[0] : "make_seeds");
    return 1;
  }
  Images images = d88Images();
  addOtherDumps(&images);
  addFluxCaptures(&images);
  addStreamFiles(&images);
  addDumpsOfOneDisk(&images);
  addWornCapturesOfOneDisk(&images);
  if (!addArchives(&images)) return 1;
  return writeImages(argv[1], images) ? 0 : 1;
}
