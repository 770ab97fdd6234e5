// The cars heard in a race.
#include "carsnd.h"

#include <algorithm>
#include <cstdlib>

#include "arrangement.h"
#include "display/display.h"
#include "frontend/frontend.h"
#include "gameaudio.h"
#include "race/race.h"
#include "sfx.h"
#include "snddriver.h"
#include "trackamb.h"
#include "voice.h"

CarSndView CarSnd_gViews[2];
CarSndCue CarSnd_gCues[kCueCars];
CarSndSpecial CarSnd_gSpecial;
int32_t CarSnd_gFastestLap;

namespace {

constexpr Fix16 kOne = 0x10000;
constexpr Fix16 kHearingLimit = 75 * kOne;
// Compared with squared distances in whole units, not in 16.16 fixed point like kHearingLimit.
constexpr int32_t kFarSquared = 5625;  // 75 squared
constexpr int32_t kRescanTicks = 8;
constexpr int32_t kMaxLevel = 127;
constexpr int32_t kCentre = 64;
constexpr int32_t kEngineSpeedCap = 6000;
constexpr int32_t kSpecialCarRows = 15;
constexpr int32_t kWrongWayPatch = 5;
constexpr int32_t kBumpPatch = 29;
constexpr Fix16 kBumpClearance = 13107;  // 0.2: the wheels are on the ground
constexpr int32_t kSirenPatch = 2;
constexpr int32_t kCrashSection = 1;

int32_t gInCave[2];

bool splitScreen() { return GameSetup_gData.commMode == kCommSplitScreen; }
int32_t gCrashLatch;  // the crash section was jumped to for the car's smoke

// Null for an index outside the list, including the -1 that marks a voice without a car, and also
// for an empty entry, so callers test the result.
carObj *object(int32_t index) {
    return index >= 0 && index < Cars_gObjects.count ? Cars_gObjects.cars[index] : nullptr;
}

int32_t carRow(const carObj *car) { return car->driverRecord ? car->driverRecord->car : 0; }
bool specialVehicle(const carObj *car) { return car->soundFlags & kCarSoundSpecial; }
bool sirenSounding(const carObj *car) { return car->sirenOn && !car->sirenBlock[0] && !car->sirenBlock[1]; }

// The object number of the car the view's camera follows; -1 when it
// follows none of the race's cars.
int32_t cameraCar(int32_t view) {
    // Cars are matched by pointer, and a null target skips the loop and gives -1.
    const carObj *target = Camera_GetTargetCar(view);
    for (int32_t i = 0; target && i < Cars_gObjects.count; ++i)
        if (Cars_gObjects.cars[i] == target)
            return i;
    return -1;
}

// The listener of a view: its camera's eye (without body sway or the
// mirrored-track flip) once the camera follows a car, else the car the view
// hears, facing its way. The alternative camera (RaceView_gAltCamera) has no
// eye of its own in the cameras, so view 0's camera stays the listener while
// it is set.
int32_t carListener(int32_t view, CarSndListener *out) {
    if (cameraCar(view) >= 0) {
        CameraEye eye{};
        Camera_GetViewMatrix(view, &eye, 0);
        // Row 0 of the orientation is the side axis and row 2 the forward axis, for the eye here
        // and for a car below.
        const Mat3 &m = eye.orientation;
        *out = {eye.position, {m[0][0], m[0][1], m[0][2]}, {m[2][0], m[2][1], m[2][2]}};
        return 1;
    }
    const carObj *car = object(CarSnd_gViews[view].car);
    if (!car)
        return 0;
    out->position = car->position;
    out->side = {car->orientation[0][0], car->orientation[0][1], car->orientation[0][2]};
    out->forward = {car->orientation[2][0], car->orientation[2][1], car->orientation[2][2]};
    return 1;
}

// The values are given by position, so reordering the fields of CarSndVoice would change what each
// one sets.
void clearVoice(CarSndVoice &v, int32_t car) { v = {car, -1, kOne, 0, 0, kFarSquared, 0, -1, 0}; }

// Rounds down, not towards zero: -0.5 becomes -1. Callers that need a size take the absolute value
// afterwards.
int32_t whole(Fix16 v) { return v >> 16; }

// The fraction is dropped before squaring, so a distance of 1.9 counts as 1.
int32_t squaredWhole(Fix16 d) {
    const int64_t w = whole(d);
    return static_cast<int32_t>(std::min<int64_t>(w * w, 1 << 30));
}

// Measures the voice's car: distance, Doppler and direction.
void measure(CarSndVoice &v, const CarSndListener &l, Fix16 *side, Fix16 *forward) {
    const carObj *car = object(v.car);
    // `side` and `forward` are left untouched without a car, which is why callers set them to 0
    // first.
    if (!car)
        return;
    const Fix16 d = CarSnd_RelativeDirection(l, car->position, side, forward);
    // A negative last distance means there is no earlier measurement. The first one only records
    // the distance, so a newly followed car starts without a Doppler jump.
    if (v.lastDistance >= 0) {
        // Positive when the car moves away. Receding by 0.5 unit between two measurements gives a
        // delta of 16.0 and a pitch of 278 / 294, about 0.95.
        v.delta = static_cast<int32_t>(std::clamp<int64_t>(int64_t{32} * (d - v.lastDistance), INT32_MIN, INT32_MAX));
        v.pitch = CarSnd_DopplerPitch(v.delta);
    }
    v.lastDistance = d;
    v.tick = Sim_gTick;
    v.squaredDistance = squaredWhole(d);
}

// Rescans the nearest two other cars of the view.
void findNearest(CarSndView &view, const CarSndListener &l) {
    // Scans are at least 8 ticks apart; a scan tick of 0, set by followCar and CarSnd_Reset,
    // forces one at once.
    if (view.scanTick != 0 && Sim_gTick - view.scanTick < kRescanTicks)
        return;
    view.scanTick = Sim_gTick;
    int32_t best[2] = {-1, -1};
    // Both places start at the hearing limit, so a car 75 units away or farther is never chosen.
    Fix16 bestDistance[2] = {kHearingLimit, kHearingLimit};
    for (int32_t i = 0; i < Cars_gObjects.count; ++i) {
        const carObj *car = Cars_gObjects.cars[i];
        if (!car || !car->active || i == view.car || (car->soundFlags & kCarSoundNotHeard))
            continue;
        Fix16 side, forward;
        const Fix16 d = CarSnd_RelativeDirection(l, car->position, &side, &forward);
        if (d >= kHearingLimit)
            continue;
        if (d < bestDistance[0]) {
            // The former nearest car moves down to second place before its entry is overwritten.
            best[1] = best[0];
            bestDistance[1] = bestDistance[0];
            best[0] = i;
            bestDistance[0] = d;
        } else if (d < bestDistance[1]) {
            best[1] = i;
            bestDistance[1] = d;
        }
    }
    // A car moving between the two voices keeps its state.
    if (best[0] >= 0 && best[0] == view.voices[2].car)
        std::swap(view.voices[1], view.voices[2]);
    else if (best[1] >= 0 && best[1] == view.voices[1].car)
        std::swap(view.voices[1], view.voices[2]);
    // Compared after the swap. With voices on cars 3 and 7 and a new result of 7 and 5, the swap
    // gives 7 and 3; car 7 keeps its distance and pitch, and only 3 is replaced by 5.
    for (int32_t k = 0; k < 2; ++k) {
        CarSndVoice &v = view.voices[1 + k];
        if (v.car == best[k])
            continue;
        if (v.car >= 0) {
            Sfx_Stop(16 + k);
            if (v.requestSlot >= 0)
                Sfx_Stop(v.requestSlot);
        }
        // With no car found this stores -1, and otherEngine then stops the engine slot.
        clearVoice(v, best[k]);
    }
}

// Another car's engine in slot 4 or 5.
int32_t gLastSpecialVolume[2];
// Works out level, volume and pan from the state measure() has just updated, so it must run after
// it. Ordinary cars take their level from engine speed, special vehicles from the Doppler pitch
// alone.
void otherEngine(int32_t k, CarSndVoice &v, Fix16 side, Fix16 forward) {
    const int32_t slot = 4 + k;
    const carObj *car = object(v.car);
    if (!car) {
        Sfx_Stop(slot);
        return;
    }
    const int32_t s = std::min(v.squaredDistance, kFarSquared);
    // Falls with the square of the distance: 127 beside the listener, 106 at 30 units (4725 x 127
    // / 5625) and 0 at 75.
    int32_t volume = (kFarSquared - s) * kMaxLevel / kFarSquared;
    if (volume <= 0) {
        Sfx_Stop(slot);
        return;
    }
    // CarSnd_DopplerPitch gives 0 when a car closes in too fast for its formula; the slot then
    // keeps its previous sound.
    if (v.pitch <= 0)
        return;
    const bool special = specialVehicle(car);
    int32_t level;
    if (special) {
        level = whole(static_cast<int32_t>(int64_t{kCentre} * v.pitch));
    } else {
        const int32_t r = std::min(car->engineSpeed, kEngineSpeedCap);
        const int32_t limit = (car->specs ? car->specs->redline : kEngineSpeedCap) + 2000;
        // The division comes before the pitch factor. An engine speed of 4000 with a redline of
        // 6000 gives 4000 x 127 / 8000 = 63 at normal pitch, and 53 after the 10 taken off below.
        level = whole(static_cast<int32_t>(int64_t{r} * kMaxLevel / limit * v.pitch));
    }
    level = std::max(0, level - 10);
    if (special) {
        // A special vehicle is heard by its motion relative to the listener: a delta of 5.0 gives
        // 20 of 40, half volume, and no change in distance gives silence.
        const int32_t f = std::min(40, std::abs(whole(4 * v.delta)));
        volume = volume * f / 40;
        if (std::abs(volume - gLastSpecialVolume[k]) >= 17)
            volume = gLastSpecialVolume[k];
        else
            gLastSpecialVolume[k] = volume;
    }
    // `side` runs from -1.0 to 1.0, and 65536 / 1024 = 64, so the pan runs from 0 to 128 around
    // the centre of 64.
    const int32_t pan = Sfx_SurroundPan(side / 1024 + kCentre, forward);
    Sfx_PlaySlot(slot, special ? 1 : 0, level, volume, pan);
}

// The slice the car is on, null when it is not located.
const TrackSlice *sliceOf(const carObj *car) {
    const int32_t slice = car->trackPos.slice;
    return BWorld_gSlices && slice >= 0 && slice < BWorld_gSliceCount ? &BWorld_gSlices[slice] : nullptr;
}

bool onCoveredStretch(const carObj *car) {
    const TrackSlice *slice = sliceOf(car);
    // The two halves of sideFlags describe one side each; either one being covered is enough.
    return slice && ((slice->sideFlags & 0xF) == kSideCovered || (slice->sideFlags >> 4) == kSideCovered);
}

// The side of the screen a split-screen player's sounds come from.
int32_t playerSide(int32_t player) {
    return player == 0 ? (Audio_gSurround ? kSurroundRight : kMaxLevel) : (Audio_gSurround ? kSurroundSecondPlayer : 0);
}

// The bump of a rough surface under the wheels, quicker with speed.
int32_t gBumpCounter;
void bump(int32_t player, const carObj *car, int32_t ground) {
    const bool track4 = GameSetup_gData.track == 4;
    if (!(ground == 4 || ground == 7 || (track4 && (ground == 11 || ground == 12))))
        return;
    const int32_t speed = std::min(kMaxLevel, 2 * std::abs(whole(car->signedSpeed)));
    // Updates between bumps: 8 at standstill, 4 at a speed value of 64, and never fewer than 3.
    const int32_t h = std::max(3, 8 - speed / 16);
    gBumpCounter = (gBumpCounter + 1) % h;
    // The counter advances before the clearance test, so the rhythm goes on while the wheels are
    // off the ground.
    if (gBumpCounter != 0 || car->clearance >= kBumpClearance)
        return;
    const int32_t pitch = ground == 7 || ground == 12 ? 40 : kCentre;
    const int32_t pan = splitScreen() ? playerSide(player) : kCentre;
    Sfx_Play(Sfx_gBankHandles[kSfxGeneralBank], kBumpPatch, pan, speed / 2, pitch);
}

// The player's three engine layers.
void ownEngine(int32_t player, carObj *car, const CarSndVoice &v, Fix16 side) {
    const int32_t s = v.squaredDistance;
    // 1428750 is 127 x 11250, so this falls from 127 at the car to 0 at a squared distance of
    // 11250, about 106 units. The followed car thus carries farther than the others, which end at
    // 75.
    const int32_t e0 = s < 11250 ? (1428750 - s * kMaxLevel) / 11250 : 0;
    int32_t e = std::min(kMaxLevel, 2 * std::abs(whole(car->signedSpeed)));
    const int32_t h = std::clamp(car->throttle * 100 / 255, 0, 100);
    int32_t pitchC = kCentre;
    const bool covered = onCoveredStretch(car);
    if (covered) {
        pitchC = 94;
        e += 20;
    }
    if (!splitScreen())
        Sfx_SetSubMix(covered ? 1 : 0);
    const int32_t ground = car->surfaceKind;
    // Tested after the covered stretch, so on these surfaces the pitch of 24 replaces 94 while the
    // 20 added to the volume stays and is raised by a quarter.
    if (ground == 2 || ground == 10 || ground == 11 || ground == 12 || ground == 13) {
        pitchC = 24;
        e += e / 4;
    }
    bump(player, car, ground);
    // A squared distance of 5 or more means the listener is not at the car; this layer then drops
    // to 60 percent.
    if (s >= 5)
        e = e * 6 / 10;
    // Has to follow all the changes above, since the boosts can push the value past 127.
    e = std::min(e, kMaxLevel);
    CarSndCue &cue = CarSnd_gCues[player & 7];
    const int32_t redline = car->specs && car->specs->redline > 0 ? car->specs->redline : 8000;
    const int32_t engineByte = std::clamp(car->engineSpeed * 255 / redline, 0, 255);
    // Rises quickly and falls slowly, so the balance of the layers does not follow every dip in
    // engine speed.
    cue.engineSound = CarSnd_Smooth(cue.engineSound, engineByte);
    const int32_t p = std::min(cue.engineSound, 255) / 2;
    // The throttle sets the share: with the listener at the car, none gives 127 x 40 / 128 = 39
    // and full throttle 138, cut to 127.
    const int32_t volume = std::min(kMaxLevel, e0 * (h + 40) / 128);
    const int32_t k = s < 4 ? 2 : s >= 35 ? 6 : 3;
    auto scaled = [k](int32_t level) {
        const int32_t vv = level * Sfx_gEffectsVolume / kMaxLevel;
        // Half the level plus a part that shrinks with distance: 127 becomes 63 + 31 = 94 with k =
        // 2, but 63 + 1 = 64 with k = 6.
        return (vv >> k) + (vv >> 1);
    };
    const int32_t layerC = scaled(volume * e / 128);
    // Layers A and B cross-fade with engine speed: p and 128 - p go through the same concave
    // curve, so halfway both stand at 94 rather than dipping to 64.
    const int32_t layerA = scaled(volume * CarSnd_Loudness(p) / 128);
    const int32_t layerB = scaled(volume * CarSnd_Loudness(128 - p) / 128);
    int32_t pan = GameSetup_gData.gameMode >= 2 ? side / 1024 + kCentre : kCentre;
    if (splitScreen())
        pan = playerSide(player);
    // The second player's layers use the slot next to the first player's: 0 and 1, 2 and 3, 10 and
    // 11.
    const int32_t second = player == 0 ? 0 : 1;
    Sfx_PlaySlot(0 + second, 0, h, layerA, pan);
    Sfx_PlaySlot(2 + second, 1, h, layerB, pan);
    Sfx_PlaySlot(10 + second, 0, pitchC, layerC, pan);
}

// Whether the car drives against the race direction on the ground, out of
// a crash and not finished (the wrong-way count runs only then).
bool againstTrack(const carObj *car) {
    const TrackSlice *at = sliceOf(car);
    // A false answer also resets the count, so a jump, a crash or the finish restarts the wait for
    // a warning.
    if (!at || car->airborneCount != 0 || car->smokeFlag || car->finishState == kStateFinished)
        return false;
    const TrackSlice &slice = *at;
    // The sign of the velocity along the slice's forward direction decides. A standing car gives 0
    // and does not count as driving against the track.
    int64_t dot = int64_t{car->velocity.x} * slice.forward[0] + int64_t{car->velocity.y} * slice.forward[1] +
                  int64_t{car->velocity.z} * slice.forward[2];
    if (GameSetup_gData.reversed)
        dot = -dot;
    return dot < 0;
}

// Race cues and music control of a local car.
void raceCues(int32_t player, carObj *car, int32_t view) {
    CarSndCue &cue = CarSnd_gCues[player & 7];
    if (cue.playing && voicedone(cue.voice) != 0) {
        cue.playing = 0;
        // The final-lap message was held back by another one and starts now that its voice is
        // done.
        if (cue.finalLapDeferred) {
            cue.finalLapDeferred = 0;
            cue.voice = Sfx_Play(Sfx_gBankHandles[kSfxSpeechBank], 0, kCentre, kMaxLevel, kCentre);
            cue.playing = 1;
        }
    }
    const int32_t n = car->laps;
    const int32_t laps = GameSetup_gData.laps;
    // Everything in this block happens once per change of the lap count, and only in game mode 0.
    if (n != cue.lastLap && GameSetup_gData.gameMode == 0) {
        const bool ordinary = carRow(car) < kSpecialCarRows;
        auto speak = [&cue](int32_t bank, int32_t patch) {
            cue.voice = Sfx_Play(Sfx_gBankHandles[bank], patch, kCentre, kMaxLevel, kCentre);
            cue.playing = cue.voice >= 0;
        };
        // The win is announced only against someone: computer opponents or another player.
        if (n == laps && ordinary && car->racePosition == 1 &&
            (GameSetup_gData.opponentCount != 0 || GameSetup_gData.commMode != 0)) {
            speak(player == 0 ? kSfxVoiceBank : kSfxVoiceBank2, static_cast<int32_t>(Sfx_Random() & 1));
        } else if (n > 0 && ordinary) {
            // Uses the start of the lap just finished, so it has to run before cue.lapStart is
            // overwritten below.
            const int32_t lapTime = Sim_gTick - cue.lapStart;
            // One fastest lap is shared by all cues, with 0 meaning none yet. Beating it takes
            // precedence over the message for the player's own best lap.
            if (CarSnd_gFastestLap == 0 || lapTime < CarSnd_gFastestLap) {
                speak(kSfxSpeechBank, 2);
                CarSnd_gFastestLap = lapTime;
                cue.bestLap = lapTime;
            } else if (n > 1 && lapTime < cue.bestLap) {
                speak(kSfxSpeechBank, 1);
                cue.bestLap = lapTime;
            }
        }
        if (n == laps - 1) {
            // If a lap message has just started, the final-lap one waits for it: in a 4-lap race a
            // record on the third lap is spoken first.
            if (cue.playing)
                cue.finalLapDeferred = 1;
            else
                speak(kSfxSpeechBank, 0);
        }
        // The first completed lap becomes the best lap whatever its time; later laps are compared
        // with it.
        if (cue.lastLap == 0)
            cue.bestLap = Sim_gTick - cue.lapStart;
        cue.lapStart = car->lapStart;
        cue.lastLap = n;
    }
    // In split screen only view 0 steers the music, since both views share one stream.
    if (!Audio_gSoundOn || Front_gSettings.remoteMode || Sfx_gRaceMusicVolume <= 0 || Audio_gPlainStream ||
        !Audio_gMusicOn || (splitScreen() && view == 1))
        return;
    int32_t level = CarSnd_MusicLevel(n, laps, car->racePosition, GameSetup_gData.opponentCount);
    const int32_t speed = 2 * std::abs(whole(car->signedSpeed));
    const int32_t track = GameSetup_gData.track;
    // A slow car brings the music down to level 0 whatever its lap or place. The speed compared
    // here is twice the whole part of signedSpeed.
    if (speed < (track >= 5 && track <= 7 ? 35 : 50))
        level = 0;
    // The level is sent on only when it changes, not on every update.
    if (level != Audio_gSavedMusicLevel) {
        setarrangementlevel(level);
        Audio_gSavedMusicLevel = level;
    }
    // The latch makes this happen once per crash. The crash section jumps the queue with mode 1,
    // and the saved section waits behind it so the music returns to where it was.
    if (car->smokeFlag && !gCrashLatch) {
        gCrashLatch = 1;
        setarrangementsection(kCrashSection, 1);
        setarrangementsection(Audio_gSavedMusicSection, 0);
    } else if (!car->smokeFlag) {
        gCrashLatch = 0;
    }
    // True when the car moves along the track's own slice order; in a reversed race driving ahead
    // makes it false.
    const bool forward = (car->signedSpeed < 0) == (GameSetup_gData.reversed != 0);
    const int32_t current = Audio_gSavedMusicSection;
    // The zone of the stretch (the ambience kind of the car's slice link)
    // that opens the next section of the track with the cave at once.
    const int32_t zone = car->trackPos.sliceRecord ? car->trackPos.sliceRecord[3] : 0;
    if (GameSetup_gData.track == 7 && current == 2 && forward && zone == 3) {
        setarrangementsection(3, 1);
        Audio_gSavedMusicSection = 3;
        return;
    }
    const int32_t ahead = BWorld_MusicSectionAhead(car->trackPos.slice, car->velocity, forward ? 0 : 1);
    // Accepts the next section in the driving direction or a wrap at the end of the lap. Going
    // forward from section 5, section 1 counts because 1 < 4, but section 4 does not, so the music
    // never steps back by one.
    const bool next =
        forward ? (ahead == current + 1 || ahead < current - 1) : (ahead == current - 1 || ahead > current + 1);
    if (ahead > 0 && next) {
        setarrangementsection(ahead, 0);
        Audio_gSavedMusicSection = ahead;
    }
}

// The car's sound requests of its last status step: impacts one-shot,
// skids and scrapes looped in their slots (the second view's one above).
void carRequests(int32_t view, const carObj *car, const CarSndVoice &v, Fix16 side, Fix16 forward) {
    // The count is clamped to the size of the array before it is used as the loop limit.
    for (int32_t i = 0; i < std::clamp(car->effectCount, 0, kCarEffects); ++i) {
        const int32_t *r = car->effects[i];
        // A negative slot marks a one-shot sound and is passed on unchanged; adding the view could
        // turn it into a real slot.
        const int32_t slot = r[1] >= 0 ? r[1] + view : r[1];
        Sfx_PlayImpact(slot, r[2], r[3], r[4], v.squaredDistance, side, forward);
    }
}

// The siren of the player's own car, by the listener's distance from it.
void ownSiren(int32_t player, const carObj *car, const CarSndVoice &v) {
    const int32_t slot = player == 0 ? 12 : 13;
    if (!sirenSounding(car)) {
        // The slot is stopped only while it holds a voice, not on every update without a siren.
        if (Sfx_gSlots[slot].voice >= 0)
            Sfx_Stop(slot);
        return;
    }
    const int32_t squared = std::min(v.squaredDistance, kFarSquared);
    const int32_t pan = splitScreen() ? playerSide(player) : kCentre;
    Sfx_PlaySlot(slot, kSirenPatch, kCentre, (kFarSquared - squared) * kMaxLevel / kFarSquared, pan);
}

// The cars whose wrong-way count reached a warning value this update, by
// object number.
bool gWrongWayWarned[kCarObjectSlots];

// The wrong-way count of every player car. The steering assist reads it, so
// it belongs to the simulation: it runs for the same cars in the race, in its
// replay and on every linked machine, whichever car a view follows or hears.
void countWrongWay() {
    // Flags last for one update. ownCar reads them later in the same CarSnd_Update, which
    // therefore has to count first.
    for (bool &w : gWrongWayWarned)
        w = false;
    for (int32_t i = 0; i < Cars_gPlayerCars.count; ++i) {
        carObj *car = Cars_gPlayerCars.cars[i];
        if (!car)
            continue;
        bool warn = false;
        car->wrongWayCount = CarSnd_WrongWayStep(car->wrongWayCount, againstTrack(car), &warn);
        if (car->objectNumber >= 0 && car->objectNumber < kCarObjectSlots)
            gWrongWayWarned[car->objectNumber] = warn;
    }
}

// The car the view follows: its camera's once the camera follows one, else
// the car the view was given at the start. A new car clears the voices'
// distances and forces a rescan of the nearest cars.
void followCar(int32_t view) {
    CarSndView &sv = CarSnd_gViews[view];
    const int32_t car = cameraCar(view);
    // When the camera follows no car, the view keeps the one it had.
    if (car < 0 || car == sv.car)
        return;
    sv.car = car;
    sv.scanTick = 0;
    // The listener moves with the car, so distances measured from the old place would show up as a
    // false Doppler shift.
    for (CarSndVoice &v : sv.voices)
        v.lastDistance = -1;
    sv.voices[0].car = sv.car;
}

// The local player's car of a view: the race cues and the music follow it.
carObj *localCar(int32_t player) {
    // The argument matters only in split screen; otherwise a linked game uses the local player's
    // number and a single race uses 0.
    if (!splitScreen())
        player = GameSetup_gData.commMode > kCommSplitScreen ? GameSetup_gData.localPlayer : 0;
    return player >= 0 && player < Cars_gPlayerCars.count ? Cars_gPlayerCars.cars[player] : nullptr;
}

// The car the view follows: its wrong-way warning, engine, requests, siren
// and stretch sounds; then the race cues of the view's own player.
void ownCar(int32_t view, const CarSndListener &l) {
    CarSndView &sv = CarSnd_gViews[view];
    carObj *car = object(sv.car);
    if (!car)
        return;
    Fix16 side = 0, forward = 0;
    // Comes first: the engine, requests and siren below all use the squared distance it stores.
    measure(sv.voices[0], l, &side, &forward);
    const int32_t player = splitScreen() ? view : 0;
    if (gWrongWayWarned[sv.car])
        Sfx_Play(Sfx_gBankHandles[kSfxGeneralBank], kWrongWayPatch, kCentre, kMaxLevel, kCentre);
    ownEngine(player, car, sv.voices[0], side);
    carRequests(view, car, sv.voices[0], side, forward);
    ownSiren(player, car, sv.voices[0]);
    TrackAmb_Update(player, view, car, onCoveredStretch(car));
    // Takes the view's own player, who may not be in the followed car, so laps and music stay with
    // that player when the camera looks elsewhere.
    if (carObj *own = localCar(player))
        raceCues(player, own, view);
    gInCave[view] = GameSetup_gData.track == 7 && car->trackPos.slice >= 1431 && car->trackPos.slice <= 1491;
}

// The horn or siren request of the nearest cars (slot 19).
void specialRequest(CarSndVoice &v, Fix16 side, Fix16 forward) {
    CarSndSpecial &r = CarSnd_gSpecial;
    const carObj *car = object(v.car);
    if (!car)
        return;
    auto sound = [&] {
        const int32_t row = carRow(car);
        const int32_t patch = !specialVehicle(car) ? 1 : (row == 15 || row == 16 || row == 26 || row == 28) ? 11 : 10;
        const int32_t squared = std::min(v.squaredDistance, kFarSquared);
        // 714375 is 127 x 5625, so this is the same falloff as for the engines, reaching 0 at 75
        // units.
        const int32_t volume = (714375 - squared * kMaxLevel) / kFarSquared;
        const int32_t pitch = static_cast<int32_t>((int64_t{CarSnd_HornPitch(row)} * v.pitch) >> 16);
        Sfx_PlaySlot(19, patch, std::clamp(pitch, 0, kMaxLevel), volume,
                     Sfx_SurroundPan(side / 1024 + kCentre, forward));
    };
    // A police car's siren sounds all the time it is on.
    const bool siren = (car->soundFlags & kCarSoundPolice) && sirenSounding(car);
    // A sounding police siren owns slot 19 and returns early, so a horn request for that car
    // stands still until the siren ends.
    if (siren) {
        v.siren = 1;
        sound();
        return;
    }
    // Stops the slot once, when the siren goes off; doing it on every update would also cut off a
    // request.
    if (v.siren) {
        v.siren = 0;
        Sfx_Stop(19);
    }
    if (r.car == 0 || r.car != v.car)
        return;
    // A positive counter counts sounding updates down, a negative one counts the gap up to 0. With
    // onTime 3, gap -2 and 2 repeats it sounds at 3, 2 and 1, passes through -2 and -1 to 0,
    // starts again at 3, and is cleared after the second round.
    if (r.counter > 0) {
        sound();
        if (--r.counter == 0) {
            Sfx_Stop(19);
            r.counter = r.gap;
            if (--r.repeats <= 0)
                r = {};
        }
    } else if (++r.counter >= 0) {
        r.counter = r.onTime;
    }
}

void hearView(int32_t view) {
    // The followed car is settled before the listener and the nearest cars are worked out, because
    // both depend on it.
    followCar(view);
    CarSndListener l{};
    if (!CarSnd_gListener || !CarSnd_gListener(view, &l))
        return;
    CarSndView &sv = CarSnd_gViews[view];
    findNearest(sv, l);
    ownCar(view, l);
    // In split screen the engines and horns of other cars are left out; each view plays only the
    // sounds of its own car.
    if (splitScreen())
        return;
    for (int32_t k = 0; k < 2; ++k) {
        Fix16 side = 0, forward = 0;
        measure(sv.voices[1 + k], l, &side, &forward);
        otherEngine(k, sv.voices[1 + k], side, forward);
        specialRequest(sv.voices[1 + k], side, forward);
    }
}

}  // namespace

