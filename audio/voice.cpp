/*
 * Keeps a record for each voice and turns patches, requests and time into channel levels, pitches,
 * pans and sends. A play picks matching regions, allocates voices, fills their records and starts
 * the channels; a tagged patch can start several linked voices behind one handle. After that
 * soundservice moves envelopes, fades, tremolo and vibrato tick by tick, while the controls change
 * records and channels through the same update functions. channelended releases the records of
 * channels that have finished. All of it shares one table under the library's lock, which must
 * nest because these functions call one another while holding it.
 */
#include "audio/voice.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include "audio/mixer.h"
#include "audio/snddriver.h"
#include "core/core.h"

namespace {

// A handle is a serial number with the voice index in its low five bits, so the serial moves in
// steps of 32 and leaves those bits zero.
constexpr int32_t kSerialStep = 32;
constexpr int32_t kHandleIndexMask = 31;
// Voices of this priority or higher are never taken away for another sound, whatever priority the
// new one has.
constexpr int32_t kUnstealablePriority = 102;
// Four factors of 0..127 are multiplied into a level; dividing by 127 three times brings the
// product back to 0..127.
constexpr int32_t kLevelScale = 2048383;  // 127 cubed

// The voice records and their counters, under the library's lock.
struct VoiceTable {
    SndVoice voices[kSndVoices];
    int32_t serial;
    int32_t master;
    // The reverb sub-mix's level, which scales every region's send (0 until
    // the reverb controls set it).
    int32_t submixLevel;
    // The reverb sub-mix's type and the two values kept for the caller.
    int32_t submixType, submixValues[2];
    uint8_t lastGroup;  // the link group taken last
    // The arrangement player's service, run on every third tick.
    void (*arrangement)();
};

VoiceTable &table() {
    static VoiceTable t{};
    return t;
}

// The service's tick counter: advanced under the lock by the service, read
// without it by whoever waits on the service (the stream player).
std::atomic<uint32_t> &serviceticks() {
    static std::atomic<uint32_t> ticks{0};
    return ticks;
}

// Runs fn for the voice, or for every voice of its link group that plays.
template <typename Fn>
void forgroup(int32_t index, Fn fn) {
    const SndVoice &v = table().voices[index];
    if (v.group == 0) {
        fn(index);
        return;
    }
    // The number is copied first because fn may change the record that v refers to. The state test
    // below is needed too: a freed voice keeps its old group number until it is allocated again.
    const uint8_t group = v.group;
    for (int32_t i = 0; i < kSndVoices; ++i) {
        const SndVoice &o = table().voices[i];
        if (o.group == group && o.state != kVoiceFree && o.handle != -1)
            fn(i);
    }
}

// Frees a voice and the extra voices reserved with it.
void freevoice(int32_t index) {
    SndVoice &v = table().voices[index];
    // Only the state marks a record as free; its handle and group stay behind, so whoever reads
    // them has to check the state as well.
    v.state = kVoiceFree;
    for (int32_t i = 0; i < kSndVoices; ++i) {
        SndVoice &e = table().voices[i];
        // The bit alone is not enough: the slot must still be an extra led by this voice, or a
        // sound that has since taken the slot would lose its record.
        if ((v.extras & (1u << i)) && e.handle == -1 && e.leader == index)
            e.state = kVoiceFree;
    }
    v.extras = 0;
}

// Stops one voice's channel; a voice with no sounding channel (an extra, or
// one whose sound has ended) is freed at once.
void stopone(int32_t index) {
    if (mixstopchannel(index) != 0 && table().voices[index].state != kVoiceFree)
        freevoice(index);
}

// Negative ticks mean a segment that holds for good, in practice for INT32_MAX ticks.
int32_t envelopeticks(int32_t ticks) { return ticks < 0 ? INT32_MAX : ticks; }

// The segments a voice walks: as many as the region gives and holds.
uint8_t segmentcount(const SndRegion &r) {
    // The count is kept in a byte, hence the cap of 255; a region that claims more segments than
    // it holds is cut to those it holds.
    const auto held = static_cast<int32_t>(std::min<size_t>(r.envelope.size(), 255));
    return static_cast<uint8_t>(std::clamp(r.envelopeCount, 0, held));
}

// Starts envelope segment `s`: its step towards the level over its ticks; a
// segment of 0 ticks jumps to its level.
void startsegment(SndVoice &v, const SndEnvelopeSegment &s) {
    v.envTicks = envelopeticks(s.ticks);
    if (v.envTicks == 0) {
        v.envLevel = s.level * 65536;
        v.envStep = 0;
    } else {
        // Starts from the level reached so far, in 16.16 fixed point: from 0 to 127 in 10 ticks is
        // 8323072 / 10 = 832307 a tick. The lost remainder does not add up, because the next
        // segment again measures from the actual level.
        v.envStep = static_cast<int32_t>((int64_t{s.level} * 65536 - v.envLevel) / v.envTicks);
    }
}

// Moves to the next segment that lasts (past those of 0 ticks): false past
// the last one.
bool nextsegment(SndVoice &v) {
    do {
        ++v.envIndex;
        if (v.envIndex >= v.envCount)
            return false;
        startsegment(v, v.envelope[v.envIndex]);
    } while (v.envTicks == 0);
    return true;
}

// One service tick of a playing voice: false when it has been stopped.
bool servicevoice(int32_t index) {
    SndVoice &v = table().voices[index];
    bool changed = false;
    // Vibrato goes straight to the channel's pitch, while tremolo, fade and envelope only set the
    // changed flag, so the level is worked out once at the end however many of them moved.
    if (v.vibratoTable && v.vibratoPeriod) {
        v.vibratoPhase = static_cast<uint8_t>((v.vibratoPhase + 1) % v.vibratoPeriod);
        voicepitchupdate(v);
        setchannelpitch(index, v.pitch);
    }
    if (v.tremoloTable && v.tremoloPeriod) {
        v.tremoloPhase = static_cast<uint8_t>((v.tremoloPhase + 1) % v.tremoloPeriod);
        changed = true;
    }
    if (v.fadeStep != 0) {
        v.volume += v.fadeStep;
        // A step rarely divides the distance exactly, so passing the target counts as arriving and
        // the volume is set to it.
        if ((v.fadeStep > 0 && v.volume >= v.fadeTarget) || (v.fadeStep < 0 && v.volume <= v.fadeTarget)) {
            v.volume = v.fadeTarget;
            v.fadeStep = 0;
        }
        changed = true;
        // Only a fade towards -1 gets below zero. stopvoice takes the whole link group with it,
        // and the early return keeps this tick from touching a voice that may have been freed.
        if (v.volume < 0) {
            stopvoice(v.handle);
            return false;
        }
    }
    if (v.envStep != 0) {
        v.envLevel += v.envStep;
        changed = true;
    }
    // Running out of segments ends the voice, so a sound that should hold its level needs a last
    // segment with negative ticks.
    if (v.envTicks <= 0 && !nextsegment(v)) {
        stopvoice(v.handle);
        return false;
    }
    // The tick that enters a segment is counted here but has not added its step yet. A segment of
    // 2 ticks thus adds one step on each of the next two ticks, and the second of them moves on to
    // the following segment.
    --v.envTicks;
    if (changed) {
        voicelevelupdate(v);
        setchannellevel(index, v.level);
    }
    return true;
}

const SndRegion *findregion(const SndPatch &patch, int32_t velocity, int32_t key) {
    // The first region that matches wins, so the order of the regions matters where their ranges
    // overlap.
    for (const SndRegion &r : patch.regions)
        if (r.velocityLow <= velocity && velocity <= r.velocityHigh && r.noteLow <= key && key <= r.noteHigh)
            return &r;
    return nullptr;
}

// A request byte: 255 takes the default; otherwise 0..127 (false beyond).
bool requestvalue(uint8_t given, int32_t fallback, int32_t *out) {
    *out = given == 255 ? fallback : given;
    return *out <= 127;
}

int32_t playpatlpatch(const SndPatch &patch, const SndPlayParams &p) {
    int32_t velocity = 0, key = 0, volume = 0, pan = 0;
    if (!requestvalue(p.velocity, 127, &velocity) || !requestvalue(p.key, 60, &key) ||
        !requestvalue(p.volume, 127, &volume) || !requestvalue(p.pan, 64, &pan))
        return kSndBadArgument;
    if (patch.version != 1)
        return kSndBadVersion;
    const SndRegion *r = findregion(patch, velocity, key);
    if (!r)
        return kSndBusy;
    // Pans are offsets around 64: a patch at 64 and a region at 80 give 80, and a request of 32
    // then gives 80 + 32 - 64 = 48.
    int32_t regionPan = patch.pan + r->pan - 64;
    if (r->panRange)
        regionPan += randomspread(r->panRange);
    regionPan = std::clamp(regionPan, 0, 127);
    int32_t finalPan = std::clamp(regionPan + pan - 64, 0, 127);
    // The clamp above keeps the index within the curve's 128 entries.
    if (r->panCurve)
        finalPan = r->panCurve[finalPan] & 0x7F;
    // A bend indexes the bend curve: it is kept within the curve.
    const int32_t bend = std::clamp(p.bend == 255 ? r->defaultBend : int32_t{p.bend}, 0, 127);
    // Pitch counts 100 per key: a root of 60 played at key 72 adds 1200.
    int32_t basePitch = patch.tuning + r->tuning - (r->root - key) * 100;
    if (r->pitchRange)
        basePitch += randomspread(r->pitchRange);

    // The lock is held from the allocation to the channel's start, because allocvoices already
    // marks the voice as playing while its record still holds the last sound's values.
    locksound();
    const int32_t handle = allocvoices(r->voiceMask, r->voices, r->priority);
    if (handle < 0) {
        unlocksound();
        return handle;
    }
    const int32_t index = handle & kHandleIndexMask;
    SndVoice &v = table().voices[index];
    v.levelCurve = r->levelCurve;
    v.panCurve = r->panCurve;
    v.bendCurve = r->bendCurve;
    // These patches have no tremolo or vibrato, so what the slot's last voice left has to be
    // cleared or the service would go on using it.
    v.tremoloTable = nullptr;
    v.vibratoTable = nullptr;
    v.tremoloPeriod = v.vibratoPeriod = v.tremoloPhase = v.vibratoPhase = 0;
    v.volume = volume * 65536;
    v.fadeStep = 0;
    int32_t patchVolume = patch.volume * r->volume / 127;
    if (r->volumeRange)
        patchVolume += randomspread(r->volumeRange);
    v.patchVolume = static_cast<uint8_t>(std::clamp(patchVolume, 0, 127) * velocity / 127);
    v.regionPan = static_cast<uint8_t>(regionPan);
    v.pan = static_cast<uint8_t>(finalPan);
    v.panScale = 1;
    v.basePitch = basePitch;
    v.bendRange = r->bendRange * 100;
    v.bend = static_cast<uint8_t>(bend);
    voicepitchupdate(v);
    // The voice keeps a pointer into the patch, as it does for the curves, so the patch has to
    // stay in place for as long as the voice plays.
    v.envelope = r->envelope.data();
    v.envLevel = r->envelope[0].level * 65536;
    v.envTicks = envelopeticks(r->envelope[0].ticks);
    // The voice begins at the first segment's level and holds it for that segment's ticks; gliding
    // starts with the second one.
    v.envStep = 0;
    v.envIndex = 0;
    v.envCount = segmentcount(*r);
    v.bank = static_cast<int8_t>(p.bank);
    v.patch = static_cast<uint16_t>(p.patch);
    v.blockRate = 15;
    v.group = 0;
    v.groupLast = 0;
    // The region's send with a full send level: the start's send, and what
    // the send controls scale later.
    v.patchSend = static_cast<uint8_t>(std::clamp(r->send, 0, 127));
    v.sendLevel = 127;
    voicelevelupdate(v);
    const int32_t started = playtemplate(&r->sample, patch.playMode, index, finalPan, v.level, v.pitch,
                                         r->send * table().submixLevel / 127);
    // The record was already marked as playing, so it is released here; no channel started that
    // would end later and do it.
    if (started < 0) {
        channelended(index);
        unlocksound();
        return started;
    }
    unlocksound();
    return handle;
}

// The next link group number after the last one, skipping 0 and any
// number a voice in use still carries.
uint8_t newlinkgroup() {
    // The byte wraps from 255 to 0, and 0 is passed over because it means that a voice has no
    // group.
    VoiceTable &t = table();
    for (int tries = 0; tries < 256; ++tries) {
        t.lastGroup = static_cast<uint8_t>(t.lastGroup + 1);
        if (t.lastGroup == 0)
            continue;
        bool used = false;
        for (const SndVoice &v : t.voices)
            used = used || (v.state != kVoiceFree && v.group == t.lastGroup);
        if (!used)
            return t.lastGroup;
    }
    return t.lastGroup;
}

// Where a region's random start phase of a table lands.
uint8_t startphase(int32_t period, int32_t random) {
    // A period of 0 would divide by zero below, so it gives phase 0, as does a region without a
    // random start.
    if (!random || period <= 0)
        return 0;
    return static_cast<uint8_t>(randnext() % static_cast<uint32_t>(period));
}

struct TaggedRequest {
    int32_t velocity, key, volume, pan, bend, send;
    int32_t sharedOffset;  // the last shared pitch draw of this play
};

// One region of a "PT" patch as a voice: its handle, or a status with the
// voice released again.
int32_t playpatchregion(const SndPatch &patch, const SndRegion &r, const SndPlayParams &p, const TaggedRequest &q) {
    // Checked before anything is allocated, so this return has no voice to give back. The caller
    // holds the lock for the whole function.
    if (!r.hasSample)
        return kSndBadFormat;
    int32_t requestPan = q.pan;
    // Scales the distance from the centre: with a scale of -1 a request of 96 becomes 32, and with
    // 2 it becomes 128, which is cut to 127.
    if (r.panScale != 1)
        requestPan = std::clamp((q.pan - 64) * r.panScale + 64, 0, 127);
    int32_t regionPan = r.pan;
    if (r.panRange)
        regionPan += randomspread(r.panRange);
    int32_t finalPan = std::clamp(regionPan + requestPan - 64, 0, 127);
    if (r.panCurve)
        finalPan = r.panCurve[finalPan] & 0x7F;
    const int32_t handle = allocvoices(r.voiceMask, r.voices, r.priority);
    if (handle < 0)
        return handle;
    const int32_t index = handle & kHandleIndexMask;
    SndVoice &v = table().voices[index];
    v.levelCurve = r.levelCurve;
    v.panCurve = r.panCurve;
    v.bendCurve = r.bendCurve;
    v.basePitch = r.tuning - (r.root - q.key) * 100;
    if (r.sharedPitchRange)
        v.basePitch += q.sharedOffset;
    if (r.pitchRange)
        v.basePitch += randomspread(r.pitchRange);
    int32_t patchVolume = r.volume;
    if (r.volumeRange)
        patchVolume += randomspread(r.volumeRange);
    // The volume may be negative after the random spread; the outer clamp turns that into silence
    // before the value goes into a byte.
    v.patchVolume = static_cast<uint8_t>(std::clamp(std::clamp(patchVolume, -128, 127) * q.velocity / 127, 0, 127));
    v.volume = q.volume * 65536;
    v.fadeStep = 0;
    v.regionPan = static_cast<uint8_t>(std::clamp(regionPan, 0, 127));
    v.pan = static_cast<uint8_t>(finalPan);
    v.panScale = static_cast<int8_t>(std::clamp(r.panScale, -128, 127));
    v.bendRange = r.bendRange * 100;
    v.bend = static_cast<uint8_t>(q.bend);
    v.envelope = r.envelope.data();
    v.envCount = segmentcount(r);
    v.envIndex = 0;
    // Has to come before startsegment, which measures its step from this level. Unlike the other
    // patch kind, the voice glides from here to the first segment's level.
    v.envLevel = r.envelopeStart * 65536;
    startsegment(v, r.envelope[0]);
    v.tremoloTable = r.tremolo;
    v.tremoloPeriod = static_cast<uint8_t>(r.tremolo ? std::clamp(r.tremoloPeriod, 0, 255) : 0);
    // Takes the period already cut to a byte, so the start phase is always below the period that
    // the service counts with.
    v.tremoloPhase = startphase(v.tremoloPeriod, r.tremoloRandom);
    v.vibratoTable = r.vibrato;
    v.vibratoPeriod = static_cast<uint8_t>(r.vibrato ? std::clamp(r.vibratoPeriod, 0, 255) : 0);
    v.vibratoPhase = startphase(v.vibratoPeriod, r.vibratoRandom);
    v.vibratoDepth = r.vibratoDepth;
    v.patchSend = static_cast<uint8_t>(std::clamp(r.send, 0, 127));
    v.sendLevel = static_cast<uint8_t>(q.send);
    v.blockRate = static_cast<uint8_t>(std::clamp(r.blockRate, 0, 255));
    v.bank = static_cast<int8_t>(p.bank);
    v.patch = static_cast<uint16_t>(p.patch);
    voicepitchupdate(v);
    voicelevelupdate(v);
    // Two of the three factors are divided out by 127 squared: a region send of 127, a reverb
    // level of 64 and a request of 127 give 64.
    const int32_t send = v.patchSend * table().submixLevel * v.sendLevel / 16129;
    const int32_t started = playtaggedheader(patch.version, &r.sample, r.playMode, index, finalPan, v.level, v.pitch,
                                             std::clamp(send, 0, 127), p.position, p.extra, p.surround ? 0 : 1);
    if (started < 0) {
        channelended(index);
        return started;
    }
    return handle;
}

int32_t playtaggedpatch(const SndPatch &patch, const SndPlayParams &p) {
    TaggedRequest q{};
    if (!requestvalue(p.velocity, 127, &q.velocity) || !requestvalue(p.key, 60, &q.key) ||
        !requestvalue(p.volume, 127, &q.volume) || !requestvalue(p.pan, 64, &q.pan) ||
        !requestvalue(p.bend, 64, &q.bend) || !requestvalue(p.send, 127, &q.send))
        return kSndBadArgument;
    locksound();
    const uint8_t group = newlinkgroup();
    int32_t handles[kSndVoices];
    int32_t played = 0;
    int32_t result = 0;
    for (const SndRegion &r : patch.regions) {
        // Drawn before the range tests, so regions that do not match also use up random numbers. A
        // region without draws of its own keeps the offset of an earlier region, which is how
        // several layers get the same detune.
        for (int32_t range : r.sharedPitchDraws)
            q.sharedOffset = randomspread(range);
        if (q.velocity < r.velocityLow || q.velocity > r.velocityHigh || q.key < r.noteLow || q.key > r.noteHigh)
            continue;
        // The handle array has one place per voice, so a further matching region counts as a
        // failure and does not write past its end.
        const int32_t handle = played < kSndVoices ? playpatchregion(patch, r, p, q) : kSndNoSlot;
        if (handle < 0) {
            result = handle;
            break;
        }
        handles[played++] = handle;
    }
    // All or nothing: if one region fails, those already started are stopped. They have no group
    // yet, so each has to be stopped by its own handle.
    if (result < 0 || played == 0) {
        for (int32_t i = 0; i < played; ++i)
            stopvoice(handles[i]);
        unlocksound();
        return result < 0 ? result : kSndNoSlot;
    }
    for (int32_t i = 0; i < played; ++i) {
        SndVoice &v = table().voices[handles[i] & kHandleIndexMask];
        // A single voice gets no group, which lets channelended free it directly.
        v.group = played > 1 ? group : 0;
        v.groupLast = played > 1 && i == played - 1 ? 1 : 0;
    }
    unlocksound();
    // The caller gets the handle of the voice marked groupLast; through it the controls reach the
    // whole group.
    return handles[played - 1];
}

// The common frame of the voice controls: the started check, the handle,
// then the work under the lock.
template <typename Fn>
int32_t withvoice(int32_t handle, Fn fn) {
    // The started check comes before the lock and the handle, so a stopped library answers with
    // that status even for a bad handle.
    if (!soundstarted())
        return kSndNotStarted;
    locksound();
    const int32_t index = voiceindex(handle);
    const int32_t result = index < 0 ? index : fn(index);
    unlocksound();
    return result;
}

}  // namespace

