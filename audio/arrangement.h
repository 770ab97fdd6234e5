// Arrangements ("PFDx"): interactive music over one music stream file. The
// map's nodes are sections of the file; when one has been read and little
// is left to play, the next is queued on the stream player: the node a
// requested section names, or else the first branch of the current node
// whose level range holds the control level. A node without branches ends
// the music after it.
#pragma once

#include <cstdint>

struct CdStream;

// Installs a map of `size` bytes (copied: the bytes may go afterwards): 0;
// -1 while one is installed, -7 bad magic or a map that does not hold its
// nodes and tables, -11 bad version, -10.
int32_t loadarrangement(const uint8_t *map, int32_t size);
// Plays the installed map over the stream file on the stream (queue mode),
// queueing the next node `leadMs` before what is queued runs out: 0, -8
// without a map, or the stream player's code.
int32_t playarrangement(CdStream *stream, const char *fileName, int32_t leadMs);
// The control level 0..127 that chooses among branches: 0, -8.
int32_t setarrangementlevel(int32_t level);
// Asks for a section at the next node change; mode 1 goes first, others wait
// behind a mode-1 request or replace the one waiting. 0, -8, -10.
int32_t setarrangementsection(int32_t section, int32_t mode);
// Stops the stream and forgets the map: 0, -10.
int32_t sndstoparrangement();
