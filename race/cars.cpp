// Cars: creation from the set-up and the car archive, the category tables,
// the operation slots and their schedule keys, the race pass and the
// player's driver task.
#include "cars.h"
#include "replay.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bworld.h"
#include "collide.h"
#include "display/display.h"
#include "frontend/frontend.h"
#include "input.h"
#include "newton.h"
#include "physics.h"
#include "sim.h"
#include "simqueue.h"
#include "standings.h"
#include "ai.h"

// Our own car and object tags.
const char Cars_gTagTable[kCarTagRows][8] = {
    "lyra", "vega", "orca", "puma", "kite", "fenn", "onyx", "zeph", "mako",    "ibis", "juno", "rook",
    "nova", "hawk", "flux", "pace", "opnt", "trfc", "tbus", "tvan", "ttrk",    "tcab", "tpol", "twag",
    "tsed", "thch", "tlor", "tamb", "tfir", "tbox", "tpkp", "tcmp", "tmin",    "tcpe", "tsuv", "ttax",
    "tdel", "ttow", "tjep", "tcar", "ob00", "ob01", "ob02", "ob03", "ob04",    "ob05", "ob06", "ob07",
    "ob08", "ob09", "ob10", "ob11", "ob12", "ob13", "ob14", "ob15", "BADCAR!",
};

// This list owns the car objects: Cars_Free releases them through it, and the other lists hold the
// same pointers. An object's index here is its object number, so entries must not be reordered;
// the race and progress orders are separate lists for that reason.
CarList Cars_gObjects;
CarList Cars_gRaceOrder;
CarList Cars_gProgressOrder;
CarList Cars_gPlayerCars;
CarList Cars_gRacers;
CarList Cars_gAiCars;
CarList Cars_gOpponents;
CarList Cars_gSecondAi;
CarList Cars_gThirdAi;
CarList Cars_gTrackObjects;
SimTune Cars_gSimTune[2];
Fix16 Cars_gPitchLimit;
ShapeFile *Cars_gArt[kCarArtRows];
CarArchive Cars_gArchive;
// Supplies the records, placement and tasks of track objects. It has to be filled before
// Cars_Create, which makes no track objects unless both record and place are set.
CarTrackObjectHooks Cars_gTrackObjectHooks;

