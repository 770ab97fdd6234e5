// Cars: the parts built so far.
#pragma once

#include <cstdint>

// The car tag table: one terminated four-letter tag per row (the member
// names of a car's files are formed from it). Rows 0..14 the selectable
// cars, 15 one more car, 16 the opponent car, 17 the traffic car, 18..39
// traffic cars, 40..55 track objects, 56 the end marker "BADCAR!".
inline constexpr int32_t kCarTagRows = 57;
inline constexpr int32_t kCarEndMarkerRow = 56;
extern const char Cars_gTagTable[kCarTagRows][8];
