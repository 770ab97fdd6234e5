// The results and track screens' art, drawn by our own code: the post-race
// pages' titles in the six languages and their page picture, the victory
// page's congratulations and car plates, and per track the record picture
// "<tag>rec.qfs" and the information page "<tag>info.qfs".
#pragma once

#include <string>
#include <vector>

#include "shapewriter.h"

namespace writers {

// Adds the post-race pages' shapes to "post.qfs" and "victory.qfs"; false
// with the reason when the face cannot be opened.
bool addPostRaceArt(std::vector<ShapeEntrySpec> &post, std::vector<ShapeEntrySpec> &victory,
                    const std::string &faceFolder, std::string &error);

// Writes the track pictures into the screens folder.
bool writeTrackPictures(const std::string &screensFolder, const std::string &faceFolder, std::string &error);

}  // namespace writers