// The source of the listener can be replaced; when it is null or returns 0, the view is skipped
// for that update.
int32_t (*CarSnd_gListener)(int32_t view, CarSndListener *out) = carListener;

// Estimates the length without a square root: the larger part plus a quarter of the smaller, first
// for x and z, then with y. Offsets of 3 and 4 give 4.75 instead of 5. The sums are 64-bit and
// capped to the Fix16 range.
Fix16 CarSnd_Distance(Fix16 dx, Fix16 dy, Fix16 dz) {
    const int64_t x = std::llabs(dx), y = std::llabs(dy), z = std::llabs(dz);
    const int64_t a = std::max(x, z) + std::min(x, z) / 4;
    return static_cast<Fix16>(std::min<int64_t>(INT32_MAX, std::max(a, y) + std::min(a, y) / 4));
}

Fix16 CarSnd_RelativeDirection(const CarSndListener &l, const Vec3 &source, Fix16 *side, Fix16 *forward) {
    const Fix16 dx = source.x - l.position.x, dy = source.y - l.position.y, dz = source.z - l.position.z;
    const Fix16 d = CarSnd_Distance(dx, dy, dz);
    // A source exactly at the listener has no direction, and the projection below would divide by
    // zero.
    if (d == 0) {
        *side = *forward = 0;
        return 0;
    }
    auto project = [&](const Vec3 &axis) {
        const int64_t dot = (int64_t{dx} * axis.x + int64_t{dy} * axis.y + int64_t{dz} * axis.z) >> 16;
        // The estimated distance can be shorter than the true one, so a source straight ahead may
        // come out above 1.0 (5 / 4.75); the clamp keeps pan values in range.
        return static_cast<Fix16>(std::clamp<int64_t>(dot * kOne / d, -kOne, kOne));
    };
    *side = project(l.side);
    *forward = project(l.forward);
    return d;
}