SndVoice &sndvoice(int32_t index) { return table().voices[index]; }

// Everything but the master volume goes back to zero, including the reverb level and the
// arrangement service, which have to be set again afterwards.
void resetvoices() {
    VoiceTable &t = table();
    t = VoiceTable{};
    t.master = 127;
    serviceticks() = 0;
}

uint32_t soundserviceticks() { return serviceticks().load(); }

int32_t mastervolume() { return table().master; }

int32_t voiceindex(int32_t handle) {
    const int32_t index = handle & kHandleIndexMask;
    // Refusing negative handles also keeps -1 from matching an extra voice, whose record carries
    // that value.
    if (handle < 0 || index >= kSndVoices)
        return kSndBadArgument;
    const SndVoice &v = table().voices[index];
    // The full handle is compared so that an old one is refused: 67 means serial 64 on voice 3,
    // and once that voice is reused under serial 96 its handle is 99.
    return v.state != kVoiceFree && v.handle == handle ? index : kSndBadArgument;
}

int32_t allocvoices(uint32_t mask, int32_t n, int32_t priority) {
    VoiceTable &t = table();
    // Returns to 0 before the addition could overflow, which keeps handles from turning negative
    // and being taken for status codes.
    t.serial = t.serial > INT32_MAX - kSerialStep ? 0 : t.serial + kSerialStep;
    n = std::clamp(n, 1, kSndVoices);
    int32_t chosen[kSndVoices];
    int32_t count = 0;
    uint32_t taken = 0;
    // Free voices are taken first, in index order; playing ones are considered only when these do
    // not suffice.
    for (int32_t i = 0; i < kSndVoices && count < n; ++i) {
        if ((mask & (1u << i)) && t.voices[i].state == kVoiceFree) {
            chosen[count++] = i;
            taken |= 1u << i;
        }
    }
    while (count < n) {
        int32_t best = -1;
        for (int32_t i = 0; i < kSndVoices; ++i) {
            const SndVoice &v = t.voices[i];
            if (!(mask & (1u << i)) || (taken & (1u << i)) || v.priority >= kUnstealablePriority ||
                v.priority > priority)
                continue;
            const SndVoice *b = best < 0 ? nullptr : &t.voices[best];
            // The lowest priority goes first, and among equals the one that started earliest. The
            // signed difference keeps that order right when the tick counter wraps around.
            if (!b || v.priority < b->priority ||
                (v.priority == b->priority && static_cast<int32_t>(v.startTick - b->startTick) < 0))
                best = i;
        }
        // Nothing has been stopped up to here, so a request that cannot be met leaves the playing
        // voices alone.
        if (best < 0)
            return kSndNoSlot;
        chosen[count++] = best;
        taken |= 1u << best;
    }
    const int32_t first = chosen[0];
    for (int32_t k = 0; k < count; ++k) {
        const int32_t i = chosen[k];
        SndVoice &v = t.voices[i];
        if (v.state != kVoiceFree) {
            // An extra has no handle of its own, so its leader is stopped in its place. That can
            // free other chosen voices too, which is why each state is looked at again on its
            // turn.
            stopvoice(v.handle == -1 ? t.voices[v.leader].handle : v.handle);
            if (v.state != kVoiceFree) {
                for (int32_t j = 0; j < k; ++j)
                    t.voices[chosen[j]].state = kVoiceFree;
                return kSndNoSlot;
            }
        }
        v.state = kVoicePlaying;
        v.startTick = serviceticks().load();
        v.priority = static_cast<uint8_t>(std::clamp(priority, 0, 255));
        v.extras = 0;
        v.group = 0;
        v.groupLast = 0;
        // Only the first voice can be reached from outside. The others carry -1 and are tied to it
        // by leader and by its extras bits, through which freevoice releases them.
        v.handle = k == 0 ? (t.serial | first) : -1;
        v.leader = static_cast<uint8_t>(first);
        if (k > 0)
            t.voices[first].extras |= static_cast<uint16_t>(1u << i);
    }
    return t.serial | first;
}