namespace {

constexpr int32_t kInstallCarFolder = 3;  // "cardata.viv"
constexpr int32_t kInstallArtFolder = 12;
// Marks a car that comes from the set-up. It shares bodyNumber with the object number, so code
// that renumbers a body has to carry the bit over, as Cars_ResetObject does.
constexpr int32_t kOwnRecordBit = 0x100;
constexpr Fix16 kBodyConstant = 15 << 16;
constexpr Fix16 kGridHeight = 32768;  // 0.5
constexpr Fix16 kLevel0Motion = 42598;  // 0.65
// Slice limits for telling a lap line crossing from ordinary driving: a change between above 500
// and at most 50 is a crossing. Slice numbers must run past 500 for laps to count.
constexpr int32_t kLapLineHigh = 500;
constexpr int32_t kLapLineLow = 50;
constexpr int32_t kCarDataHeadBytes = 524;
// Bits of a record's driverKind. One record may combine several, and Cars_Register turns them into
// the car's own kindFlags.
constexpr int32_t kSetupPlayerKind = 1, kSetupOpponentKind = 2, kSetupSecondKind = 4, kSetupThirdKind = 8,
                  kSetupObjectKind = 16;
constexpr Fix16 kOne = kFixOne;

// Body-motion scale of the selectable cars: how much each body pitches and
// rolls on its springs as the display draws it.
constexpr Fix16 kMotionScale[kSelectableCarRows] = {
    58982, 65536, 72090, 62259, 55706, 68813, 75366, 58982, 65536, 65536, 68813, 72090, 58982, 65536, 52429,
};

void add(CarList &list, carObj *car) {
    // The store below has no other bound check, so the limit must be tested first.
    if (list.count >= kCarObjectSlots)
        FATALERROR("Cars: more than %d objects in a table", kCarObjectSlots);
    list.cars[list.count++] = car;
}

void clearLists() {
    for (CarList *list : {&Cars_gObjects, &Cars_gRaceOrder, &Cars_gProgressOrder, &Cars_gPlayerCars, &Cars_gRacers,
                          &Cars_gAiCars, &Cars_gOpponents, &Cars_gSecondAi, &Cars_gThirdAi, &Cars_gTrackObjects})
        *list = CarList{};
}

bool reversedRace() { return GameSetup_gData.reversed != 0; }
bool hasSetupRecord(const carObj *car) { return car->bodyNumber & kOwnRecordBit; }
int32_t rowOf(const carObj *car) { return car->driverRecord ? car->driverRecord->car : 0; }

// The schedules run a car's slot through one callback per slot, so that
// the slots can change while the entries stay.
template <int k>
void runSlot(void *object, ScheduleEntry *entry) {
    // The slot is read at call time, and an empty one does nothing, so a task can be scheduled for
    // a car whose slot is null.
    auto *car = static_cast<carObj *>(object);
    if (CarTask task = car->taskSlots.slot[k])
        task(car, entry);
}
// Entry k must run slot k, since the schedule code indexes this table by slot number. The separate
// function per slot also gives insertTasks and removeTasks a distinct callback to name an entry
// by, together with the car.
constexpr ScheduleCallback kSlotCallbacks[kCarTaskSlots] = {runSlot<0>, runSlot<1>, runSlot<2>, runSlot<3>, runSlot<4>,
                                                            runSlot<5>, runSlot<6>, runSlot<7>, runSlot<8>, runSlot<9>};

struct TaskKey {
    bool every64;  // Sc64, else Sc32
    int32_t key;
    int32_t slot;
};

// A car's tasks in the order they are inserted.
int32_t tasksOf(const carObj *car, TaskKey out[kCarTaskSlots]) {
    // The list depends on kindFlags and serves both insertion and removal, so the flags must not
    // change in between or removeTasks would miss entries. kSlotControls is absent because
    // Driver_HumanTask calls it itself.
    int32_t n = 0;
    out[n++] = {false, 6, kSlotRoadInfo};
    out[n++] = {false, 21, kSlotDriver};
    if (car->kindFlags & kCarRacer)
        out[n++] = {true, 25, kSlotLaps};
    // Physics and ground contact share key 30 on the same schedule; physics is put in first.
    out[n++] = {false, 30, kSlotPhysics};
    out[n++] = {false, 30, kSlotGround};
    out[n++] = {false, 40, kSlotCollision};
    out[n++] = {false, 50, kSlotStatus};
    out[n++] = {true, 30, kSlotPosition};
    // A player's car turns on the 64 schedule, other cars on the 32 one. The rotation task in this
    // slot has to match that step, which is why fillSlots chooses it by kind.
    out[n++] = {(car->kindFlags & kCarPlayer) != 0, 30, kSlotOrientation};
    return n;
}

Schedule *scheduleOf(const TaskKey &t) { return t.every64 ? Sim_gSchedule64 : Sim_gSchedule32; }

void insertTasks(carObj *car) {
    TaskKey tasks[kCarTaskSlots];
    const int32_t n = tasksOf(car, tasks);
    for (int32_t i = 0; i < n; ++i)
        if (Schedule *list = scheduleOf(tasks[i]))
            Schedule_Insert(list, kSlotCallbacks[tasks[i].slot], car, tasks[i].key);
}

void removeTasks(carObj *car) {
    TaskKey tasks[kCarTaskSlots];
    const int32_t n = tasksOf(car, tasks);
    for (int32_t i = 0; i < n; ++i)
        if (Schedule *list = scheduleOf(tasks[i]))
            Schedule_Remove(list, kSlotCallbacks[tasks[i].slot], car);
}

void clearLapRecord(carObj *car) {
    car->trackDistance = car->progressTick = car->lastSlice = car->lapIndex = 0;
    // Lap time counts from the start tick rather than from zero.
    car->lapStart = kStartTick;
    std::fill(std::begin(car->lapTimes), std::end(car->lapTimes), 0);
    std::fill(std::begin(car->lapTopSpeeds), std::end(car->lapTopSpeeds), 0);
    car->racePosition = car->crashCount = car->finishState = 0;
}

// Controls, drivetrain, effects and crash state of a car at the start.
void clearDrivingState(carObj *car) {
    car->throttleControl = car->brakeControl = car->requestedGear = car->throttle = car->brake = 0;
    car->previousGear = car->shiftTimer = car->handbrake = car->action = 0;
    car->gear = 1;
    car->steerControl = car->steering = car->resetCountdown = 0;
    car->engineSpeed = car->slideState = car->wheelspin = car->lockedWheels = 0;
    car->signedSpeed = car->yawRate = car->lateralSlip = car->loadTransfer = 0;
    car->frontSkid = car->rearSkid = car->steerEffort = car->steerYaw = 0;
    car->controlLockA = car->wrongWayCount = 0;
    car->velocityIncrement = car->angularIncrement = car->localForce = car->localVelocity = Vec3{};
    car->bodyAngularVelocity = car->roadForce = Vec3{};
    car->markFlags = car->effectFlags = car->effectCount = 0;
    std::memset(car->effects, 0, sizeof car->effects);
    car->crashRespawn = car->smokeFlag = 0;
    car->pitchWobble = car->pitchPhase = car->rollWobble = car->rollPhase = 0;
    car->drawnPitch = car->drawnRoll = car->smoothPitch = car->smoothRoll = car->effectIntensity = 0;
}

void fillSlots(carObj *car) {
    CarTask *slot = car->taskSlots.slot;
    // Slots not set below stay null, which runSlot skips; a track object, for example, gets no
    // driver.
    std::fill(slot, slot + kCarTaskSlots, nullptr);
    slot[kSlotRoadInfo] = Newton_UpdateRoadInfo;
    slot[kSlotGround] = Newton_GroundContact;
    slot[kSlotPosition] = Newton_Integrate;
    slot[kSlotOrientation] = Newton_RotateCoarse;
    slot[kSlotCollision] = Collide_CarTask;
    slot[kSlotLaps] = Standings_CarLapTask;
    if (car->kindFlags & kCarTrackObject) {
        slot[kSlotPhysics] = Cars_gTrackObjectHooks.physics;
        slot[kSlotStatus] = Cars_gTrackObjectHooks.settle;
        return;
    }
    slot[kSlotStatus] = Cars_StatusTask;
    // Tested before the player's tasks are set, so a car that is both player and computer gets the
    // computer driver and the coarse rotation.
    if (car->kindFlags & kCarComputer) {
        slot[kSlotDriver] = Driver_AITask;
        slot[kSlotPhysics] = Ai_ControlCar;
        return;
    }
    slot[kSlotControls] = Replay_CarControls;
    slot[kSlotPhysics] = Physics_CarTick;
    slot[kSlotDriver] = Driver_HumanTask;
    slot[kSlotOrientation] = Newton_Rotate;
    const GameSetupData &setup = GameSetup_gData;
    // Catch-up replaces both motion tasks together, so position and rotation run at the same
    // scaled rate.
    if ((car->kindFlags & kCarPlayer) && setup.commMode >= kCommSplitScreen && setup.catchUp != 0) {
        slot[kSlotPosition] = Cars_IntegrateScaled;
        slot[kSlotOrientation] = Cars_RotateScaled;
    }
}

// A member the car needs, checked against the size its reader takes.
udffhandle *openMember(const char *name, int32_t least, const carObj *car) {
    int32_t size = 0;
    const uint8_t *member = Cars_ArchiveMember(name, &size);
    if (!member)
        FATALERROR("Cars_Setup: the car archive has no %s for car %s", name, car->tag);
    if (size < least)
        FATALERROR("Cars_Setup: %s holds %d bytes, fewer than %d", name, size, least);
    DEBUG_SOURCE();
    return Udff_Opena(nullptr, member, 1);
}

void readSpecs(carObj *car, udffhandle *handle, const char *name) {
    DEBUG_SOURCE();
    // The car owns this block until Cars_FreeParts.
    car->specs = static_cast<carSpecs *>(allocmem("carSpecs", sizeof(carSpecs), 0));
    if (!car->specs)
        FATALERROR("Cars_Setup: no memory for the specs of %s", car->tag);
    *car->specs = carSpecs{};
    // Reading, checking and deriving must keep this order: the derivation for a player's car works
    // on values that passed the check. Other cars keep the values as read.
    Physics_ReadCarParams(car->specs, handle);
    const char *problem = Physics_CheckCarParams(*car->specs);
    if (!problem && (car->kindFlags & kCarPlayer))
        problem = Physics_DeriveCarSpecs(car->specs, *car->driverRecord);
    if (problem)
        FATALERROR("Car file %s refused: %s", name, problem);
}

void sortBy(CarList &list, int32_t (*key)(const carObj *)) {
    // Insertion sort of all entries but the last; equal keys keep their order.
    for (int32_t i = 1; i < list.count - 1; ++i) {
        // The list still holds the order of the previous pass, so few entries move, and that order
        // also settles ties. The last entry takes no part: keys 7, 3, 5, 1 become 3, 5, 7, 1.
        carObj *car = list.cars[i];
        int32_t j = i;
        for (; j > 0 && key(list.cars[j - 1]) > key(car); --j)
            list.cars[j] = list.cars[j - 1];
        list.cars[j] = car;
    }
}

int32_t sliceKey(const carObj *car) { return car->trackPos.slice; }
int32_t progressKeyOf(const carObj *car) { return car->progressKey; }

// Sideways distance of a grid place from the centre line. With lanes, the width byte counts
// quarters, so 16 gives 262144, or 4.0. On a side without lanes the half width is used: 1024 gives
// 131072, or 2.0.
Fix16 laneOffset(int32_t lanes, int32_t widthByte, int32_t halfWidth) {
    return lanes ? widthByte * (kOne / 4) : halfWidth * 128;
}

}  // namespace

