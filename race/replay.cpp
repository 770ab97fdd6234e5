// Replays: recording, packing, the replay file and playback.
#include "replay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bworld.h"
#include "cars.h"
#include "sim.h"
#include "simhash.h"
#include "simqueue.h"

// Turns control frames into stored bytes, gathers 32 ticks per player and packs full blocks into
// one shared stream, or feeds that stream back into Input_gFrame. Replay_LoadForRace picks the
// state that decides the direction, and Replay_Reset prepares the positions for that state, so it
// has to run afterwards. Blocks carry no player number: the next one goes to whichever player
// asks, so players must be served in the same order when recording and when playing.
int32_t Replay_gState;
ReplayImage Replay_gImage;
ReplayWork Replay_gWork;

namespace {

constexpr const char *kReplayFile = "replay.rpy";
constexpr int32_t kSteerChannel = 0, kThrottleChannel = 1, kBrakeChannel = 2, kFlagsChannel = 3;
constexpr int32_t kSteerBias = 64;
constexpr int32_t kSteerStep = 4;
constexpr int32_t kPedalStep = 8;
constexpr int32_t kShortestRun = 3;

char Replay_gRefusal[200];

// Keeps the reason in one shared buffer that the next refusal overwrites. Callers of
// Replay_CheckImage tell a refusal from a sound file by the text not being empty.
const char *refuse(const char *why) {
    std::snprintf(Replay_gRefusal, sizeof Replay_gRefusal, "%s", why);
    return Replay_gRefusal;
}

bool validPlayer(int32_t p) { return p >= 0 && p < kReplayPlayers; }

// Continues the digest from its saved value. The player number goes in first, so equal bytes from
// two players still count as different input.
void noteTaken(int32_t player, const uint8_t stored[kReplayChannels]) {
    SimHash digest{Replay_gWork.takenDigest};
    SimHash_Add32(&digest, player);
    SimHash_AddBytes(&digest, stored, kReplayChannels);
    Replay_gWork.takenDigest = digest.value;
}

uint8_t *channel(int32_t player, int32_t c) { return Replay_gWork.block[player] + kReplayChannelTicks * c; }

int32_t runAt(const uint8_t *bytes, int32_t i) {
    int32_t run = 1;
    while (i + run < kReplayChannelTicks && bytes[i + run] == bytes[i])
        ++run;
    return run;
}

// The set-up of an image with this machine's local options, as a replay
// would race it.
GameSetupData setupOfImage(const uint8_t *setup) {
    GameSetupData s;
    std::memcpy(&s, setup, sizeof s);
    std::memcpy(reinterpret_cast<uint8_t *>(&s) + kReplayLocalOptionsOffset,
                reinterpret_cast<const uint8_t *>(&GameSetup_gData) + kReplayLocalOptionsOffset,
                kReplayLocalOptionsSize);
    return s;
}

// Decodes each record into a scratch buffer until the length byte 0. Playback takes four records
// at a time, so a count of 6 is refused, while an immediate 0 passes as a stream without blocks.
const char *checkStream(const uint8_t *stream) {
    int32_t pos = 0, records = 0;
    uint8_t out[kReplayChannelTicks];
    while (pos < kReplayStreamSize && stream[pos] != 0) {
        if (Replay_UnpackChannel(stream + pos, kReplayStreamSize - pos, out) < 0)
            return refuse("a control record of the replay is damaged");
        pos += stream[pos];
        ++records;
    }
    if (pos >= kReplayStreamSize)
        return refuse("the replay's controls have no end");
    if (records % kReplayChannels != 0)
        return refuse("the replay's controls end inside a block");
    return "";
}

// Missing and Refused are kept apart because Replay_LoadForRace falls back to a live race for the
// first but gives up the load for the second.
enum class LoadResult { Loaded, Missing, Refused };

LoadResult loadImage() {
    int32_t size = 0;
    auto *bytes = static_cast<uint8_t *>(Trvx_loadfileadr(kReplayFile, &size));
    if (!bytes) {
        refuse("there is no replay");
        return LoadResult::Missing;
    }
    // The check runs on the loaded bytes, so a refused file leaves Replay_gImage as it was.
    const bool sound = !*Replay_CheckImage(bytes, size);
    if (sound)
        std::memcpy(&Replay_gImage, bytes, sizeof Replay_gImage);
    BWorld_Free(bytes);
    return sound ? LoadResult::Loaded : LoadResult::Refused;
}

}  // namespace

