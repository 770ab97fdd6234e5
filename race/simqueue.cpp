// The per-player input queues.
#include "simqueue.h"

#include <algorithm>
#include <cstring>

#include "core/core.h"
#include "gamesetup.h"
#include "net/net.h"

// Carries input frames from the sampling and network side to the simulation through one ring per
// player. Writers ask whether a player's ring is full, publish a frame at that player's write
// count and raise Sim_gFramesQueued once the frame is usable; the race loop then consumes one
// frame number for all players at a time. Present flags mark the slots still waiting to be
// consumed, and the lag limits bound how far writing may run ahead of reading. Reset, start and
// stop close the queues with two flags while the shared state changes.
std::atomic<uint32_t> SimQueue_gWriteCount[kQueuePlayers];
std::atomic<uint32_t> SimQueue_gReadCount;
std::atomic<int32_t> SimQueue_gLagA;
std::atomic<int32_t> SimQueue_gLagB;
std::atomic<int32_t> SimQueue_gNetLeadLimit;
std::atomic<uint8_t> SimQueue_gRemoteLead;
std::atomic<int32_t> Sim_gFramesQueued;
std::atomic<int32_t> Sim_gInputStop;
std::atomic<int32_t> SimQueue_gHold;

namespace {

// Masking replaces a modulo, which works only while kQueueSlots is a power of two.
constexpr uint32_t kSlotMask = kQueueSlots - 1;
constexpr int32_t kResetFrames = 4;
constexpr int32_t kSerialLeadLimit = 8;

// The rings: each frame packed into one word beside its present flag.
std::atomic<uint32_t> SimQueue_gSlots[kQueuePlayers][kQueueSlots];
std::atomic<uint8_t> SimQueue_gPresent[kQueuePlayers][kQueueSlots];
// The frames of the last consumed frame number (main thread).
InputFrame SimQueue_gConsumed[kQueuePlayers];

// The copies here and in unpack need an InputFrame to be exactly four bytes, the size of the word.
uint32_t pack(const InputFrame &frame) {
    uint32_t word;
    std::memcpy(&word, &frame, sizeof word);
    return word;
}

InputFrame unpack(uint32_t word) {
    InputFrame frame;
    std::memcpy(&frame, &word, sizeof frame);
    return frame;
}

uint32_t writeCount(int32_t player) { return SimQueue_gWriteCount[player].load(std::memory_order_acquire); }
uint32_t readCount() { return SimQueue_gReadCount.load(std::memory_order_acquire); }
int32_t lagA() { return SimQueue_gLagA.load(std::memory_order_relaxed); }
int32_t lagB() { return SimQueue_gLagB.load(std::memory_order_relaxed); }

bool live() { return GameSetup_gData.gameMode == 0 || GameSetup_gData.gameMode == 1; }
bool linked() { return GameSetup_gData.commMode >= kCommSerial; }
bool validPlayer(int32_t player) { return player >= 0 && player < kQueuePlayers; }

void publish(int32_t player, uint32_t slot, const InputFrame &frame) {
    // The word is stored before the flag's release, so a reader that sees the flag also sees the
    // frame. The write count moves last and then names the next free slot.
    SimQueue_gSlots[player][slot].store(pack(frame), std::memory_order_relaxed);
    SimQueue_gPresent[player][slot].store(1, std::memory_order_release);
    SimQueue_gWriteCount[player].fetch_add(1, std::memory_order_acq_rel);
}

bool present(int32_t player, uint32_t slot) {
    return SimQueue_gPresent[player][slot & kSlotMask].load(std::memory_order_acquire) != 0;
}

// A reported remote lead above the limit reports full, and is halved (or
// forgotten).
bool remoteLeadTooLarge(int32_t limit, bool forget) {
    uint8_t lead = SimQueue_gRemoteLead.load(std::memory_order_relaxed);
    if (lead <= limit)
        return false;
    // With a limit of 16, a reported lead of 40 refuses two frames, going to 20 and then 10, and
    // the third call passes. Forgetting it refuses just one.
    SimQueue_gRemoteLead.store(forget ? 0 : static_cast<uint8_t>(lead / 2), std::memory_order_relaxed);
    return true;
}

// With a read count of 10 and a limit of 4, a write count of 14 is full and 13 is not.
bool aheadBy(uint32_t count, int32_t limit) { return count >= readCount() + static_cast<uint32_t>(limit); }

void countQueuedFrame(int32_t player) {
    switch (GameSetup_gData.commMode) {
    case kCommSingle: Sim_gFramesQueued.fetch_add(1, std::memory_order_acq_rel); break;
    case kCommSplitScreen:
        // Split screen counts a frame on player 1's put, so player 0's frame has to be put first.
        if (player == 1)
            Sim_gFramesQueued.fetch_add(1, std::memory_order_acq_rel);
        break;
    default:
        if (Packet_gNetworked) {
            // The host counts in SimQueue_GetAll: its broadcast carries every frame.
            if (GameSetup_gData.localPlayer != 0 && player == 0)
                Sim_gFramesQueued.fetch_add(1, std::memory_order_acq_rel);
        } else {
            // On a direct link a frame is usable once both players have it. Write counts of 9 and
            // 7 make 6 the newest common frame number.
            uint32_t both = std::min(writeCount(0), writeCount(1));
            Sim_gFramesQueued.store(static_cast<int32_t>(both) - 1, std::memory_order_release);
        }
        break;
    }
}

}  // namespace

