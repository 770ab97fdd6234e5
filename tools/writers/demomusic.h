// The demo data's streamed audio in the music folder: the race music as an
// arrangement ("pionrock.mus" with its map "pionrock.map") and as a plain
// looping stream ("pionrock.asf"), both in stereo codec 7, and the long
// showroom sound "show.asf" in the frame codec.
#pragma once

#include <filesystem>
#include <string>

#include "tools/writers/arrangementmap.h"
#include "tools/writers/streamfile.h"

namespace writers {

inline constexpr const char *kDemoMusicFolder = "gamedata/music";
inline constexpr const char *kDemoMusicFiles[] = {"pionrock.mus", "pionrock.map", "pionrock.asf", "show.asf"};

// The race music's sections coded as a stream, and its map over them.
std::vector<StreamSection> demoMusicSections();
ArrangementMap demoMusicMap(const std::vector<StreamSection> &sections);
std::vector<StreamSection> demoShowroomSections();

// Writes the four files into a folder.
bool writeDemoMusicFiles(const std::string &folder);
// Writes the music folder under root: copied from `cache` when it holds all
// four files made no earlier than `madeAfter` (coding minutes of music takes
// a while, the more so in a sanitizer build), else made anew.
bool writeDemoMusic(const std::string &root, const std::string &cache = {},
                    std::filesystem::file_time_type madeAfter = {});

}  // namespace writers
