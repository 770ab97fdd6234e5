// Force feedback on the local player's car.
#include "ffb.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "audio/audio.h"
#include "cars.h"
#include "frontend/frontend.h"
#include "gamesetup.h"
#include "replay.h"
#include "schedule.h"
#include "sim.h"

// Turns the state and events of one car into three lasting device effects: a constant jolt, a
// periodic rumble and a spring. Ffb_Init has to succeed first, then Ffb_RaceStart picks the car
// and schedules Ffb_RaceTask, whose runs keep the rumble and spring in step with speed, surface
// and lean. Game events enter through the jolt functions, which ask Ffb_CarFelt and then share the
// single time gate in Ffb_Jolt. The on flags and last sent values let the task skip needless stops
// and sends. A device that is missing or fails leaves Ffb_gAvailable at 0, which keeps the race
// from being armed.
uint32_t Ffb_gAvailable;
int32_t Ffb_gActive;
carObj *Ffb_gCar;
int32_t Ffb_gSurface = 1;
Fix16 Ffb_gHalfWidth;
int32_t Ffb_gSpeedShift = 1;
int32_t Ffb_gInAir;
int32_t Ffb_gFalling;
int32_t Ffb_gRumbleOn, Ffb_gRumbleFreq, Ffb_gRumbleMag;
int32_t Ffb_gRumbleStop;
int16_t Ffb_gSpringOn;
int32_t Ffb_gSpringCoef;
int32_t Ffb_gSpringOffset;
int32_t Ffb_gJoltNext;
int32_t Ffb_gLastGear = 100;
int32_t Ffb_gTaskCount;
int16_t Ffb_gVendorDevice;
int32_t Ffb_gJoltEffect = -1, Ffb_gRumbleEffect = -1, Ffb_gSpringEffect = -1;