Fix16 CarSnd_DopplerPitch(int32_t delta) {
    const int64_t denominator = int64_t{278} * kOne + delta;
    // A car closing in at 278 units or more has no valid pitch; 0 tells otherEngine to leave its
    // slot alone.
    if (denominator <= 0)
        return 0;
    return static_cast<Fix16>(std::min<int64_t>(INT32_MAX, int64_t{278} * kOne * kOne / denominator));
}

int32_t CarSnd_Smooth(int32_t smoothed, int32_t target) {
    // Moves half the way up but an eighth of the way down: 100 towards 200 gives 150, 200 towards
    // 100 gives 188. Integer division lets it settle slightly short of the target.
    return target > smoothed ? smoothed + (target - smoothed) / 2 : smoothed + (target - smoothed) / 8;
}

int32_t CarSnd_Loudness(int32_t p) {
    // A concave curve through (8, 24), (16, 41), (32, 65), (64, 94),
    // (96, 112) and (127, 127), joined by straight pieces.
    static constexpr int32_t kX[] = {0, 8, 16, 32, 64, 96, 127, 128};
    static constexpr int32_t kY[] = {0, 24, 41, 65, 94, 112, 127, 127};
    p = std::clamp(p, 0, 128);
    // Finds the piece that holds p and interpolates in it: 48 lies between 32 and 64, giving 65 +
    // 29 x 16 / 32 = 79.
    for (int32_t i = 1; i < 8; ++i)
        if (p <= kX[i])
            return kY[i - 1] + (kY[i] - kY[i - 1]) * (p - kX[i - 1]) / (kX[i] - kX[i - 1]);
    return 127;
}

