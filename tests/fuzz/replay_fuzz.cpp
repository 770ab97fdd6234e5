// seeds: fedata/pc/save/*.rpy gamedata/tmptrk/*.rpy
// Replay files: an image that passes the check plays back to its end
// without reading outside the image, and the block reader on unchecked
// controls stops at the first damaged record.
#include <algorithm>
#include <cstring>

#include "race/race.h"

namespace {

// At most this many blocks of one player are played.
constexpr int kBlocksPlayed = 2000;

void playToTheEnd() {
    Replay_gState = kReplayPlaying;
    Replay_Reset();
    for (int tick = 0; tick < kBlocksPlayed * kReplayChannelTicks && Replay_gState == kReplayPlaying; ++tick) {
        Replay_Play(0);
        if (Replay_gWork.readPos > kReplayStreamSize)
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    GameSetup_gData = GameSetupData{};
    if (!*Replay_CheckImage(data, int64_t(size))) {
        std::memcpy(&Replay_gImage, data, sizeof Replay_gImage);
        playToTheEnd();
    }
    // The same bytes as controls that were never checked.
    std::memset(Replay_gImage.stream, 0, sizeof Replay_gImage.stream);
    std::memcpy(Replay_gImage.stream, data, std::min(size, sizeof Replay_gImage.stream));
    Replay_gWork.readPos = 0;
    uint8_t block[kReplayBlockSize];
    for (int n = 0; n < kBlocksPlayed && Replay_UnpackBlock(block); ++n)
        if (Replay_gWork.readPos > kReplayStreamSize)
            __builtin_trap();
    Replay_gState = kReplayRecording;
    return 0;
}