namespace {

constexpr int32_t kAllJoysticks = 16;
constexpr int32_t kChange = 1;  // send the changes, start when not playing
constexpr int32_t kChangeOrDownload = 3;
constexpr int32_t kFullGain = 10000;
// One period of 34 Hz: 1000000 / 34 = 29411.8, rounded up.
constexpr int32_t kRumblePeriodUs = 29412;
constexpr int32_t kNoGear = 100;
constexpr Fix16 kSpeedUnitScale = 146800;  // 2.24
constexpr int32_t kRaceTaskKey = 10;
constexpr int32_t kRumbleLeast = 2;

// The descriptions the three effects were made with; each change edits
// its effect's description and sends it.
ForceEffectDesc gJolt, gRumble, gSpring;

ForceEffectDesc effectDesc(int32_t kind, int32_t durationMs) {
    ForceEffectDesc d{};
    d.kind = kind;
    d.gain = kFullGain;
    d.durationMs = durationMs;
    d.triggerButton = -1;
    return d;
}

// The duration and magnitude here are only what the effect is created with; Ffb_Jolt overwrites
// both, and the direction, before each send.
ForceEffectDesc joltDesc() {
    ForceEffectDesc d = effectDesc(kForceKindConstant, 200);
    d.magnitude = kFullGain;
    return d;
}

ForceEffectDesc rumbleDesc() {
    ForceEffectDesc d = effectDesc(kForceKindPeriodic, kForceEndless);
    d.periodUs = kRumblePeriodUs;
    return d;
}

ForceEffectDesc springDesc() {
    ForceEffectDesc d = effectDesc(kForceKindSpring, kForceEndless);
    d.positiveCoefficient = d.negativeCoefficient = kFullGain;
    d.positiveSaturation = d.negativeSaturation = kFullGain;
    return d;
}

// Creation stops at the first failure.
bool createEffects() {
    gJolt = joltDesc();
    gRumble = rumbleDesc();
    gSpring = springDesc();
    // A negative slot is passed down the chain, so testing the last slot covers all three. If the
    // rumble fails, the spring is not tried and gets -1 as well.
    Ffb_gJoltEffect = zqInput_CreateEffect(0, &gJolt);
    Ffb_gRumbleEffect = Ffb_gJoltEffect < 0 ? -1 : zqInput_CreateEffect(0, &gRumble);
    Ffb_gSpringEffect = Ffb_gRumbleEffect < 0 ? -1 : zqInput_CreateEffect(0, &gSpring);
    return Ffb_gSpringEffect >= 0;
}

bool available() { return Ffb_gAvailable != 0; }

// Clearing the flag also makes the next Ffb_Rumble send its effect again, even when frequency and
// magnitude equal the last ones sent.
void stopRumble() {
    zqInput_StopEffect(Ffb_gRumbleEffect);
    Ffb_gRumbleOn = 0;
}

void stopSpring() {
    zqInput_StopEffect(Ffb_gSpringEffect);
    Ffb_gSpringOn = 0;
}

void stopRumbleAndSpring() {
    if (Ffb_gRumbleOn)
        stopRumble();
    if (Ffb_gSpringOn)
        stopSpring();
}

// A replay is shown and is not playing (held or between shots).
bool replayHeld() { return GameSetup_gData.gameMode > 1 && Replay_gState != kReplayPlaying; }

// The low byte of a binding holds its kind; every kind other than the two joystick ones counts as
// a key.
bool isKeyBinding(ControlBinding b) {
    const uint32_t kind = b & 0xFF;
    return kind != kControlAnalog && kind != kControlButton;
}

// In split screen the player holding the last binding that is not a key
// (player 0's ten first), else this machine's player.
int32_t localPlayer() {
    const GameSetupData &setup = GameSetup_gData;
    if (setup.commMode != kCommSplitScreen)
        return setup.localPlayer;
    // Player 1 is tested second, so one joystick binding of player 1 outweighs all of player 0's.
    // With keys on both sides the result stays 0.
    int32_t player = 0;
    for (int32_t p = 0; p < 2; ++p)
        for (const auto &slot : Front_gSettings.splitBindings)
            if (!isKeyBinding(slot[p]))
                player = p;
    return player;
}

// True gives shift 0, so the spring feels the car's full speed term; for the other cars
// Ffb_RaceStart sets shift 1, which halves it.
bool springlessShift(int32_t carNumber) {
    switch (carNumber) {
    case 0:
    case 1:
    case 6:
    case 7:
    case 10: return true;
    default: return false;
    }
}

void runRaceTask(void *car, ScheduleEntry *) { Ffb_RaceTask(static_cast<carObj *>(car)); }

struct RumbleStep {
    int32_t below, magnitude, frequency;
};
// Rows must rise in their first column, and the INT32_MAX row ends the search in Ffb_Rumble, which
// has no count to stop it. 12 speed units pass 5 and 10 and stop at the row below 15: magnitude
// 3500 at 7 Hz.
constexpr RumbleStep kRumbleSteps[] = {
    {5, 2500, 5},    {10, 3000, 6},   {15, 3500, 7},         {20, 4000, 8},   {30, 4500, 9},
    {40, 5000, 10},  {60, 4500, 11},  {80, 4000, 12},        {100, 4000, 13}, {140, 3500, 14},
    {170, 3500, 15}, {200, 3500, 16}, {INT32_MAX, 3000, 17},
};

// The surface's change of the rumble; false when it stops the rumble.
bool surfaceRumble(int32_t surface, int32_t &magnitude, int32_t &frequency) {
    // The bases run from 2500 to 5000, so the changes keep the magnitude within 1000..7000.
    // Surface 6 would land in the default and stop the rumble, which is why the caller handles it
    // first.
    switch (surface) {
    case 2: magnitude -= 500, frequency += 1; return true;
    case 3: magnitude -= 1000, frequency -= 2; return true;
    case 4:
    case 11: magnitude += 1000, frequency += 1; return true;
    case 5:
    case 13: magnitude -= 1500, frequency -= 1; return true;
    case 7:
    case 12: magnitude += 2000, frequency -= 5; return true;
    default: return false;
    }
}

// Takes m in 0..100 and may return a negative strength, which makes the spring's coefficients
// negative. On surfaces 9 and 15 nothing is felt below 30 and the sign turns above it: m = 50
// gives -20.
int32_t springBySurface(int32_t surface, int32_t m) {
    switch (surface) {
    case 3: return std::max(m - 10, 0);
    case 5:
    case 13: return std::max(m - 20, 0);
    case 8: return -m;
    case 9:
    case 15: return m < 30 ? 0 : 30 - m;
    default: return m;
    }
}

struct JoltStep {
    int32_t below, duration, magnitude;
};

// Picks the first row whose limit lies above the value; a value equal to a limit moves on to the
// next row. The last row is taken without a test, so count must match the table. Engine speed 2000
// gives the second gear row, 150 ms at 5200.
const JoltStep &stepFor(const JoltStep *steps, int32_t count, int32_t value) {
    int32_t i = 0;
    while (i < count - 1 && value >= steps[i].below)
        ++i;
    return steps[i];
}

constexpr JoltStep kGearJolts[] = {{2000, 100, 4200}, {3000, 150, 5200}, {4000, 200, 6200}, {INT32_MAX, 250, 7200}};
constexpr JoltStep kCarHitJolts[] = {{8192, 650, 8000},
                                     {20480, 500, 8500},
                                     {kFixOne, 400, 9000},
                                     {16 * kFixOne, 350, 9500},
                                     {INT32_MAX, 350, 10000}};

constexpr Fix16 kGearJoltSpeed = 6552;  // 0.1
constexpr int32_t kReverseBuzzRuns = 32;

int32_t clearLow3(int32_t v) { return v & ~7; }

}  // namespace

