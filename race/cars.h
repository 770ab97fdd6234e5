// Cars: everything that moves in a race is a car object: the players' cars,
// the racing opponents, the other computer-driven cars and the movable
// track objects. The module creates them from the race set-up and the car
// archive, files them in category tables, gives each its ten operation
// slots and runs them from the schedules; it keeps the race order along the
// track, drives the player cars from their input frames and, in the status
// task, recovers crashed cars and keeps the body motion the display draws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bworldslices.h"
#include "core/core.h"
#include "gamesetup.h"
#include "schedule.h"
#include "simhash.h"

// The car tag table: one terminated four-letter tag per row (the member
// names of a car's files are formed from it). Rows 0..14 the selectable
// cars, 15 one more car, 16 the opponent car, 17 the traffic car, 18..39
// traffic cars, 40..55 track objects, 56 the end marker "BADCAR!".
inline constexpr int32_t kCarTagRows = 57;
inline constexpr int32_t kCarEndMarkerRow = 56;
inline constexpr int32_t kSelectableCarRows = 15;  // rows 0..14
inline constexpr int32_t kOwnArtRows = 17;  // rows 0..16: "<tag>a.qfs"
inline constexpr int32_t kLastTrafficPhysicsRow = 36;  // "ptr%02d" up to here
extern const char Cars_gTagTable[kCarTagRows][8];

struct carObj;
struct ScheduleEntry;

// An operation of a car (the entry is null when called directly).
using CarTask = void (*)(carObj *car, ScheduleEntry *entry);

inline constexpr int32_t kCarTaskSlots = 10;
enum CarTaskSlot : int32_t {
    kSlotRoadInfo,  // road-information update
    kSlotControls,  // control source: fetches the car's input frame
    kSlotDriver,
    kSlotLaps,  // lap bookkeeping
    kSlotPhysics,
    kSlotGround,  // vertical dynamics and ground contact
    kSlotPosition,  // position integration
    kSlotOrientation,  // orientation integration
    kSlotCollision,  // track objects, walls, other cars
    kSlotStatus,
};
struct CarTaskSlots {
    CarTask slot[kCarTaskSlots];
};

// Kind flags of a car object.
enum : int32_t {
    kCarRacer = 1 << 0,
    kCarComputer = 1 << 1,
    kCarPlayer = 1 << 2,
    kCarOpponent = 1 << 3,
    kCarSecondAi = 1 << 4,  // the second computer-driven category (traffic)
    kCarThirdAi = 1 << 5,
    kCarTrackObject = 1 << 6,
};

inline constexpr int32_t kCarGears = 8;  // gear positions a car file has room for
inline constexpr int32_t kTorquePoints = 41;  // engine speeds 0, 256, .. 10240

// The car's specs: its parameter file ("p<tag>.dat", 356 bytes)
// and the values derived from it. In memory only.
struct carSpecs {
    int32_t driveDivisor;  // per-gear drive = ratio / divisor / 10.0 x efficiency
    int32_t gearCount;  // reverse (0), neutral (1) and the forward gears 2..count - 1
    int32_t shiftTime;  // low byte: ticks the shift timer runs after a change
    Fix16 gearRatio[kCarGears];  // engine speed per unit of forward speed
    Fix16 gearEfficiency[kCarGears];
    int32_t torqueCurve[kTorquePoints];  // torque at engine speed 256 x i
    int32_t redline;  // engine speed limit
    Fix16 topSpeed;  // calibrates the drag
    Fix16 driveFrontShare;  // model B: the front axle's share of the drive
    Fix16 brakeForce;
    Fix16 brakeFrontShare;  // model B: the front axle's share of the brake
    uint8_t byteTableA[kCarGears];
    uint8_t byteTableB[kCarGears];
    uint8_t brakeRise[kCarGears];  // how far the brake may rise per tick, by brake level / 32
    uint8_t brakeFall[kCarGears];
    Fix16 wheelbase;
    Fix16 frontWeightShare;  // model B
    int32_t steeringGain;
    int32_t steerRate;  // steering movement per tick towards the control
    int32_t centringRate;  // return towards 0 per tick when the control points the other way
    Fix16 mass;
    Fix16 axleFactorGain;  // model B: growth of the axle factors with speed
    Fix16 engineBraking;
    Fix16 loadTransferCoeff;  // model B
    Fix16 slideFactor;  // model A: scales the lateral slip limit of the slide states
    Fix16 spinLimit;  // model B: yaw-rate limit
    Fix16 slideRuleValue;  // model B: the slip factor of the yaw damping
    int32_t steerThreshold;  // model A: steering above which drifts raise the yaw gain
    Fix16 slideThreshold;  // model A: grip margin below which the car slides
    Fix16 steerFalloff;  // model A: yaw gain fall-off above 20.0
    Fix16 steerFalloffThrottle;  // the same while the throttle byte is 128 or more
    // Derived once per player car.
    int32_t redlineScale;  // 65536 / redline
    Fix16 gearInverse[kCarGears];  // 1 / ratio, 0.01 for a ratio of 0
    Fix16 gearDrive[kCarGears];
    Fix16 gearRpmFactor[kCarGears];  // 1 / the forward speed at the redline in the gear
    Fix16 dragCoefficient;
    Fix16 yawLever;
    Fix16 yawLeverInverse;
    Fix16 invMass;
    int32_t maxTorque;
};