// Row 0 serves simulation level 0, and every other level shares row 1.
const SimTune &Cars_Tune() { return Cars_gSimTune[GameSetup_gData.simLevel != 0 ? 1 : 0]; }

// --- creation --------------------------------------------------------------------

void Cars_Create() {
    // The tuning comes from the car archive, so Cars_LoadArchive must have run. Cars_LoadArt
    // belongs before this too, because Cars_Setup copies the art pointers and a row not yet loaded
    // gives the car a null one.
    Cars_LoadSimTune();
    clearLists();
    const GameSetupData &setup = GameSetup_gData;
    const CarTrackObjectHooks &hooks = Cars_gTrackObjectHooks;
    const int32_t objects = hooks.record && hooks.place ? setup.movableObjects : 0;
    // Cars come before track objects, so when the total exceeds the limit the track objects are
    // dropped first.
    const int32_t total = std::min(setup.carCount + objects, kRaceObjectLimit);
    // Cars_GridPosition reads a slice record for each car, which needs at least one slice.
    if (total > 0 && BWorld_gSliceCount <= 0)
        FATALERROR("Cars_Create: track %d has no slices to place the cars on", setup.track);
    for (int32_t i = 0; i < total; ++i) {
        DEBUG_SOURCE();
        void *memory = allocmem("carObj", sizeof(carObj), 0);
        if (!memory)
            FATALERROR("Cars_Create: no memory for object %d", i);
        // Built in place in allocmem storage with its members zeroed. Cars_Free hands the block to
        // freemem without running a destructor.
        carObj *car = new (memory) carObj{};
        car->driverRecord = i < setup.carCount ? &GameSetup_gData.players[i] : hooks.record(i - setup.carCount);
        if (!car->driverRecord)
            FATALERROR("Cars_Create: track object %d has no placement record", i - setup.carCount);
        // Must be set before Cars_Setup, which opens data files only for cars with this bit.
        car->bodyNumber = i < setup.carCount ? kOwnRecordBit : 0;
        Cars_Register(car);
    }
    // Set-up waits until every object is registered, so the functions it calls see complete lists
    // and counts. Tasks go in last, once the car's slots are filled.
    for (int32_t i = 0; i < Cars_gObjects.count; ++i) {
        Cars_Setup(Cars_gObjects.cars[i], i);
        insertTasks(Cars_gObjects.cars[i]);
    }
    // 0x1999 is 6553, about 0.1 in 16.16.
    Cars_gPitchLimit = 0x1999;
}