// --- channels and blocks -------------------------------------------------------

int32_t Replay_PackChannel(const uint8_t *bytes, uint8_t *out) {
    // Byte 0 is left for the length, known only at the end. A channel of 32 zeros becomes 4, 255,
    // 32, 0: length, marker, count and value.
    int32_t k = 1;
    for (int32_t i = 0; i < kReplayChannelTicks;) {
        const int32_t run = runAt(bytes, i);
        // A 255 always goes as a run, so that it never reads back as a marker.
        if (run >= kShortestRun || bytes[i] == kReplayRunMarker) {
            out[k++] = kReplayRunMarker;
            out[k++] = static_cast<uint8_t>(run);
            out[k++] = bytes[i];
        } else {
            // Two equal bytes cost two bytes copied but three as a run.
            for (int32_t r = 0; r < run; ++r)
                out[k++] = bytes[i];
        }
        i += run;
    }
    out[0] = static_cast<uint8_t>(k);
    // This 0 lies one byte past the record, so out needs room for up to 66 bytes. A following
    // record overwrites it with its own length.
    out[k] = 0;
    return k;
}

int32_t Replay_UnpackChannel(const uint8_t *record, int32_t available, uint8_t *out) {
    if (available < 1)
        return -1;
    const int32_t length = record[0];
    if (length < 1 || length > available)
        return -1;
    int32_t n = 0;
    for (int32_t i = 1; i < length;) {
        if (record[i] != kReplayRunMarker) {
            if (n >= kReplayChannelTicks)
                return -1;
            out[n++] = record[i++];
            continue;
        }
        if (i + 2 >= length)
            return -1;
        const int32_t count = record[i + 1];
        // Refuses an empty run and one that would write past the 32nd byte of out.
        if (count == 0 || n + count > kReplayChannelTicks)
            return -1;
        std::memset(out + n, record[i + 2], count);
        n += count;
        i += 3;
    }
    return n == kReplayChannelTicks ? n : -1;
}

void Replay_PackBlock(const uint8_t *block) {
    uint8_t packed[kReplayChannels * kReplayRecordMax + 1];
    int32_t n = 0;
    for (int32_t c = 0; c < kReplayChannels; ++c)
        n += Replay_PackChannel(block + kReplayChannelTicks * c, packed + n);
    ReplayWork &w = Replay_gWork;
    // The block must leave its end marker inside the stream.
    if (w.writePos + std::max(n, kReplayBlockSize) >= kReplayStreamSize) {
        // The end tick is noted here because Replay_Save sets it only while the state is
        // recording. The test wants 128 free bytes even for a block that packs smaller, so nothing
        // is appended once writePos reaches 122752.
        w.endTick = Sim_gTick;
        Replay_gState = kReplayBufferFull;
        return;
    }
    // Copies the records without the 0 after them; the stream's end marker is the zero fill left
    // by Replay_Reset.
    std::memcpy(Replay_gImage.stream + w.writePos, packed, n);
    w.writePos += n;
}

bool Replay_UnpackBlock(uint8_t *out) {
    // Decoding into a local block first means that a damaged third record, for instance, leaves
    // both out and readPos unchanged.
    uint8_t block[kReplayBlockSize];
    int32_t pos = Replay_gWork.readPos;
    for (int32_t c = 0; c < kReplayChannels; ++c) {
        if (pos >= kReplayStreamSize || Replay_UnpackChannel(Replay_gImage.stream + pos, kReplayStreamSize - pos,
                                                             block + kReplayChannelTicks * c) < 0)
            return false;
        pos += Replay_gImage.stream[pos];
    }
    std::memcpy(out, block, sizeof block);
    Replay_gWork.readPos = pos;
    return true;
}

