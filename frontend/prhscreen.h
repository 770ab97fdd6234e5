// The race-history screen: a graph of a car's last ten races on a track
// (event counter, best lap, race time or top speed).
//
// Main thread only.
#pragma once

#include <cstdint>

struct FeMenu;
struct PrhEntry;

intptr_t Prhstat_Screen(FeMenu *menu);

// Draws the graph of ten history entries (most recent first) of a kind
// (0 event counter, 1 best lap, 2 race time, 3 top speed); 0 when the
// entries hold no race.
int32_t Prhstat_DrawGraph(FeMenu *menu, const PrhEntry *entries, int32_t kind);

// The graph's value range: the lowest and highest values of the kind,
// widened by the kind's rounding so that the range is never empty.
void Prhstat_GraphRange(int32_t kind, const int32_t *values, int32_t n, int32_t *low, int32_t *high);
