// The floating-point stages: frames are floats on the scale of 16-bit
// samples, mono frames one float and stereo frames two.
#include <cmath>
#include <cstring>

#include "audio/dsp.h"
#include "audio/resample.h"

namespace {

// The mix variants a gain stage picks by its gains: a side at 127 is added
// as it is, a side at 0 is skipped.
enum class Mix { Scaled, Plain, LeftOnly, RightOnly, LeftPlain, RightPlain, None };

// C is the number of channels in a source frame. With C = 1 both index expressions give src[i], so
// a mono sample feeds both sides; with C = 2 they pick the left and right of the pair. Samples are
// added to acc, never stored over it, so several channels can share one accumulator, which has to
// be cleared before the first of them.
template <int C, Mix M>
void mixgain(const GainStage *g, int32_t n, const void *srcv, void *accv) {
    const auto *src = static_cast<const float *>(srcv);
    auto *acc = static_cast<float *>(accv);
    const float gl = g->left, gr = g->right;
    for (int32_t i = 0; i < n; ++i) {
        const float l = src[i * C], r = src[i * C + C - 1];
        if constexpr (M == Mix::Plain) {
            acc[2 * i] += l;
            acc[2 * i + 1] += r;
        } else if constexpr (M == Mix::Scaled) {
            acc[2 * i] += gl * l;
            acc[2 * i + 1] += gr * r;
        } else if constexpr (M == Mix::LeftOnly) {
            acc[2 * i] += gl * l;
        } else if constexpr (M == Mix::RightOnly) {
            acc[2 * i + 1] += gr * r;
        } else if constexpr (M == Mix::LeftPlain) {
            acc[2 * i] += l;
            acc[2 * i + 1] += gr * r;
        } else if constexpr (M == Mix::RightPlain) {
            acc[2 * i] += gl * l;
            acc[2 * i + 1] += r;
        }
    }
}

// The order of the tests matters: a silent side is looked for before a full one, so gains (127, 0)
// take LeftOnly with a factor of 1.0 and the right side isn't touched. Only +127 counts as plain;
// -127 gives -1.0 and goes through a scaling variant, which inverts the phase.
template <int C>
void setgains(GainStage *g, int32_t left, int32_t right) {
    g->left = static_cast<float>(left) / 127.0f;
    g->right = static_cast<float>(right) / 127.0f;
    if (left == 127 && right == 127)
        g->mix = mixgain<C, Mix::Plain>;
    else if (left == 0 && right == 0)
        g->mix = mixgain<C, Mix::None>;
    else if (right == 0)
        g->mix = mixgain<C, Mix::LeftOnly>;
    else if (left == 0)
        g->mix = mixgain<C, Mix::RightOnly>;
    else if (left == 127)
        g->mix = mixgain<C, Mix::LeftPlain>;
    else if (right == 127)
        g->mix = mixgain<C, Mix::RightPlain>;
    else
        g->mix = mixgain<C, Mix::Scaled>;
}

// Starts silent, and through setgains, so that mix is a valid pointer even before the first gains
// arrive.
template <int C>
void gaininit(GainStage *g) {
    g->setgains = setgains<C>;
    setgains<C>(g, 0, 0);
}

// frac is the 16.16 fraction of the way from a to b: 0 gives a, and 0x4000 gives 0.75a + 0.25b.
float blend(float a, float b, int32_t frac) {
    const float f = static_cast<float>(frac) * (1.0f / 65536.0f);
    return a * (1.0f - f) + b * f;
}

template <int C, bool Interpolate>
constexpr ResamplerInit resamplerinit = resample::Kind<float, C, float, Interpolate, blend>::init;

// Rounded to the nearest integer (ties to even) and clipped to 16 bits.
int32_t sample16(float v) {
    // Clipping comes before the conversion because lrint has no defined result for values beyond
    // the range of long.
    if (v >= 32767.0f)
        return 32767;
    if (v <= -32768.0f)
        return -32768;
    return static_cast<int32_t>(std::lrint(v));
}

void output16stereo(const void *accv, int32_t n, void *dstv) {
    const auto *acc = static_cast<const float *>(accv);
    auto *dst = static_cast<uint8_t *>(dstv);
    for (int32_t i = 0; i < 2 * n; ++i) {
        // The bytes are written one by one, low byte first, so the output doesn't depend on the
        // host's byte order or on dst's alignment: -2 becomes 0xFFFE, stored as FE FF.
        const auto v = static_cast<uint16_t>(sample16(acc[i]));
        dst[2 * i] = static_cast<uint8_t>(v);
        dst[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
}

void output16mono(const void *accv, int32_t n, void *dstv) {
    const auto *acc = static_cast<const float *>(accv);
    auto *dst = static_cast<uint8_t *>(dstv);
    for (int32_t i = 0; i < n; ++i) {
        // The sides are averaged before clipping, so 40000 and 20000 give 30000 with nothing cut
        // off.
        const auto v = static_cast<uint16_t>(sample16((acc[2 * i] + acc[2 * i + 1]) * 0.5f));
        dst[2 * i] = static_cast<uint8_t>(v);
        dst[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
}

void output8stereo(const void *accv, int32_t n, void *dstv) {
    const auto *acc = static_cast<const float *>(accv);
    auto *dst = static_cast<uint8_t *>(dstv);
    // 8-bit output is unsigned around 128. The shift rounds down: 255 gives 128, -1 gives 127.
    for (int32_t i = 0; i < 2 * n; ++i)
        dst[i] = static_cast<uint8_t>((sample16(acc[i]) >> 8) + 128);
}

void output8mono(const void *accv, int32_t n, void *dstv) {
    const auto *acc = static_cast<const float *>(accv);
    auto *dst = static_cast<uint8_t *>(dstv);
    for (int32_t i = 0; i < n; ++i) {
        // Dividing by 512 averages the two sides and drops to 8-bit scale in one step: 1000 and
        // 600 give 3.125, rounded to 3 and stored as 131.
        const float v = (acc[2 * i] + acc[2 * i + 1]) / 512.0f;
        int32_t s = v >= 127.0f ? 127 : v <= -128.0f ? -128 : static_cast<int32_t>(std::lrint(v));
        dst[i] = static_cast<uint8_t>(s + 128);
    }
}

}  // namespace

void zerofillwords(void *buffer, int32_t words) {
    // A negative count must stop here, as the cast to size_t would turn it into a huge length.
    if (words > 0)
        std::memset(buffer, 0, static_cast<size_t>(words) * 4);
}

// Our integer stages are plain C++: no vector state is left to restore.
void endintegerwork() {}

// The pointers are copied, so the caller's arrays may be locals.
void fillroutines(MixRoutines *t, const GainInit gains[4], const ResamplerInit low[4], const ResamplerInit high[4],
                  const OutputConvert outputs[4]) {
    for (int i = 0; i < 4; ++i) {
        t->gain[i] = gains[i];
        t->resampleLow[i] = low[i];
        t->resampleHigh[i] = high[i];
        t->output[i] = outputs[i];
    }
    t->zerofill = zerofillwords;
    t->endinteger = endintegerwork;
}

void floatroutines(MixRoutines *t) {
    constexpr GainInit mono = gaininit<1>, stereo = gaininit<2>;
    // Frames are already floats here, so gain stages and resamplers depend only on the channel
    // count and repeat for 8 and 16 bits; only the output conversions differ by width.
    const GainInit gains[4] = {mono, stereo, mono, stereo};
    const ResamplerInit plain[4] = {resamplerinit<1, false>, resamplerinit<2, false>, resamplerinit<1, false>,
                                    resamplerinit<2, false>};
    const ResamplerInit smooth[4] = {resamplerinit<1, true>, resamplerinit<2, true>, resamplerinit<1, true>,
                                     resamplerinit<2, true>};
    const OutputConvert outputs[4] = {output8mono, output8stereo, output16mono, output16stereo};
    fillroutines(t, gains, plain, smooth, outputs);
}