void Replay_StoreFrame(const InputFrame &frame, uint8_t stored[kReplayChannels]) {
    // The divisions drop the remainder, so a frame comes back coarser: steer 50 is stored as 12 +
    // 64 = 76 and restored as 48, throttle 100 is stored as 12 and restored as 96. Flags are kept
    // whole.
    stored[kSteerChannel] = static_cast<uint8_t>(frame.steer / kSteerStep + kSteerBias);
    stored[kThrottleChannel] = static_cast<uint8_t>(frame.throttle / kPedalStep);
    stored[kBrakeChannel] = static_cast<uint8_t>(frame.brake / kPedalStep);
    stored[kFlagsChannel] = frame.flags;
}

InputFrame Replay_RestoreFrame(const uint8_t stored[kReplayChannels]) {
    return InputFrame{static_cast<int8_t>((stored[kSteerChannel] - kSteerBias) * kSteerStep),
                      static_cast<uint8_t>(stored[kThrottleChannel] * kPedalStep),
                      static_cast<uint8_t>(stored[kBrakeChannel] * kPedalStep), stored[kFlagsChannel]};
}

// --- the race --------------------------------------------------------------------

void Replay_Reset() {
    ReplayWork &w = Replay_gWork;
    ReplayViewer &v = Replay_gViewer;
    if (Replay_gState == kReplayRecording || Replay_gState == kReplayBufferFull) {
        // Blocks rely on the zeros after them as the end marker, so a restart has to wipe the
        // earlier run.
        std::memset(Replay_gImage.stream, 0, sizeof Replay_gImage.stream);
        w.writePos = w.readPos = 0;
    } else {
        v.hold = v.leave = v.row = v.inputDelay = v.cameraChanged = 0;
        w.readPos = 0;
        if (Replay_gState == kReplayDataEnded) {
            // The loop starts over with the camera that was chosen.
            v.cameraChanged = v.manualIndex != 0 ? 1 : 0;
        } else {
            v.pendingCamera = v.manualIndex = 0;
            v.speed = kReplayNormalSpeed;
        }
    }
    for (ReplayViewCamera &camera : Replay_gCameras)
        camera = {1, 0, 0, 0, 0};
    std::fill(std::begin(w.tickCount), std::end(w.tickCount), 0);
    SimHash digest;
    SimHash_Begin(&digest);
    w.takenDigest = digest.value;
}

const char *Replay_CheckImage(const uint8_t *bytes, int64_t size) {
    if (size < kReplayImageSize)
        return refuse("the replay file is short");
    const auto *image = reinterpret_cast<const ReplayImage *>(bytes);
    if (loadles32(image->setup + kReplaySetupModeOffset) != kReplayPlaying)
        return refuse("the file holds no replay");
    // Checks the set-up as it would be raced, so the local options stored in the file play no
    // part.
    const GameSetupData setup = setupOfImage(image->setup);
    if (const char *problem = GameSetup_Check(setup); *problem)
        return refuse(problem);
    if (loadles32(image->endTick) < 0)
        return refuse("the replay ends before it starts");
    return checkStream(image->stream);
}

const char *Replay_LastRefusal() { return Replay_gRefusal; }

bool Replay_Load() { return loadImage() == LoadResult::Loaded; }

int32_t Replay_LoadForRace() {
    Replay_gRefusal[0] = 0;
    Replay_gState = GameSetup_gData.gameMode;
    if (Replay_gState != kReplayPlaying)
        return 1;
    switch (loadImage()) {
    case LoadResult::Missing:
        // Nothing to play: the race is raced and recorded instead.
        Replay_gState = kReplayRecording;
        GameSetup_gData.gameMode = 0;
        return 1;
    case LoadResult::Refused: Replay_gState = kReplayRecording; return 0;
    case LoadResult::Loaded: break;
    }
    GameSetup_gData = setupOfImage(Replay_gImage.setup);
    Replay_gWork.endTick = loadles32(Replay_gImage.endTick);
    Replay_gWork.readPos = 0;
    return 1;
}

