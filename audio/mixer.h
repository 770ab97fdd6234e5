// The software mixer: up to 16 channels mixed in blocks of 256 frames into
// the opened output layout, with click-free gain ramps and a four-line
// reverb; and the helpers that turn pan, position and pitch into gains and
// steps.
//
// Threads: the fill runs on the audio thread; every other operation runs on
// the control side (the sound library's entry points, its voice service and
// the window thread's device handler), which the library's lock keeps to one
// thread at a time. A channel is shared through its own small lock, held by
// the fill while it mixes the channel and by the control side while it
// changes it. A channel stopped from the control side renders its fade-out
// into the channel's own tail, which the fill adds into its next block; a
// channel whose sound ends inside the fill is reported to the channel-end
// callback on the control side (mixreapchannels).
#pragma once

#include <cstdint>

#include "audio/dsp.h"

constexpr int32_t kMixChannels = 16;
constexpr int32_t kMixIdleReverbBlocks = 500;

using ChannelEndCallback = void (*)(int32_t channel);

// Which stages the mixer builds on its next start: by the processor's MMX
// flag (as the game does), or one path chosen outright.
enum class MixPath { Auto, Float, Integer };
void mixselectpath(MixPath path);
// The path of the running mixer (Float or Integer).
MixPath mixpath();

// Decoders for the codec sources: codec 7, or 8 (also serving 9), the
// library's own unless another is given (null gives the library's back).
// They are put into the source table by the next start.
void mixsetdecoder(int32_t codec, const SndBlockDecoder *decoder);
// The stream-source hook of the streamed sources.
void mixsetstreamhook(StreamFetch fetch);

// Runs while no fill runs (the device is closed): selects the stages, the
// output layout and the rate from the format word, clears every channel and
// both accumulators. 0, or -8 for a word without a layout or a rate.
int32_t mixstart(uint32_t format, ChannelEndCallback ended);
// The device's fill callback: `frames` frames in the opened layout.
void mixfill(void *buffer, int32_t frames);
// Bytes of one 256-frame block of the opened layout (1024 before a start).
int32_t mixblockbytes();
int32_t mixoutputlayout();

// layout 1, 2, 4 or 8; mode 1 sound in memory (dataBytes readable at data),
// 2 streamed. 0, or -7, -14, -15 (the channel stays inactive), -8 for a
// channel outside 0..15.
int32_t mixstartchannel(int32_t channel, int32_t layout, int32_t codec, int32_t mode, const uint8_t *data,
                        int32_t dataBytes, int32_t frameCount, int32_t loopStart, int32_t loopEnd, int32_t left,
                        int32_t right, int32_t step, int32_t quality, int32_t send);
// Fades the channel out (rendered at the start of the next block), stops it
// and calls the channel-end callback. The sound's data are not read again.
// 0, or -1 when the channel is not active.
int32_t mixstopchannel(int32_t channel);
int32_t mixsetgains(int32_t channel, int32_t left, int32_t right);
int32_t mixsetsend(int32_t channel, int32_t send);
// The step is capped at 8.0.
int32_t mixsetpitch(int32_t channel, int32_t step);
int32_t mixchannelactive(int32_t channel);
// Calls the channel-end callback for every channel whose sound ended in the
// fill since the last call.
void mixreapchannels();

// Builds the reverb lines for the output rate: 0, or -1 above 22050 Hz.
int32_t mixsetreverb(int32_t rate);

// 2^(cents / 1200) from the table of powers, cents limited to -8191..8191.
float centsfactor(int32_t cents);
// The 16.16 step: trunc(rate x centsfactor(cents) / output rate x 65536).
int32_t pitchstep(int32_t rate, int32_t outputRate, int32_t cents);
// Pan laws: gains 0..127 from a pan 0..127 or a 16-bit position.
void panlinear(int32_t pan, int32_t volume, int32_t *left, int32_t *right);
void pansine(int32_t position, int32_t volume, int32_t *left, int32_t *right);
// The sine law with the rear half of the circle in inverted phase on one
// side; the previous gains (with their signs) choose which side.
void pansurround(int32_t position, int32_t volume, int32_t *left, int32_t *right, int32_t previousLeft,
                 int32_t previousRight);