// --- start-up and the race ------------------------------------------------------------

int32_t Ffb_Init() {
    if (available())
        return kFfbAvailable;
    // Sound is muted while the device is reset and the effects are made, so each way out from here
    // on has to call Sfx_FadeInMusic.
    Sfx_MuteAll();
    Ffb_gAvailable = zqInput_ResetForceFeedback();
    if (!available()) {
        Sfx_FadeInMusic();
        return 0;
    }
    if (!createEffects()) {
        Sfx_FadeInMusic();
        // Without all three effects the device counts as absent; the other functions test this
        // mask before they use a slot.
        Ffb_gAvailable = 0;
        return 0;
    }
    Sfx_FadeInMusic();
    zqInput_SetForceGain(kAllJoysticks, Front_gSettings.forceFeedbackGain);
    const JoystickInfo *info = zqInput_GetJoystickInfo(0, nullptr, nullptr);
    Ffb_gVendorDevice = info && std::strstr(info->name, "Microsoft") ? 1 : 0;
    return kFfbAvailable;
}

void Ffb_RaceStart() {
    // Cleared first so that each early return below leaves force feedback off, whatever the
    // previous race had set.
    Ffb_gActive = 0;
    const int32_t player = localPlayer();
    if (!Controls_AnyBindingSet() || !available() || Front_gSettings.forceFeedbackGain == 0)
        return;
    // The player car list and the schedule must exist by now, since the car is taken from the list
    // by player number.
    const CarList &players = Cars_gPlayerCars;
    if (player < 0 || player >= players.count || !Sim_gSchedule32)
        return;
    carObj *car = players.cars[player];
    Ffb_gHalfWidth = car->halfExtents.x / 4;
    // A car without a driver record is treated as car 0, which gives shift 0.
    Ffb_gSpeedShift = springlessShift(car->driverRecord ? car->driverRecord->car : 0) ? 0 : 1;
    Ffb_gActive = 1;
    Ffb_gCar = car;
    Schedule_Insert(Sim_gSchedule32, runRaceTask, car, kRaceTaskKey);
    Ffb_StopRaceEffects();
}

void Ffb_RaceTask(carObj *car) {
    // A task entry for another car does nothing, so only the car armed last drives the device.
    if (!Ffb_gActive || car != Ffb_gCar)
        return;
    if (replayHeld()) {
        stopRumbleAndSpring();
        return;
    }
    // While this holds, Ffb_gFalling makes Ffb_CarFelt refuse jolts too. Ffb_gInAir is left alone,
    // so a car that was airborne before still gets its landing jolt later.
    if (car->clearance < 0) {
        stopRumbleAndSpring();
        Ffb_gFalling = 1;
        return;
    }
    Ffb_gFalling = 0;
    if (car->airborneCount) {
        stopRumbleAndSpring();
        Ffb_gInAir = 1;
        return;
    }
    const bool landed = Ffb_gInAir != 0;
    // The first run with road contact after an airborne one. The jolt comes alternately from 20
    // and 340 degrees, either side of straight ahead. The spring, stopped in the air, returns two
    // runs later as the count goes 2, 1, 0.
    if (landed) {
        // Sc32 runs on even ticks: tick / 2 counts its runs.
        Ffb_Jolt((Sim_gTick / 2) % 2 ? 20 : 340, 580, kFullGain);
        Ffb_gTaskCount = 2;
        Ffb_gInAir = 0;
    }
    // Read before the countdown, so the run that ends the reverse buzz still skips Ffb_Rumble; the
    // normal rumble returns one run later. Calling it during the buzz would overwrite the shared
    // rumble effect.
    const bool buzzing = Ffb_gRumbleStop != 0;
    if (buzzing && --Ffb_gRumbleStop == 0)
        stopRumble();
    if (!landed && !buzzing)
        Ffb_Rumble(car);
    // The count goes from 5 down to 0 between updates, so the spring is sent on every sixth run
    // that gets this far.
    if (Ffb_gTaskCount == 0) {
        Ffb_Spring(car);
        Ffb_gTaskCount = 5;
    } else {
        --Ffb_gTaskCount;
    }
}