void Replay_Save() {
    if (Replay_gState == kReplayRecording)
        Replay_gWork.endTick = Sim_gTick;
    std::memcpy(Replay_gImage.setup, &GameSetup_gData, kReplaySetupSize);
    putlittleendian(Replay_gImage.endTick, static_cast<uint32_t>(Replay_gWork.endTick), 4);
    // Has to follow the set-up copy, which brings the mode of the race just run, while
    // Replay_CheckImage accepts only 2.
    putlittleendian(Replay_gImage.setup + kReplaySetupModeOffset, kReplayPlaying, 4);
    savefile(kReplayFile, &Replay_gImage, kReplayImageSize);
}

void Replay_SaveAtRaceEnd() {
    if (Replay_gState == kReplayRecording || Replay_gState == kReplayBufferFull)
        Replay_Save();
    else if (GameSetup_gData.commMode >= kCommSerial)
        GameSetup_gData.commMode = kCommSingle;
}

void Replay_CarControls(carObj *car, ScheduleEntry *) { Replay_PlayerControls(car->playerNumber); }

void Replay_PlayerControls(int32_t player) {
    if (Replay_gState == kReplayRecording || Replay_gState == kReplayBufferFull)
        Replay_Record(player);
    else
        Replay_Play(player);
}

void Replay_Record(int32_t player) {
    // Fetched before the player check, so a number outside 0..7 still has its frame fetched but
    // not recorded.
    Input_FetchFrame(player);
    if (!validPlayer(player))
        return;
    uint8_t stored[kReplayChannels];
    Replay_StoreFrame(Input_gFrame, stored);
    int32_t &c = Replay_gWork.tickCount[player];
    for (int32_t k = 0; k < kReplayChannels; ++k)
        channel(player, k)[c] = stored[k];
    noteTaken(player, stored);
    if (++c == kReplayChannelTicks) {
        c = 0;
        Replay_PackBlock(Replay_gWork.block[player]);
    }
}

void Replay_Play(int32_t player) {
    if (!validPlayer(player))
        return;
    int32_t &c = Replay_gWork.tickCount[player];
    // A new block is due whenever this player's count is back at 0. The end marker or a damaged
    // block changes the shared state, so playback stops for the other players too, even in the
    // middle of their blocks.
    if (c == 0 && Replay_gState == kReplayPlaying) {
        const int32_t at = Replay_gWork.readPos;
        const bool more = at < kReplayStreamSize && Replay_gImage.stream[at] != 0;
        if (!more || !Replay_UnpackBlock(Replay_gWork.block[player]))
            Replay_gState = kReplayDataEnded;
    }
    if (Replay_gState == kReplayPlaying) {
        uint8_t stored[kReplayChannels];
        for (int32_t k = 0; k < kReplayChannels; ++k)
            stored[k] = channel(player, k)[c];
        Input_gFrame = Replay_RestoreFrame(stored);
        noteTaken(player, stored);
    } else if (Replay_gState == kReplayZeroControls) {
        Input_gFrame = InputFrame{};
    }
    ++c;
    // Lets one player's turn step each camera: in split screen player 1 steps view 1, otherwise
    // only the local player steps view 0.
    const int32_t view = GameSetup_gData.commMode == kCommSplitScreen ? player
                         : player == GameSetup_gData.localPlayer      ? 0
                                                                      : -1;
    if (view >= 0 && view < kReplayViews && Replay_gCameras[view].automatic && Sim_gTick >= kStartTick)
        Replay_CameraStep(view);
    if (c == kReplayChannelTicks)
        c = 0;
}

void Replay_HashState(SimHash *hash) {
    for (int32_t count : Replay_gWork.tickCount)
        SimHash_Add32(hash, count);
    SimHash_Add32(hash, static_cast<int32_t>(Replay_gWork.takenDigest));
    SimHash_Add32(hash, static_cast<int32_t>(Replay_gWork.takenDigest >> 32));
}