int32_t CarSnd_WrongWayStep(int32_t counter, bool against, bool *warn) {
    *warn = false;
    if (!against)
        return 0;
    // Warnings fall at 64, 96 and 128 consecutive steps; after that the count goes on silently
    // until the car turns round.
    ++counter;
    *warn = counter > 63 && counter < 148 && counter % 32 == 0;
    return counter;
}

int32_t CarSnd_MusicLevel(int32_t n, int32_t laps, int32_t place, int32_t v) {
    int32_t level = 50;
    if (n == laps - 1 || (laps == 8 && n > 5))
        level = 100;
    else if ((n == 0 && laps != 2) || (laps == 8 && n == 1))
        level = 0;
    // Against several opponents the place adds to the lap's level: third on the first of four laps
    // gives 0 + 50, and second in mid-race gives 50 + 50.
    if (v > 1) {
        if (place == 1)
            level += 100;
        else if (place == 2 || place == 3)
            level += 50;
        return std::min(level, 100);
    }
    // Against a single opponent the level above is ignored, and only the lap, the race length and
    // who leads decide.
    if (v == 1) {
        if (place == 1) {
            switch (n) {
            case 0: return laps == 2 ? 50 : 0;
            case 1: return laps == 2 ? 100 : 50;
            case 2:
            case 3: return laps == 4 ? 100 : 50;
            default: return 100;
            }
        }
        switch (n) {
        case 0: return 0;
        case 1: return laps == 2 ? 50 : 0;
        case 2: return laps == 4 ? 50 : 0;
        case 3: return laps == 4 ? 100 : 0;
        case 7: return 100;
        default: return 50;
        }
    }
    return level;
}