void Ffb_StopRaceEffects() {
    if (!available())
        return;
    stopRumble();
    stopSpring();
    // Opens the jolt gate, so a jolt from before the stop cannot hold back the first one after it.
    Ffb_gJoltNext = 0;
}

// The fraction is dropped: a speed of 20.0 gives 44.8 and returns 44. The sign is lost too, so
// reversing feels like driving forward.
int32_t Ffb_SpeedUnits(const carObj *car) {
    const bool hasPlayerCar = Cars_gPlayerCars.count > GameSetup_gData.localPlayer;
    const Fix16 v = hasPlayerCar ? car->localVelocity.z : car->ai.planarSpeed;
    return fixmul(std::abs(v), kSpeedUnitScale) / kFixOne;
}

void Ffb_Rumble(carObj *car) {
    const int32_t u = Ffb_SpeedUnits(car);
    if (u < kRumbleLeast) {
        if (Ffb_gRumbleOn)
            stopRumble();
        return;
    }
    const RumbleStep *step = kRumbleSteps;
    while (u >= step->below)
        ++step;
    int32_t magnitude = step->magnitude, frequency = step->frequency;
    const int32_t surface = car->surfaceKind;
    // Stored before the early returns below, so it is current even when surface 6 leaves the
    // rumble untouched.
    Ffb_gSurface = surface;
    if (surface == 6)
        return;  // as it was
    if (!surfaceRumble(surface, magnitude, frequency)) {
        if (Ffb_gRumbleOn)
            stopRumble();
        return;
    }
    // The slowest step on the bumpiest surface would reach 0 Hz.
    frequency = std::max(frequency, 1);
    // Sends only real changes. The on flag is part of the test because the stored values outlive a
    // stop.
    if (Ffb_gRumbleOn && Ffb_gRumbleFreq == frequency && Ffb_gRumbleMag == magnitude)
        return;
    gRumble.magnitude = magnitude;
    // Half the divisor is added before dividing, here with both sides doubled. 8 Hz gives 2000008
    // / 16 = 125000 microseconds.
    gRumble.periodUs = (2000000 + frequency) / (2 * frequency);  // 1000000 / f rounded
    zqInput_SetEffectParams(Ffb_gRumbleEffect, kChange, &gRumble);
    Ffb_gRumbleFreq = frequency;
    Ffb_gRumbleMag = magnitude;
    Ffb_gRumbleOn = 1;
}

void Ffb_Spring(carObj *car) {
    const int32_t u = clearLow3(Ffb_SpeedUnits(car));
    // Clearing the low bits and clamping to multiples of 8 commute.
    const int64_t lean = int64_t{clearLow3(car->drawnPitch)} * 128;
    // Each update averages the last offset with the negated lean, so the spring follows the body
    // gradually. The low three bits are dropped to keep tiny changes out.
    int32_t offset =
        clearLow3(static_cast<int32_t>(std::clamp<int64_t>((Ffb_gSpringOffset - lean) >> 1, -10000, 10000)));
    int32_t coefficient = std::clamp((Ffb_gSpringCoef - (car->drawnRoll >> 1)) >> 1, -100, 100);
    // Zeroed before the values are stored, so a standing car also loses its smoothing history and
    // the spring builds up afresh when it moves.
    if (u == 0)
        offset = coefficient = 0;
    Ffb_gSpringOffset = offset;
    Ffb_gSpringCoef = coefficient;
    // Example with shift 1: 80 units become 40, a quarter is 10, and a coefficient of 20 makes (10
    // + 20) / 2 = 15. Front skid above 1.0 takes off 10, leaving 5, which is sent as 500 on a
    // surface without a change of its own.
    int32_t m = std::min((clearLow3(u >> Ffb_gSpeedShift) / 4 + coefficient) / 2, 100);
    if (car->frontSkid > kFixOne)
        m -= 10;
    m = springBySurface(car->surfaceKind, std::max(m, 0));
    gSpring.positiveCoefficient = gSpring.negativeCoefficient = m * 100;
    gSpring.offset = offset;
    gSpring.positiveSaturation = gSpring.negativeSaturation = std::abs(offset);
    gSpring.deadBand = 0;
    zqInput_SetEffectParams(Ffb_gSpringEffect, kChange, &gSpring);
    Ffb_gSpringOn = 1;
}

