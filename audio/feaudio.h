// The front end's spoken clips: a per-language speech archive (a directory
// of big-endian {offset, size, name} entries after a 16-byte header, each
// entry a sound bank image) read by the asynchronous reader while the menus
// run. A clip ducks the music while it plays; a clip whose name does not
// begin with "c" chains to the next (its third character raised by one, up
// to "9"). Every screen loop calls Feaudio_Service once per frame. Main
// thread only.
#pragma once

#include <cstdint>

// The clip being played (one at a time).
struct FeClip {
    char name[4];
    int32_t chain;  // 1 when the name does not begin with "c"
    int32_t bank;  // the library's bank slot, -1 none
    int32_t voice;  // -1 none
    int32_t loading, playing, ready;
    void *comHeader;  // a moved bank header ("comHeader")
    void *streamBuffer;  // the clip as read ("streamBuffer")
    void *bankBlock;  // the block the open bank uses
    int32_t request;  // asynchronous request id, 0 none
    int32_t volume;  // the effects volume, capped at 127
};
extern FeClip Feaudio_gClip;
// Set by the showroom screens (and the service): the clip ends at the next
// service.
extern int32_t Feaudio_gStopRequest;
// The archive's header and directory ("lumpyhead"), null when none, and its
// checked entry count.
extern uint8_t *Feaudio_gDirectory;
extern int32_t Feaudio_gEntries;

void Feaudio_OpenArchive(int32_t language);
void Feaudio_CloseArchive();
// Reads the archive's header and directory: 1, or 0 (no directory) when it
// cannot be read or does not hold its entries.
int32_t Feaudio_ReadDirectory(const char *archive);
// Checks a header and directory of `size` bytes read from a file of
// `fileSize` bytes: the number of entries it holds, or -1 when a count, a
// name or an entry does not stay inside them.
int32_t Feaudio_CheckDirectory(const uint8_t *directory, int32_t size, int32_t fileSize);
// The entry of the name (exact, case-sensitive): 1 with its offset and
// size, else 0 with both 0.
int32_t Feaudio_FindClip(const char *name, int32_t *offset, int32_t *size);
// Queues the clip's read: 1 when started.
int32_t Feaudio_LoadClip();
// Starts a clip by name; returns 1.
int32_t Feaudio_PlayStream(const char *name);
void Feaudio_StartClip();
void Feaudio_Service();
