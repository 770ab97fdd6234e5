// The computer drivers: the data that parameterises them (the traffic
// configuration, the personalities, the per-track speed and line tables,
// the behaviour records and the constant tables), their race load, init,
// start and end; the decision of target speed and lane; the driving model
// that turns the targets into forces; and the traffic placement.
#pragma once

#include <cstdint>

#include "core/core.h"

struct carObj;
struct ScheduleEntry;
struct udffhandle;

// --- "trafcfg.dat" -------------------------------------------------------------

inline constexpr int32_t kTrafficConfigBytes = 452;

// One controller block (cruise or manoeuvre) of the driving model.
struct AiController {
    Fix16 offsetGain;
    Fix16 offsetRateLimit;
    Fix16 lateralGain;
    int32_t reserved1;
    Fix16 headingGain;  // x 1/512
    Fix16 headingRateLimit;
    Fix16 yawGain;
    int32_t reserved2;
    Fix16 lowSpeedLimit;
    Fix16 lowSpeedLateralCap;
    Fix16 lowSpeedYawCap;
};

inline constexpr int32_t kCatchUpRows = 3;  // by race kind
inline constexpr int32_t kCatchUpPairs = 12;

struct TrafficConfig {
    int32_t reserved[3];
    Fix16 speedFactors[4];
    Fix16 cruiseSpeed;  // track units a second (the file holds whole km/h)
    Fix16 lateralBiases[4];
    Fix16 catchUp[kCatchUpRows][kCatchUpPairs][2];  // column 0 distance S, 1 acceleration S'
    int32_t roadLookAhead;  // slices
    int32_t minSteerLookAhead;
    int32_t maxSteerLookAhead[2];  // by physics model
    Fix16 lookAheadGain[2];
    Fix16 slideThreshold;
    AiController cruise;
    AiController manoeuvre;
};

// The file's bytes into the record; "" when usable, else what is wrong (too
// short, a catch-up strength that is not positive).
const char *Ai_ReadTrafficConfig(const uint8_t *bytes, int32_t size, TrafficConfig *out);

// --- personalities -------------------------------------------------------------

inline constexpr int32_t kPersonalities = 13;
inline constexpr int32_t kPersonalityRows = 4;
inline constexpr int32_t kGridSlots = 12;
inline constexpr int32_t kCatchUpBuckets = 21;
inline constexpr int32_t kPersonalityRecordBytes = 228;
inline constexpr int32_t kPersonalityFileBytes =
    kPersonalityRows * kGridSlots + kPersonalities * kPersonalityRecordBytes;

struct Personality {
    uint8_t check;  // 'a' + the record's number
    uint8_t unused[3];
    Fix16 catchUp[kCatchUpBuckets];  // by gap to the leading player, buckets of 15 slices
    Fix16 accelCatchUp[kCatchUpBuckets];
    int32_t reserved;
    Fix16 cornerWeight;
    int32_t overtakeReach;  // in units of 4.0
    Fix16 minimumGap;
    Fix16 maxLateralSpeed;
    Fix16 lateralSpeedFactor;
    int32_t oncomingLookAhead;
    Fix16 wobbleOffsets[4];
    int32_t wobbleDivisor;
    int32_t patience;  // hits from a player before a grudge
    int32_t grudgeLength;
};
static_assert(sizeof(Personality) == kPersonalityRecordBytes);

struct PersonalityFile {
    char table[kPersonalityRows][kGridSlots];
    Personality records[kPersonalities];
};

// The built-in personalities used until (and where) the file replaces them.
void Personality_BuiltIn(PersonalityFile *out);
// The file's bytes over the built-in values. "" when every record was taken;
// otherwise what is wrong (too short: nothing taken; a record whose check
// letter is wrong keeps its built-in values and the rest are taken).
const char *Personality_Parse(const uint8_t *bytes, int32_t size, PersonalityFile *out);
const Personality *Personality_Get(int32_t index);
extern PersonalityFile Ai_gPersonalities;

// --- behaviour records and constant tables ---------------------------------------

