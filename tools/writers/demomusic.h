// The demo data's streamed audio in the music folder: the race music as an
// arrangement ("pionrock.mus" with its map "pionrock.map") and as a plain
// looping stream ("pionrock.asf"), both in stereo codec 7, and the long
// showroom sound "show.asf" in the frame codec.
#pragma once

#include <string>

#include "tools/writers/arrangementmap.h"
#include "tools/writers/streamfile.h"

namespace writers {

inline constexpr const char *kDemoMusicFolder = "gamedata/music";

// The race music's sections coded as a stream, and its map over them.
std::vector<StreamSection> demoMusicSections();
ArrangementMap demoMusicMap(const std::vector<StreamSection> &sections);
std::vector<StreamSection> demoShowroomSections();

bool writeDemoMusic(const std::string &root);

}  // namespace writers
