// Movable track objects: the placement file "SmNN.dat" that puts them along
// the track, and their placement records, which the car code reads as the
// objects' driver records.
#pragma once

#include <cstdint>

#include "core/core.h"
#include "gamesetup.h"

// At most as many objects as a race has room for beside its cars.
inline constexpr int32_t kPropsMax = 16;
// The kind set of a placement record: a movable track object.
inline constexpr int32_t kPropsPlayerKind = 16;

// One movable object, laid out like a racer's record of the set-up so that
// the car code can treat it as one: vehicle (car tag table row) at +0, kind
// 16 at +4; then where it stands.
struct PropPlacement {
    GameSetupPlayer player;
    int32_t slice;  // +64
    Fix16 x, y, z;  // +68
    Angle16 heading;  // +80, about the vertical
};
static_assert(sizeof(PropPlacement) == 84);

extern PropPlacement Props_gPlacements[kPropsMax];
extern int32_t Props_gCount;

// The placement file's bytes: int32 count, then count entries of six int32
// {vehicle, slice, x, y, z, heading}. At most limit entries are read (none
// for a negative count). False, with the problem in check, when the bytes
// end before the entries read or an entry names a vehicle that is no row of
// the car tag table.
struct TrackCheck;
bool Props_ReadPlacement(const uint8_t *bytes, int64_t size, int32_t limit, PropPlacement *out, int32_t *count,
                         TrackCheck &check);

// The knockable objects (chunk sub-record 11) of a position's chunk, read
// from the track itself, so that what a car can knock over never depends
// on which chunks the display has made resident.
struct TrackPos;
struct carObj;
struct ScheduleEntry;
int32_t BWorld_KnockableCount(const TrackPos *trackPos);
// -1 when i is not below the count; else 0, with entry i's position and
// the int16 the collision code takes.
int32_t BWorld_KnockableEntry(const TrackPos *trackPos, int32_t i, Vec3 *posOut, int16_t *idOut);
// A car's hit on knockable entry i of its chunk: -1 when it knocks the
// object over now (the object starts its fall, or lies at once when no
// animation slot is free), 1 when the object stands and stays (solid), 0
// when it is already down.
int32_t BWorld_KnockObject(carObj *car, int32_t i);

// The race tick's end of the falls: a knocked object whose fall has
// played out lies from now on (its slot is freed). Run after the tick's
// schedules, so that the drawing only ever reads the states.
void BWorld_EndFalls();

// "%sSm%02d.dat" with the keyframe-path folder and the set-up's track.
const char *Props_FileName();
// Race load, before the cars are created: the placement records from the
// file, limited to the set-up's movable-object count, which becomes the
// number read (0 without a file). A damaged file is fatal, naming it.
void Props_Load();

// The car code's view of the objects: placement record i (null beyond the
// ones read), placing an object at its record, and its two operation slots.
GameSetupPlayer *Props_Record(int32_t i);
// At its record: slice and position, untouched (frozen), turned about the
// vertical by the record's heading, then the road information refreshed.
void Props_Place(carObj *car);
// Slot 4: once touched, the local velocity follows the world velocity.
void Props_Physics(carObj *car, ScheduleEntry *entry = nullptr);
// Slot 9: damping, the tumble of a hard hit and the settle countdown that
// puts an object that fell off the road or crashed back on the ground.
void Props_Settle(carObj *car, ScheduleEntry *entry = nullptr);
// At rest on the ground under it: no motion, the lowest corner on the road.
void Props_Reseat(carObj *car);
inline constexpr int32_t kPropsSettleTicks = 448;

// The knockable objects' states into the race hash. A falling object adds
// its fall (path, start tick, hit heading), not the slot number, which
// depends on the slots the cameras hold.
struct SimHash;
void Props_HashState(SimHash *hash);
