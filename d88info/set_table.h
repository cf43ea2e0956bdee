// d88info --set: one table of where each disk of the set was found, how good
// each copy is, which is best, what a merge of them all gives, and the d88merge
// command that makes it.
#ifndef D88INFO_SET_TABLE_H_
#define D88INFO_SET_TABLE_H_

#include <cstdio>
#include <vector>

#include "collection/collection_reading.h"
#include "collection/set_overview.h"

namespace d88info {

// Writes the table on what `reads` found to `out`, in the user's language.
void printSetTable(const std::vector<collection::InputRead>& reads, std::FILE* out);

}  // namespace d88info

#endif  // D88INFO_SET_TABLE_H_
