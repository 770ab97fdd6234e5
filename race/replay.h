// Replays: every race records its players' controls in blocks of 32 input
// ticks packed with a run-length code, and saves them with a copy of the
// race set-up as "replay.rpy" when it is unloaded. A race whose set-up asks
// for playback reloads that file and feeds the recorded controls back into
// the cars, so the recorded race runs again; an automatic camera cycles
// through shots while a small viewer panel holds, speeds or leaves it.
#pragma once

#include <cstdint>

#include "core/core.h"
#include "gamesetup.h"
#include "input.h"

// Replay_gState.
inline constexpr int32_t kReplayRecording = 0;
inline constexpr int32_t kReplayBufferFull = 1;
inline constexpr int32_t kReplayPlaying = 2;
inline constexpr int32_t kReplayZeroControls = 3;
inline constexpr int32_t kReplayDataEnded = 4;
extern int32_t Replay_gState;

inline constexpr int32_t kReplaySetupSize = 1456;
inline constexpr int32_t kReplayStreamSize = 122880;
inline constexpr int32_t kReplayImageSize = 124340;
inline constexpr int32_t kReplayChannelTicks = 32;
inline constexpr int32_t kReplayChannels = 4;  // steer, throttle, brake, flags
inline constexpr int32_t kReplayBlockSize = kReplayChannels * kReplayChannelTicks;
inline constexpr int32_t kReplayPlayers = 8;
// A channel record: its length byte and a run-length code of 32 bytes. A
// run costs three bytes, so a channel whose 255s stand apart from each other
// takes up to 64 code bytes.
inline constexpr int32_t kReplayRecordMax = 1 + 64;
inline constexpr uint8_t kReplayRunMarker = 255;
inline constexpr int32_t kReplaySetupModeOffset = 0x1c;
inline constexpr int32_t kReplayLocalOptionsOffset = 0x3c;
inline constexpr int32_t kReplayLocalOptionsSize = 44;
inline constexpr int32_t kReplayEndsAfterTick = 576;

// "replay.rpy" byte for byte (little-endian).
struct ReplayImage {
    uint8_t setup[kReplaySetupSize];  // GameSetup_gData, its replay-mode word 2
    uint8_t endTick[4];  // int32: the tick at which the recording stopped
    uint8_t stream[kReplayStreamSize];  // channel records, ended by a length byte 0
};
static_assert(sizeof(ReplayImage) == kReplayImageSize);
extern ReplayImage Replay_gImage;

// The recording and playback state.
struct ReplayWork {
    int32_t endTick;
    int32_t writePos, readPos;  // bytes into the packed stream
    int32_t tickCount[kReplayPlayers];  // 0..31 within the current block
    uint8_t block[kReplayPlayers][kReplayBlockSize];  // four 32-byte channels per player
    // Every frame the players' cars took since the race (re)started, as it
    // was stored: the same in a race and in its replay.
    uint64_t takenDigest;
};
extern ReplayWork Replay_gWork;

// The automatic camera of one view.
struct ReplayViewCamera {
    int32_t automatic;
    int32_t shotStart;  // the tick - 512 at which the shot began
    int32_t shotIndex;  // 0..5
    int32_t shotHold;
    int32_t spare;
};
inline constexpr int32_t kReplayViews = 2;
inline constexpr int32_t kReplayShots = 6;
inline constexpr int32_t kReplayManualCameras = 8;
inline constexpr int32_t kReplayAutomaticCamera = 10;
extern ReplayViewCamera Replay_gCameras[kReplayViews];
// Camera modes of the automatic shots; entries 1 and 4 follow the race.
extern int32_t Replay_gShots[kReplayShots];
extern const int32_t Replay_gManualCameras[kReplayManualCameras];

// The viewer panel, read by the race loop and the panel drawing.
struct ReplayViewer {
    int32_t hold;
    int32_t speed;  // 0 quarter, 1 half, 2 normal, 3 double
    int32_t leave;
    int32_t manualIndex;  // 0..7 into the manual camera table
    int32_t row;  // the selected panel row 0..3
    int32_t inputDelay;
    int32_t cameraChanged;
    int32_t pendingCamera;
};
inline constexpr int32_t kReplayNormalSpeed = 2;
extern ReplayViewer Replay_gViewer;

// The camera services the replay uses, and the one place where it reads a
// car: the wrong-way count of the car a view's camera follows. It starts out
// with the race display's cameras; tests put their own in.
struct ReplayCameraOps {
    void (*setMode)(int32_t view, int32_t mode);  // Camera_SetMode
    void (*setSideOffset)(int32_t view, Fix16 value);  // Camera_SetSideOffset
    void (*placeTrackside)(int32_t view);  // Camera_PlaceTrackside
    void (*update)();  // Camera_Update
    int32_t (*mode)(int32_t view);  // the view's camera mode byte
    int32_t (*targetWrongWayCount)(int32_t view);  // of the car the view follows
};
extern ReplayCameraOps Replay_gCameraOps;
ReplayCameraOps Replay_CameraServices();

// --- channels and blocks ---

// One 32-byte channel as a record (length byte first) into out; its length.
int32_t Replay_PackChannel(const uint8_t *bytes, uint8_t *out);
// The 32 bytes of a record into out; the bytes written, or -1 when the
// record does not decode to exactly 32 bytes inside its length (and inside
// available bytes).
int32_t Replay_UnpackChannel(const uint8_t *record, int32_t available, uint8_t *out);
// Appends a player's 128-byte block; a block that does not fit before the
// end of the stream (with its end marker) ends the recording.
void Replay_PackBlock(const uint8_t *block);
// The next four records into out; false (and nothing read) when they are
// missing or damaged.
bool Replay_UnpackBlock(uint8_t *out);

// The stored channel bytes of a frame, and the frame they play back as.
void Replay_StoreFrame(const InputFrame &frame, uint8_t stored[kReplayChannels]);
InputFrame Replay_RestoreFrame(const uint8_t stored[kReplayChannels]);

// --- the race ---

// Race start and every restart.
void Replay_Reset();
// Race load: the set-up's replay mode decides between recording and
// playback. Playback replaces the set-up (its local options kept) by the
// file's. 0 when the file was refused (Replay_LastRefusal says why): the
// set-up and the image keep what they held and the race is not loaded. A
// missing file records a live race instead.
int32_t Replay_LoadForRace();
// "replay.rpy" into the image after checking it; false with the reason.
bool Replay_Load();
// The image's bytes as a file: "" when sound, else what is wrong.
const char *Replay_CheckImage(const uint8_t *bytes, int64_t size);
const char *Replay_LastRefusal();
void Replay_Save();
// Race unload: saves what was recorded; a replay of a linked game returns
// to one-player mode.
void Replay_SaveAtRaceEnd();

// The control source of a player's car (its operation slot 1): records
// (states 0 and 1) or plays back one frame of its player into Input_gFrame.
struct carObj;
struct ScheduleEntry;
void Replay_CarControls(carObj *car, ScheduleEntry *entry = nullptr);
void Replay_PlayerControls(int32_t player);
void Replay_Record(int32_t player);
void Replay_Play(int32_t player);

// --- cameras and the viewer panel ---

void Replay_CameraStep(int32_t view);
void Replay_SetViewCamera(int32_t view);
// Once per input frame during playback; 1 when a command was handled (the
// hold and leave requests may have changed).
int32_t Replay_ViewerControls();
// Four tables of 20 cubic B-spline weights (16.16); nothing reads them.
extern Fix16 Replay_gSplineWeights[4][20];
void Replay_BuildSplineTables();