inline constexpr int32_t kCarParamsBytes = 356;

// The tuning of one simulation level ("SimTune.dat" holds two, level 0
// first). In memory only; the file keeps the words in this order except
// that the catch-up thresholds and factors are interleaved.
struct SimTune {
    Fix16 impactLimit;  // 0: a recorded impact above it is a crash
    Fix16 spinDampThird;  // 1: spin damping of the third body-axis component
    Fix16 rollTargetDamp;  // 2: the roll target's part in the spin damping of player cars
    Fix16 spinDampFirst;  // 3: spin damping of the first body-axis component
    Fix16 pitchTargetDamp;  // 4
    Fix16 airGravity;  // 5: extra gravity factor while airborne
    int32_t crashCountdown;  // 6: crash respawn countdown start
    int32_t earlyRespawn;  // 7: countdown below which a car on full throttle is respawned
    int32_t resetHoldOff;  // 8: collision hold-off after the physics reset
    int32_t resetSlices;  // 9: slices ahead when a car is put back on the road
    Fix16 restSpinLimit;  // 10: angular-speed limit of the resting spin decay
    Fix16 resetHeight;  // 11: height added when a car is put back on the road
    Fix16 respawnSpeed;  // 12
    Fix16 landingAlignment;  // 13: minimum road-normal alignment of a bouncing landing
    Fix16 bounceFactor;  // 14
    Fix16 bounceThreshold;  // 15: bounce speed threshold
    int32_t unused16;
    Fix16 riseSmoothing;  // 17: smoothing of a rising ground
    Fix16 fallSmoothing;  // 18: smoothing of a falling ground
    Fix16 wallBraking;  // 19
    Fix16 aiEdgeAlignment;  // 20: computer cars' edge response threshold
    int32_t catchUpThreshold[4];  // 21..24: slices behind the leading player
    Fix16 catchUpFactor[4];  // 25..28
};
inline constexpr int32_t kSimTuneWords = 29;
static_assert(sizeof(SimTune) == 4 * kSimTuneWords);
inline constexpr int32_t kSimTuneBytes = 2 * 4 * kSimTuneWords;

// The computer drivers' fields, present in every car object.
struct Personality;
struct CarAiBlock {
    Fix16 targetOffset;  // lateral position wanted (positive right)
    Fix16 targetSpeed;  // signed track speed wanted
    Fix16 trackSpeed;  // velocity along the road's forward direction
    Fix16 planarSpeed;
    Fix16 lateralBias;
    uint8_t flagsA;  // bit 4: parked
    uint8_t flagsB;  // bit 3: reference player seen ahead; bit 4: against the flow
    uint8_t spare[2];
    Fix16 lateralOffset;  // from the centre line of the slice
    carObj *referenceCar;
    int32_t shiftDelay;
    int32_t shiftCountdown;
    Fix16 topEngineSpeed;
    int32_t respawnCountdown;
    Fix16 speedFactor;
    Fix16 gearSpeeds[7];
    Fix16 gearSpans[7];
    int16_t accelCurve[112];
    Angle1024 cornerMaxAngle;
    Angle1024 cornerMinAngle;
    Fix16 cornerSlope;
    int32_t recycleCount;
    int32_t laneHold;
    int32_t lane;
    Vec3 steerVector;
    Angle1024 headingError;
    int32_t reverseLength;
    int32_t driveDirection;
    int32_t phaseStart;
    Angle1024 velocityHeading;
    Angle1024 steeringHeading;
    Fix16 roadCurvature;
    int32_t pursuitTimer;
    int32_t hitCount;
    carObj *pursuitTarget;
    Fix16 smoothedOffset;
    int32_t offLaneSteps;
    Fix16 lateralLimit;
    Fix16 yawLimit;
    Fix16 speedScale;
    Fix16 corneringFactor;
    Fix16 targetSpeedFactor;
    int32_t wobbleDivisor;
    const Personality *personality;
};