void Cars_Register(carObj *car) {
    const int32_t i = Cars_gObjects.count;
    if (i >= kRaceObjectLimit)
        FATALERROR("Cars_Register: more than %d objects", kRaceObjectLimit);
    add(Cars_gObjects, car);
    add(Cars_gRaceOrder, car);
    add(Cars_gProgressOrder, car);
    car->kindFlags = 0;
    car->objectNumber = i;
    car->playerNumber = -1;
    // The row indexes the tag table below, so it is checked first; the end marker's row is refused
    // as well.
    const int32_t row = car->driverRecord->car;
    if (row < 0 || row >= kCarEndMarkerRow)
        FATALERROR("Cars_Register: object %d names car row %d", i, row);
    std::memcpy(car->tag, Cars_gTagTable[row], sizeof car->tag);
    car->soundFlags = row >= kSelectableCarRows ? kCarSoundSpecial : 0;
    const int32_t kinds = car->driverRecord->driverKind;
    // The flag test keeps a car from entering the racers twice: a driverKind of 3 is both player
    // and opponent, and each branch calls this.
    auto racer = [car] {
        if (!(car->kindFlags & kCarRacer))
            add(Cars_gRacers, car);
        car->kindFlags |= kCarRacer;
    };
    // Works the same way for the computer cars: a driverKind of 6 puts the car once into
    // Cars_gAiCars, but into both the opponent and the second list.
    auto computer = [car] {
        if (!(car->kindFlags & kCarComputer))
            add(Cars_gAiCars, car);
        car->kindFlags |= kCarComputer;
    };
    if (kinds & kSetupPlayerKind) {
        // Taken before the car is added, so the first player gets number 0 and the number equals
        // the index in Cars_gPlayerCars.
        car->playerNumber = Cars_gPlayerCars.count;
        add(Cars_gPlayerCars, car);
        car->kindFlags |= kCarPlayer;
        racer();
    }
    if (kinds & kSetupOpponentKind) {
        computer();
        add(Cars_gOpponents, car);
        car->kindFlags |= kCarOpponent;
        racer();
    }
    if (kinds & kSetupSecondKind) {
        computer();
        add(Cars_gSecondAi, car);
        car->kindFlags |= kCarSecondAi;
    }
    if (kinds & kSetupThirdKind) {
        computer();
        add(Cars_gThirdAi, car);
        car->kindFlags |= kCarThirdAi;
    }
    if (kinds & kSetupObjectKind) {
        add(Cars_gTrackObjects, car);
        car->kindFlags |= kCarTrackObject;
    }
}

void Cars_DataMemberName(int32_t row, char *name) {
    if (row >= 0 && row < kSelectableCarRows)
        std::snprintf(name, 16, "%s.dat", Cars_gTagTable[row]);
    else
        std::snprintf(name, 16, "STRD.dat");
}

void Cars_PhysicsMemberName(int32_t row, char *name) {
    // The order of the tests matters, since the traffic tests have no lower bound and would also
    // match the selectable rows. Row 0 gives "plyra.dat". With option bit 4 set, traffic cars read
    // that same member instead of their own. The remainder by 100 keeps the number to two digits,
    // so the name fits its 16 bytes.
    if (row >= 0 && row < kSelectableCarRows)
        std::snprintf(name, 16, "p%s.dat", Cars_gTagTable[row]);
    else if (row <= kLastTrafficPhysicsRow && (GameSetup_gData.optionBits & 4))
        std::snprintf(name, 16, "p%s.dat", Cars_gTagTable[0]);  // a racing car's
    else if (row <= kLastTrafficPhysicsRow)
        std::snprintf(name, 16, "ptr%02u.dat", static_cast<unsigned>(row) % 100u);
    else
        std::snprintf(name, 16, "ptr17.dat");  // the traffic car's
}