void CarSnd_Reset() {
    for (int32_t i = 0; i < 2; ++i) {
        CarSndView &v = CarSnd_gViews[i];
        v.car = -1;
        v.scanTick = 0;
        for (CarSndVoice &voice : v.voices)
            clearVoice(voice, -1);
    }
    gLastSpecialVolume[0] = gLastSpecialVolume[1] = 0;
    gBumpCounter = 0;
    gCrashLatch = 0;
    CarSnd_gSpecial = {};
    TrackAmb_Reset();
    auto playerCar = [](int32_t player) {
        const carObj *car = player < Cars_gPlayerCars.count ? Cars_gPlayerCars.cars[player] : nullptr;
        return car ? car->objectNumber : -1;
    };
    if (splitScreen()) {
        CarSnd_gViews[0].car = playerCar(0);
        CarSnd_gViews[1].car = playerCar(1);
    } else {
        // View 1 keeps car -1 outside split screen, so it holds no cars of its own.
        CarSnd_gViews[0].car = playerCar(GameSetup_gData.commMode > kCommSplitScreen ? GameSetup_gData.localPlayer : 0);
    }
    for (CarSndView &v : CarSnd_gViews)
        v.voices[0].car = v.car;
}

void CarSnd_Update() {
    // Runs with effects off too: the wrong-way count is the simulation's,
    // and every play is silent then.
    countWrongWay();
    if (splitScreen()) {
        hearView(0);
        hearView(1);
        return;
    }
    hearView(0);
}