// Bits of a car's sound flags.
inline constexpr uint8_t kCarSoundPolice = 1 << 2;
inline constexpr uint8_t kCarSoundSpecial = 1 << 4;  // a special vehicle: its own engine and horn patches
inline constexpr uint8_t kCarSoundNotHeard = 1 << 6;

// An effect record, the car's sound request of its status step: kind
// (1 impact, 2/3 front skid and its end, 4/5 rear skid or scrape and its
// end), effect slot (-1 a one-shot), surface kinds a and b, strength
// (16.16, 0 ends the sound) and a spare word.
inline constexpr int32_t kCarEffects = 6;
inline constexpr int32_t kEffectWords = 6;
inline constexpr int32_t kCarLapRecords = 8;

// The car's fields the display's car textures read and write: the start of
// the render fields at the end of the record.
struct ShapeFile;
inline constexpr int32_t kCarCycleSteps = 3;
struct CarTextureFields {
    int32_t artSlot;  // the low 4 bits of the car's first word
    int32_t colour;  // the colour index of the car's set-up record
    const ShapeFile *art;  // the car art of its row
    int32_t palette;  // current palette number
    int32_t textureBase;  // current texture base
    int32_t stepBases[kCarCycleSteps];  // texture bases of the frame-cycle steps
};

// A car object. Sized by sizeof in this build; never written to a file or
// sent whole. Positions, vectors and speeds are Fix16, orientations rows
// right, up, forward. The rows from bodyNumber to corners are the rigid
// body, which Newton_InitBody clears as a whole.
struct carObj {
    int32_t bodyNumber;  // bits 0-4 object number, bit 8: the car has a set-up record
    uint16_t prevSlice;  // previous slice of the lap-line test
    uint16_t progressKey;  // laps x slices + slice; 0 while back-crossings are owed
    TrackPos trackPos;
    Fix16 lodDistance;
    uint8_t frozen, active;
    uint8_t tookOff;  // set by the ground step in which the body left the ground
    uint8_t orientCountdown;
    uint8_t landedCount;  // 5 after a bouncing landing
    Fix16 gravityScale;
    Fix16 rotationSum;
    Vec3 position;
    Vec3 velocity;  // per second
    Fix16 mass, invMass;
    Fix16 horizSpeed;  // larger of |vx|, |vz| plus a quarter of the smaller
    Fix16 edgeOffset;  // lateral offset kept by the road-edge test
    Mat3 orientation;
    Vec3 angularVelocity;  // world, turns per second
    Fix16 inertia, invInertia;
    Fix16 normalDotRight, normalDotUp, normalDotForward;
    Vec3 halfExtents;  // half-width, half-height (the ride height), half-length
    Fix16 radius;
    Vec3 roadRight, roadNormal, roadForward;
    Vec3 roadPoint;
    Angle1024 roadHeading;
    uint16_t airborneCount;  // 1/32-second steps off the ground
    Fix16 spinRecord;
    Fix16 groundHeight;
    Fix16 groundSpeedY;  // smoothed vertical ground speed
    Fix16 clearance;
    Fix16 impactStrength;
    carObj *impactOther;
    int32_t impactKind;
    int32_t collisionHoldOff;
    Vec3 impactPoint;
    int32_t crashSlice;  // non-zero while crashing
    int32_t surfaceByte, surfaceKind;
    Mat3 roadFrame;  // rows right, normal, forward
    Vec3 corners[4];  // front-left, front-right, rear-left, rear-right
    char tag[8];
    int32_t objectNumber;
    int32_t playerNumber;  // -1 when not a player car
    int32_t racePlace;
    int32_t kindFlags;
    int32_t laps;
    int32_t backCrossings;
    int32_t gripClass;
    Angle1024 carHeading;
    Fix16 forwardMeasure;
    Fix16 catchUp;
    GameSetupPlayer *driverRecord;  // per-player record, or a placement record laid out like one
    int32_t trackDistance;
    int32_t progressTick;
    int32_t lastSlice;
    int32_t lapIndex;
    int32_t lapStart;
    int32_t lapTimes[kCarLapRecords];
    int32_t lapTopSpeeds[kCarLapRecords];
    int32_t racePosition, crashCount, finishState;
    int32_t controlLockA;
    int32_t wrongWayCount;
    Vec3 velocityIncrement, angularIncrement;
    Vec3 localForce;  // lateral, vertical, forward
    Vec3 localVelocity;  // lateral, vertical, forward
    Vec3 bodyAngularVelocity;
    Vec3 roadForce;
    uint8_t throttleControl, brakeControl;
    uint8_t requestedGear;
    uint8_t throttle, brake;
    uint8_t previousGear, gear, shiftTimer;  // gear 0 reverse, 1 neutral, 2.. forward
    uint8_t handbrake, action;
    int32_t steerControl;  // -128..124
    int32_t steering;
    int32_t resetCountdown;
    carSpecs *specs;
    int32_t engineSpeed;
    int32_t slideState;
    int32_t wheelspin;
    int32_t lockedWheels;
    Fix16 signedSpeed;
    Fix16 yawRate;
    Fix16 lateralSlip;
    Fix16 loadTransfer;
    Fix16 frontSkid, rearSkid;
    int32_t markFlags;  // open skid marks: bit 0 front, bit 1 rear
    int32_t effectFlags;  // running sounds: bit 0 front skid, 1 rear skid, 2 scrape
    Fix16 steerEffort;
    Fix16 steerYaw;
    // What the car sounds read beside the driving fields. The siren sounds
    // while it is on and neither blocking field is set.
    uint8_t soundFlags;  // kCarSoundPolice, kCarSoundSpecial, kCarSoundNotHeard
    uint8_t sirenOn;
    uint8_t sirenBlock[2];
    CarTaskSlots taskSlots;
    CarAiBlock ai;
    int32_t crashRespawn;
    int32_t pitchWobble, pitchPhase;
    int32_t rollWobble, rollPhase;
    int32_t smokeFlag;
    int32_t effectCount;
    int32_t effects[kCarEffects][kEffectWords];
    void *modelParts[4];
    void *modelList[4];
    int32_t modelListCount;
    Fix16 drawnPitch, drawnRoll;
    Fix16 smoothPitch, smoothRoll;
    Fix16 motionScale;
    Fix16 effectIntensity;
    // Further fields the cars keep.
    int32_t frontCamera;  // the front camera is on for this car
    Vec3 wheelLastPoints[4];  // the skid marks' last points
    // The display's render fields.
    CarTextureFields textures;
};