void Ffb_Jolt(int32_t direction, int32_t duration, int32_t magnitude) {
    if (Sim_gTick < Ffb_gJoltNext)
        return;
    // The gate is kept in ticks: 580 ms closes it for 72. A jolt asked for meanwhile is dropped,
    // not queued, however strong it is.
    Ffb_gJoltNext = Sim_gTick + (duration >> 3);
    gJolt.durationMs = duration;
    gJolt.directionDeg = direction;
    gJolt.magnitude = magnitude;
    zqInput_SetEffectParams(Ffb_gJoltEffect, kChange, &gJolt);
}

// --- the car's jolts ------------------------------------------------------------------

int32_t Ffb_CarFelt(carObj *car) {
    if (!Ffb_gActive || car != Ffb_gCar || Ffb_gFalling)
        return 0;
    if (replayHeld()) {
        stopRumbleAndSpring();
        return 0;
    }
    return 1;
}

void Ffb_GearChange(carObj *car) {
    if (!Ffb_CarFelt(car))
        return;
    // The first event only records the gear, since there is nothing yet to compare it with.
    if (Ffb_gLastGear == kNoGear) {
        Ffb_gLastGear = car->gear;
        return;
    }
    const Fix16 forward = car->localVelocity.z;
    if (forward <= kGearJoltSpeed)
        return;
    const int32_t before = Ffb_gLastGear;
    Ffb_gLastGear = car->gear;
    if (car->gear >= 2) {
        const JoltStep &s = stepFor(kGearJolts, 4, car->engineSpeed);
        // A downshift pushes from the opposite direction to an upshift, 181 against 1 degrees.
        Ffb_Jolt(car->gear < before ? 181 : 1, s.duration, s.magnitude);
    } else if (car->gear == 0 && forward > kFixOne) {
        // The buzz borrows the rumble effect at 25 Hz. Ffb_RaceTask counts it down and stops it,
        // and the cleared on flag then makes Ffb_Rumble restore its own values.
        gRumble.magnitude = 5000;
        gRumble.periodUs = 40000;
        zqInput_SetEffectParams(Ffb_gRumbleEffect, kChange, &gRumble);
        Ffb_gRumbleOn = 1;
        Ffb_gRumbleStop = kReverseBuzzRuns;
    }
}

void Ffb_ScrapeJolt(carObj *car, int32_t magnitude) {
    if (Ffb_CarFelt(car))
        Ffb_Jolt(270, 90, magnitude);
}

void Ffb_WallJolt(carObj *car, int32_t side) {
    if (!Ffb_CarFelt(car))
        return;
    const Mat3 &m = car->orientation;
    const Vec3 forward{m[2][0], m[2][1], m[2][2]};
    const Vec3 &road = car->roadForward;
    // The sign tells whether the car faces along the road. Facing against it, a wall on the road's
    // right is on the car's left, so side is flipped: +1 becomes -1 and the jolt comes from 270.
    // The products need 64 bits.
    const int64_t along = int64_t{forward.x} * road.x + int64_t{forward.y} * road.y + int64_t{forward.z} * road.z;
    if (along < 0)
        side = -side;
    const int32_t u = Ffb_SpeedUnits(car);
    int32_t direction = 0;
    if (side > 0)
        direction = 90;
    else if (side < 0)
        direction = 270;
    else if (u < 6)
        return;
    if (u >= 41)
        Ffb_Jolt(direction, 200, 10000);
    else if (u < 21)
        Ffb_Jolt(direction, 400, 7000);
    else
        Ffb_Jolt(direction, 300, 9000);
}