void CarSnd_ResetCues(int32_t trackBestLap) {
    for (CarSndCue &c : CarSnd_gCues)
        c = {0, 512, 0, 0, -1, 0, 0};
    // Without a stored time the value is 0, and the first completed lap becomes the fastest.
    CarSnd_gFastestLap = trackBestLap > 0 ? trackBestLap : 0;
    // raceCues compares against these two, so they have to be reset along with the cues before a
    // race.
    Audio_gSavedMusicSection = 2;
    Audio_gSavedMusicLevel = 0;
}

int32_t CarSnd_HornPitch(int32_t car) {
    switch (car) {
    case 19: return 40;
    case 20: return 50;
    case 22: return 70;
    case 23: return 85;
    case 24: return 50;
    case 25: return 70;
    case 26: return 100;
    case 28: return 45;
    default: return 64;  // every other car number, also those beyond the table
    }
}

void CarSnd_RequestSpecial(int32_t car, int32_t repeats, int32_t onTicks, int32_t gapTicks) {
    // One request runs at a time, and a new one is dropped while another is active. Car 0 cannot
    // be requested because 0 marks the empty state.
    if (CarSnd_gSpecial.car != 0 || car <= 0 || repeats <= 0 || onTicks <= 0)
        return;
    for (const CarSndView &v : CarSnd_gViews) {
        // Only a car already held by one of the other-car voices is accepted, since specialRequest
        // plays through those voices; for other cars the call does nothing.
        if (v.voices[1].car == car || v.voices[2].car == car) {
            // The gap is stored as a negative number whatever its sign, because specialRequest
            // counts it up to 0.
            CarSnd_gSpecial = {car, repeats, onTicks, onTicks, -std::abs(gapTicks)};
            return;
        }
    }
}

int32_t CarSnd_InCaveStretch(int32_t view) { return gInCave[view & 1]; }

void CarSnd_WeatherSound(int32_t patch) { Sfx_PlayWeather(RaceView_gView.player, patch); }