struct AiBehaviour {
    int32_t maxTraffic;
    int32_t respawnDelay;  // 32 Hz steps
    int32_t oneWay;
    int32_t trafficSide;  // +1 right-hand, -1 left-hand
    Fix16 lateFactor[2];  // by physics model
    int32_t lateProgress;  // slices
};
inline constexpr int32_t kBehaviourTracks = 9;
extern AiBehaviour Ai_gBehaviours[kBehaviourTracks];
// The record of a track (tracks beyond the table take the defaults).
AiBehaviour Ai_BehaviourOf(int32_t track);

inline constexpr int32_t kAiCarModels = 15;  // the selectable cars, rows 0..14
extern const Fix16 Ai_gAccelScale[kAiCarModels][2];
extern const Fix16 Ai_gRowSpeedFactor[14][2];
extern const Fix16 Ai_gRowAccelFactor[14][2];
extern const Fix16 Ai_gTrackFactor[kBehaviourTracks][2];
// The catch-up ramp's thresholds by laps: row 0 two laps, 1 four, 2 other.
extern const int32_t Ai_gRampThresholds[3][4];
int32_t Ai_RampRow(int32_t laps);

// --- the race's computer-driver state --------------------------------------------

struct AiRace {
    TrafficConfig config;
    AiBehaviour behaviour;  // of the race's track
    int32_t maxTraffic, respawnDelay, oneWay, trafficSide;
    int32_t parked;  // parked traffic cars
    Fix16 reciprocal[80];  // 4 / i
    Fix16 strength, accelStrength;  // S and S'
    Fix16 strengthInverse, accelStrengthInverse;
    int32_t catchUpOn;
    uint8_t *speeds;  // "Speeds Buffer": target speed by even slice
    uint8_t *lines;  // "Spd Line": preferred lane by slice, 0 none
    int32_t speedsSize, linesSize;
};
extern AiRace Ai_gRace;

// Race load: "trafcfg.dat" (from the car archive), the personalities and
// the track's speed and line files.
void Ai_LoadRaceData();
void AiSpeeds_Load();
// The four file-name extensions, stored lowered by one letter each.
void Ai_SpeedFileName(char *name, int32_t size, bool lineFile);
void Ai_RaceInit();
void Ai_RaceStart();
void Ai_RaceEnd();
// The computer-driver head of a racing car's data file.
void Ai_ReadCarData(carObj *car, udffhandle *handle);
// The set-up hook of every car, also at restart.
void Ai_CarSetup(carObj *car);
// S and S' of the set-up (also in Ai_gRace after race start).
void Ai_CatchUpStrengths(Fix16 *s, Fix16 *sAccel);
// The personality index stored for an opponent (0 for other cars).
int32_t Ai_PersonalityIndex(const carObj *car);

// The speed table's target (whole units a second) at an even slice; false
// while no table is loaded.
bool Ai_SpeedTarget(int32_t slice, int32_t *target);
// The preferred lane at a slice, 0 none.
int32_t Ai_LineLane(int32_t slice);
bool Ai_LeftHandTraffic();

// --- target speed and lane choice ------------------------------------------------

// Race start: the leader, the nearest cars, the votes and the lane masks cleared.
void Ai_ResetDecisions();
void Ai_FindLeader();
void Ai_UpdateTargets(carObj *car);
void Ai_ChooseLane(carObj *car);
void Ai_OnHit(carObj *car);
void Ai_OnWallHit(carObj *car);

// --- the driving model -------------------------------------------------------------

void Ai_ControlCar(carObj *car, ScheduleEntry *entry);
void Ai_Reverse(carObj *car, int32_t length);
void Ai_EdgeResponse(carObj *car, Fix16 strength, const Vec3 &normal, int32_t wallKind);

// --- traffic -------------------------------------------------------------------------

// One draw of the race generator: the 16 bits from bit 8 of its product.
int32_t Ai_Draw();

void Traffic_Check(carObj *car);
void Traffic_Park(carObj *car);
void Traffic_Spawn(carObj *car);
void Traffic_ParkedStep(carObj *car, int32_t steps);
