// The sound driver: the library's status codes, its lock, start and
// shutdown and output format; the sound device opened and closed on the
// game window's thread, the focus pause and the background pump; the
// per-channel format records and the two sample headers that start a mixer
// channel; channel controls, silence in a sound's own format, the play
// request and the music stream's volume.
#pragma once

#include <cstdint>

#include "audio/sampleheader.h"

// Status codes: 0 or a positive value is success.
constexpr int32_t kSndBusy = -1;
constexpr int32_t kSndBadFormat = -7;
constexpr int32_t kSndBadArgument = -8;
constexpr int32_t kSndNoSlot = -9;
constexpr int32_t kSndNotStarted = -10;
constexpr int32_t kSndBadVersion = -11;
constexpr int32_t kSndQueueFull = -13;
constexpr int32_t kSndNoSource = -14;
constexpr int32_t kSndBadLayout = -15;
constexpr int32_t kSndNoWindow = -16;
constexpr int32_t kSndTimeout = -17;

// The output format word (`SndOutputFormat`): one block layout (the layout
// codes of the mixer), one rate, and two flags.
constexpr uint32_t kSndRate8000 = 0x100;
constexpr uint32_t kSndRate11025 = 0x200;
constexpr uint32_t kSndRate16000 = 0x400;
constexpr uint32_t kSndRate22050 = 0x800;
constexpr uint32_t kSndRate32000 = 0x1000;
constexpr uint32_t kSndRate44100 = 0x2000;
constexpr uint32_t kSndDevicePresent = 0x10000;
constexpr uint32_t kSndPassThrough = 0x20000;

// The window message that opens (parameter 0) and closes (1) the device.
constexpr uint32_t kSndDeviceMessage = 0x8200;
constexpr int32_t kSndDeviceVersion = 0x60002;
constexpr int32_t kSndChannels = 16;

// A play request (`SndPlayParams`); 255 in a byte means its default.
struct SndPlayParams {
    int32_t patch;  // patch index in the bank
    uint8_t bank;  // bank slot 0..9
    uint8_t key;  // note number selecting a region
    uint8_t velocity;
    uint8_t pan;  // 0 left, 64 centre, 127 right
    uint8_t volume;
    uint8_t bend;  // 64 none
    uint8_t send;  // reverb send level
    uint8_t surround;  // nonzero: placed by position instead of pan
    uint16_t position;  // surround position (Angle16)
    uint16_t extra;  // carried, not interpreted
};
static_assert(sizeof(SndPlayParams) == 16);

// What binds a channel's sound to it (`SndChannelFormat`).
struct SndChannelFormat {
    uint16_t rate;
    uint8_t bits, channels, codec;
    uint8_t kind;  // 0 plain stereo, 1 surround (mono sounds only)
    uint8_t panByByte;  // 1: panned by a pan byte, 0: by the position
    int8_t lastLeft, lastRight;  // signed gains of the last surround pan
    uint16_t position;
    int32_t frameCount;
};

// The shutdown hooks (`SndHooks`), called in slot order by the shutdown
// with -1: three spare slots, the bank, the arrangement and the stream.
using SndHook = int32_t (*)(int32_t);
constexpr int32_t kSndHooks = 6;
constexpr int32_t kSndHookBank = 3;
constexpr int32_t kSndHookArrangement = 4;
constexpr int32_t kSndHookStream = 5;
void setsoundhook(int32_t slot, SndHook hook);

// Starts the library in the requested format (-1: anything the device
// offers): 0, or the device's code with the library left stopped.
int32_t startsound(int32_t format, int32_t unused);
// The library's shutdown: stops every voice, runs the hooks, closes the
// device and (when that succeeds) stops the library: 0, -10, or the close's
// code with the library still started. Also run at program exit.
int32_t stopsound();
int32_t soundstarted();
// The device's capability word with kSndDevicePresent, or -11.
int32_t sounddevicecaps();
// 1 when a present device offers 16-bit output, 0 when it offers only
// 8-bit, negative without a device.
int32_t sounddevice16bit();
uint32_t choosesoundformat(int32_t requested);
int32_t setlevelbias(int32_t bias);
// Opens and closes the device through the window thread, waiting for it
// (never with the library's lock held): 0, -16 without a tick timer or a
// window, -17 when the window thread does not answer, -11, -8.
int32_t opensounddevice(uint32_t format);
int32_t closesounddevice();
// The rate the device was opened at (Hz), 0 before.
int32_t driverrate();
uint32_t openedformat();
int32_t setreverbtype(int32_t type);

// The library's lock: re-entrant, counting its depth.
int32_t locksound();
int32_t unlocksound();

// Starts mixer channel `channel` from a template or a tagged header; play
// mode 1 sound in memory, 2 streamed. 0 or a status.
int32_t playtemplate(const SndSample *t, int32_t mode, int32_t channel, int32_t pan, int32_t volume, int32_t cents,
                     int32_t send);
int32_t playtaggedheader(int32_t version, const SndSample *h, int32_t mode, int32_t channel, int32_t pan,
                         int32_t volume, int32_t cents, int32_t send, int32_t position, int32_t extra,
                         int32_t panByByte);
const SndChannelFormat &channelformat(int32_t channel);
int32_t setchannellevel(int32_t channel, int32_t level);
int32_t setchannelpan(int32_t channel, int32_t pan);
int32_t setchannelposition(int32_t channel, int32_t position);
int32_t setchannelpitch(int32_t channel, int32_t cents);
int32_t setchannelsend(int32_t channel, int32_t send);
int32_t stopchannel(int32_t channel);
// Writes the silence of `frames` frames of the channel's sound format into
// buffer (at most `capacity` bytes): the bytes written, or -8.
int32_t fillsilence(void *buffer, int32_t capacity, int32_t frames, int32_t channel);

int32_t defaultplayparams(SndPlayParams *params);

// The music stream's volume; the stream player names its voice.
void setstreamvoice(int32_t handle);
int32_t setstreamvolume(int32_t volume);
int32_t fadestreamvolume(int32_t steps, int32_t volume);
int32_t getstreamvolume();
// The stored stream volume, with or without a stream voice.
int32_t storedstreamvolume();
