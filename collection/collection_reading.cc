#include "collection/collection_reading.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "d88/byte_source.h"
#include "d88/d88_image.h"
#include "diskset/file_kind.h"
#include "diskset/named_dump.h"
#include "diskset/open_dump.h"

namespace collection {

namespace {

text::Finding cannotRead(const d88::ReadFault& fault) {
  return text::Finding("cannot read at offset %lld: %s", static_cast<long long>(fault.offset),
                       d88::readErrorFinding(fault.cause));
}

// The disks of one dump, from a source already open. A failure to read any
// part of it makes it unreadable, as d88info alone says of it.
// `entryBytes` are those of the archive entry it is, or 0 for a file.
InputRead::Kind readDump(const std::string& name, bool named,
                         std::unique_ptr<d88::ByteSource> source, ImageRead* read,
                         text::Finding* why, std::int64_t entryBytes = 0) {
  const std::int64_t size = source->size();
  d88::D88Image image;
  diskset::DumpOpening opening;
  // Each copy is summarised and closed at once: the run's budget is charged
  // afterwards, in input order.
  const d88::ReadOutcome opened = diskset::openDump(image, std::move(source), &opening);
  if (!opened) {
    *why = cannotRead(opened.fault);
    return InputRead::Kind::kUnreadable;
  }
  if (opening.readFault.failed) {
    *why = cannotRead(opening.readFault);
    return InputRead::Kind::kUnreadable;
  }
  read->name = name;
  // What d88merge holds of it: the disk built and its readings, or the entry
  // itself.
  read->built = opening.heldBytes + diskset::heldEntryBytes(opening, entryBytes);
  read->partFault = opening.partFault;
  d88::ReadFault summaryFault;
  read->disks = summariseDisks(image, size, opening.found, &summaryFault);
  if (summaryFault.failed) {
    read->disks.clear();
    *why = cannotRead(summaryFault);
    return InputRead::Kind::kUnreadable;
  }
  read->nearMisses = diskset::labelNearMisses(image);
  if (!named && read->disks.empty() && read->nearMisses.empty() &&
      !looksLikeImage(image, opening, size)) {
    return InputRead::Kind::kNoImage;
  }
  return InputRead::Kind::kImages;
}

// A folder named or met: the KryoFlux stream set it holds.
InputRead readFolder(const FoundInput& input) {
  InputRead result;
  result.path = input.path;
  std::int64_t setBytes = -1;
  std::unique_ptr<d88::ByteSource> source =
      diskset::dumpSource(input.path.c_str(), nullptr, &setBytes);
  if (source == nullptr) {
    result.kind = InputRead::Kind::kUnreadable;
    result.why = diskset::notAnImageReason(diskset::FileKind::kFolder);
    return result;
  }
  result.bytes = setBytes;
  ImageRead image;
  result.kind = readDump(input.path, input.named, std::move(source), &image, &result.why);
  if (result.kind == InputRead::Kind::kImages) result.images.push_back(std::move(image));
  return result;
}

InputRead readInput(const FoundInput& input, ArchiveOpener openArchive) {
  InputRead result;
  result.path = input.path;
  // A device or a FIFO named is never opened: reading one is no reading of a dump.
  const diskset::FileKind kind = diskset::fileKindAt(input.path.c_str());
  if (kind != diskset::FileKind::kFileOrUnknown && kind != diskset::FileKind::kFolder) {
    result.kind = InputRead::Kind::kUnreadable;
    result.why = diskset::notAnImageReason(kind);
    return result;
  }
  // A folder is asked about as a folder: a KryoFlux stream set, or nothing read.
  if (kind == diskset::FileKind::kFolder) return readFolder(input);
  int openError = 0;
  std::unique_ptr<d88::FileSource> file = d88::FileSource::open(input.path.c_str(), &openError);
  if (file == nullptr) {
    result.kind = InputRead::Kind::kUnreadable;
    result.why = text::systemFinding(std::strerror(openError));
    return result;
  }
  result.identified = file->identify(&result.identity);
  if (openArchive != nullptr) {
    result.archive = openArchive(
        *file, input.path, [&result](const std::string& name, std::vector<std::uint8_t> bytes) {
          ImageRead image;
          text::Finding why;
          const auto entryBytes = static_cast<std::int64_t>(bytes.size());
          auto entry = std::make_unique<d88::OwnedMemorySource>(std::move(bytes));
          switch (readDump(name, false, std::move(entry), &image, &why, entryBytes)) {
            case InputRead::Kind::kImages: result.images.push_back(std::move(image)); break;
            case InputRead::Kind::kNoImage: result.noImage.push_back(name); break;
            case InputRead::Kind::kUnreadable: result.unreadable.emplace_back(name, why); break;
          }
        });
    if (result.archive.isArchive) {
      result.bytes = file->size() > 0 ? file->size() : 0;
      result.kind = InputRead::Kind::kImages;
      return result;
    }
  }
  std::int64_t setBytes = -1;
  std::unique_ptr<d88::ByteSource> source =
      diskset::dumpSource(input.path.c_str(), std::move(file), &setBytes);
  result.bytes = setBytes >= 0 ? setBytes : (source->size() > 0 ? source->size() : 0);
  ImageRead image;
  result.kind = readDump(input.path, input.named, std::move(source), &image, &result.why);
  if (result.kind == InputRead::Kind::kImages) result.images.push_back(std::move(image));
  return result;
}

// Charges the disks converted to one budget in input order, as d88merge reads
// the same inputs: an image the budget cannot hold is left out.
void chargeBuildBudget(std::vector<InputRead>* results) {
  diskset::BuildBudget budget;
  for (InputRead& read : *results) {
    std::vector<ImageRead> kept;
    for (ImageRead& image : read.images) {
      if (image.built > 0 && !budget.take(image.built)) {
        read.overBudget.push_back(image.name);
      } else {
        kept.push_back(std::move(image));
      }
    }
    if (!read.overBudget.empty() && read.archive.isArchive) {
      read.leftOutWhole = !kept.empty();
      kept.clear();
    }
    read.images = std::move(kept);
  }
}

}  // namespace

std::vector<SameFile> takeOutSameFiles(std::vector<InputRead>* reads) {
  std::vector<SameFile> same;
  std::vector<InputRead> kept;
  kept.reserve(reads->size());
  for (InputRead& read : *reads) {
    const auto earlier = std::find_if(kept.begin(), kept.end(), [&](const InputRead& seen) {
      return read.identified && seen.identified && d88::sameFile(seen.identity, read.identity);
    });
    if (earlier != kept.end()) {
      same.push_back({read.path, earlier->path});
    } else {
      kept.push_back(std::move(read));
    }
  }
  *reads = std::move(kept);
  return same;
}

int defaultJobs() {
#if defined(__EMSCRIPTEN__)
  return 1;
#else
  // The library returns 0 when it cannot tell the number of cores.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
#endif
}

std::vector<InputRead> readInputs(const std::vector<FoundInput>& inputs, int jobs,
                                  ArchiveOpener openArchive,
                                  const std::function<void(const Progress&)>& progress,
                                  ThreadShortfall* shortfall) {
  std::vector<InputRead> results(inputs.size());
  Progress shown;
  shown.found = static_cast<std::int64_t>(inputs.size());
  std::mutex told;
  auto finish = [&](std::size_t index) {
    std::lock_guard<std::mutex> hold(told);
    ++shown.done;
    shown.bytes += results[index].bytes;
    if (progress) progress(shown);
  };
#if defined(__EMSCRIPTEN__)
  jobs = 1;
#endif
  if (jobs <= 1 || inputs.size() < 2) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      results[i] = readInput(inputs[i], openArchive);
      finish(i);
    }
    chargeBuildBudget(&results);
    return results;
  }
#if defined(__EMSCRIPTEN__)
  // The page reads on one thread, and is built without exceptions.
  (void)shortfall;
  return results;
#else
  std::atomic<std::size_t> next{0};
  auto work = [&]() {
    for (std::size_t i = next++; i < inputs.size(); i = next++) {
      results[i] = readInput(inputs[i], openArchive);
      finish(i);
    }
  };
  const std::size_t threads = std::min(static_cast<std::size_t>(jobs), inputs.size());
  std::vector<std::thread> running;
  running.reserve(threads - 1);
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      running.emplace_back(work);
    } catch (const std::system_error& failure) {
      if (shortfall != nullptr) {
        shortfall->started = static_cast<int>(running.size()) + 1;
        shortfall->why = failure.what();
      }
      break;
    }
  }
  work();
  for (std::thread& thread : running) thread.join();
  chargeBuildBudget(&results);
  return results;
#endif
}

}  // namespace collection