// The rigid body: the fields Newton_InitBody clears.
inline constexpr size_t kCarBodyBegin = offsetof(carObj, bodyNumber);
inline constexpr size_t kCarBodyEnd = offsetof(carObj, corners) + sizeof(Vec3[4]);

// Category tables. At most 16 objects exist in a race.
inline constexpr int32_t kCarObjectSlots = 32;
inline constexpr int32_t kRaceObjectLimit = 16;
struct CarList {
    int32_t count;
    carObj *cars[kCarObjectSlots];
};
extern CarList Cars_gObjects;  // creation order: the index is the object number
extern CarList Cars_gRaceOrder;  // by slice, re-sorted by the race pass
extern CarList Cars_gProgressOrder;  // by progress key (16 entries used)
extern CarList Cars_gPlayerCars;  // by player number
extern CarList Cars_gRacers;
extern CarList Cars_gAiCars;
extern CarList Cars_gOpponents;
extern CarList Cars_gSecondAi;
extern CarList Cars_gThirdAi;
extern CarList Cars_gTrackObjects;

// The two tuning records, and the one of the race's simulation level.
extern SimTune Cars_gSimTune[2];
const SimTune &Cars_Tune();
// The limit word of Cars_PitchStep (0.1 after race init).
extern Fix16 Cars_gPitchLimit;

// The car art, one shape file per row of the tag table (null while not
// loaded). Cars_Free frees it; the models only borrow it.
inline constexpr int32_t kCarArtRows = 56;
extern ShapeFile *Cars_gArt[kCarArtRows];

// The car archive "%scardata.viv" from its load at race load to the end of
// race init (null outside).
struct CarArchive {
    uint8_t *base;
    int32_t size;
};
extern CarArchive Cars_gArchive;

// What the movable track objects need of their own module: their
// placement records and their operations. Until it fills these, races
// have no movable track objects.
struct CarTrackObjectHooks {
    // Placement record i (laid out like a player record), or null.
    GameSetupPlayer *(*record)(int32_t i);
    void (*place)(carObj *car);  // placing at the object's record
    CarTask physics;  // slot 4
    CarTask settle;  // slot 9
};
extern CarTrackObjectHooks Cars_gTrackObjectHooks;