void channelended(int32_t channel) {
    if (channel < 0 || channel >= kSndVoices)
        return;
    SndVoice *voices = table().voices;
    SndVoice &v = voices[channel];
    if (v.group == 0) {
        freevoice(channel);
        return;
    }
    int32_t count = 0;
    int32_t last = -1;
    for (int32_t i = 0; i < kSndVoices; ++i) {
        const SndVoice &o = voices[i];
        if (o.group != v.group || o.handle == -1 || o.state == kVoiceFree)
            continue;
        ++count;
        if (o.groupLast)
            last = i;
    }
    // The last voice's record is kept after its sound ends, since the caller holds its handle. In
    // a group A, B, C with C last: C ends and waits, A ends and is freed, and when B ends only two
    // are left, so B and C go together.
    if (count == 2 && last >= 0 && last != channel && voices[last].state == kVoiceEndedInGroup) {
        freevoice(channel);
        freevoice(last);
    } else if (count > 1 && last == channel && v.state == kVoicePlaying) {
        v.state = kVoiceEndedInGroup;
    } else {
        freevoice(channel);
    }
}

void voicelevelupdate(SndVoice &v) {
    // The upper 16 bits are the whole part; a fade on its way to -1 counts as 0.
    const int32_t volume = std::max(v.volume >> 16, 0);
    const int32_t envelope = std::max(v.envLevel >> 16, 0);
    int32_t level = static_cast<int32_t>(int64_t{volume} * v.patchVolume * envelope * table().master / kLevelScale);
    if (v.tremoloTable)
        level = v.tremoloTable[v.tremoloPhase] * level / 127;
    // Tremolo is applied before this clamp because the result is the index into the level curve,
    // which has to be within 0..127.
    level = std::clamp(level, 0, 127);
    if (v.levelCurve)
        level = v.levelCurve[level] & 0x7F;
    v.level = static_cast<uint8_t>(level);
}

