// A 64-bit hash of the whole simulation state, for comparing races: twice in
// a row, against their replays, across builds and across linked machines.
// Only state that the set-up and the input frames decide goes in; nothing
// that depends on timing (frames queued, the input tick, the clock).
#pragma once

#include <cstddef>
#include <cstdint>

// FNV-1a over little-endian bytes.
struct SimHash {
    uint64_t value;
};

void SimHash_Begin(SimHash *hash);
void SimHash_AddBytes(SimHash *hash, const void *bytes, size_t size);
void SimHash_Add32(SimHash *hash, int32_t value);

// Each module with simulation state adds it through one function, called
// by SimHash_State in a fixed order.
void Sim_HashState(SimHash *hash);
void GameSetup_HashState(SimHash *hash);
// The frames the players' cars took (the queues only carry them there, and
// a replay never fills the queues).
void Replay_HashState(SimHash *hash);

uint64_t SimHash_State();
