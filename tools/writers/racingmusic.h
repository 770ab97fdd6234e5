// The demo data's race music, synthesised: a driving rock piece in E minor
// at 140 beats a minute (drums, bass, distorted power chords, a lead line,
// arpeggios and a pad), in sections that an arrangement can put together in
// any order. The same every time it is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace writers {

constexpr int32_t kMusicRate = 22050;

struct MusicSection {
    std::string name;
    int32_t bars;
    std::vector<int16_t> frames;  // interleaved stereo, 16-bit
};

// The sections in play order: intro, verse, verse with arpeggios, chorus,
// breakdown, bridge, second chorus.
std::vector<MusicSection> racingMusic();

// A calmer mono piece for the long showroom sound: a slow pad over a soft
// pulse, `seconds` long, ending where it starts so that it loops.
std::vector<int16_t> showroomSound(double seconds);

}  // namespace writers
