// Writes a flux capture of one disk of the demo set, as make_demo_image lays it
// out: a three-revolution SuperCard Pro capture, or with --hfe an HxC image;
// with --damaged, some reads gone wrong: track 5's R 2 in the first
// revolution, the label's ID field in the first two, track 31's R 7 in every
// revolution (an SCP capture keeps no good copy of it) and track 60's R 3 ID
// field in every revolution (the sector is lost). With --kryoflux, OUTPUT is a
// folder that gets a five-revolution KryoFlux stream set; --damaged then also
// leaves out track 77, stops track 12's stream in its last revolution with a
// buffering problem and loses bytes of track 20's second revolution. With
// --worn KIND:LEVEL (and --seed N), a tenth of the sectors worn in every
// revolution, each revolution in its own places; with --worn-id too, their ID
// fields worn instead of their data fields; --pass N writes a later capture of
// the same worn disk.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "diskset/catalogue.h"
#include "testimages/d88_builder.h"
#include "testimages/flux_writer.h"
#include "testimages/stream_writer.h"
#include "testimages/tool_command_line.h"

namespace {

const toolcli::Tool kTool = {
    "make_capture",
    "[--hfe | --kryoflux] [--damaged] [--worn KIND:LEVEL [--worn-id] [--seed N] [--pass N]] "
    "OUTPUT DISK",
    "Writes a flux capture of disk DISK (A to E) of make_demo_image's made-up set:\n"
    "a SuperCard Pro capture of three revolutions, which d88cut decodes and cuts\n"
    "as it cuts the disk's D88 image.\n"
    "\n"
    "  --hfe       an HxC image (one revolution) instead\n"
    "  --kryoflux  a KryoFlux stream set of five revolutions instead, one file a\n"
    "              track, written into the folder OUTPUT (which must exist)\n"
    "  --damaged   some reads gone wrong: track 5's R 2 in the first revolution,\n"
    "              the label's ID field in the first two, track 31's R 7 in every\n"
    "              revolution and track 60's R 3 ID field in every revolution\n"
    "  --worn KIND:LEVEL  a tenth of the sectors worn in every revolution, each\n"
    "              revolution in its own places (SCP and stream sets): KIND is\n"
    "              scattered (LEVEL transitions lost or moved), noisy (8 x LEVEL\n"
    "              bytes of heavy timing error) or random (LEVEL stretches of 6\n"
    "              bytes that read at random); LEVEL is 1 to 3\n"
    "  --worn-id   with --worn, the sectors' ID fields worn instead of their data\n"
    "              fields (noise and stretches at most the whole ID field)\n"
    "  --seed N    which sectors wear and where (1 unless given)\n"
    "  --pass N    a later capture of the same worn disk (0, the first, unless\n"
    "              given): the same sectors worn, each revolution in places of\n"
    "              its own, the drive's timing its own\n"
    "  -h, --help  print this help\n"
    "  --          end of the options: an OUTPUT may then begin with -\n"};

}  // namespace

// KIND:LEVEL of --worn.
bool parseWear(const std::string& text, fluxbuild::Wear* wear) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const std::string kind = text.substr(0, colon);
  if (kind == "scattered") {
    wear->kind = fluxbuild::WearKind::kScattered;
  } else if (kind == "noisy") {
    wear->kind = fluxbuild::WearKind::kNoisy;
  } else if (kind == "random") {
    wear->kind = fluxbuild::WearKind::kRandom;
  } else {
    return false;
  }
  return toolcli::parseCount(text.substr(colon + 1), 1, 3, &wear->level);
}

int main(int argc, char** argv) {
  cli::takeArguments(&argc, &argv);
  bool hfe = false, damaged = false, kryoflux = false, wornId = false;
  std::vector<std::string> operands;
  // The options with a value are taken out before the flags are read.
  std::vector<char*> rest = {argv[0]};
  std::string wornText, seedText, passText;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      for (; i < argc; ++i) rest.push_back(argv[i]);
      break;
    }
    if ((arg == "--worn" || arg == "--seed" || arg == "--pass") && i + 1 < argc) {
      (arg == "--worn" ? wornText : arg == "--seed" ? seedText : passText) = argv[++i];
      continue;
    }
    rest.push_back(argv[i]);
  }
  argc = static_cast<int>(rest.size());
  argv = rest.data();
  fluxbuild::Wear wear;
  if (!wornText.empty() && !parseWear(wornText, &wear)) {
    return toolcli::refuse(kTool, "--worn takes scattered, noisy or random, a colon and 1 to 3");
  }
  int seed = 1;
  if (!seedText.empty() && !toolcli::parseCount(seedText, 0, 1 << 30, &seed)) {
    return toolcli::refuse(kTool, "--seed takes a number");
  }
  wear.seed = static_cast<std::uint32_t>(seed);
  int pass = 0;
  if (!passText.empty() && !toolcli::parseCount(passText, 0, 1 << 20, &pass)) {
    return toolcli::refuse(kTool, "--pass takes a number");
  }
  wear.pass = static_cast<std::uint32_t>(pass);
  const int parsed = toolcli::parse(
      kTool, argc, argv,
      {{"--hfe", &hfe}, {"--kryoflux", &kryoflux}, {"--damaged", &damaged}, {"--worn-id", &wornId}},
      &operands);
  if (parsed >= 0) return parsed;
  if (wornId && wornText.empty()) return toolcli::refuse(kTool, "--worn-id needs --worn");
  wear.idField = wornId;
  if (operands.size() != 2) return toolcli::refuse(kTool, "give the OUTPUT file and the DISK");
  const int disk = operands[1].size() == 1 ? operands[1][0] - 'A' : -1;
  if (disk < 0 || disk >= diskset::kDiskLabelCount) {
    return toolcli::refuse(kTool, "DISK is one of A to E, not " + operands[1]);
  }
  d88build::Disk image = d88build::standardDisk(disk + 1);
  d88build::putLabel(image, diskset::kDiskLabels[disk].label);
  fluxbuild::FluxOptions options;
  options.seed = static_cast<std::uint32_t>(disk + 1 + 100 * pass);
  if (damaged) {
    using fluxbuild::Damage;
    using fluxbuild::DamageKind;
    options.damage = {Damage{5, 2, 0, DamageKind::kData}, Damage{0, 16, 0, DamageKind::kId},
                      Damage{0, 16, 1, DamageKind::kId},
                      Damage{31, 7, fluxbuild::kEveryRevolution, DamageKind::kData},
                      Damage{60, 3, fluxbuild::kEveryRevolution, DamageKind::kId}};
  }
  if (!wornText.empty()) options.wear = {wear};
  if (kryoflux) {
    options.revolutions = 5;
    fluxbuild::StreamOptions stream;
    if (damaged) {
      stream.missing = {77};
      stream.stoppedTrack = 12;
      stream.lossTrack = 20;
    }
    for (const fluxbuild::NamedFile& file : fluxbuild::writeStreamSet(image, options, stream)) {
      const std::string path = operands[0] + "/" + file.name;
      if (!d88build::writeFile(path, file.bytes)) {
        std::fprintf(stderr, "%s: cannot write %s\n", kTool.name, path.c_str());
        return toolcli::kWriteFailed;
      }
    }
    return toolcli::kDone;
  }
  const d88build::Bytes bytes =
      hfe ? fluxbuild::writeHfe(image, options) : fluxbuild::writeScp(image, options);
  if (!d88build::writeFile(operands[0], bytes)) {
    std::fprintf(stderr, "%s: cannot write %s\n", kTool.name, operands[0].c_str());
    return toolcli::kWriteFailed;
  }
  return toolcli::kDone;
}
