// Keyframe paths and their play slots.
#include "canim.h"

#include <cstdio>

#include "sim.h"

// Indexed by path number, with a null bytes pointer marking an entry that is not loaded. The play
// slots refer to a path by this number, and a pose is worked out from Sim_gTick on request, so
// nothing has to advance a slot from tick to tick.
CanPath CanAnim_gPaths[kCanPaths];
// Static storage starts as zeros, and a startTick of 0 counts as playing, so CanAnim_ResetSlots
// has to run before the first CanAnim_Start can find a free slot.
CanAnimSlot CanAnim_gSlots[kCanSlots];

namespace {

constexpr int32_t kLongestFrameTicks = 400;
constexpr size_t kNameSize = 280;

// The result is a divisor in CanAnim_EvaluatePath and CanAnim_Progress, so a stored 0 must not get
// through.
int32_t ticksPerFrame(const CanPath &path) {
    const int32_t t = path.ticksPerFrame;
    return t == 0 || t > kLongestFrameTicks ? kCanDefaultTicksPerFrame : t;
}

// Frame 2 starts at byte 8 + 2 * 20 = 48. There is no range check here: i must lie in 0..frames -
// 1.
void frameAt(const CanPath &path, int32_t i, Vec3 &pos, Quat16 &q) {
    const uint8_t *f = path.bytes + kCanHeaderSize + int64_t{kCanFrameSize} * i;
    pos = {loadles32(f), loadles32(f + 4), loadles32(f + 8)};
    q = {loadles16(f + 12), loadles16(f + 14), loadles16(f + 16), loadles16(f + 18)};
}

bool validSlot(int32_t slot) { return slot >= 0 && slot < kCanSlots; }
bool activeSlot(int32_t slot) { return validSlot(slot) && CanAnim_gSlots[slot].startTick != -1; }
bool loadedPath(int32_t path) { return path >= 0 && path < kCanPaths && CanAnim_gPaths[path].bytes; }

void freeSlot(CanAnimSlot &slot) { slot = {-1, -1, 0, 0, 0, 0}; }

// A clock at or behind the start tick gives 0, so the frame arithmetic gets no negative time.
int32_t ticksPlayed(const CanAnimSlot &slot) { return Sim_gTick > slot.startTick ? Sim_gTick - slot.startTick : 0; }

void pathFileName(char (&name)[kNameSize], const char *base, int32_t n) {
    std::snprintf(name, sizeof name, n == 0 ? "%s%02da.can" : "%s%02d.can", base, n);
}

}  // namespace

bool CanAnim_ReadPath(const uint8_t *bytes, int64_t size, CanPath *path) {
    if (!bytes || size < kCanHeaderSize)
        return false;
    const int32_t frames = loadle16(bytes + 4);
    // Two frames need 8 + 40 = 48 bytes; bytes beyond the last frame are accepted. On failure
    // *path is left untouched.
    if (frames == 0 || size - kCanHeaderSize < int64_t{kCanFrameSize} * frames)
        return false;
    *path = {bytes, frames, loadle16(bytes + 6)};
    return true;
}

void CanAnim_LoadFiles(const char *base) {
    // Without this, a track with fewer files would keep the previous track's later paths.
    CanAnim_FreePaths();
    for (int32_t n = 0; n < kCanPaths; ++n) {
        char name[kNameSize];
        pathFileName(name, base, n);
        auto *block = static_cast<uint8_t *>(loadfile(name, 0));
        if (!block)
            return;
        // On success the table owns the block, and CanAnim_FreePaths releases it through the
        // path's bytes pointer. A refused block is in no table, so it is freed here.
        if (!CanAnim_ReadPath(block, blocksize(block), &CanAnim_gPaths[n])) {
            freemem(block);
            return;
        }
    }
}

void CanAnim_FreePaths() {
    for (CanPath &path : CanAnim_gPaths) {
        if (path.bytes)
            freemem(const_cast<uint8_t *>(path.bytes));
        path = {};
    }
}

void CanAnim_ResetSlots() {
    for (CanAnimSlot &slot : CanAnim_gSlots)
        freeSlot(slot);
}

int32_t CanAnim_Start(int32_t path) {
    if (!loadedPath(path))
        return -1;
    for (int32_t s = 0; s < kCanSlots; ++s) {
        CanAnimSlot &slot = CanAnim_gSlots[s];
        if (slot.startTick != -1)
            continue;
        slot = {path, Sim_gTick, 0, kCanModeOnce, kCanFlagSwapRows, 0};
        return s;
    }
    return -1;
}

