// The full-screen pictures around a race load: the still picture of the
// hand-over to the front end, one slide (the player's car or the track's
// loading picture) while a race loads, and the ten-step progress bar that
// doubles as a barrier of a linked game. Main thread.
#pragma once

#include <cstdint>

// Records the largest free gap of the default heap (nothing reads it).
void Loading_NoteFreeMemory();
// The language's picture of "%sLoad.qfs" in both buffers; black when the
// file or the shape is missing.
void Loading_ShowLoadScreen();
// Phase 0 at the start of a race load, 1 next in split screen, 2 after the
// race art is loaded.
void Loading_ShowSlides(int32_t phase);
// One step's segment of the bar in both buffers; steps 1..10 also meet the
// linked machines at barrier step + 4.
void Loading_DrawProgress(int32_t step);

// The set-up's track number to its loading picture's tag (outside 0..8:
// track 0).
const char *Loading_TrackTag(int32_t track);
// The slide tag of car model 0..14.
const char *Loading_SlideTag(int32_t model);
// Set once a slide was shown and the race music copied in this race load.
extern int32_t Loading_gSlidesShown;
