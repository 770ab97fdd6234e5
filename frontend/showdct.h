// The movie player: full-screen ".dct" movies from the movie folder. A movie
// interleaves intra-coded picture chunks ("mTCD") with the sound chunks of
// the stream player ("SC..."); the pictures are decoded, converted to 16-bit
// pixels and drawn on the 3D device as 64 x 64 textures at twice their size,
// centred on the screen, paced by the sound clock (at a fixed rate without
// sound). Any key but the arrows stops a movie.
#pragma once

#include <cstdint>

// Plays the movie file `name` of the movie folder: 1 when a key or a stall
// stopped it, 0 when it ran to its end or could not be played (a missing
// file or one without pictures is skipped with a log line). The second
// argument is not used.
int32_t SHOWDCT(const char *name, int32_t unused);
