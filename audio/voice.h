// Voices: the 16 records that bind a playing sound to its mixer channel
// (voice i drives channel i), their handles, the voice service that moves
// fades and envelopes once per tick, and the player of "PATl" patches.
// Everything here runs under the sound library's lock.
#pragma once

#include <cstdint>

#include "audio/patch.h"

struct SndPlayParams;

constexpr int32_t kSndVoices = 16;

enum SndVoiceState : uint8_t { kVoiceFree = 0, kVoicePlaying = 1, kVoiceEndedInGroup = 2 };

// Kept in memory only; the arithmetic fields are wide enough for any sum.
struct SndVoice {
    int32_t handle;  // serial | index; -1 for a reserved extra voice
    uint16_t extras;  // bit i: voice i is reserved with this one
    uint16_t patch;  // patch index in its bank
    int8_t bank;
    uint8_t blockRate;  // data blocks per second of a streamed sound
    uint8_t state;
    uint8_t priority;
    uint8_t pan;  // final pan 0..127
    int32_t basePitch;  // cents: tuning and note offset
    int32_t pitch;  // cents: with bend and vibrato
    uint32_t startTick;
    int32_t fadeStep, fadeTarget, volume;  // 16.16; volume 0..127
    int32_t envStep, envLevel;  // 16.16; envLevel 0..127
    int32_t envTicks;  // service ticks left in the segment
    uint8_t patchVolume;  // region volume by velocity
    uint8_t level;  // effective level 0..127
    uint8_t regionPan;
    uint8_t bend;  // 0..127, 64 none
    uint8_t envCount, envIndex;
    int8_t panScale;
    uint8_t patchSend, sendLevel;
    uint8_t groupLast;
    uint8_t group;  // link group, 0 none
    uint8_t tremoloPeriod, vibratoPeriod, tremoloPhase, vibratoPhase;
    int32_t vibratoDepth;  // cents at full swing
    int32_t bendRange;  // cents for a bend swing of 64
    uint8_t leader;  // an extra voice's first voice
    const SndEnvelopeSegment *envelope;
    const uint8_t *levelCurve, *panCurve, *bendCurve;
    const int8_t *tremoloTable;
    const uint8_t *vibratoTable;
};

// The voice records (index 0..15).
SndVoice &sndvoice(int32_t index);
// Clears the voices, the serial and tick counters; master volume 127.
void resetvoices();
// The voice service's tick counter.
uint32_t soundserviceticks();
int32_t mastervolume();

// The index of the voice the handle names while it is in use, else -8.
int32_t voiceindex(int32_t handle);
// Takes n voices allowed by the mask at priority p: the first one's handle,
// or -9.
int32_t allocvoices(uint32_t mask, int32_t n, int32_t priority);
// The mixer's channel-end callback: frees the channel's voice (or marks it
// ended while the rest of its link group plays).
void channelended(int32_t channel);
void voicelevelupdate(SndVoice &v);
void voicepitchupdate(SndVoice &v);
// ((random & 0x7FFF) - 0x4000) x r >> 14, r capped at 0x10000.
int32_t randomspread(int32_t range);

// Voice controls of the library (started check, then under the lock).
int32_t stopvoice(int32_t handle);
int32_t stopallvoices();
int32_t voicedone(int32_t handle);
int32_t voicelevel(int32_t handle);
int32_t setvoicevolume(int32_t handle, int32_t volume);
// Fades over `steps` service ticks to volume -1..127; -1 fades out and stops.
int32_t fadevoicevolume(int32_t handle, int32_t steps, int32_t volume);
// Sets the volume of the voice or its whole link group (the caller holds
// the lock); a running fade stops.
void applyvoicevolume(int32_t index, int32_t volume);

// The voice service, once per tick of the background task; on every third
// tick it runs the arrangement service when one is set (null clears it).
void soundservice();
void setarrangementservice(void (*service)());
using ArrangementService = void (*)();
ArrangementService arrangementservicehook();

// Master volume 0..127: every playing voice's level follows. 0, -8, -10.
int32_t setmastervolume(int32_t volume);
// Controls of a voice or its whole link group: 0 (setvoiceposition: the
// channel's code), -8 for a stale handle or a value outside 0..127, -10.
int32_t setvoicebend(int32_t handle, int32_t bend);
// The pan is scaled by the region's pan scale, moved by its own pan and
// taken through its pan curve.
int32_t setvoicepan(int32_t handle, int32_t pan);
int32_t setvoiceposition(int32_t handle, int32_t position);
// Send level 0..127 to sub-mix 0: the channel's send is the region's send x
// level x the sub-mix level / 127^2.
int32_t setvoicesend(int32_t handle, int32_t submix, int32_t level);
// The reverb sub-mix (only 0 exists): its type goes to the mixer and its
// level (0 for type 0) to every voice's send. 0, -8, -10.
int32_t setreverb(int32_t submix, int32_t level, int32_t type, int32_t value1, int32_t value2);
// Needs no started library: the level is kept for the voices to come.
int32_t setreverblevel(int32_t submix, int32_t level);
int32_t reverblevel();

// Plays a patch: the voice handle (of a "PT" patch, its last voice: the
// voices of its regions form one link group), or -8 (null patch or a
// request value out of range), -7, -11, -1 (no "PATl" region), -9 (no voice,
// or no "PT" region) or the channel's code.
int32_t playpatch(const SndPatch *patch, const SndPlayParams &params);
