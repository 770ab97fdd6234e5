// The arrangement player's pieces that the tests drive directly.
#pragma once

#include <cstdint>

#include "audio/arrangement.h"

constexpr int32_t kArrangementBranches = 8;
constexpr int32_t kArrangementNameBytes = 128;

struct ArrangementBranch {
    uint8_t low, high, next;
};

struct ArrangementNode {
    uint8_t row;
    uint8_t branchCount;
    ArrangementBranch branches[kArrangementBranches];
    int32_t offset;  // in the music stream file
};

struct ArrangementRequest {
    int16_t section;  // -1 none
    int16_t mode;
};

// Reads and installs a map without the library: as loadarrangement.
int32_t installarrangement(const uint8_t *map, int32_t size);
// Takes the next node (requests first, then the level's branch) and moves
// the requests up: the node.
int32_t choosearrangementnode();
// choosearrangementnode, then the node's section queued on the stream.
void nextarrangementnode();
// The arrangement service, run every third voice-service tick.
void arrangementservice();
void requestarrangementsection(int32_t section, int32_t mode);
void arrangementloadcallback(int32_t ms);
// Forgets the map and the player's state.
void cleararrangement();

int32_t arrangementnode();
int32_t arrangementnodecount();
const ArrangementNode &arrangementnoderecord(int32_t node);
ArrangementRequest arrangementrequest(int32_t which);
int32_t arrangementleadms();
int32_t arrangementexpectedends();
