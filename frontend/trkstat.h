// The track screens: the records view reached from the post-race screens,
// the records page of the main menus (with clearing a track's records),
// and the track information page with its narration.
//
// Main thread only.
#pragma once

#include <cstdint>

struct FeMenu;
struct StatTrackRecords;

intptr_t Trkstat_ViewRecords(FeMenu *menu);
intptr_t Trkstat_TrackRecords(FeMenu *menu);
intptr_t Trkstat_TrackInfo(FeMenu *menu);

// The choices the screens step: the tracks there are (8 once the knockout
// is won, else 7) and the lap counts 2, 4, 8.
int32_t Trkstat_TrackCount();
int32_t Trkstat_StepTrack(int32_t slot, int32_t direction);
int32_t Trkstat_StepLaps(int32_t laps, int32_t direction);
// The settings' lap choice of a lap count (1 for 8, 2 for 2, 0 for 4).
uint8_t Trkstat_LapChoice(int32_t laps);

// The track information page's texts: the length in the units setting
// (a comma for the decimal point in Swedish) and the language shape's tag.
void Trkstat_LengthText(int32_t slot, char *out, int32_t size);
const char *Trkstat_LanguageShape(int32_t slot, int32_t language);

// Draws a records table: the best lap (entry 0) and the ten entries of the
// lap kind's group.
void Trkstat_DrawRecords(const StatTrackRecords &records, int32_t laps);