void Cars_Setup(carObj *car, int32_t number) {
    clearLapRecord(car);
    // Track objects have no members in the archive; for them both handles stay null and the
    // reading steps are skipped.
    const bool racing = hasSetupRecord(car);
    const int32_t row = rowOf(car);
    char dataName[16], physicsName[16];
    udffhandle *data = nullptr, *physics = nullptr;
    if (racing) {
        Cars_DataMemberName(row, dataName);
        Cars_PhysicsMemberName(row, physicsName);
        data = openMember(dataName, kCarDataHeadBytes, car);
        physics = openMember(physicsName, kCarParamsBytes, car);
    }
    Cars_ResetObject(car, number);
    // Cleared before R3DCar_Load, so that the loader starts from an empty model.
    std::fill(std::begin(car->modelParts), std::end(car->modelParts), nullptr);
    std::fill(std::begin(car->modelList), std::end(car->modelList), nullptr);
    car->modelListCount = 0;
    if (racing) {
        // Cars_ResetObject has already run Ai_CarSetup, but before the car's data was read, so it
        // is repeated here with the data in place.
        Ai_ReadCarData(car, data);
        Ai_CarSetup(car);
        readSpecs(car, physics, physicsName);
    }
    fillSlots(car);
    // The low four bits of the body number: 0x103 gives slot 3.
    car->textures.artSlot = car->bodyNumber & 15;
    car->textures.colour = car->driverRecord->colour;
    car->textures.art = row >= 0 && row < kCarArtRows ? Cars_gArt[row] : nullptr;
    R3DCar_Load(car);
    Udff_Close(data);
    Udff_Close(physics);
}

// Puts a car back to its start without reading files or touching its task slots, so it serves both
// creation and a restart. Cars_ResetAll passes the list index again as the number.
void Cars_ResetObject(carObj *car, int32_t number) {
    const GameSetupData &setup = GameSetup_gData;
    clearLapRecord(car);
    const int32_t id = number | (car->bodyNumber & kOwnRecordBit);
    // Copied out before the body is initialised and handed back in, so the car keeps its size
    // through a reset.
    const Vec3 e = car->halfExtents;
    Newton_InitBody(car, id, kBodyConstant, kBodyConstant, e.x, e.y, e.z);
    if (car->kindFlags & kCarTrackObject) {
        if (Cars_gTrackObjectHooks.place)
            Cars_gTrackObjectHooks.place(car);
    } else {
        int32_t slice = 0;
        Vec3 offset{};
        Cars_GridPosition(car, &slice, &offset);
        Newton_PlaceOnTrack(car, reversedRace(), slice, offset);
    }
    car->laps = 0;
    // A reversed race starts on the low slices and soon crosses the line towards the high ones.
    // The 1 is used up by that first crossing, which would otherwise count as a finished lap.
    car->backCrossings = reversedRace() ? 1 : 0;
    // prevSlice is unsigned, so a negative slice is stored as 0 instead of a large number.
    car->prevSlice = static_cast<uint16_t>(std::max(car->trackPos.slice, 0));
    // Reads the laps, the back crossings and the slice, so it has to come after all three are set.
    car->progressKey = Cars_ProgressKey(car);
    car->catchUp = kOne;
    clearDrivingState(car);
    car->frontCamera = (number == 0 && (setup.optionBits & 0x10)) || (number == 1 && (setup.optionBits & 0x20));
    Ai_CarSetup(car);
    const int32_t row = rowOf(car);
    car->motionScale = row >= 0 && row < kSelectableCarRows ? kMotionScale[row] : 0;
    // Level 0 shows less body motion: a scale of 0.9 becomes about 0.585.
    if (setup.simLevel == 0)
        car->motionScale = fixmul(car->motionScale, kLevel0Motion);
}

void Cars_ResetAll() {
    Collide_gReversingHit = 0;
    // Both orders return to creation order, because the stable sort in Cars_RacePass would
    // otherwise let the last race's order decide ties.
    for (int32_t i = 0; i < Cars_gObjects.count; ++i)
        Cars_gRaceOrder.cars[i] = Cars_gProgressOrder.cars[i] = Cars_gObjects.cars[i];
    Cars_gRaceOrder.count = Cars_gProgressOrder.count = Cars_gObjects.count;
    for (int32_t i = 0; i < Cars_gObjects.count; ++i)
        Cars_ResetObject(Cars_gObjects.cars[i], i);
}

void Cars_GridPosition(const carObj *car, int32_t *slice, Vec3 *offset) {
    const GameSetupData &setup = GameSetup_gData;
    const int32_t number = std::clamp(car->objectNumber, 0, kSetupOrderWords - 1);
    int32_t place = std::clamp(setup.startOrder[number], 0, kRaceObjectLimit - 1);
    // In a reversed race of 4 cars, place 0 becomes 3 and starts on slice 17 instead of 2. Slices
    // then count down, so place 0 is at the back of the grid in both directions.
    if (reversedRace())
        place = std::max(setup.carCount - 1 - place, 0);
    *slice = BWorld_WrapSlice(5 * place + 2);
    // Odd places stand on the right, and a reversed race swaps the sides. In the 4-car example,
    // place 0 stays on the left after both changes.
    const bool right = (place % 2 == 1) != reversedRace();
    const TrackSlice &s = BWorld_gSlices[*slice];
    // The low four bits of laneCounts count the right lanes and the high bits the left ones; an
    // offset to the left is negative.
    const Fix16 lateral = right ? laneOffset(s.laneCounts & 15, s.rightLaneWidth, s.rightHalfWidth)
                                : -laneOffset(s.laneCounts >> 4, s.leftLaneWidth, s.leftHalfWidth);
    *offset = Vec3{lateral, kGridHeight, 0};
}