// Race init: the objects of the set-up with their tasks.
void Cars_Create();
void Cars_Register(carObj *car);
void Cars_Setup(carObj *car, int32_t number);
void Cars_ResetObject(carObj *car, int32_t number);
// Race start: the race-order tables back to creation order, every object reset.
void Cars_ResetAll();
void Cars_GridPosition(const carObj *car, int32_t *slice, Vec3 *offset);
// Race end: every task removed, the parts and objects freed, the tables cleared.
void Cars_Free();
void Cars_FreeParts(carObj *car);

// The car archive: loaded whole (fatal when missing), freed after race init.
void Cars_LoadArchive();
void Cars_FreeArchive();
// A member of the loaded archive (null when absent) and its size.
const uint8_t *Cars_ArchiveMember(const char *name, int32_t *size);
void Cars_LoadSimTune();
// The two records from the member's bytes; false when it is too short.
bool Cars_ReadSimTune(const uint8_t *bytes, int32_t size, SimTune out[2]);
// The art of every row the race uses (rows 0..16 "<tag>a.qfs", others
// "<tag>.qfs", from the art folder); a missing file is fatal.
void Cars_LoadArt();

// Member names of a car row: its data member ("<tag>.dat", "STRD.dat" from
// row 15 on) and its physics member; the buffer must hold 16 bytes.
void Cars_DataMemberName(int32_t row, char *name);
void Cars_PhysicsMemberName(int32_t row, char *name);

// The car pass (Sc32 key 8): headings, offsets, track speeds, the lap
// line, the progress keys and the two sorted orders.
void Cars_RacePass(void *object, ScheduleEntry *entry);
// The lap-line test of one car (its slice against the previous one).
void Cars_LapLine(carObj *car);
uint16_t Cars_ProgressKey(const carObj *car);

// Slot 2 of player cars and of computer-driven cars.
void Driver_HumanTask(carObj *car, ScheduleEntry *entry = nullptr);
void Driver_AITask(carObj *car, ScheduleEntry *entry = nullptr);

// Slots 6 and 7 of linked and split-screen players with catch-up.
void Cars_IntegrateScaled(carObj *car, ScheduleEntry *entry = nullptr);
void Cars_RotateScaled(carObj *car, ScheduleEntry *entry = nullptr);

// Appends an effect record; a seventh record of a task is dropped.
void Cars_AddEffect(carObj *car, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f);
void Cars_GetDashValues(const carObj *car, Fix16 *speed, int32_t *rpm, int32_t *gear, int32_t *extra, Fix16 *pitch,
                        Fix16 *roll);
void Cars_GetRpmRange(const carObj *car, int32_t *a, int32_t *b);

// The results copy of a car: the whole record with every pointer into race
// memory cleared (the set-up record it raced from stays named).
void Cars_CopyForResults(const carObj &car, carObj &copy);

// --- Status, crash recovery and body motion --------------------------------

void Cars_StatusTask(carObj *car, ScheduleEntry *entry = nullptr);
void Cars_DampSpin(carObj *car);
void Cars_SlopeSlide(carObj *car);
void Cars_CrashEffects(carObj *car);
void Cars_EffectScale(carObj *car);
void Cars_ResetToRoad(carObj *car);
void Cars_Respawn(carObj *car, int32_t force);
void Cars_ResetPhysics(carObj *car);
void Cars_StartWobble(carObj *car, int32_t pitchPhase, int32_t rollPhase);
void Cars_ClearCrash(carObj *car);
void Cars_PitchStep(carObj *car, int32_t damp);
void Cars_WheelEffects(carObj *car);
void Cars_SkidEffects(carObj *car);
void Cars_AxleWheelEffects(carObj *car, int32_t axle, const Vec3 &a, const Vec3 &b, int32_t kind);
void Cars_LandingDust(carObj *car);
void Cars_AdjustGroundNormal(carObj *car, Vec3 *normal);

// The body wobble table, by phase 0..36.
inline constexpr int32_t kWobblePhases = 37;
extern const int8_t Cars_gWobble[kWobblePhases];

// Surface tables by surface kind 0..15 (kinds beyond read as 0).
int32_t Cars_ScrapeValue(int32_t kind);
int32_t Cars_LeavesMarks(int32_t kind);

void Cars_HashState(SimHash *hash);
