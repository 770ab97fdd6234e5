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
