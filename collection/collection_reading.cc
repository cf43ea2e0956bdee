#include "collection/collection_reading.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "d88/byte_source.h"
#include "d88/d88_image.h"
#include "diskset/file_kind.h"
#include "diskset/named_dump.h"
#include "diskset/open_dump.h"

namespace collection {

namespace {

// The disks of one dump, from a source already open.
InputRead::Kind readDump(const std::string& name, bool named,
                         std::unique_ptr<d88::ByteSource> source, ImageRead* read,
                         text::Finding* why) {
  const std::int64_t size = source->size();
  d88::D88Image image;
  diskset::DumpOpening opening;
  // Each copy is summarised and closed before the next: each has a budget of its own.
  diskset::BuildBudget budget;
  const d88::ReadOutcome opened = diskset::openDump(image, std::move(source), &opening, &budget);
  if (!opened) {
    *why =
        text::Finding("cannot read at offset %lld: %s", static_cast<long long>(opened.fault.offset),
                      d88::readErrorFinding(opened.fault.cause));
    return InputRead::Kind::kUnreadable;
  }
  read->name = name;
  bool summaryFault = false;
  read->disks = summariseDisks(image, size, &summaryFault);
  read->nearMisses = diskset::labelNearMisses(image);
  read->readFault = opening.readFault.failed || summaryFault;
  if (!named && read->disks.empty() && read->nearMisses.empty() &&
      !looksLikeImage(image, opening, size)) {
    return InputRead::Kind::kNoImage;
  }
  return InputRead::Kind::kImages;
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
          auto entry = std::make_unique<d88::OwnedMemorySource>(std::move(bytes));
          switch (readDump(name, false, std::move(entry), &image, &why)) {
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
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
#endif
}

std::vector<InputRead> readInputs(const std::vector<FoundInput>& inputs, int jobs,
                                  ArchiveOpener openArchive,
                                  const std::function<void(const Progress&)>& progress) {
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
    return results;
  }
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
  for (std::size_t t = 1; t < threads; ++t) running.emplace_back(work);
  work();
  for (std::thread& thread : running) thread.join();
  return results;
}

}  // namespace collection
