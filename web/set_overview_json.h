// What d88info --set tells of the dumps the page was given, as JSON for the
// page's table of where each disk was found (web/set_table.js draws it).
#ifndef WEB_SET_OVERVIEW_JSON_H_
#define WEB_SET_OVERVIEW_JSON_H_

#include <string>
#include <vector>

#include "collection/collection_reading.h"

namespace web {

// `reads` (one a dump, in the order added), each named by its name in `names`
// and read from the file chosen in `files` (the dump, or the archive holding it):
//   {"disks": [{"disk": "A", "places": [{"dump": INDEX, "name", "disk": INDEX
//      in its image, "complete", "files", "short": [names], "marked": [names]}],
//      "best": INDEX into places, "merged": [{"name", "length", "sectors",
//      "withoutGoodCopy", "disagreeing"}]}, ...] (every disk of the set, in
//      order; a disk not found has no places),
//    "mergeInputs": [dump indices a merge of every copy reads], "command": the
//      d88merge command that builds it, naming each file once ("" when there is
//      nothing to merge),
//    "counts": {"files", "images", "others", "noImage", "unreadable"}}
std::string setOverviewJson(const std::vector<collection::InputRead>& reads,
                            const std::vector<std::string>& names,
                            const std::vector<std::string>& files);

}  // namespace web

#endif  // WEB_SET_OVERVIEW_JSON_H_
