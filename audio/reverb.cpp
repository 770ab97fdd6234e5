/*
 * Runs samples in place through two pairs of all-pass delay lines, each pair followed by a
 * low-pass. reverbsetup must come first: it lays the lines end to end in one array and clears
 * them. reverbprocess then advances every line before allpass uses its positions.
 */
#include "audio/reverb.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr float kFirstDelay = 0.1f;
constexpr float kDelayRatio = 0.7f;
constexpr float kAllPassGain[kReverbLines] = {0.5f, 0.5f, 0.6f, 0.6f};

bool isprime(int32_t n) {
    if (n < 2)
        return false;
    for (int32_t d = 2; d * d <= n; ++d)
        if (n % d == 0)
            return false;
    return true;
}

void advance(ReverbLine &l) {
    if (++l.read >= l.end)
        l.read = l.start;
    if (++l.write >= l.end)
        l.write = l.start;
}

// feedback holds g times the sample read on the previous call, so it enters v one sample late.
float allpass(Reverb &r, ReverbLine &l, float g, float x) {
    const float v = x + l.feedback;
    const float d = r.array[l.read];
    r.array[l.write] = v;
    l.feedback = g * d;
    return d - g * v;
}

}  // namespace

int32_t reverbdelaylength(int32_t rate, float seconds) {
    auto n = static_cast<int32_t>(std::trunc(static_cast<double>(rate) * static_cast<double>(seconds)));
    n = std::max(n, 2);
    // At 22050 Hz the first delay of 0.1 s gives 2205, which rises to the prime 2207.
    while (!isprime(n))
        ++n;
    return n;
}

int32_t reverbsetup(Reverb *r, int32_t rate) {
    if (rate > kReverbHighestRate)
        return -1;
    std::fill(std::begin(r->array), std::end(r->array), 0.0f);
    float t = kFirstDelay;
    int32_t at = 0;
    for (ReverbLine &l : r->lines) {
        const int32_t length = reverbdelaylength(rate, t);
        l.start = at;
        l.end = at + length - 1;
        l.read = l.start;
        // The first advance wraps write to start while read moves to start + 1, so in lines longer
        // than 2 read stays one slot ahead, on the oldest sample.
        l.write = l.end;
        l.feedback = 0.0f;
        at += length;
        t *= kDelayRatio;
    }
    r->lowpass1 = r->lowpass2 = 0.0f;
    r->built = at <= kReverbArrayFloats;
    return 0;
}

void reverbprocess(Reverb *r, float *samples, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        for (ReverbLine &l : r->lines)
            advance(l);
        const float y1 = allpass(*r, r->lines[0], kAllPassGain[0], samples[i]);
        const float y2 = allpass(*r, r->lines[1], kAllPassGain[1], y1);
        r->lowpass1 = 0.25f * y2 + 0.75f * r->lowpass1;
        const float y3 = allpass(*r, r->lines[2], kAllPassGain[2], r->lowpass1);
        const float y4 = allpass(*r, r->lines[3], kAllPassGain[3], y3);
        r->lowpass2 = 0.25f * y4 + 0.75f * r->lowpass2;
        samples[i] = r->lowpass2;
    }
}