// --- race end ----------------------------------------------------------------------

void Cars_FreeParts(carObj *car) {
    if (car->specs)
        freemem(car->specs);
    // A second call then finds nothing to free.
    car->specs = nullptr;
    R3DCar_Free(car);
}

void Cars_Free() {
    for (int32_t i = 0; i < Cars_gObjects.count; ++i) {
        carObj *car = Cars_gObjects.cars[i];
        // The schedule entries hold the car's pointer, so they go before its memory does. This
        // also reads kindFlags, which must still be intact.
        removeTasks(car);
        Cars_FreeParts(car);
        freemem(car);
    }
    // The lists hold pointers to the cars just freed. The art goes last because the cars' textures
    // pointed to it; a row shared by several cars is freed once.
    clearLists();
    for (ShapeFile *&art : Cars_gArt) {
        if (art)
            freemem(art);
        art = nullptr;
    }
}

// --- the car archive -----------------------------------------------------------------

void Cars_LoadArchive() {
    // Only one archive is held at a time, so an earlier one is released before its pointer is
    // replaced.
    Cars_FreeArchive();
    char path[260];
    std::snprintf(path, sizeof path, "%scardata.viv", InstallText_Line(kInstallCarFolder));
    int32_t size = 0;
    auto *base = static_cast<uint8_t *>(Trvx_loadfileadr(path, &size));
    if (!base)
        FATALERROR("Cars_LoadArchive: CANNOT LOAD %s", path);
    if (!archivekind(base, static_cast<size_t>(size))) {
        gfree(base);
        FATALERROR("Cars_LoadArchive: %s is not a pack", path);
    }
    Cars_gArchive = {base, size};
}

void Cars_FreeArchive() {
    if (Cars_gArchive.base)
        gfree(Cars_gArchive.base);
    Cars_gArchive = {};
}

const uint8_t *Cars_ArchiveMember(const char *name, int32_t *size) {
    *size = 0;
    // A missing archive and a missing name both give null with a size of 0, so callers need a
    // single test.
    if (!Cars_gArchive.base)
        return nullptr;
    uint32_t length = 0;
    const uint8_t *member = archivememberat(static_cast<const void *>(Cars_gArchive.base),
                                            static_cast<size_t>(Cars_gArchive.size), name, &length);
    if (member)
        *size = static_cast<int32_t>(length);
    return member;
}

bool Cars_ReadSimTune(const uint8_t *bytes, int32_t size, SimTune out[2]) {
    // Checked before anything is written, so a short member leaves out as it was.
    if (size < kSimTuneBytes)
        return false;
    for (int32_t r = 0; r < 2; ++r) {
        int32_t file[kSimTuneWords], words[kSimTuneWords];
        for (int32_t w = 0; w < kSimTuneWords; ++w)
            file[w] = loadles32(bytes + 4 * (r * kSimTuneWords + w));
        std::copy(file, file + 21, words);
        // The file stores the last eight words as pairs, while SimTune holds the four first halves
        // followed by the four second halves. For k = 1, file word 23 goes to word 22 and file
        // word 24 to word 26.
        for (int32_t k = 0; k < 4; ++k) {
            words[21 + k] = file[21 + 2 * k];
            words[25 + k] = file[22 + 2 * k];
        }
        // Copies by position, so the members of SimTune must keep this word order.
        std::memcpy(&out[r], words, sizeof words);
    }
    return true;
}

void Cars_LoadSimTune() {
    int32_t size = 0;
    const uint8_t *member = Cars_ArchiveMember("SimTune.dat", &size);
    if (!member || !Cars_ReadSimTune(member, size, Cars_gSimTune))
        FATALERROR("Cars_LoadSimTune: the car archive has no whole SimTune.dat");
}

void Cars_LoadArt() {
    const GameSetupData &setup = GameSetup_gData;
    auto load = [](int32_t row) {
        // A row already loaded is skipped, so cars of the same row share one shape file.
        if (row < 0 || row >= kCarArtRows || Cars_gArt[row])
            return;
        char path[260];
        std::snprintf(path, sizeof path, "%s%s%s", InstallText_Line(kInstallArtFolder), Cars_gTagTable[row],
                      row < kOwnArtRows ? "a.qfs" : ".qfs");
        DEBUG_SOURCE();
        Cars_gArt[row] = loadshapes(path, 0);
        if (!Cars_gArt[row])
            FATALERROR("Cars_LoadArt: CANNOT LOAD %s", path);
    };
    for (int32_t i = 0; i < std::clamp(setup.carCount, 0, kSetupMaxCars); ++i)
        load(setup.players[i].car);
    const CarTrackObjectHooks &hooks = Cars_gTrackObjectHooks;
    // Only track objects whose row lies beyond the selectable cars load art here.
    for (int32_t i = 0; hooks.record && i < setup.movableObjects; ++i)
        if (const GameSetupPlayer *record = hooks.record(i); record && record->car >= kSelectableCarRows)
            load(record->car);
}

// --- the race pass -----------------------------------------------------------------

