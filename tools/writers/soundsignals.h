// Deterministic test sounds for the audio coders' round-trip tests and
// benchmarks: speech-like (voiced stretches through moving formants,
// fricative noise, pauses) and music-like (a melody of harmonic notes over
// a bass line, with percussive noise).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace writers {

std::vector<int16_t> speechLikeSound(size_t count, int rate, uint32_t seed = 1);
std::vector<int16_t> musicLikeSound(size_t count, int rate, uint32_t seed = 1);
// Interleaved stereo: the music with the melody leaning left and the bass
// and percussion right.
std::vector<int16_t> musicLikeStereo(size_t frames, int rate, uint32_t seed = 1);

}  // namespace writers