void voicepitchupdate(SndVoice &v) {
    int32_t pitch = v.basePitch;
    if (v.bendRange) {
        const int32_t bend = v.bendCurve ? v.bendCurve[v.bend & 0x7F] : v.bend;
        // 64 means no bend: with a range of 200, a bend of 96 adds 32 * 200 / 64 = 100. Vibrato
        // below is scaled in the same way.
        pitch += ((bend - 64) * v.bendRange) >> 6;
    }
    if (v.vibratoTable)
        pitch += ((v.vibratoTable[v.vibratoPhase] - 64) * v.vibratoDepth) >> 6;
    v.pitch = pitch;
}

int32_t randomspread(int32_t range) {
    const int64_t r = std::min(range, 0x10000);
    // Spreads evenly around zero: a range of 100 gives -100 to 99.
    return static_cast<int32_t>(((static_cast<int64_t>(randnext() & 0x7FFF) - 0x4000) * r) >> 14);
}

int32_t stopvoice(int32_t handle) {
    return withvoice(handle, [](int32_t index) {
        forgroup(index, stopone);
        return 0;
    });
}

int32_t stopallvoices() {
    if (!soundstarted())
        return kSndNotStarted;
    locksound();
    for (int32_t i = 0; i < kSndVoices; ++i) {
        // Read anew for each slot, because stopping one voice may already have freed others of its
        // group. Extras are passed over and go with their leader.
        const int32_t handle = table().voices[i].handle;
        if (table().voices[i].state != kVoiceFree && handle != -1)
            stopvoice(handle);
    }
    unlocksound();
    return 0;
}

