// Writer of ".dct" movies: intra-coded pictures ("mTCD" chunks: 16 x 16
// macroblocks of one 4:2:0 picture, column by column, each block a DC and
// run/level codes) interleaved with the sections of a sound stream, one
// sound block per picture, and the demo data's title and attract movies:
// laps of our own race scenes with their engine sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/screenart.h"
#include "tools/writers/streamfile.h"

namespace writers {

inline constexpr int32_t kMovieRate = 15;  // pictures a second, and sound blocks
inline constexpr const char *kDemoMovieFolder = "fedata/pc/movies";

// One picture's samples, each -64..63 as the player reads them: luma
// width x height, chroma (width / 2) x (height / 2).
struct MoviePicture {
    int32_t width = 0, height = 0;
    std::vector<int8_t> luma, cb, cr;
};

// The samples of a picture (straight 0xAARRGGBB; sides multiples of 16).
MoviePicture moviePicture(const Canvas &canvas);
// The coded picture: the bit stream of 16-bit little-endian words, ended by
// the end-of-picture DC.
std::vector<uint8_t> dctCodedPicture(const MoviePicture &picture, int32_t quality);
// A whole "mTCD" chunk, its size included; `number` goes in the field the
// player does not read.
std::vector<uint8_t> dctPictureChunk(const MoviePicture &picture, int32_t quality, uint32_t number);

// The movie file: the pictures (chunks as dctPictureChunk makes them) and
// the sound, whose first blocks come ahead of the pictures so that the
// player can prime them; sound may be empty.
std::vector<uint8_t> dctMovieBytes(const std::vector<std::vector<uint8_t>> &pictureChunks, const StreamSection *sound);

// The sound format of the movies: mono 16-bit at 22050 Hz, 15 blocks a
// second.
StreamFormat movieSoundFormat();

// Writes titleav.dct and demoav0..2.dct in root/fedata/pc/movies.
bool writeDemoMovies(const std::string &root);
// The showroom's car movies, "car00.dct".."car10.dct", in the same folder.
bool writeCarMovies(const std::string &root);

}  // namespace writers
