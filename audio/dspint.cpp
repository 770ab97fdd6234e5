// The integer stages: frames stay in the sound's own width (signed 8-bit or
// 16-bit) through source and resampler; the gain stages scale by gain / 256
// into 16-bit stereo pairs at half the output scale, adding with saturation,
// and the output conversions double them back.
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "audio/dsp.h"
#include "audio/resample.h"

namespace {

int32_t saturate16(int32_t v) { return std::clamp(v, -32768, 32767); }

// A sample in the high byte for 8-bit sounds, as it is for 16-bit ones.
template <typename T>
int32_t widen(T s) {
    if constexpr (sizeof(T) == 1)
        return int32_t{s} * 256;
    else
        return s;
}

// The high 16 bits of the sample times the gain word.
int32_t scale(int32_t sample, int32_t word) { return (sample * word) >> 16; }

template <typename T, int C>
void mixframes(const T *src, int32_t n, int16_t *acc, int32_t wl, int32_t wr) {
    for (int32_t i = 0; i < n; ++i) {
        const int32_t l = widen(src[i * C]), r = widen(src[i * C + C - 1]);
        acc[2 * i] = static_cast<int16_t>(saturate16(acc[2 * i] + scale(l, wl)));
        acc[2 * i + 1] = static_cast<int16_t>(saturate16(acc[2 * i + 1] + scale(r, wr)));
    }
}

#if defined(__SSE2__)
// Four frames as eight 16-bit lanes, left and right in turn: the sample in
// the high byte for 8-bit sounds, a mono sample on both sides.
template <typename T, int C>
__m128i fourframes(const T *src) {
    if constexpr (sizeof(T) == 2 && C == 2)
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
    if constexpr (sizeof(T) == 2) {
        const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(src));
        return _mm_unpacklo_epi16(s, s);
    }
    if constexpr (C == 2)
        return _mm_unpacklo_epi8(_mm_setzero_si128(), _mm_loadl_epi64(reinterpret_cast<const __m128i *>(src)));
    int32_t bytes = 0;
    std::memcpy(&bytes, src, 4);
    const __m128i s = _mm_unpacklo_epi8(_mm_setzero_si128(), _mm_cvtsi32_si128(bytes));
    return _mm_unpacklo_epi16(s, s);
}
#endif

// The high half of sample x gain word, added with saturation: four frames
// at a time where the processor has the vector instructions for it.
template <typename T, int C>
void mixgain(const GainStage *g, int32_t n, const void *srcv, void *accv) {
    const auto *src = static_cast<const T *>(srcv);
    auto *acc = static_cast<int16_t *>(accv);
    const int32_t wl = g->wordL, wr = g->wordR;
    if (wl == 0 && wr == 0)
        return;
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i words = _mm_set_epi16(static_cast<int16_t>(wr), static_cast<int16_t>(wl), static_cast<int16_t>(wr),
                                        static_cast<int16_t>(wl), static_cast<int16_t>(wr), static_cast<int16_t>(wl),
                                        static_cast<int16_t>(wr), static_cast<int16_t>(wl));
    for (; i + 4 <= n; i += 4) {
        auto *at = reinterpret_cast<__m128i *>(acc + 2 * i);
        const __m128i product = _mm_mulhi_epi16(fourframes<T, C>(src + i * C), words);
        _mm_storeu_si128(at, _mm_adds_epi16(_mm_loadu_si128(at), product));
    }
#endif
    mixframes<T, C>(src + i * C, n - i, acc + 2 * i, wl, wr);
}

template <typename T, int C>
void setgains(GainStage *g, int32_t left, int32_t right) {
    g->wordL = left * 256;
    g->wordR = right * 256;
}

template <typename T, int C>
void gaininit(GainStage *g) {
    g->mix = mixgain<T, C>;
    g->setgains = setgains<T, C>;
    setgains<T, C>(g, 0, 0);
}

// Linear interpolation with 15-bit weights.
int32_t blend(int32_t a, int32_t b, int32_t frac) {
    const int32_t f = frac >> 1;
    return (a * (32768 - f) + b * f) >> 15;
}

template <typename T, int C>
constexpr ResamplerInit resamplerinit = resample::Kind<T, C, int32_t, true, blend>::init;

void put16(uint8_t *dst, int32_t v) {
    const auto u = static_cast<uint16_t>(v);
    dst[0] = static_cast<uint8_t>(u);
    dst[1] = static_cast<uint8_t>(u >> 8);
}

// The high byte with its sign flipped: unsigned 8-bit output.
uint8_t high8(int32_t v) { return static_cast<uint8_t>(((v >> 8) & 0xFF) ^ 0x80); }

void output16stereo(const void *accv, int32_t n, void *dstv) {
    const auto *acc = static_cast<const int16_t *>(accv);
    auto *dst = static_cast<uint8_t *>(dstv);
    for (int32_t i = 0; i < 2 * n; ++i)
        put16(dst + 2 * i, saturate16(2 * acc[i]));
}

void output16mono(const void *accv, int32_t n, void *dstv) {
    const auto *acc = static_cast<const int16_t *>(accv);
    auto *dst = static_cast<uint8_t *>(dstv);
    for (int32_t i = 0; i < n; ++i)
        put16(dst + 2 * i, saturate16(acc[2 * i] + acc[2 * i + 1]));
}

void output8stereo(const void *accv, int32_t n, void *dstv) {
    const auto *acc = static_cast<const int16_t *>(accv);
    auto *dst = static_cast<uint8_t *>(dstv);
    for (int32_t i = 0; i < 2 * n; ++i)
        dst[i] = high8(saturate16(2 * acc[i]));
}

void output8mono(const void *accv, int32_t n, void *dstv) {
    const auto *acc = static_cast<const int16_t *>(accv);
    auto *dst = static_cast<uint8_t *>(dstv);
    for (int32_t i = 0; i < n; ++i)
        dst[i] = high8(saturate16(acc[2 * i] + acc[2 * i + 1]));
}

}  // namespace

void integerroutines(MixRoutines *t) {
    const GainInit gains[4] = {gaininit<int8_t, 1>, gaininit<int8_t, 2>, gaininit<int16_t, 1>, gaininit<int16_t, 2>};
    const ResamplerInit resamplers[4] = {resamplerinit<int8_t, 1>, resamplerinit<int8_t, 2>, resamplerinit<int16_t, 1>,
                                         resamplerinit<int16_t, 2>};
    const OutputConvert outputs[4] = {output8mono, output8stereo, output16mono, output16stereo};
    fillroutines(t, gains, resamplers, resamplers, outputs);
}