int32_t voicedone(int32_t handle) {
    const int32_t r = withvoice(handle, [](int32_t) { return 0; });
    // A handle that no longer fits its voice counts as done. A linked sound is not done until its
    // group has finished, since the record of its last voice is kept until then.
    return r == kSndNotStarted ? r : r < 0 ? 1 : 0;
}

int32_t voicelevel(int32_t handle) {
    return withvoice(handle, [](int32_t index) { return int32_t{table().voices[index].level}; });
}

void applyvoicevolume(int32_t index, int32_t volume) {
    const int32_t wanted = volume * 65536;
    // A volume that has not changed returns before the group is walked, so a caller may set it on
    // every update at little cost.
    if (table().voices[index].volume == wanted)
        return;
    forgroup(index, [wanted](int32_t i) {
        SndVoice &v = table().voices[i];
        v.volume = wanted;
        // A volume set directly ends a running fade, which would otherwise carry on from the new
        // value.
        v.fadeStep = 0;
        voicelevelupdate(v);
        setchannellevel(i, v.level);
    });
}

int32_t setvoicevolume(int32_t handle, int32_t volume) {
    if (volume < 0 || volume > 127)
        return soundstarted() ? kSndBadArgument : kSndNotStarted;
    return withvoice(handle, [volume](int32_t index) {
        applyvoicevolume(index, volume);
        return 0;
    });
}