uint16_t Cars_ProgressKey(const carObj *car) {
    // A car behind the start line ranks as 0 until it has made up its back crossings.
    if (car->backCrossings > 0)
        return 0;
    const int32_t n = BWorld_gSliceCount, slice = car->trackPos.slice;
    // With 600 slices, 2 laps and slice 40 the key is 1240; reversed it is 1200 + 560 = 1760. The
    // key has 16 bits, so laps times slices has to stay below 65536.
    return static_cast<uint16_t>(car->laps * n + (reversedRace() ? n - slice : slice));
}

void Cars_LapLine(carObj *car) {
    const int32_t now = car->trackPos.slice, before = car->prevSlice;
    if (now == before)
        return;
    // Forward on 600 slices, going from 598 to 3 is a crossing ahead and adds a lap. Rolling back
    // from 0 to 599 is a back crossing, and driving over the line again only cancels it, so no lap
    // can be gained by going to and fro.
    const bool ahead =
        reversedRace() ? before <= kLapLineLow && now > kLapLineHigh : before > kLapLineHigh && now <= kLapLineLow;
    const bool back = reversedRace() ? before > kLapLineHigh && now <= kLapLineLow : before == 0 && now > kLapLineHigh;
    if (back) {
        ++car->backCrossings;
    } else if (ahead) {
        if (car->backCrossings > 0)
            --car->backCrossings;
        else
            ++car->laps;
    }
    // Stored on each change, so a crossing is counted once.
    car->prevSlice = static_cast<uint16_t>(now);
}

void Cars_RacePass(void *, ScheduleEntry *) {
    for (int32_t i = 0; i < Cars_gObjects.count; ++i) {
        carObj *car = Cars_gObjects.cars[i];
        // An inactive car keeps its last values but still takes part in the sorting below.
        if (!car->active)
            continue;
        Fix16 measure = 0;
        for (int k = 0; k < 3; ++k) {
            // Each row of the orientation is one of the car's axes. The speed along an axis is
            // weighted by the half extent on it: 10.0 along an axis with half extent 2.0 adds
            // 20.0.
            const Vec3 axis{car->orientation[k][0], car->orientation[k][1], car->orientation[k][2]};
            measure += fixmul(std::abs(Vec_Dot(car->velocity, axis)), car->halfExtents[k]);
        }
        car->forwardMeasure = measure;
        car->ai.lateralOffset = Newton_LateralOffset(car);
        car->carHeading = fixatan2(car->roadFrame[2][0], car->roadFrame[2][2]);
        // A frozen car keeps the track speed it had before.
        if (car->frozen != 1)
            car->ai.trackSpeed = Vec_Dot(car->velocity, car->roadForward);
        if (car->trackPos.slice != car->prevSlice) {
            // The lap line comes first, because the key is built from the laps and back crossings
            // it updates.
            Cars_LapLine(car);
            car->progressKey = Cars_ProgressKey(car);
        }
    }
    CarList &order = Cars_gRaceOrder;
    sortBy(order, sliceKey);
    if (reversedRace())
        std::reverse(order.cars, order.cars + order.count);
    // racePlace is the position along the track by slice alone, ignoring laps. Standing by
    // distance covered comes from Cars_gProgressOrder, whose key includes them.
    for (int32_t i = 0; i < order.count; ++i)
        order.cars[i]->racePlace = i;
    sortBy(Cars_gProgressOrder, progressKeyOf);
}

// --- drivers ---------------------------------------------------------------------------

void Driver_HumanTask(carObj *car, ScheduleEntry *entry) {
    // The leader and lane work serves the computer cars, so a race without them skips it. Object 0
    // finds the leader on behalf of all the cars.
    if (Cars_gAiCars.count > 0) {
        if (car->objectNumber == 0)
            Ai_FindLeader();
        Ai_UpdateTargets(car);
        Ai_ChooseLane(car);
    }
    // Input_gFrame is shared by the player cars: it is cleared, filled by the controls task and
    // copied at once. Without the clearing, a car with no controls task would act on another car's
    // input.
    Input_gFrame = InputFrame{};
    if (CarTask source = car->taskSlots.slot[kSlotControls])
        source(car, entry);
    const InputFrame frame = Input_gFrame;
    // Low bits are dropped to give coarser steps: a throttle of 255 becomes 248, and 7 becomes 0.
    // Steering goes in steps of 4.
    car->throttleControl = static_cast<uint8_t>(frame.throttle / 8 * 8);
    car->brakeControl = static_cast<uint8_t>(frame.brake / 8 * 8);
    car->steerControl = frame.steer / 4 * 4;
    // Gearbox 1 selects a gear directly; other settings step from the current gear, up to the
    // car's gear count, or 3 when it has no specs.
    if (car->driverRecord && car->driverRecord->gearbox == 1)
        car->requestedGear = static_cast<uint8_t>(Input_GearSelect(car->gear));
    else
        car->requestedGear = static_cast<uint8_t>(Input_GearStep(car->gear, car->specs ? car->specs->gearCount : 3));
    car->handbrake = (frame.flags >> 3) & 1;
    car->action = (frame.flags >> 2) & 1;
    if (frame.flags & kFrameBackOnRoad)
        Cars_ResetToRoad(car);
}

