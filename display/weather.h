// Weather: falling drops or flakes, or drifting particles, drawn as screen
// quads in each player's main view. Each player keeps a box of up to 800
// drops around the eye; how many are drawn depends on where the followed
// car is (a zone with soft ends) and on a time cycle in which the weather
// fades out and comes back. Drops that come very close to the eye become
// drops on the screen.
#pragma once

#include <cstdint>

#include "core/core.h"

struct RaceViewRec;
struct RenderList;
struct ShapeFile;

inline constexpr int32_t kWeatherTracks = 9;
inline constexpr int32_t kWeatherMaxDrops = 800;
inline constexpr int32_t kWeatherScreenDrops = 20;
inline constexpr int32_t kWeatherPlayers = 2;

// A track's weather row.
struct WeatherTrack {
    uint8_t mode;  // 0 none, 1..4
    uint8_t spare;
    uint16_t zoneStart, zoneEnd, ramp;  // slices
    int32_t cycle[4];  // tick marks T0 < T1 < T2 < T3; 0: no cycle
};
static_assert(sizeof(WeatherTrack) == 24);
extern const WeatherTrack Weather_gTracks[kWeatherTracks];

// A mode's row.
struct WeatherMode {
    int32_t fall;  // 16.16 x 10 per move
    int32_t sizeFactor;
    int32_t drops;  // % of 800
    int32_t halfWidth;  // of the box, whole units
    int32_t top;
    int32_t depth;
    int32_t windDirection;  // degrees
    int32_t windSpeed;  // x 10
    int32_t colour;  // the colour byte
    int32_t screenLife;
    int32_t screenSize;
    int32_t screenBrightness;
    int32_t screenDrops;  // % of 20
};
extern const WeatherMode Weather_gModes[4];

struct WeatherDrop {
    Vec3 position;  // world, 16.16
    int32_t prevX, prevY;  // previous screen point
    uint8_t hidden;
    uint8_t prevValid;
};

struct ScreenDrop {
    int32_t x, y;
    int32_t timer;
    uint8_t size;
    uint16_t angle;
};

struct WeatherPlayer {
    WeatherDrop drops[kWeatherMaxDrops];
    ScreenDrop screen[kWeatherScreenDrops];
    int32_t lastMove;  // tick of the last move
    int32_t lastCamera;  // effective camera mode at the last check
};

// The module's state as set up for the race.
struct WeatherState {
    int32_t mode;
    int32_t zoneStart, zoneEnd, ramp, zoneOffset;
    int32_t cycleStart;
    int32_t dropCount, screenDropCount;
    Fix16 fall;  // per move
    Fix16 windX, windZ;  // per move
    Fix16 halfWidth, top, depth;  // 16.16
    WeatherPlayer players[kWeatherPlayers];
};
extern WeatherState Weather_gState;
extern int32_t Weather_gDrawOn;
// 0..100 per player: how much weather is drawn; read by the race sounds.
extern int32_t Weather_gAmount[kWeatherPlayers];

// The sounds of drops reaching the screen (the in-race sound's weather patch).
extern void (*Weather_gPlaySound)(int32_t patch);

void Weather_Setup();
void Weather_LoadTextures(const ShapeFile *file);
RenderList Weather_Draw(RaceViewRec *view);
// Flips the drawing on a track with weather and returns the new state;
// on a dry track returns value unchanged.
int32_t Weather_Toggle(int32_t value);

// The steps of the drawing, for tests.
int32_t Weather_ZoneDensity(int32_t slice);
int32_t Weather_TimeDensity(int32_t n);
void Weather_SwingZone();
// A random coordinate of [low, low + span) as the weather draws it (may fall
// below low).
Fix16 Weather_RandomCoordinate(Fix16 low, Fix16 span, uint32_t r);