int32_t fadevoicevolume(int32_t handle, int32_t steps, int32_t volume) {
    if (volume < -1 || volume > 127)
        return soundstarted() ? kSndBadArgument : kSndNotStarted;
    // At least one tick, so that steps of 0 or less do not divide by zero and the fade is done on
    // the next service tick.
    const int32_t ticks = std::max(steps, 1);
    return withvoice(handle, [ticks, volume](int32_t index) {
        forgroup(index, [ticks, volume](int32_t i) {
            SndVoice &v = table().voices[i];
            v.fadeTarget = volume * 65536;
            // The division drops a remainder, so a fade can take one more tick: 100 to 0 over 3
            // ticks leaves 1 of 6553600, and the fourth tick lands on the target.
            v.fadeStep = (v.fadeTarget - v.volume) / ticks;
        });
        return 0;
    });
}

void soundservice() {
    VoiceTable &t = table();
    const uint32_t ticks = serviceticks().fetch_add(1) + 1;
    // Voices in kVoiceEndedInGroup are passed over: their sound is over and only the record waits
    // for the group.
    for (int32_t i = 0; i < kSndVoices; ++i)
        if (t.voices[i].state == kVoicePlaying && t.voices[i].handle != -1)
            servicevoice(i);
    // Runs after the voices, so notes that it starts get their first envelope step on the next
    // tick.
    if (ticks % 3 == 0 && t.arrangement)
        t.arrangement();
}

