// The per-player input queues: rings of input frames that the input thread
// (and, in a linked game, the network side) fills and the race loop consumes
// one frame per two simulation ticks.
//
// A frame is published by writing it, then its present flag, then the write
// count (each a release store); the race loop reads the counts and flags with
// acquire loads before it reads a frame.
#pragma once

#include <atomic>
#include <cstdint>

#include "input.h"

inline constexpr int32_t kQueuePlayers = 8;
inline constexpr int32_t kQueueSlots = 128;

extern std::atomic<uint32_t> SimQueue_gWriteCount[kQueuePlayers];
// Frames consumed.
extern std::atomic<uint32_t> SimQueue_gReadCount;
// Lag limits A and B and the network lead limit, set at race start.
extern std::atomic<int32_t> SimQueue_gLagA;
extern std::atomic<int32_t> SimQueue_gLagB;
extern std::atomic<int32_t> SimQueue_gNetLeadLimit;
// The largest lead a peer reported.
extern std::atomic<uint8_t> SimQueue_gRemoteLead;
// The newest frame number every needed player has: the race loop may run
// 2 x this many ticks.
extern std::atomic<int32_t> Sim_gFramesQueued;
// Sampled frames are not queued while set.
extern std::atomic<int32_t> Sim_gInputStop;
// Throttles the clients while the queues are reset.
extern std::atomic<int32_t> SimQueue_gHold;

void SimQueue_Reset();
void SimQueue_Start();
void SimQueue_Stop();
void SimQueue_SetLag();
// 1 stored, 0 refused (full, link lost, or the slot still occupied).
int32_t SimQueue_Put(int32_t player, const InputFrame &frame);
// The host's put of a client's frame.
void SimQueue_PutRemote(int32_t player, const InputFrame &frame);
int32_t SimQueue_IsFull(int32_t player);
// Host: every race player's frame of the newest tick into dst (a missing one
// repeats that player's previous frame without its edge bits).
void SimQueue_GetAll(InputFrame *dst);
// Moves every player's frame number into the consumed frames.
void SimQueue_Consume(int32_t frameNumber);
void SimQueue_GetFrame(int32_t player, InputFrame *out);
void SimQueue_NoteRemoteLead(int32_t lead);
uint8_t SimQueue_LocalLead();
uint32_t SimQueue_GetReadIndex();
uint32_t SimQueue_NextSyncFrame();
