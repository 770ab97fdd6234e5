// The sounds tied to stretches of each track that the player's car hears:
// a drifting loop on some stretches, rain on the car, and random one-shots
// (birds, echoes, crowds) from the track's ambience bank.
#include "trackamb.h"

#include <algorithm>

#include "carsnd.h"
#include "display/display.h"
#include "gameaudio.h"
#include "race/race.h"
#include "sfx.h"
#include "voice.h"

TrackAmbPlayer TrackAmb_gPlayers[2];
int32_t TrackAmb_gPan, TrackAmb_gPanTarget;

namespace {

// Both ends of a volume rule stay within this, since it is also the limit that the voice controls
// accept.
constexpr int32_t kMaxLevel = 127;
constexpr int32_t kCentre = 64;
constexpr int32_t kRainPatch = 4;
constexpr int32_t kFadeSteps = 5;

// Both from and to belong to the stretch, so track 2 loops on slices 815 to 1150.
struct LoopStretch {
    int32_t track, from, to, patch;
};
constexpr LoopStretch kLoops[] = {{7, 560, 1760, 4}, {2, 815, 1150, 0}, {4, 580, 750, 0}};

enum class Where { Slices, CoveredKind, Kind, KindBelow };
enum class PatchRule { Fixed, HalfOr, PlusBit, Bit };
enum class VolumeRule { Mod110, Mod127, Crowd, High, Distance1330 };
enum class PitchRule { Fixed64, High, Any };
enum class PanRule { Random, SideLeft, SideLeftWide, SideRight };

struct OneShot {
    int32_t track;
    Where where;
    int32_t from, to;  // slices (Slices), or the ambience kind and a slice limit
    // A row fires when draw() % modulus is greater than above, tested once per update: 100 and 90
    // leave the draws 91 to 99, about 9 updates in 100, while 8000 and 7995 leave 4 in 8000.
    int32_t modulus, above;
    PatchRule patchRule;
    int32_t patch, other;
    VolumeRule volume;
    PitchRule pitch;
    PanRule pan;
};
// The rows are independent: TrackAmb_Update tests each row of the track, so two can sound in the
// same update.
constexpr OneShot kOneShots[] = {
    {7, Where::CoveredKind, 3, 0, 100, 90, PatchRule::Fixed, 3, 0, VolumeRule::Mod110, PitchRule::High,
     PanRule::Random},
    {7, Where::Slices, 1431, 1491, 100, 95, PatchRule::HalfOr, 6, 5, VolumeRule::Mod127, PitchRule::Fixed64,
     PanRule::Random},
    {3, Where::Slices, 701, 979, 8000, 7995, PatchRule::Fixed, 1, 0, VolumeRule::Crowd, PitchRule::Any,
     PanRule::Random},
    {3, Where::Slices, 701, 979, 200, 180, PatchRule::Fixed, 4, 0, VolumeRule::High, PitchRule::Any,
     PanRule::SideLeftWide},
    {3, Where::Slices, 981, 1579, 4000, 3990, PatchRule::Fixed, 3, 0, VolumeRule::High, PitchRule::High,
     PanRule::Random},
    {4, Where::Slices, 581, 759, 100, 97, PatchRule::HalfOr, 2, 1, VolumeRule::High, PitchRule::Any, PanRule::Random},
    {4, Where::Slices, 1, 299, 100, 95, PatchRule::Fixed, 3, 0, VolumeRule::High, PitchRule::Any, PanRule::SideLeft},
    {4, Where::Slices, 1801, 1 << 30, 100, 95, PatchRule::Fixed, 3, 0, VolumeRule::High, PitchRule::Any,
     PanRule::SideLeft},
    {4, Where::Slices, 1316, 1344, 100, 90, PatchRule::Fixed, 5, 0, VolumeRule::Distance1330, PitchRule::Any,
     PanRule::Random},
    {8, Where::Kind, 3, 0, 100, 97, PatchRule::HalfOr, 2, 1, VolumeRule::High, PitchRule::Any, PanRule::Random},
    {8, Where::Kind, 4, 0, 100, 97, PatchRule::Fixed, 0, 0, VolumeRule::High, PitchRule::Any, PanRule::Random},
    {8, Where::KindBelow, 5, 1450, 200, 197, PatchRule::Fixed, 3, 0, VolumeRule::High, PitchRule::Any, PanRule::Random},
    {0, Where::Slices, 1231, 1269, 100, 97, PatchRule::PlusBit, 2, 0, VolumeRule::High, PitchRule::Any,
     PanRule::SideLeftWide},
    {0, Where::Slices, 566, 599, 100, 90, PatchRule::Bit, 0, 0, VolumeRule::High, PitchRule::High, PanRule::Random},
    {6, Where::Slices, 381, 699, 100, 95, PatchRule::Fixed, 1, 0, VolumeRule::High, PitchRule::Any, PanRule::SideLeft},
    {6, Where::Slices, 1161, 1289, 100, 95, PatchRule::Fixed, 1, 0, VolumeRule::High, PitchRule::Any,
     PanRule::SideRight},
};

bool splitScreen() { return GameSetup_gData.commMode == kCommSplitScreen; }

// The top bit is cleared so that the result is never negative and draw() % n stays within 0..n-1.
int32_t draw() { return static_cast<int32_t>(Sfx_Random() & 0x7FFFFFFF); }

// The player's side in split screen.
int32_t playerSide(int32_t player) {
    if (player == 0)
        return Audio_gSurround ? kSurroundRight : kMaxLevel;
    return Audio_gSurround ? kSurroundSecondPlayer : 0;
}

int32_t randomPan(int32_t player) {
    if (splitScreen())
        return playerSide(player);
    return Audio_gSurround ? draw() % 65535 : draw() & 127;
}

int32_t sidePan(int32_t player, bool right, bool wideRight, int32_t wrongWay) {
    if (splitScreen())
        return playerSide(player);
    // Each condition turns the side over once: a left-hand sound on a reversed track moves right,
    // and driving the wrong way there brings it back to the left. Reversed and mirrored together
    // count as one turn.
    if (GameSetup_gData.reversed || GameSetup_gData.mirrored)
        right = !right;
    if (wrongWay != 0)
        right = !right;
    if (!right)
        return Audio_gSurround ? kSurroundLeft : 0;
    return Audio_gSurround ? (wideRight ? 0x41C0 : kSurroundRight) : kMaxLevel;
}

bool applies(const OneShot &o, int32_t slice, bool covered, int32_t kind) {
    // Slices includes both ends, but KindBelow leaves its limit out: kind 5 with the limit 1450
    // applies up to slice 1449. For the three kind tests, from holds the kind and not a slice.
    switch (o.where) {
    case Where::Slices: return slice >= o.from && slice <= o.to;
    case Where::CoveredKind: return covered && kind == o.from;
    case Where::Kind: return kind == o.from;
    case Where::KindBelow: return kind == o.from && slice < o.to;
    }
    return false;
}

void playOneShot(const OneShot &o, int32_t player, int32_t slice, int32_t wrongWay) {
    // HalfOr takes patch for the draws 0 to 50 and other for 51 to 99; PlusBit gives patch or
    // patch + 1; Bit ignores the row's patch and gives 0 or 1.
    int32_t patch = o.patch;
    if (o.patchRule == PatchRule::HalfOr)
        patch = draw() % 100 <= 50 ? o.patch : o.other;
    else if (o.patchRule == PatchRule::PlusBit)
        patch = o.patch + (draw() & 1);
    else if (o.patchRule == PatchRule::Bit)
        patch = draw() & 1;
    int32_t volume = 0;
    switch (o.volume) {
    case VolumeRule::Mod110: volume = draw() % 110; break;
    case VolumeRule::Mod127: volume = draw() % 127; break;
    case VolumeRule::Crowd: volume = 50 + draw() % 40; break;
    case VolumeRule::High: volume = 64 + (draw() & 63); break;
    // Loudest at slice 1330 and 6 lower for each slice away from it: at 1316, the row's first
    // slice, it is 127 - 84 = 43.
    case VolumeRule::Distance1330: volume = std::clamp(127 - 6 * std::abs(slice - 1330), 0, 127); break;
    }
    const int32_t pitch = o.pitch == PitchRule::Fixed64 ? kCentre
                          : o.pitch == PitchRule::High  ? kCentre + (draw() & 63)
                                                        : draw() & 127;
    const int32_t pan = o.pan == PanRule::Random
                            ? randomPan(player)
                            : sidePan(player, o.pan == PanRule::SideRight, o.pan == PanRule::SideLeftWide, wrongWay);
    Sfx_Play(Sfx_gBankHandles[kSfxAmbienceBank], patch, pan, volume, pitch);
}

void rainOnCar(TrackAmbPlayer &p, int32_t player, int32_t view, bool covered) {
    const int32_t intensity = Weather_gAmount[view & 1];
    // The loop flag means that the rain has been started, so the voice is opened once and later
    // updates only change its volume.
    if (intensity > 0 && !p.loop) {
        const int32_t pan = splitScreen() ? playerSide(player) : Audio_gSurround ? 0 : kCentre;
        p.rainVoice =
            Sfx_Play(Sfx_gBankHandles[kSfxWeatherBank], kRainPatch, pan, intensity * kMaxLevel / 100, kCentre);
        p.loop = 1;
        return;
    }
    if (!p.loop || p.rainVoice < 0)
        return;
    if (intensity > 0) {
        // Under cover or with effects off the rain is muted, not stopped, so the same voice is
        // heard again once an update finds neither.
        const bool silent = covered || !Sfx_gEffectsToggledOn;
        setvoicevolume(p.rainVoice, silent ? 0 : std::min(kMaxLevel, Sfx_gEffectsVolume * intensity / 100));
    } else {
        // The target of -1 makes the voice service stop the voice when the fade falls below zero,
        // so the handle can be dropped at once and a new shower opens a new voice.
        fadevoicevolume(p.rainVoice, kFadeSteps, -1);
        p.rainVoice = -1;
        p.loop = 0;
    }
}

int32_t stepTowards(int32_t value, int32_t target, int32_t step) {
    // The step is cut short at the target, so the value never passes it and the caller's tests for
    // equality come true: from 5 to 6 by a step of 128 gives 6.
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

void loopStretch(TrackAmbPlayer &p, int32_t player, int32_t slice, bool covered) {
    const int32_t track = GameSetup_gData.track;
    const int32_t slot = player == 0 ? 18 : 23;
    const LoopStretch *in = nullptr;
    for (const LoopStretch &l : kLoops)
        if (l.track == track && slice >= l.from && slice <= l.to)
            in = &l;
    const bool loopTrack =
        std::any_of(std::begin(kLoops), std::end(kLoops), [track](const LoopStretch &l) { return l.track == track; });
    if (!loopTrack)
        return;
    if (in && !p.loop) {
        p.loop = 1;
        p.level = 1;
        p.target = draw() & 127;
        // The pan pair is shared, so a loop started for either player restarts the drift for both.
        TrackAmb_gPan = 0;
        TrackAmb_gPanTarget = Audio_gSurround ? draw() % 65535 : draw() % 127;
        Sfx_PlaySlot(slot, in->patch, p.level, p.level, splitScreen() ? playerSide(player) : TrackAmb_gPan);
        return;
    }
    if (!in) {
        if (p.loop)
            Sfx_Stop(slot);
        p.loop = 0;
        return;
    }
    // With level and target both 0, the first update out of cover takes the branch below and draws
    // a new target; the loop then rises from silence by one step an update.
    if (covered) {
        if (Sfx_gSlots[slot].voice >= 0)
            setvoicevolume(Sfx_gSlots[slot].voice, 0);
        p.level = p.target = 0;
        return;
    }
    if (p.level == p.target) {
        p.target = draw() & 127;
        return;
    }
    const int32_t panStep = Audio_gSurround ? 128 : 1;
    TrackAmb_gPan = std::clamp(stepTowards(TrackAmb_gPan, TrackAmb_gPanTarget, panStep), 0, 65535);
    if (TrackAmb_gPan == TrackAmb_gPanTarget)
        TrackAmb_gPanTarget = Audio_gSurround ? draw() % 65535 : draw() & 127;
    p.level = stepTowards(p.level, p.target, 1);
    // Has to agree with the patches in kLoops, which are read only when the loop starts.
    const int32_t patch = track == 2 || track == 4 ? 0 : 4;
    Sfx_PlaySlot(slot, patch, p.level, p.level, splitScreen() ? playerSide(player) : TrackAmb_gPan);
}

}  // namespace

void TrackAmb_Reset() {
    for (TrackAmbPlayer &p : TrackAmb_gPlayers)
        p = {0, 0, 0, -1, 0};
    TrackAmb_gPan = TrackAmb_gPanTarget = 0;
}

void TrackAmb_Update(int32_t player, int32_t view, const carObj *car, bool covered) {
    TrackAmbPlayer &p = TrackAmb_gPlayers[player & 1];
    const int32_t slice = car->trackPos.slice;
    // Without a slice record the kind of the last update stays, and the rows that test a kind go
    // on with it.
    if (car->trackPos.sliceRecord)
        p.kind = car->trackPos.sliceRecord[3];
    const int32_t track = GameSetup_gData.track;
    // The record's loop flag stands for the rain on tracks 0 and 3 and for the drifting loop
    // elsewhere, so the two must not run on one track; a kLoops stretch for track 0 or 3 would
    // never play.
    if (track == 0 || track == 3)
        rainOnCar(p, player, view, covered);
    else
        loopStretch(p, player, slice, covered);
    for (const OneShot &o : kOneShots) {
        if (o.track != track || !applies(o, slice, covered, p.kind))
            continue;
        if (draw() % o.modulus > o.above)
            playOneShot(o, player, slice, car->wrongWayCount);
    }
}