int32_t SimQueue_IsFull(int32_t player) {
    const GameSetupData &setup = GameSetup_gData;
    if (setup.commMode < 0 || setup.commMode > kCommNetwork)
        FATALERROR("GameSetup_gData.commMode invalid in SimQueue_Put\n");
    switch (setup.commMode) {
    case kCommSingle: return aheadBy(writeCount(0), lagB());
    // Only player 0 is tested, so player 1's matching frame is not refused and the two rings stay
    // level.
    case kCommSplitScreen: return player == 0 && aheadBy(writeCount(0), lagB());
    default: break;
    }
    if (Packet_gNetworked) {
        if (setup.localPlayer != 0)
            return 0;
        if (player != 0)
            return SimQueue_gHold.load(std::memory_order_acquire) != 0;
        if (remoteLeadTooLarge(lagA(), false))
            return 1;
        return aheadBy(writeCount(0), lagB());
    }
    if (player != setup.localPlayer)
        return 0;
    if (remoteLeadTooLarge(kSerialLeadLimit, true))
        return 1;
    // Two limits apply: the local player's own lead over the read count, and the lead of the
    // frames both sides have.
    return aheadBy(writeCount(player), lagA()) || aheadBy(std::min(writeCount(0), writeCount(1)), lagB());
}

int32_t SimQueue_Put(int32_t player, const InputFrame &frame) {
    if (Packet_gLinkLost.load()) {
        Sim_gInputStop.store(1, std::memory_order_release);
        return 0;
    }
    if (!validPlayer(player) || SimQueue_IsFull(player))
        return 0;
    uint32_t slot = writeCount(player) & kSlotMask;
    // A slot still marked present has not been consumed, so writing would overwrite a waiting
    // frame. On a link this counts as a lost connection; otherwise the frame is refused.
    if (present(player, slot)) {
        // The peer ran more than a whole ring ahead.
        if (linked()) {
            Packet_gLinkLost = 1;
            Packet_gLinkLossReported = 1;
        }
        return 0;
    }
    publish(player, slot, frame);
    countQueuedFrame(player);
    return 1;
}

void SimQueue_PutRemote(int32_t player, const InputFrame &frame) {
    if (!validPlayer(player) || SimQueue_IsFull(player) || present(player, writeCount(player)))
        return;
    uint32_t host = writeCount(0);
    uint32_t own = writeCount(player);
    if (host + static_cast<uint32_t>(SimQueue_gNetLeadLimit.load(std::memory_order_relaxed)) < own) {
        // The client is too far ahead: its frame at the host's count goes.
        for (uint32_t i = host; i + 1 < own; ++i)
            SimQueue_gSlots[player][i & kSlotMask].store(SimQueue_gSlots[player][(i + 1) & kSlotMask].load(
                                                             std::memory_order_relaxed),
                                                         std::memory_order_relaxed);
        SimQueue_gPresent[player][(own - 1) & kSlotMask].store(0, std::memory_order_release);
        SimQueue_gWriteCount[player].fetch_sub(1, std::memory_order_acq_rel);
    }
    publish(player, writeCount(player) & kSlotMask, frame);
}

void SimQueue_GetAll(InputFrame *dst) {
    // The newest frame of player 0 sets the slot for everyone, so the host's own frame must be
    // queued before this call.
    uint32_t slot = (writeCount(0) - 1) & kSlotMask;
    int32_t players = std::clamp(GameSetup_gData.playerCount, 0, kQueuePlayers);
    for (int32_t p = 0; p < players; ++p) {
        if (!present(p, slot)) {
            // A frame that did not arrive: the player keeps its last controls.
            InputFrame last = unpack(SimQueue_gSlots[p][(slot - 1) & kSlotMask].load(std::memory_order_relaxed));
            // The edge flags are cleared so that a repeated frame doesn't repeat a press.
            // Publishing the copy also moves that player's count on.
            last.flags &= static_cast<uint8_t>(~kFrameEdgeBits);
            publish(p, slot, last);
        }
        dst[p] = unpack(SimQueue_gSlots[p][slot].load(std::memory_order_relaxed));
    }
    Sim_gFramesQueued.fetch_add(1, std::memory_order_acq_rel);
}

