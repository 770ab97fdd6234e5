// The demo data's spoken sounds, made with espeak-ng (used only by the data
// builder; a plain tone stands in where it is missing): the countdown, the
// race speech and the car voices as sound banks per language, and the front
// end's speech archives of clips.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/soundbank.h"

namespace writers {

// The text spoken in the espeak-ng voice, as 16-bit mono at 22050 Hz.
std::vector<int16_t> spoken(const std::string &text, const std::string &voice);

// The countdown bank of a language (0..4): patches 0..2 count down, 3 is
// the start.
Bank demoCountdownBank(int language);
// The race speech: 0 the final lap, 1 a personal best lap, 2 a lap record.
Bank demoRaceSpeechBank(int language);

// A speech archive: a 16-byte header (big-endian words: magic, size,
// entry count, header and directory size), then {offset, size, name}
// entries, each a sound bank image whose patch 0 is the clip.
struct SpeechClip {
    std::string name;  // three characters
    std::vector<int16_t> samples;
};
std::vector<uint8_t> speechArchive(const std::vector<SpeechClip> &clips);

// Writes the countdown ("cnt..."), race speech ("spch...") and car voice
// ("voc...") banks into the sound folder and the speech archives into
// "fedata/pc/speech/<Language>/<Language>.viv".
bool writeDemoSpeech(const std::string &root);

}  // namespace writers