void Driver_AITask(carObj *car, ScheduleEntry *) {
    // A player's car that the computer drives still finds the leader.
    if (car->objectNumber == 0 && (car->kindFlags & kCarPlayer))
        Ai_FindLeader();
    Ai_UpdateTargets(car);
    Ai_ChooseLane(car);
}

// --- scaled integration --------------------------------------------------------------

void Cars_IntegrateScaled(carObj *car, ScheduleEntry *) {
    if (!car->active)
        return;
    // One step of 1/64 second, matching the 64 schedule this slot runs on. A speed of 32.0 with a
    // catch-up of 1.5 moves the car 0.75.
    for (int i = 0; i < 3; ++i)
        car->position[i] += fixmul(car->velocity[i], car->catchUp) / 64;
}

void Cars_RotateScaled(carObj *car, ScheduleEntry *) {
    if (!car->active)
        return;
    // Only the rotation applied is scaled; the stored angular velocity stays as it is, so the
    // physics does not see the catch-up.
    const Vec3 w = Vec_Scale(car->angularVelocity, car->catchUp);
    Newton_ApplyRotation(car, w.x / 64, w.y / 64, w.z / 64, 16, false);
}

// --- effects and the dashboard ---------------------------------------------------------

void Cars_AddEffect(carObj *car, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) {
    // Once the table is full, further effects are dropped and the earlier ones kept.
    if (car->effectCount >= kCarEffects)
        return;
    int32_t *record = car->effects[car->effectCount++];
    record[0] = a, record[1] = b, record[2] = c, record[3] = d, record[4] = e, record[5] = f;
}

void Cars_GetDashValues(const carObj *car, Fix16 *speed, int32_t *rpm, int32_t *gear, int32_t *extra, Fix16 *pitch,
                        Fix16 *roll) {
    *speed = car->localVelocity.z;
    *rpm = car->engineSpeed;
    *gear = car->gear;
    *extra = car->steering;
    *pitch = car->localForce.z;
    *roll = car->localForce.x;
    // Forces jitter little on a moving car's display but mean nothing at rest, so below 1.0 both
    // read 0. From there up to 5.0, roll still reads 0 while the throttle is under half. The
    // absolute value treats reversing alike.
    const Fix16 s = std::abs(*speed);
    if (s < kOne)
        *pitch = *roll = 0;
    else if (s < 5 * kOne && car->throttle < 128)
        *roll = 0;
}

void Cars_GetRpmRange(const carObj *car, int32_t *a, int32_t *b) {
    *a = car->specs ? car->specs->redline : 0;
    *b = car->specs ? car->specs->topSpeed : 0;
}

void Cars_CopyForResults(const carObj &car, carObj &copy) {
    copy = car;
    const GameSetupPlayer *first = GameSetup_gData.players, *end = first + kSetupPlayers;
    // A record inside the set-up's player array outlives the race and is kept; a track object's
    // record comes from the hooks and is dropped.
    if (copy.driverRecord < first || copy.driverRecord >= end)
        copy.driverRecord = nullptr;
    TrackPos &tp = copy.trackPos;
    // The pointers cleared from here on lead to race data, which the copy must not reach after
    // Cars_Free. A pointer member added to carObj has to be cleared here too.
    tp.polygon = tp.surface = tp.surfaceDesc = tp.sliceRecord = nullptr;
    copy.impactOther = nullptr;
    copy.specs = nullptr;
    copy.taskSlots = CarTaskSlots{};
    copy.ai.referenceCar = copy.ai.pursuitTarget = nullptr;
    copy.ai.personality = nullptr;
    std::fill(std::begin(copy.modelParts), std::end(copy.modelParts), nullptr);
    std::fill(std::begin(copy.modelList), std::end(copy.modelList), nullptr);
    copy.textures.art = nullptr;
}

void Cars_HashState(SimHash *hash) {
    // Two runs can be compared only if they add the same fields in the same order, so adding or
    // moving one changes the hash. Pointers must stay out, since addresses differ between runs.
    SimHash_Add32(hash, Cars_gObjects.count);
    for (int32_t i = 0; i < Cars_gObjects.count; ++i) {
        const carObj *car = Cars_gObjects.cars[i];
        const int32_t words[] =
            {car->bodyNumber,     car->trackPos.slice,   car->kindFlags,    car->frozen,       car->active,
             car->airborneCount,  car->clearance,        car->groundHeight, car->groundSpeedY, car->laps,
             car->backCrossings,  car->progressKey,      car->racePlace,    car->crashRespawn, car->crashSlice,
             car->crashCount,     car->impactStrength,   car->surfaceKind,  car->engineSpeed,  car->gear,
             car->resetCountdown, car->collisionHoldOff, car->smoothPitch,  car->smoothRoll,   car->drawnPitch,
             car->drawnRoll,      car->effectCount,      car->pitchPhase,   car->rollPhase};
        for (int32_t w : words)
            SimHash_Add32(hash, w);
        for (const Vec3 *v : {&car->position, &car->velocity, &car->angularVelocity})
            for (int k = 0; k < 3; ++k)
                SimHash_Add32(hash, (*v)[k]);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                SimHash_Add32(hash, car->orientation[r][k]);
    }
}
