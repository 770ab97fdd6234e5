// The sound device: SDL's audio callback pulling the mixer's blocks of 256
// stereo 16-bit frames, at 22050 Hz as they are or at 44100 Hz upsampled 2x.
#pragma once

#include <cstdint>

// Writes `frames` stereo frames (left sample first) at `buffer`.
using SoundFillCallback = void (*)(void *buffer, int32_t frames);
// The driver's periodic work.
using SoundServiceCallback = void (*)();

constexpr int32_t kSoundBlockFrames = 256;
constexpr int32_t kSoundFrameBytes = 4;

int32_t soundGetVersion();
int32_t soundSetCallbacks(SoundFillCallback fill, void *second, void *third, SoundServiceCallback service, void *fifth);
int32_t soundGetCaps();
int32_t soundOpen();
void soundService();
int32_t soundClose();

// SDL's audio callbacks, at 22050 Hz and at 44100 Hz.
void audioCallbackDirect(void *userdata, uint8_t *stream, int len);
void audioCallbackInterpolated(void *userdata, uint8_t *stream, int len);

// Size in bytes of the carry buffer for a device granted `grantedFrames`
// frames per callback (0 = no device).
int32_t soundCarryBytes(int32_t grantedFrames, bool interpolated);

// Sets the device state up as if SDL had granted `grantedFrames` without
// opening a device, so the callbacks can be driven directly (tests).
void soundAttachForTest(int32_t grantedFrames, bool interpolated);