void SimQueue_Consume(int32_t frameNumber) {
    if (GameSetup_gData.gameMode > 1)
        return;
    uint32_t slot = static_cast<uint32_t>(frameNumber) & kSlotMask;
    for (int32_t p = 0; p < kQueuePlayers; ++p) {
        // The word is read before the flag is cleared, because a writer may refill the slot as
        // soon as it is free.
        SimQueue_gConsumed[p] = unpack(SimQueue_gSlots[p][slot].load(std::memory_order_relaxed));
        SimQueue_gPresent[p][slot].store(0, std::memory_order_release);
    }
    // One step covers all players and makes room for the next put.
    SimQueue_gReadCount.fetch_add(1, std::memory_order_acq_rel);
}

// Returns what the last SimQueue_Consume took, so both ticks of a frame get the same controls. An
// invalid player gets a zeroed frame.
void SimQueue_GetFrame(int32_t player, InputFrame *out) {
    *out = validPlayer(player) ? SimQueue_gConsumed[player] : InputFrame{};
}

void SimQueue_Reset() {
    if (GameSetup_gData.gameMode > 1) {
        Sim_gFramesQueued.store(0, std::memory_order_release);
        return;
    }
    // Both flags go up before the rings are rewritten. The hold is dropped before Packet_Sync, and
    // input restarts only after it.
    SimQueue_gHold.store(1, std::memory_order_release);
    Sim_gInputStop.store(1, std::memory_order_release);
    for (int32_t p = 0; p < kQueuePlayers; ++p) {
        for (int32_t s = 0; s < kQueueSlots; ++s) {
            SimQueue_gSlots[p][s].store(0, std::memory_order_relaxed);
            // The first four slots start as present, zeroed frames, so frames 0 to 3 can run
            // before real input arrives. This matches a write count of 4 and a newest frame number
            // of 3.
            SimQueue_gPresent[p][s].store(s < kResetFrames ? 1 : 0, std::memory_order_relaxed);
        }
        SimQueue_gConsumed[p] = {};
        SimQueue_gWriteCount[p].store(kResetFrames, std::memory_order_release);
    }
    SimQueue_gReadCount.store(0, std::memory_order_release);
    Sim_gFramesQueued.store(kResetFrames - 1, std::memory_order_release);
    NetSync_Reset();
    SimQueue_gRemoteLead.store(0, std::memory_order_relaxed);
    SimQueue_gHold.store(0, std::memory_order_release);
    Packet_Sync(7680, 15);
    Sim_gInputStop.store(0, std::memory_order_release);
}

void SimQueue_Start() {
    if (live()) {
        // Both flags stay set here; SimQueue_Reset clears them when the race is ready to take
        // input.
        Sim_gInputStop.store(1, std::memory_order_release);
        SimQueue_gHold.store(1, std::memory_order_release);
    }
    NetSync_Start();
    SimQueue_SetLag();
}

void SimQueue_Stop() {
    if (live()) {
        Sim_gInputStop.store(1, std::memory_order_release);
        SimQueue_gHold.store(1, std::memory_order_release);
    }
    NetSync_Stop();
}

void SimQueue_SetLag() {
    struct Lag {
        int32_t a, b, leadLimit;
    };
    const GameSetupData &setup = GameSetup_gData;
    // Modes without a case below change only the second lag, to 4. After a reset the write count
    // is 4 and the read count 0, so a single player's queue is full until the first frame is
    // consumed.
    Lag lag{lagA(), 4, SimQueue_gNetLeadLimit.load()};
    switch (setup.commMode) {
    case kCommSerial: lag = {24, 8, lag.leadLimit}; break;
    case kCommModem: lag = {4, 4, lag.leadLimit}; break;
    case kCommNetwork: lag = setup.localPlayer == 0 ? Lag{16, 8, 2} : Lag{32, 16, 16}; break;
    default: break;
    }
    SimQueue_gLagA.store(lag.a);
    SimQueue_gLagB.store(lag.b);
    SimQueue_gNetLeadLimit.store(lag.leadLimit);
}

void SimQueue_NoteRemoteLead(int32_t lead) {
    auto n = static_cast<uint8_t>(lead);
    // Keeps the largest lead reported until remoteLeadTooLarge reduces it.
    if (n > SimQueue_gRemoteLead.load(std::memory_order_relaxed))
        SimQueue_gRemoteLead.store(n, std::memory_order_relaxed);
}

uint8_t SimQueue_LocalLead() {
    if (Packet_gNetworked)
        return static_cast<uint8_t>(writeCount(0) - readCount());
    int32_t local = GameSetup_gData.localPlayer == 1 ? 1 : 0;
    // On a direct link this is how far the other player's frames are ahead of the local ones:
    // counts of 12 and 9 give 3.
    return static_cast<uint8_t>(writeCount(1 - local) - writeCount(local));
}

uint32_t SimQueue_GetReadIndex() { return readCount(); }

// The newest frame has number count - 1, so a count of 10 gives 12 and leaves frames 10 and 11 in
// between.
uint32_t SimQueue_NextSyncFrame() { return writeCount(0) + 2; }
