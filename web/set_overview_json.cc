/*
 * Turns the reads of a set of dumps into one JSON text. collection::overviewOf does the analysis;
 * the code here walks its result in the order of the disk label table, so a disk that was not
 * found still gets an entry. It then builds a d88merge command line from the merge inputs and
 * tallies the reads themselves. A single JsonWriter is passed through it all, so each helper must
 * close what it opens.
 */
#include "web/set_overview_json.h"

#include <algorithm>
#include <cstdint>

#include "collection/set_overview.h"
#include "diskset/catalogue.h"
#include "web/json_writer.h"

namespace web {

namespace {

void writePlace(const collection::CopyPlace& place, const std::vector<std::string>& names,
                JsonWriter* json) {
  json->beginObject().key("dump").number(static_cast<std::int64_t>(place.input));
  // The same index picks the dump and its name; an index past the end of `names` gives an empty
  // name.
  json->key("name").string(place.input < names.size() ? names[place.input] : std::string());
  json->key("disk").number(place.copy->disk).key("complete").number(place.complete);
  json->key("files").number(static_cast<std::int64_t>(place.copy->files.size()));
  json->key("short").strings(place.shortFiles).key("marked").strings(place.markedFiles);
  json->key("rebuilt").strings(place.rebuiltFiles).endObject();
}

void writeMerged(const collection::MergedFileOutlook& file, JsonWriter* json) {
  json->beginObject().key("name").string(file.name).key("length").number(file.length);
  json->key("sectors").number(file.sectors).key("withoutGoodCopy").number(file.withoutGoodCopy);
  json->key("disagreeing").number(file.disagreeing).key("rebuilt").number(file.rebuilt).endObject();
}

}  // namespace

std::string setOverviewJson(const std::vector<collection::InputRead>& reads,
                            const std::vector<std::string>& names,
                            const std::vector<std::string>& files) {
  const collection::SetOverview overview = collection::overviewOf(reads);
  JsonWriter json;
  json.beginObject().key("disks").beginArray();
  // Cursor into overview.disks, moved on only when a row matches. This needs the disks in
  // ascending row order: one out of order would hold the cursor, and it and those after it would
  // come out as not found.
  std::size_t next = 0;
  for (std::int32_t row = 0; row < diskset::kDiskLabelCount; ++row) {
    json.beginObject().key("disk").string(std::string(1, diskset::kDiskLabels[row].letter));
    json.key("places").beginArray();
    if (next < overview.disks.size() && overview.disks[next].row == row) {
      const collection::DiskOutlook& disk = overview.disks[next++];
      for (const collection::CopyPlace& place : disk.places) writePlace(place, names, &json);
      json.endArray().key("best").number(static_cast<std::int64_t>(disk.best));
      json.key("merged").beginArray();
      for (const collection::MergedFileOutlook& file : disk.merged) writeMerged(file, &json);
    } else {
      // Both branches close "places" and leave "merged" open, for the shared endArray below. Here
      // both arrays stay empty and "best" is null, as there is no place to point to.
      json.endArray().key("best").null().key("merged").beginArray();
    }
    json.endArray().endObject();
  }
  json.endArray().key("mergeInputs").beginArray();
  // The d88merge command, as d88info gives it: each file it reads once (an
  // archive, not its entries), no name it would read as an option.
  std::string command = "d88merge -o merged.d88";
  std::vector<std::string> named;
  for (const std::size_t input : overview.mergeInputs) {
    json.number(static_cast<std::int64_t>(input));
    const std::string file = input < files.size() ? files[input] : std::string();
    // The index is already written by now, so only the command drops repeats. Inputs 0, 1, 2 from
    // a.zip, a.zip, b.d88 give mergeInputs [0,1,2] but name a.zip once.
    if (std::find(named.begin(), named.end(), file) != named.end()) continue;
    named.push_back(file);
    command +=
        ' ' + collection::shellQuoted(!file.empty() && file.front() == '-' ? "./" + file : file);
  }
  // `command` already holds its fixed start, so the test is on the inputs.
  json.endArray().key("command").string(overview.mergeInputs.empty() ? std::string() : command);
  std::int64_t images = 0;
  std::int64_t others = 0;
  std::int64_t noImage = 0;
  std::int64_t unreadable = 0;
  for (const collection::InputRead& read : reads) {
    switch (read.kind) {
      case collection::InputRead::Kind::kImages:
        for (const collection::ImageRead& image : read.images)
          ++(image.disks.empty() ? others : images);
        break;
      case collection::InputRead::Kind::kNoImage: ++noImage; break;
      case collection::InputRead::Kind::kUnreadable: ++unreadable; break;
    }
  }
  json.key("counts").beginObject().key("files").number(static_cast<std::int64_t>(reads.size()));
  json.key("images").number(images).key("others").number(others).key("noImage").number(noImage);
  json.key("unreadable").number(unreadable).endObject().endObject();
  return json.text();
}

}  // namespace web
