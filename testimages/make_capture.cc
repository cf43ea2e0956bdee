// Writes a flux capture of one disk of the demo set, as make_demo_image lays it
// out: a three-revolution SuperCard Pro capture, or with --hfe an HxC image;
// with --damaged, some reads gone wrong: track 5's R 2 in the first
// revolution, the label's ID field in the first two, track 31's R 7 in every
// revolution (an SCP capture keeps no good copy of it) and track 60's R 3 ID
// field in every revolution (the sector is lost). With --kryoflux, OUTPUT is a
// folder that gets a five-revolution KryoFlux stream set; --damaged then also
// leaves out track 77, stops track 12's stream in its last revolution with a
// buffering problem and loses bytes of track 20's second revolution.
#include <cstdio>
#include <cstring>
#include <string>

#include "diskset/catalogue.h"
#include "testimages/d88_builder.h"
#include "testimages/flux_writer.h"
#include "testimages/stream_writer.h"

int main(int argc, char** argv) {
  bool hfe = false, damaged = false, kryoflux = false;
  int arg = 1;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    if (std::strcmp(argv[arg], "--hfe") == 0) {
      hfe = true;
    } else if (std::strcmp(argv[arg], "--kryoflux") == 0) {
      kryoflux = true;
    } else if (std::strcmp(argv[arg], "--damaged") == 0) {
      damaged = true;
    } else {
      break;
    }
  }
  const int disk = arg + 1 < argc && std::strlen(argv[arg + 1]) == 1 ? argv[arg + 1][0] - 'A' : -1;
  if (arg + 2 != argc || disk < 0 || disk >= diskset::kDiskLabelCount) {
    std::fprintf(stderr,
                 "Usage: %s [--hfe | --kryoflux] [--damaged] OUTPUT DISK\n"
                 "Writes a flux capture of the demo set's disk DISK (A to E).\n",
                 argc > 0 ? argv[0] : "make_capture");
    return 1;
  }
  d88build::Disk image = d88build::standardDisk(disk + 1);
  d88build::putLabel(image, diskset::kDiskLabels[disk].label);
  fluxbuild::FluxOptions options;
  options.seed = static_cast<std::uint32_t>(disk + 1);
  if (damaged) {
    using fluxbuild::Damage;
    using fluxbuild::DamageKind;
    options.damage = {Damage{5, 2, 0, DamageKind::kData}, Damage{0, 16, 0, DamageKind::kId},
                      Damage{0, 16, 1, DamageKind::kId},
                      Damage{31, 7, fluxbuild::kEveryRevolution, DamageKind::kData},
                      Damage{60, 3, fluxbuild::kEveryRevolution, DamageKind::kId}};
  }
  if (kryoflux) {
    options.revolutions = 5;
    fluxbuild::StreamOptions stream;
    if (damaged) {
      stream.missing = {77};
      stream.stoppedTrack = 12;
      stream.lossTrack = 20;
    }
    for (const fluxbuild::NamedFile& file : fluxbuild::writeStreamSet(image, options, stream)) {
      const std::string path = std::string(argv[arg]) + "/" + file.name;
      if (!d88build::writeFile(path, file.bytes)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
        return 1;
      }
    }
    return 0;
  }
  const d88build::Bytes bytes =
      hfe ? fluxbuild::writeHfe(image, options) : fluxbuild::writeScp(image, options);
  if (!d88build::writeFile(argv[arg], bytes)) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[arg]);
    return 1;
  }
  return 0;
}