// The path and start tick stay, so a playing slot takes the new mode and flags at its next
// evaluation. Values set on a free slot are overwritten by CanAnim_Start.
void CanAnim_SetParams(int32_t slot, int32_t mode, int32_t flags, int32_t extra) {
    if (!validSlot(slot))
        return;
    CanAnimSlot &s = CanAnim_gSlots[slot];
    s.mode = mode;
    s.flags = flags;
    s.extra = extra;
}

int32_t CanAnim_Stop(int32_t slot) {
    if (!activeSlot(slot))
        return -1;
    freeSlot(CanAnim_gSlots[slot]);
    return 1;
}

int32_t CanAnim_IsActive(int32_t slot) { return activeSlot(slot) ? 1 : 0; }

void CanAnim_SwapRows(Mat3 &m) {
    for (int32_t k = 0; k < 3; ++k) {
        // Rows (a, b, c) become (a, c, -b). The negation keeps the matrix a rotation, where a bare
        // swap would mirror it.
        const Fix16 row1 = m[1][k];
        m[1][k] = m[2][k];
        m[2][k] = -row1;
    }
}

int32_t CanAnim_EvaluatePath(const CanPath &path, int32_t mode, Vec3 *posOut, Mat3 *matOut, int32_t t) {
    // With 5 frames at 6 ticks, t = 20 gives k = 3 and blends frame 3 into frame 4 by 2/6, a
    // fraction of 21845. Play-once ends at t = 24; a looping path starts again from frame 0 there.
    const int32_t T = ticksPerFrame(path), last = path.frames - 1;
    const int32_t k = t / T;
    if (mode == kCanModeOnce && k >= last)
        return 0;
    // A one-frame path holds its frame.
    const int32_t i = last > 0 ? k % last : 0, j = last > 0 ? i + 1 : 0;
    // The fraction stays below 1.0, because the remainder is less than T.
    const Fix16 fraction = static_cast<Fix16>(int64_t{t % T} * kFixOne / T);
    Vec3 pa, pb;
    Quat16 qa, qb, q;
    frameAt(path, i, pa, qa);
    frameAt(path, j, pb, qb);
    Quat_LerpPose(qa, qb, pa, pb, fraction, q, *posOut);
    Quat_ToMatrix(q, *matOut);
    return 1;
}

int32_t CanAnim_Peek(int32_t slot, Vec3 *posOut, Mat3 *matOut) {
    if (!activeSlot(slot))
        return -1;
    const CanAnimSlot &s = CanAnim_gSlots[slot];
    // A path freed while its slot still plays counts as ended. The outputs are not written in
    // either case.
    if (!loadedPath(s.path) || !CanAnim_EvaluatePath(CanAnim_gPaths[s.path], s.mode, posOut, matOut, ticksPlayed(s)))
        return 0;
    if (s.flags & kCanFlagSwapRows)
        CanAnim_SwapRows(*matOut);
    return 1;
}

int32_t CanAnim_Evaluate(int32_t slot, Vec3 *posOut, Mat3 *matOut) {
    const int32_t playing = CanAnim_Peek(slot, posOut, matOut);
    // Only 0 may free the slot: -1 can also mean a slot number outside the array.
    if (playing == 0)
        freeSlot(CanAnim_gSlots[slot]);
    return playing;
}

int32_t CanAnim_LastFrame(int32_t path, Vec3 *posOut, int32_t flags, Mat3 *matOut) {
    if (!loadedPath(path))
        return 0;
    const CanPath &p = CanAnim_gPaths[path];
    Quat16 q;
    frameAt(p, p.frames - 1, *posOut, q);
    Quat_ToMatrix(q, *matOut);
    if (flags & kCanFlagSwapRows)
        CanAnim_SwapRows(*matOut);
    return 1;
}

int32_t CanAnim_Progress(int32_t slot, int32_t *frameOut, int32_t *lastOut) {
    if (!activeSlot(slot) || !loadedPath(CanAnim_gSlots[slot].path))
        return -1;
    const CanAnimSlot &s = CanAnim_gSlots[slot];
    const CanPath &p = CanAnim_gPaths[s.path];
    const int32_t last = p.frames - 1;
    // The mode is not looked at, so a play-once slot past its end reports a wrapped frame.
    const int32_t k = ticksPlayed(s) / ticksPerFrame(p);
    *frameOut = last > 0 ? k % last : 0;
    *lastOut = last;
    return 1;
}
