// Keyframe paths: the ".can" files a track carries (camera fly-bys and the
// fall of a knocked object) and the 32 play slots that run them against the
// simulation tick. A path is a run of 20-byte frames, each a position and an
// orientation quaternion, blended frame to frame.
#pragma once

#include <cstdint>

#include "core/core.h"

inline constexpr int32_t kCanPaths = 7;
inline constexpr int32_t kCanSlots = 32;
inline constexpr int32_t kCanHeaderSize = 8;
inline constexpr int32_t kCanFrameSize = 20;
inline constexpr int32_t kCanDefaultTicksPerFrame = 6;
inline constexpr int32_t kCanModeOnce = 2;
inline constexpr int32_t kCanFlagSwapRows = 1;

// A path's bytes: {4 bytes, uint16 frame count, uint16 ticks per frame,
// frames}. Read in place; the frames may sit at any byte offset.
struct CanPath {
    const uint8_t *bytes;
    int32_t frames;
    int32_t ticksPerFrame;  // as stored; 0 or above 400 plays at 6
};

// The path in size bytes, or false when they do not hold its header and
// every frame it counts (a path without frames is no path).
bool CanAnim_ReadPath(const uint8_t *bytes, int64_t size, CanPath *path);

// The loaded paths of the track: path 0 from "%s00a.can", 1..6 from
// "%s01.can".."%s06.can" with the base name; loading stops at the first
// file that is missing or is no path.
extern CanPath CanAnim_gPaths[kCanPaths];
struct CanAnimSlot {
    int32_t path;  // -1 free
    int32_t startTick;  // -1 free
    int32_t cleared;  // a word cleared with the slot
    int32_t mode;  // 2 plays once, any other value loops
    int32_t flags;  // bit 0: swap orientation rows
    int32_t extra;  // the hit heading of a knocked object; not read here
};
extern CanAnimSlot CanAnim_gSlots[kCanSlots];

void CanAnim_LoadFiles(const char *base);
void CanAnim_FreePaths();
// Every slot free.
void CanAnim_ResetSlots();

// The first free slot plays the loaded path once from the current tick,
// with its rows swapped; -1 when no slot is free or the path is not loaded.
int32_t CanAnim_Start(int32_t path);
void CanAnim_SetParams(int32_t slot, int32_t mode, int32_t flags, int32_t extra);
// -1 when the slot is free, else frees it: 1.
int32_t CanAnim_Stop(int32_t slot);
int32_t CanAnim_IsActive(int32_t slot);
// -1 for a free slot; 0 when its path has ended (the slot is then freed);
// else 1 with the pose at the current tick.
int32_t CanAnim_Evaluate(int32_t slot, Vec3 *posOut, Mat3 *matOut);
// As CanAnim_Evaluate, but an ended slot stays as it is: for readers that
// must not change the simulation (the drawing).
int32_t CanAnim_Peek(int32_t slot, Vec3 *posOut, Mat3 *matOut);
// The pose t ticks into a path; 0 when a play-once path has ended, else 1.
int32_t CanAnim_EvaluatePath(const CanPath &path, int32_t mode, Vec3 *posOut, Mat3 *matOut, int32_t t);
// The pose of the last frame of loaded path number path (0..6), rows
// swapped when flags bit 0 is set; 0 when that path is not loaded.
int32_t CanAnim_LastFrame(int32_t path, Vec3 *posOut, int32_t flags, Mat3 *matOut);
// The frame the slot plays ((t / T) mod (F - 1)) and F - 1; -1 for a free slot.
int32_t CanAnim_Progress(int32_t slot, int32_t *frameOut, int32_t *lastOut);

// Rows 1 and 2 change places and the new row 2 is negated.
void CanAnim_SwapRows(Mat3 &m);
