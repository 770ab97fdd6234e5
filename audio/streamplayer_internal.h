// The stream player's pieces that the tests and the fuzz target drive
// directly.
#pragma once

#include <cstdint>
#include <string>

#include "audio/streamplayer.h"
#include "core/core.h"

struct SndPatch;

constexpr int32_t kStreamHeaderBytes = 92;
constexpr int32_t kStreamSections = 20;
// Data chunks the queue holds at most; the pump leaves the rest in the ring.
constexpr int32_t kStreamQueueSlots = 512;

enum StreamState : uint8_t { kStreamIdle = 0, kStreamPriming = 1, kStreamPlaying = 2, kStreamFormatChange = 3 };

// What dispatchstreamchunk made of a chunk.
enum StreamChunkKind : int32_t {
    kChunkHeader = 1,
    kChunkCount = 2,
    kChunkData = 3,
    kChunkLoop = 4,
    kChunkEnd = 5,
};

// Clears the player (a program's start, or a test's): no stream, idle.
void clearstreamplayer();
// Binds the player to a stream without the library (the fuzz target): the
// stream's chunks can then be dispatched and fetched.
void bindstreamplayer(CdStream *stream, uint8_t queueMode, uint8_t endMarks);
// One chunk taken from the stream: its kind, or -15 for an unknown tag.
int32_t dispatchstreamchunk(CdPacket *chunk);
// The mixer's stream-source hook: the next data block (null at the end of
// the stream); 1 while starving.
int32_t streamfetch(const uint8_t **data, int32_t *frames, int32_t *bytes);
// The polled task's work.
void streampump();
void streamloadhook(int32_t ms);
// Releases every chunk the player holds.
void flushstreamqueue();

uint8_t streamstate();
int32_t streamvoice();
// The patch of the newest header, or null.
const SndPatch *streamheaderpatch();
std::string streamlastfile();
int32_t streamfilesrequested();
int32_t streamsectionslive();
