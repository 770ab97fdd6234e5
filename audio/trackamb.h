// The sounds tied to stretches of each track, heard from the player's car:
// a drifting loop on some stretches, rain on the car, and random one-shots
// from the track's ambience bank. Main thread, from the car sounds' update.
#pragma once

#include <cstdint>

struct carObj;

// Per local player: the loop (or rain) flag, its level and level target,
// the rain's voice and the ambience kind of the car's slice.
struct TrackAmbPlayer {
    int32_t loop;
    int32_t level, target;
    int32_t rainVoice;  // -1 none
    int32_t kind;
};
extern TrackAmbPlayer TrackAmb_gPlayers[2];
// One pan and pan target shared by both players.
extern int32_t TrackAmb_gPan, TrackAmb_gPanTarget;

void TrackAmb_Reset();
// One update for a local player's car heard in the view; covered: the car
// is on a covered stretch.
void TrackAmb_Update(int32_t player, int32_t view, const carObj *car, bool covered);
