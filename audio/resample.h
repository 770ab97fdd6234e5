// The resamplers' shared bookkeeping, for both paths: the position of the
// next output frame is kept from the last source frame read, so it runs on
// without a jump from block to block whatever the step, and the last two
// source frames read stand in front of the next block's frames.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "audio/dsp.h"

namespace resample {

inline bool passesthrough(const Resampler *r) { return r->step == kMixUnityStep && r->rel == kMixUnityStep; }

// Source frames for n output frames: up to the frame under the last output
// position, and the one after it when interpolating.
inline int32_t needed(const Resampler *r, int32_t n, bool interpolate) {
    if (passesthrough(r))
        return n;
    const int32_t last = (r->rel + (n - 1) * r->step) >> 16;
    return std::max(0, last + (interpolate ? 1 : 0));
}

// Where a new stage starts: its first output frame on the first frame read,
// with silence in front.
inline void reset(Resampler *r) {
    r->rel = kMixUnityStep;
    for (auto &frame : r->lastF)
        frame[0] = frame[1] = 0.0f;
    for (auto &frame : r->lastI)
        frame[0] = frame[1] = 0;
}

inline void setstep(Resampler *r, int32_t step) { r->step = step; }

// Builds a resampler at step 1.0 with its own frame count and process.
inline void build(Resampler *r, ResamplerNeeded needed, ResamplerProcess process) {
    r->setstep = setstep;
    r->needed = needed;
    r->process = process;
    r->step = kMixUnityStep;
    reset(r);
}

// Frame i of a run, one side: -1 and 0 are the last two frames read before
// the block (last[1] and last[0]), 1.. the block's own frames.
template <typename T, int C, typename Acc>
inline Acc frameat(const T *src, const Acc (*last)[2], int32_t i, int ch) {
    if (i <= 0)
        return last[-i][ch];
    return static_cast<Acc>(src[(i - 1) * C + ch]);
}

template <typename T, int C, typename Acc>
void keeplast(Acc (*last)[2], const T *src, int32_t read) {
    for (int ch = 0; ch < C; ++ch) {
        if (read >= 2) {
            last[1][ch] = static_cast<Acc>(src[(read - 2) * C + ch]);
            last[0][ch] = static_cast<Acc>(src[(read - 1) * C + ch]);
        } else if (read == 1) {
            last[1][ch] = last[0][ch];
            last[0][ch] = static_cast<Acc>(src[ch]);
        }
    }
}

// One block: T is the stored sample type, C the channels, Acc the type of
// the arithmetic and of the kept frames; blend(a, b, fraction) interpolates.
// Without interpolation each output frame is the source frame under it.
template <typename T, int C, typename Acc, typename Blend>
void run(Resampler *r, Acc (*last)[2], int32_t n, const void *srcv, void *buffer, const void **out, bool interpolate,
         Blend blend) {
    const auto *src = static_cast<const T *>(srcv);
    const int32_t read = needed(r, n, interpolate);
    if (passesthrough(r)) {
        *out = srcv;
        keeplast<T, C, Acc>(last, src, read);
        return;
    }
    auto *dst = static_cast<T *>(buffer);
    int32_t pos = r->rel;
    int32_t k = 0;
    // Frames that reach back to the previous block's frames.
    for (; k < n && (pos >> 16) < 1; ++k, pos += r->step) {
        const int32_t i = pos >> 16;
        for (int ch = 0; ch < C; ++ch) {
            const Acc a = frameat<T, C, Acc>(src, last, i, ch);
            dst[k * C + ch] =
                static_cast<T>(interpolate ? blend(a, frameat<T, C, Acc>(src, last, i + 1, ch), pos & 0xFFFF) : a);
        }
    }
    // The rest lie within the block's own frames.
    for (; k < n; ++k, pos += r->step) {
        const T *at = src + ((pos >> 16) - 1) * C;
        for (int ch = 0; ch < C; ++ch)
            dst[k * C + ch] =
                interpolate
                    ? static_cast<T>(blend(static_cast<Acc>(at[ch]), static_cast<Acc>(at[C + ch]), pos & 0xFFFF))
                    : at[ch];
    }
    *out = buffer;
    keeplast<T, C, Acc>(last, src, read);
    r->rel = pos - read * kMixUnityStep;
}

template <typename Acc>
Acc (*lastframes(Resampler *r))[2] {
    if constexpr (std::is_same_v<Acc, float>)
        return r->lastF;
    else
        return r->lastI;
}

// A resampler of T samples in C channels: arithmetic in Acc, interpolating
// through Blend or taking the frame under each position.
template <typename T, int C, typename Acc, bool Interpolate, Acc (*Blend)(Acc, Acc, int32_t)>
struct Kind {
    static int32_t frames(const Resampler *r, int32_t n) { return needed(r, n, Interpolate); }
    static void process(Resampler *r, int32_t n, const void *src, void *buffer, const void **out) {
        run<T, C, Acc>(r, lastframes<Acc>(r), n, src, buffer, out, Interpolate, Blend);
    }
    static void init(Resampler *r) { build(r, frames, process); }
};

}  // namespace resample