void setarrangementservice(void (*service)()) { table().arrangement = service; }

ArrangementService arrangementservicehook() { return table().arrangement; }

namespace {

// A control value 0..127, checked before anything else is touched.
template <typename Fn>
int32_t withbyte(int32_t value, Fn fn) {
    // The library not being started outranks a bad value, as in the other controls.
    if (value < 0 || value > 127)
        return soundstarted() ? kSndBadArgument : kSndNotStarted;
    return fn();
}

// Runs fn for every voice that plays with a handle of its own.
template <typename Fn>
void forplaying(Fn fn) {
    for (int32_t i = 0; i < kSndVoices; ++i) {
        const SndVoice &v = table().voices[i];
        if (v.state != kVoiceFree && v.handle != -1)
            fn(i);
    }
}

// A control of a voice or its whole link group with a value 0..127:
// fn(voice, index) for each voice of the group.
template <typename Fn>
int32_t groupcontrol(int32_t handle, int32_t value, Fn fn) {
    return withbyte(value, [handle, &fn]() {
        return withvoice(handle, [&fn](int32_t index) {
            forgroup(index, [&fn](int32_t i) { fn(table().voices[i], i); });
            return 0;
        });
    });
}

void applysend(int32_t index) {
    const SndVoice &v = table().voices[index];
    // The same product as when a tagged voice starts; the two have to stay alike, or the send
    // would jump at the first control call.
    const int32_t send = v.patchSend * v.sendLevel * table().submixLevel / 16129;
    setchannelsend(index, std::clamp(send, 0, 127));
}

}  // namespace

