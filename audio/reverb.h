// The mixer's reverb: four all-pass delay lines in one array, with a
// one-pole low-pass after the second and after the fourth, run in place over
// a block of mono samples.
#pragma once

#include <cstdint>

constexpr int32_t kReverbArrayFloats = 5700;
constexpr int32_t kReverbLines = 4;
constexpr int32_t kReverbHighestRate = 22050;

struct ReverbLine {
    int32_t start, end;  // slots start..end-1 form the ring
    int32_t read, write;
    float feedback;
};

struct Reverb {
    bool built;
    ReverbLine lines[kReverbLines];
    float lowpass1, lowpass2;
    float array[kReverbArrayFloats];
};

// The smallest prime not below trunc(rate x seconds), at least 2.
int32_t reverbdelaylength(int32_t rate, float seconds);
// Lays the lines out for the output rate: 0, or -1 above 22050 Hz (the
// reverb is then left as it was).
int32_t reverbsetup(Reverb *r, int32_t rate);
void reverbprocess(Reverb *r, float *samples, int32_t n);
