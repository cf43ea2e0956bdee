// Why the lookup of a sector gave fewer bytes than were wanted, in plain words
// first ("the disk holds no sector C 23 H 0 R 4 N 1 on track 46: no record has
// this ID"), then the walk's detail ("the lookup ended at record 15, whose
// record count is 16").
#ifndef VERDICT_LOOKUP_WORDS_H_
#define VERDICT_LOOKUP_WORDS_H_

#include <cstdint>
#include <string>

#include "d88/d88_image.h"
#include "messages/language.h"

namespace verdict {

// Each in `language`, English unless told.

// Why the reader refuses `track` of the selected disk of `image`.
std::string refusalWords(d88::D88Image& image, std::int32_t track, d88::WalkEnd end,
                         messages::Language language = messages::Language::kEnglish);

// Why a walk through `track` read not even its first record; the image's source
// holds `sourceSize` bytes.
std::string noFirstRecordWords(d88::D88Image& image, std::int32_t track, d88::WalkEnd end,
                               const d88::ReadFault& fault, std::int64_t sourceSize,
                               messages::Language language = messages::Language::kEnglish);

// Why the sector at `at` with size code `n` yields fewer than `wanted` bytes,
// its lookup having answered `lookup`.
std::string shortSectorWords(d88::D88Image& image, const d88::RunPosition& at, std::int32_t n,
                             std::int32_t wanted, const d88::SectorLookup& lookup,
                             std::int64_t sourceSize,
                             messages::Language language = messages::Language::kEnglish);

// "offset N: CAUSE".
std::string faultWords(const d88::ReadFault& fault,
                       messages::Language language = messages::Language::kEnglish);

// "C 15 H 1 R 7 N 1 on track 31".
std::string sectorWords(messages::Language language, std::int32_t track, std::int32_t c,
                        std::int32_t h, std::int32_t r, std::int32_t n);

}  // namespace verdict

#endif  // VERDICT_LOOKUP_WORDS_H_
