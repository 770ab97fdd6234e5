// The race's loading pictures and pause art, drawn by our own code: the
// demo track's loading picture with its six language overlays, the car
// slides, and the pause art pages "paz0".."paz5" of the race art file.
#pragma once

#include <string>
#include <vector>

#include "shapewriter.h"

namespace writers {

// The pause art of languages 0..5 (256 x 256 each); empty when the font
// cannot be opened.
std::vector<ShapeEntrySpec> pauseArtEntries(const std::string &faceFolder);

// Writes root/gamedata/art/pioload.qfs and the car slides in
// root/fedata/pc/screens; false with the reason.
bool writeDemoLoadingArt(const std::string &root, const std::string &faceFolder, std::string &error);

}  // namespace writers