int32_t setmastervolume(int32_t volume) {
    return withbyte(volume, [volume]() {
        if (!soundstarted())
            return kSndNotStarted;
        locksound();
        table().master = volume;
        // The master volume is a factor in each voice's stored level, so the playing ones are
        // worked out again at once.
        forplaying([](int32_t i) {
            SndVoice &v = table().voices[i];
            voicelevelupdate(v);
            setchannellevel(i, v.level);
        });
        unlocksound();
        return 0;
    });
}

int32_t setvoicebend(int32_t handle, int32_t bend) {
    return groupcontrol(handle, bend, [bend](SndVoice &v, int32_t i) {
        // Without a bend range the pitch cannot move, so the voice is left alone.
        if (v.bend == bend || v.bendRange == 0)
            return;
        v.bend = static_cast<uint8_t>(bend);
        voicepitchupdate(v);
        setchannelpitch(i, v.pitch);
    });
}

int32_t setvoicepan(int32_t handle, int32_t pan) {
    return groupcontrol(handle, pan, [pan](SndVoice &v, int32_t i) {
        const int32_t p = v.panScale == 1 ? pan : (pan - 64) * v.panScale + 64;
        // Worked out from the region's own pan, which includes its random part, so repeated calls
        // do not add up and the voice keeps its place relative to the request.
        int32_t final = std::clamp(p + v.regionPan - 64, 0, 127);
        if (v.panCurve)
            final = v.panCurve[final] & 0x7F;
        v.pan = static_cast<uint8_t>(final);
        setchannelpan(i, final);
    });
}

int32_t setvoiceposition(int32_t handle, int32_t position) {
    return withvoice(handle, [position](int32_t index) {
        int32_t result = 0;
        // Each voice of the group gets the position, but the status returned is that of the last
        // one.
        forgroup(index, [position, &result](int32_t i) { result = setchannelposition(i, position & 0xFFFF); });
        return result;
    });
}

int32_t setvoicesend(int32_t handle, int32_t submix, int32_t level) {
    if (submix != 0)
        return soundstarted() ? kSndBadArgument : kSndNotStarted;
    return groupcontrol(handle, level, [level](SndVoice &v, int32_t i) {
        v.sendLevel = static_cast<uint8_t>(level);
        applysend(i);
    });
}

int32_t setreverb(int32_t submix, int32_t level, int32_t type, int32_t value1, int32_t value2) {
    if (!soundstarted())
        return kSndNotStarted;
    if (submix != 0)
        return kSndBadArgument;
    locksound();
    VoiceTable &t = table();
    t.submixType = type;
    t.submixValues[0] = value1;
    t.submixValues[1] = value2;
    setreverbtype(type);
    // Type 0 switches the reverb off by bringing the level, and with it each voice's send, to 0.
    // This call takes the lock a second time.
    const int32_t result = setreverblevel(0, type == 0 ? 0 : level);
    unlocksound();
    return result;
}

int32_t setreverblevel(int32_t submix, int32_t level) {
    if (submix != 0 || level < 0 || level > 127)
        return kSndBadArgument;
    // Before the start the level is only kept; there are no channels whose send could be updated.
    if (!soundstarted()) {
        table().submixLevel = level;
        return 0;
    }
    locksound();
    table().submixLevel = level;
    forplaying(applysend);
    unlocksound();
    return 0;
}

int32_t reverblevel() { return table().submixLevel; }

int32_t playpatch(const SndPatch *patch, const SndPlayParams &params) {
    if (!soundstarted())
        return kSndNotStarted;
    if (!patch)
        return kSndBadArgument;
    // The two kinds of patch differ in more than format: this one plays only the first matching
    // region, the tagged one plays each region that matches, as a group.
    if (patch->kind == SndPatchKind::Patl)
        return playpatlpatch(*patch, params);
    return playtaggedpatch(*patch, params);
}
