// The cars heard in a race: the player's engine in three layers by speed,
// throttle and distance, the engines of the two nearest other cars of each
// view with a Doppler pitch, the wrong-way warning, and the race cues (lap
// speech and the interactive music's level and section). Run every other
// simulation tick on the main thread.
#pragma once

#include <cstdint>

#include "core/core.h"

struct carObj;

// Where a view hears from: a position and the side and forward axes.
struct CarSndListener {
    Vec3 position;
    Vec3 side, forward;  // unit vectors, 16.16
};
// The view's listener: by default the view camera's eye while the camera
// follows one of the race's cars, else the car the view hears. 0: none.
extern int32_t (*CarSnd_gListener)(int32_t view, CarSndListener *out);

struct CarSndVoice {
    int32_t car;  // object index, -1 none
    Fix16 lastDistance;  // -1 before the first measurement
    Fix16 pitch;  // Doppler factor, 16.16
    int32_t delta;  // 32 x the distance change
    int32_t tick;
    int32_t squaredDistance;  // whole units, default 5625
    int32_t pitchOffset;
    int32_t requestSlot;  // -1 none
    int32_t siren;
};
struct CarSndView {
    int32_t car;  // the car heard as the view's own: the one its camera follows, -1 none
    int32_t scanTick;
    CarSndVoice voices[3];  // own car, nearest, second nearest
};
extern CarSndView CarSnd_gViews[2];

// The race cues' state per car and for the race.
inline constexpr int32_t kCueCars = 8;
struct CarSndCue {
    int32_t lastLap;
    int32_t lapStart;
    int32_t bestLap;
    int32_t playing;
    int32_t voice;
    int32_t finalLapDeferred;
    int32_t engineSound;  // smoothed engine-sound value
};
extern CarSndCue CarSnd_gCues[kCueCars];
extern int32_t CarSnd_gFastestLap;  // 0: none

// The one horn or siren request of the race: a car (0 none) blowing its
// horn `repeats` times, on for onTime ticks; the counter holds the on ticks
// left (positive) or the gap ticks (negative, counting up).
struct CarSndSpecial {
    int32_t car;
    int32_t repeats;
    int32_t onTime;
    int32_t counter;
    int32_t gap;  // stored negative
};
extern CarSndSpecial CarSnd_gSpecial;
// The horn pitch of a car number (64 for numbers beyond the table).
int32_t CarSnd_HornPitch(int32_t car);
// Records a horn request of one of the views' two nearest cars when none
// is pending.
void CarSnd_RequestSpecial(int32_t car, int32_t repeats, int32_t onTicks, int32_t gapTicks);

// The cheap distance of a 16.16 difference vector.
Fix16 CarSnd_Distance(Fix16 dx, Fix16 dy, Fix16 dz);
// Distance and direction (side, forward; each -1.0..1.0) of a source.
Fix16 CarSnd_RelativeDirection(const CarSndListener &listener, const Vec3 &source, Fix16 *side, Fix16 *forward);
// 278.0 / (278.0 + delta), 16.16: 0 where the denominator is not positive.
Fix16 CarSnd_DopplerPitch(int32_t delta);
// The engine-sound smoothing step: half the way up, an eighth of the way
// down (rounded towards zero).
int32_t CarSnd_Smooth(int32_t smoothed, int32_t target);
// The engine layers' loudness curve, index 0..128.
int32_t CarSnd_Loudness(int32_t p);
// One update of the wrong-way counter: the new value, the warning sounding
// when `warn` is set.
int32_t CarSnd_WrongWayStep(int32_t counter, bool against, bool *warn);
// The music level for a lap n of a race of `laps` laps at race place `place`
// (1-based); v is the set-up's opponent value.
int32_t CarSnd_MusicLevel(int32_t n, int32_t laps, int32_t place, int32_t v);

void CarSnd_Reset();
void CarSnd_Update();
void CarSnd_ResetCues(int32_t trackBestLap);
// Whether the hearing view's car is in the stretch that echoes hits.
int32_t CarSnd_InCaveStretch(int32_t view);
// The weather hook of the race display: a weather sound for the view drawn.
void CarSnd_WeatherSound(int32_t patch);