void Ffb_CarHitJolt(carObj *car, carObj *other, Fix16 impulse) {
    // Either car of the pair may be the felt one; a collision between two others ends here.
    carObj *felt = car == Ffb_gCar ? car : other == Ffb_gCar ? other : nullptr;
    if (!felt || !Ffb_CarFelt(felt))
        return;
    // Harder hits are stronger but shorter. An impulse of 0.25 is 16384, which falls in the row
    // below 20480: 500 ms at 8500.
    const JoltStep &s = stepFor(kCarHitJolts, 5, std::abs(impulse));
    const Vec3 &contact = felt->impactPoint, &at = felt->position;
    const bool inBand = contact.x >= at.x - Ffb_gHalfWidth && contact.x <= at.x + Ffb_gHalfWidth;
    const bool right = contact.x > at.x;
    int32_t direction;
    if (contact.z > at.z)
        direction = !inBand ? 0 : right ? 45 : 315;
    else
        direction = !inBand ? 180 : right ? 135 : 225;
    Ffb_Jolt(direction, s.duration, s.magnitude);
}

void Ffb_ObjectJolt(carObj *car, int32_t flag, int32_t side) {
    if (!Ffb_CarFelt(car))
        return;
    const int32_t u = Ffb_SpeedUnits(car);
    if (u == 0)
        return;
    // At 60 units a non-zero flag gives 570 ms at 9460; flag 0 gives 220 ms at 6260. The magnitude
    // reaches its cap of 10000 from 94 units on.
    int32_t duration = u >= 802 && u < 1202 ? 200 : 600 - u / 2;
    int32_t magnitude = std::min(16 * u + 8500, 10000);
    if (flag == 0) {
        duration -= 350;
        magnitude = 6500 - 4 * u;
    }
    Ffb_Jolt(side < 1 ? 330 : 30, duration, magnitude);
}

// --- commands to every joystick -------------------------------------------------------

namespace {

void toEveryJoystick(void (*command)(int32_t joystick)) {
    if (available())
        command(kAllJoysticks);
}

}  // namespace

void Ffb_ActuatorsOff() { toEveryJoystick(zqInput_ActuatorsOff); }
void Ffb_ActuatorsOn() { toEveryJoystick(zqInput_ActuatorsOn); }
void Ffb_Continue() { toEveryJoystick(zqInput_ContinueEffects); }
void Ffb_Pause() { toEveryJoystick(zqInput_PauseEffects); }

void Ffb_EndRaceEffects() {
    if (!available())
        return;
    // The stops come before the continue, so lifting a pause does not bring back the race's rumble
    // or spring.
    Ffb_StopRaceEffects();
    Ffb_Continue();
    Ffb_ActuatorsOff();
}

void Ffb_SetGain(int32_t gain) {
    if (available())
        zqInput_SetForceGain(kAllJoysticks, std::clamp(gain, 0, 100));
}

void Ffb_StartTestEffect() {
    if (!available())
        return;
    // The preview uses the race's rumble effect and its description, so Ffb_StopTestEffect has to
    // follow before the rumble is used for driving again.
    gRumble.magnitude = 5000;
    gRumble.periodUs = kRumblePeriodUs;
    gRumble.durationMs = kForceEndless;
    zqInput_SetEffectParams(Ffb_gRumbleEffect, Ffb_gVendorDevice ? kChangeOrDownload : kChange, &gRumble);
    zqInput_StartEffect(Ffb_gRumbleEffect);
}

void Ffb_SetTestGain(int32_t gain) {
    if (!available())
        return;
    Ffb_SetGain(gain);
    // On other devices the effect is started again after each gain change; with the vendor flag
    // set the gain alone is sent.
    if (!Ffb_gVendorDevice)
        zqInput_StartEffect(Ffb_gRumbleEffect);
}

void Ffb_StopTestEffect() {
    if (!available())
        return;
    zqInput_UnloadEffect(Ffb_gRumbleEffect);
    // Puts back the description the effect was made with and forgets the last sent values, so the
    // next Ffb_Rumble sends everything anew.
    gRumble = rumbleDesc();
    Ffb_gRumbleOn = Ffb_gRumbleFreq = Ffb_gRumbleMag = 0;
}

void Ffb_Shutdown() {
    if (!available())
        return;
    zqInput_ActuatorsOff(kAllJoysticks);
    // With the mask cleared, later calls do nothing and a new Ffb_Init goes through the whole
    // set-up again.
    Ffb_gAvailable = 0;
}
