// The demo tracks' skies: each track's horizon file "3Tr<nn>.hrz" (the 27
// numbers of its sky ring, cloud dome and colours, with comments) and the
// shared "sky.fsh" with the cloud layers and weather textures
// (texturewriter.h), both in the track folder.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace writers {

// The fields of a horizon file in file order (see the comments the writer
// puts between them).
using HorizonFields = std::array<int, 27>;

// The sky of a demo track number: Lakeside Park (0) is raced at dusk.
HorizonFields demoHorizon(int track);

// The text of a horizon file.
std::string horizonText(const HorizonFields &fields);

// Writes "gamedata/tracks/3Tr<nn>.hrz" for every demo track and
// "gamedata/tracks/sky.fsh" under root; false when a file cannot be written.
bool writeDemoSkies(const std::string &root);

}  // namespace writers
