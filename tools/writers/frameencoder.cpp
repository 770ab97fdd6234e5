/*
 * Turns 16-bit samples into a bit stream by running a copy of the decoder beside the search, so
 * that choices are judged on what the decoder will produce. One pass over the whole signal gives
 * the spectra and the gain table, which must be settled before the header is written. Frames are
 * then coded strictly in order, because a subframe's pitch part and filter memory come from the
 * subframes already coded. Within a subframe the ideal residual feeds the pitch search, the pitch
 * result feeds the excitation search, and the winner is written and then played into the shared
 * Model.
 */
#include "tools/writers/frameencoder.h"

#include "audio/audio.h"
#include "tools/writers/lsbbits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

namespace writers {

namespace {

using Coefficients = std::array<float, FRAME_ORDER>;
using CoefficientSets = float[4][FRAME_ORDER];

// A frame of 432 samples with a subframe of 108 on either side, 648 in all.
constexpr int kWindow = FRAME_SAMPLES + 2 * FRAME_SUBFRAME;  // analysis stretch around a frame
// The lag is written in 8 bits, so this is the whole range of the field.
constexpr int kLags = 256;
constexpr int kPitchCandidates = 5;
constexpr int kMaxValue = 2000;  // largest excitation value the encoder writes
// Price of a bit against the squared error, per squared gain: where coding
// one more bit per sample stops paying for a fine quantiser.
constexpr double kBitPrice = 2.0 * 0.6931471805599453 / 12.0;

// ------------------------------------------------------------- analysis

// Reflection coefficients of the stretch of kWindow samples starting at
// `x`: Hann window, autocorrelation with a narrow lag window and a little
// white noise, then the Levinson recursion.
Coefficients analyse(const float *x) {
    double r[FRAME_ORDER + 1] = {};
    double w[kWindow];
    for (int n = 0; n < kWindow; ++n)
        w[n] = x[n] * (0.5 - 0.5 * std::cos(2.0 * M_PI * (n + 0.5) / kWindow));
    // The lag window shrinks the later lags slightly, at lag 4 by a factor of about 0.998, which
    // widens sharp spectral peaks and keeps the recursion well behaved.
    for (int lag = 0; lag <= FRAME_ORDER; ++lag) {
        double sum = 0.0;
        for (int n = lag; n < kWindow; ++n)
            sum += w[n] * w[n - lag];
        r[lag] = sum * std::exp(-0.5 * std::pow(0.0171 * lag, 2.0));
    }
    // The added constant keeps r[0] above zero for a silent stretch. Without it the first step
    // below would divide zero by zero; with it a silent frame gets coefficients of zero.
    r[0] = r[0] * 1.0001 + 1e-3;

    Coefficients k{};
    double a[FRAME_ORDER] = {};
    double error = r[0];
    // Before step m, a[] holds the predictor of order m and error its remaining energy. The sign
    // convention is that the residual is x[n] plus the sum of a[j] * x[n - 1 - j], which fitgains
    // relies on too.
    for (int m = 0; m < FRAME_ORDER; ++m) {
        double acc = r[m + 1];
        for (int i = 0; i < m; ++i)
            acc += a[i] * r[m - i];
        // The clamp keeps 1 - km * km positive, so error never reaches zero or changes sign and
        // the next division stays valid.
        const double km = std::clamp(-acc / error, -0.9999, 0.9999);
        // The update mixes a[i] with a[m - 1 - i], so it has to read the values from before this
        // step.
        double old[FRAME_ORDER];
        std::copy(a, a + m, old);
        for (int i = 0; i < m; ++i)
            a[i] = old[i] + km * old[m - 1 - i];
        a[m] = km;
        error *= 1.0 - km * km;
        k[size_t(m)] = float(km);
    }
    return k;
}

// Both ends are inclusive, and a tie keeps the lower index.
int nearestindex(float k, int first, int last) {
    int best = first;
    for (int i = first + 1; i <= last; ++i)
        if (std::fabs(Frame_gReflection[i] - k) < std::fabs(Frame_gReflection[best] - k))
            best = i;
    return best;
}

// A frame's coefficient indexes as the stream holds them (5-bit ones from 0).
struct FrameIndexes {
    int index[FRAME_ORDER];
    Coefficients value;
    bool variable;
};

// The first four coefficients search entries 1 to 63 and fill 6-bit fields. The others search a
// stretch of 32 entries and are stored less its base, to fit 5 bits. The value array keeps what
// the indexes decode to, which is what the synthesis must use from here on.
FrameIndexes quantise(const Coefficients &k, int threshold) {
    FrameIndexes q{};
    for (int j = 0; j < FRAME_ORDER; ++j) {
        if (j < 4) {
            q.index[j] = nearestindex(k[size_t(j)], 1, 63);
            q.value[size_t(j)] = Frame_gReflection[q.index[j]];
        } else {
            const int i = nearestindex(k[size_t(j)], FRAME_TABLE5_BASE, FRAME_TABLE5_BASE + 31);
            q.index[j] = i - FRAME_TABLE5_BASE;
            q.value[size_t(j)] = Frame_gReflection[i];
        }
    }
    // Index 0 also stands for 0.0 and always selects the variable-length
    // code, which codes a flat spectrum's excitation far better.
    if (q.index[0] >= 32 && k[0] < 0.08f) {
        // The value must change along with the index, or the encoder would filter with a
        // coefficient the stream does not carry.
        q.index[0] = 0;
        q.value[0] = 0.0f;
    }
    // The caller passes 32 - t with t from 0 to 15. With t = 0, index 31 takes the variable-length
    // code and 32 does not; with t = 15 the limit falls to 17.
    q.variable = q.index[0] < threshold;
    return q;
}

// -------------------------------------------------------- the decoder's view

// What the decoder holds between subframes, kept in step with it.
struct Model {
    // Past excitation, gains applied, in the first FRAME_HISTORY places, then the excitation of
    // the frame being coded.
    float buffer[FRAME_HISTORY + FRAME_SAMPLES] = {};
    float reflection[FRAME_ORDER] = {};
    // The last output samples, oldest first, ready to be copied in front of a subframe's output.
    float recent[FRAME_ORDER] = {};
    float gain[FRAME_GAINS] = {};
};

// One subframe's coding.
struct Coding {
    // Counted from FRAME_MIN_PERIOD: the period in samples is lag + FRAME_MIN_PERIOD.
    int lag = 0;
    // The pitch gain in fifteenths, 0 to 15; 0 switches the pitch part off.
    int pitchIndex = 0;
    int gainIndex = 0;
    // The first coded position, 0 or 1; at full rate it stays 0.
    int phase = 0;
    bool sparse = true;  // half rate: uncoded positions stay zero
    // Quantised values before the gain, zero at uncoded positions.
    float v[FRAME_SUBFRAME] = {};
};

// Everything the search of one subframe needs.
struct Subframe {
    // Must stay unchanged until the subframe's coding is chosen, since the trials all start from
    // its memory.
    const Model *model;
    const float (*sets)[FRAME_ORDER];
    int index;  // 0..3 in the frame
    const float *s;  // the signal
    bool halfRate;
    bool variable;
    // Filled at the end of pitchsearch, so that has to run before anything that builds an
    // excitation.
    float past[FRAME_SUBFRAME];  // pitch part before its gain, per lag chosen

    // The filter changes within a frame, so the set is picked by the sample's position in the
    // frame, not in the subframe.
    const float *coefficients(int n) const { return sets[framesetof(index * FRAME_SUBFRAME + n)]; }
};

// Copies the excitation one period back. Positions that would fall before the start of the buffer
// read as zero.
void pastexcitation(const Model &m, int index, int period, float *u) {
    const int base = FRAME_HISTORY + index * FRAME_SUBFRAME;
    for (int n = 0; n < FRAME_SUBFRAME; ++n)
        u[n] = base + n - period >= 0 ? m.buffer[base + n - period] : 0.0f;
}

// The decoder's output for excitation x, from its filter memory (or from
// silence); returns the squared error against the signal.
double synthesize(const Subframe &sf, const float *x, const float *memory, float *out) {
    // The memory sits directly in front of the output, so y + n points at the FRAME_ORDER samples
    // that precede output n, and new samples become history by themselves.
    float y[FRAME_ORDER + FRAME_SUBFRAME];
    std::memcpy(y, memory, FRAME_ORDER * sizeof(float));
    double error = 0.0;
    for (int n = 0; n < FRAME_SUBFRAME; ++n) {
        y[FRAME_ORDER + n] = framesynthstep(x[n], sf.coefficients(n), y + n);
        const double miss = double(sf.s[n]) - y[FRAME_ORDER + n];
        error += miss * miss;
    }
    // Callers that need just the error pass null.
    if (out)
        std::memcpy(out, y + FRAME_ORDER, FRAME_SUBFRAME * sizeof(float));
    return error;
}

// The excitation that would make the decoder's output the signal exactly.
void idealresidual(const Subframe &sf, float *r) {
    // The history starts with the decoder's real output, not the signal, so the residual also
    // makes up for the coding error left by the previous subframe. With no excitation the filter
    // step yields its prediction, and the signal less that is the excitation needed.
    float h[FRAME_ORDER + FRAME_SUBFRAME];
    std::memcpy(h, sf.model->recent, sizeof sf.model->recent);
    std::memcpy(h + FRAME_ORDER, sf.s, FRAME_SUBFRAME * sizeof(float));
    for (int n = 0; n < FRAME_SUBFRAME; ++n)
        r[n] = sf.s[n] - framesynthstep(0.0f, sf.coefficients(n), h + n);
}

double dot(const float *a, const float *b) {
    double sum = 0.0;
    for (int n = 0; n < FRAME_SUBFRAME; ++n)
        sum += double(a[n]) * b[n];
    return sum;
}

// ---------------------------------------------------------- pitch search

// Lags are first ranked by how well the past excitation matches the ideal
// residual, then the best few are weighed through the synthesis filter.
void pitchsearch(Subframe &sf, const float *residual, Coding &c) {
    // The filter is linear, so its output is the ringing of its memory plus the response to the
    // excitation from silence. Taking the ringing off the signal once gives a target against which
    // candidates can be filtered from zero memory.
    const float zeros[FRAME_ORDER] = {};
    float silent[FRAME_SUBFRAME] = {}, zir[FRAME_SUBFRAME], target[FRAME_SUBFRAME];
    synthesize(sf, silent, sf.model->recent, zir);
    for (int n = 0; n < FRAME_SUBFRAME; ++n)
        target[n] = sf.s[n] - zir[n];

    // Sorted best first, so the last entry is the one to replace. A score of zero marks an empty
    // place.
    std::array<std::pair<double, int>, kPitchCandidates> ranked{};
    for (int lag = 0; lag < kLags; ++lag) {
        float u[FRAME_SUBFRAME];
        pastexcitation(*sf.model, sf.index, lag + FRAME_MIN_PERIOD, u);
        const double corr = dot(residual, u), energy = dot(u, u);
        // The pitch gain cannot be negative, so an opposed match is useless. The energy test also
        // avoids a division by zero while the past is still silent.
        if (corr <= 0.0 || energy <= 0.0)
            continue;
        // The squared error that this lag would remove with its ideal gain.
        const double score = corr * corr / energy;
        if (score > ranked.back().first) {
            ranked.back() = {score, lag};
            std::sort(ranked.begin(), ranked.end(), [](auto &a, auto &b) { return a.first > b.first; });
        }
    }

    // A reduction of squared error, not a gain factor. If no candidate beats zero, the coding
    // keeps its defaults of lag 0 and pitch index 0.
    double bestgain = 0.0;
    for (const auto &[score, lag] : ranked) {
        if (score <= 0.0)
            break;
        float u[FRAME_SUBFRAME], filtered[FRAME_SUBFRAME];
        pastexcitation(*sf.model, sf.index, lag + FRAME_MIN_PERIOD, u);
        synthesize(sf, u, zeros, filtered);
        const double corr = dot(target, filtered), energy = dot(filtered, filtered);
        if (corr <= 0.0 || energy <= 0.0)
            continue;
        // The reduction is computed with the rounded gain, since that is what gets sent. With corr
        // 50 and energy 100 the ideal 0.5 becomes index 8, or 0.533, and the reduction is 24.9
        // instead of 25.
        const int index = int(std::lround(std::clamp(corr / energy, 0.0, 1.0) * 15.0));
        const double g = index / 15.0;
        const double reduction = 2.0 * g * corr - g * g * energy;
        if (index > 0 && reduction > bestgain) {
            bestgain = reduction;
            c.lag = lag;
            c.pitchIndex = index;
        }
    }
    // The loop's u belongs to the last candidate tried, so the winner's past is fetched again.
    pastexcitation(*sf.model, sf.index, c.lag + FRAME_MIN_PERIOD, sf.past);
}

// ----------------------------------------------------- excitation coding

float pitchgainof(const Coding &c) { return float(c.pitchIndex) / 15.0f; }

float quantisevalue(double w, bool variable) {
    if (variable)
        return float(std::clamp(std::lround(w), long(-kMaxValue), long(kMaxValue)));
    return std::fabs(w) < 1.0 ? 0.0f : w > 0.0 ? 2.0f : -2.0f;
}

// The excitation the decoder builds from a coding.
void excitationof(const Subframe &sf, const Coding &c, float *x) {
    // Works on a copy, because interpolation fills the uncoded positions and c.v must keep the
    // values that are written to the stream.
    float v[FRAME_SUBFRAME];
    std::memcpy(v, c.v, sizeof v);
    float gain = sf.model->gain[c.gainIndex];
    if (sf.halfRate && !c.sparse) {
        frameinterpolate(v, c.phase);
        // codeinterpolated divides by the same halved gain; the two must change together.
        gain *= 0.5f;
    }
    for (int n = 0; n < FRAME_SUBFRAME; ++n)
        x[n] = frameexcite(pitchgainof(c), sf.past[n], gain, v[n]);
}

// Values chosen one by one, each bringing the decoder's output nearest the
// signal given everything before it; at half rate a value also looks at the
// uncoded sample after it. Returns the squared error.
double codegreedy(const Subframe &sf, Coding &c) {
    const float gain = sf.model->gain[c.gainIndex], pitchgain = pitchgainof(c);
    const int step = sf.halfRate ? 2 : 1;
    float y[FRAME_ORDER + FRAME_SUBFRAME];
    std::memcpy(y, sf.model->recent, sizeof sf.model->recent);
    double error = 0.0;
    for (int n = 0; n < FRAME_SUBFRAME; ++n) {
        const float *a = sf.coefficients(n);
        float v = 0.0f;
        // With phase 1 at half rate, positions 1, 3, 5 and so on are coded, while position 0 gets
        // the pitch part alone.
        if (n >= c.phase && (n - c.phase) % step == 0) {
            // The output if the value were 0. A value of v then adds gain * v to it, so the gap
            // divided by the gain is the value wanted.
            const float base = framesynthstep(frameexcite(pitchgain, sf.past[n], gain, 0.0f), a, y + n);
            double want = (double(sf.s[n]) - base) / gain;
            // With phase 1 the last coded position is the subframe's last sample, which has no
            // follower to weigh.
            if (step == 2 && n + 1 < FRAME_SUBFRAME) {
                // A provisional output, needed as history for predicting the next sample; the
                // final one replaces it below.
                y[FRAME_ORDER + n] = base;
                const float *a1 = sf.coefficients(n + 1);
                const float next = framesynthstep(frameexcite(pitchgain, sf.past[n + 1], gain, 0.0f), a1, y + n + 1);
                // carry is the share of a change in this output that reaches the next one. The
                // value minimises both misses together: with d0 = 4, d1 = 2, carry = 0.5 and gain
                // = 2 it is (4 + 1) / (2 * 1.25) = 2, which leaves the outputs 0 and 1 off.
                const double d0 = double(sf.s[n]) - base, d1 = double(sf.s[n + 1]) - next, carry = -a1[0];
                want = (d0 + carry * d1) / (gain * (1.0 + carry * carry));
            }
            v = quantisevalue(want, sf.variable);
        }
        c.v[n] = v;
        y[FRAME_ORDER + n] = framesynthstep(frameexcite(pitchgain, sf.past[n], gain, v), a, y + n);
        const double miss = double(sf.s[n]) - y[FRAME_ORDER + n];
        error += miss * miss;
    }
    return error;
}

// Half rate with interpolation: the values are the low band of the ideal
// residual (after the pitch part) at the coded positions.
double codeinterpolated(const Subframe &sf, const float *residual, Coding &c) {
    constexpr int kGuard = 5;
    float rest[kGuard + FRAME_SUBFRAME + kGuard] = {};
    for (int n = 0; n < FRAME_SUBFRAME; ++n)
        rest[kGuard + n] = residual[n] - pitchgainof(c) * sf.past[n];
    float lowband[FRAME_SUBFRAME];
    std::memcpy(lowband, rest + kGuard, sizeof lowband);
    // The decoder's half-band interpolator applied to every other sample is
    // that filter's two phases; used once on each phase it is the low pass.
    float other[FRAME_SUBFRAME];
    // Two copies are needed because the interpolator works in place: one gets its odd positions
    // rebuilt from the even ones, the other the reverse.
    std::memcpy(other, lowband, sizeof other);
    frameinterpolate(lowband, 0);
    frameinterpolate(other, 1);
    const float half = sf.model->gain[c.gainIndex] * 0.5f;
    for (int n = 0; n < FRAME_SUBFRAME; ++n) {
        const bool coded = n >= c.phase && (n - c.phase) % 2 == 0;
        // The mean of a sample and its estimate from the neighbours of the other parity, which is
        // the half-band low pass at that point.
        const float low = 0.5f * (rest[kGuard + n] + ((n & 1) ? lowband[n] : other[n]));
        c.v[n] = coded ? quantisevalue(low / half, sf.variable) : 0.0f;
    }
    float x[FRAME_SUBFRAME];
    // The values were picked without regard to the filter, so the error is measured by running the
    // finished excitation through the decoder's synthesis, which makes it comparable with
    // codegreedy's.
    excitationof(sf, c, x);
    return synthesize(sf, x, sf.model->recent, nullptr);
}

// Declared early because the search prices its trials with the same routine that writes them.
void putexcitation(LsbBitWriter &w, const float *v, int first, int step, bool variable);

// Runs the real writer into a counter, so the price follows any change to the codes. The lag, gain
// and mode fields are left out, as they take the same number of bits in every trial.
size_t excitationbits(const Subframe &sf, const Coding &c) {
    LsbBitWriter counter;
    putexcitation(counter, c.v, c.phase, sf.halfRate ? 2 : 1, sf.variable);
    return counter.bits();
}

// Nearness is by ratio, as the gains grow geometrically: between 8 and 16, a wish for 11.5 goes to
// 16, though 8 is closer by difference. g must be above zero.
int gainindexnear(const Model &m, double g) {
    int best = 0;
    for (int i = 1; i < FRAME_GAINS; ++i)
        if (std::fabs(std::log(m.gain[i] / g)) < std::fabs(std::log(m.gain[best] / g)))
            best = i;
    return best;
}

// Every mode (full rate; or each phase, sparse and interpolated) at gains
// around the residual's level, first coarsely then around the best.
Coding codeexcitation(const Subframe &sf, const float *residual, const Coding &pitch, float level) {
    double rest = 0.0;
    for (int n = 0; n < FRAME_SUBFRAME; ++n) {
        const double e = residual[n] - pitchgainof(pitch) * sf.past[n];
        rest += e * e;
    }
    // The gain at which typical values come out near level. An rms of 30 at level 1.5 gives 20,
    // and the price is then about 46 units of squared error per bit. The floor of 1 keeps the
    // logarithm and the price valid when nothing is left to code.
    const double estimate = std::max(std::sqrt(rest / FRAME_SUBFRAME) / level, 1.0);
    const double price = kBitPrice * estimate * estimate;
    const int centre = gainindexnear(*sf.model, estimate);
    const double ratio = sf.model->gain[1] / sf.model->gain[0];
    // The number of table steps that make a factor of about 1.4. With neighbouring gains 1.04
    // apart this is 9, so the coarse pass reaches 27 indexes either way.
    const int stride = std::max(1, int(std::lround(std::log(1.4) / std::log(ratio))));

    Coding best = pitch;
    double bestcost = std::numeric_limits<double>::infinity();
    // Bit 0 of the mode is the phase; modes 0 and 1 are sparse, 2 and 3 interpolated. Full rate
    // has mode 0 alone.
    for (int mode = 0; mode < (sf.halfRate ? 4 : 1); ++mode) {
        Coding trial = pitch;
        trial.phase = mode & 1;
        trial.sparse = mode < 2;
        int modebest = centre;
        double modecost = std::numeric_limits<double>::infinity();
        auto tryone = [&](int gainIndex) {
            // Indexes off the table are skipped. The centre itself is always on it, so every mode
            // has at least one trial.
            if (gainIndex < 0 || gainIndex >= FRAME_GAINS)
                return;
            trial.gainIndex = gainIndex;
            const double error =
                (sf.halfRate && !trial.sparse) ? codeinterpolated(sf, residual, trial) : codegreedy(sf, trial);
            const double cost = error + price * double(excitationbits(sf, trial));
            // Two minima are kept: the mode's own, which steers its fine pass, and the one over
            // all modes, which is returned.
            if (cost < modecost) {
                modecost = cost;
                modebest = gainIndex;
            }
            if (cost < bestcost) {
                bestcost = cost;
                best = trial;
            }
        };
        for (int k = -3; k <= 3; ++k)
            tryone(centre + k * stride);
        // Copied because tryone moves modebest during the fine pass, which must stay centred on
        // the coarse winner. Distances below stride cover the gap up to the neighbouring coarse
        // points.
        const int coarse = modebest;
        for (int d = 1; d < stride; ++d) {
            tryone(coarse - d);
            tryone(coarse + d);
        }
    }
    return best;
}

// --------------------------------------------------------------- writing

std::span<const FrameCodeWord> codesof(int state) {
    return state ? std::span<const FrameCodeWord>(Frame_gCodeState1)
                 : std::span<const FrameCodeWord>(Frame_gCodeState0);
}

const char *codeof(int state, FrameSymbolKind kind) {
    for (const FrameCodeWord &code : codesof(state))
        if (code.kind == kind)
            return code.bits;
    return "";
}

void putvalue(LsbBitWriter &w, int state, int value) {
    const int magnitude = value < 0 ? -value : value;
    // An escaped value is the escape code, one 1 bit per unit above the base, a closing 0 and the
    // sign, 1 for positive. Base + 3 thus writes 111, 0 and the sign. The length grows with the
    // value, and kMaxValue bounds it.
    if (magnitude >= FRAME_ESCAPE_BASE) {
        w.putcode(codeof(state, FRAME_ESCAPE));
        w.putrun(1, size_t(magnitude - FRAME_ESCAPE_BASE));
        w.putbit(0);
        w.putbit(value > 0);
        return;
    }
    for (const FrameCodeWord &code : codesof(state)) {
        // A code word with an 's' stands for both signs of a magnitude, with the sign bit sent at
        // that place. One without stands for exactly its signed value, which is how zero is
        // matched.
        const bool signbit = std::strchr(code.bits, 's') != nullptr;
        if (code.kind != FRAME_VALUE || (signbit ? code.magnitude != magnitude || !value : code.magnitude != value))
            continue;
        for (const char *b = code.bits; *b; ++b)
            w.putbit(*b == 's' ? value > 0 : *b == '1');
        return;
    }
}

void putexcitation(LsbBitWriter &w, const float *v, int first, int step, bool variable) {
    if (!variable) {
        for (int p = first; p < FRAME_SUBFRAME; p += step)
            w.putcode(v[p] == 0.0f ? "0" : v[p] < 0.0f ? "10" : "11");
        return;
    }
    int state = 0;
    // Advances by a whole run or by one value, so the step is taken inside the body.
    for (int p = first; p < FRAME_SUBFRAME;) {
        // Counts coded positions, not samples: at half rate the skipped ones are not looked at.
        int zeros = 0;
        while (p + zeros * step < FRAME_SUBFRAME && v[p + zeros * step] == 0.0f)
            ++zeros;
        if (zeros >= FRAME_RUN_BASE) {
            // The field holds the run less FRAME_RUN_BASE, which caps its length. What is left of
            // a longer run goes through the loop again, as another run or as single zeros.
            const int run = std::min(zeros, FRAME_RUN_BASE + (1 << FRAME_RUN_BITS) - 1);
            w.putcode(codeof(state, FRAME_ZERORUN));
            w.put(uint32_t(run - FRAME_RUN_BASE), FRAME_RUN_BITS);
            p += run * step;
            state = 0;
            continue;
        }
        const int value = int(v[p]);
        putvalue(w, state, value);
        // The code table for the next symbol depends on the size of this value: 2 or more either
        // way selects table 1. The reader has to follow the same rule to stay in step.
        state = (value >= 2 || value <= -2) ? 1 : 0;
        p += step;
    }
}

// The field order and widths are the stream format. The phase and sparse bits exist at half rate
// only.
void putsubframe(LsbBitWriter &w, const Coding &c, bool halfRate, bool variable) {
    w.put(uint32_t(c.lag), 8);
    w.put(uint32_t(c.pitchIndex), 4);
    w.put(uint32_t(c.gainIndex), 6);
    if (halfRate) {
        w.put(uint32_t(c.phase), 1);
        w.put(c.sparse ? 1u : 0u, 1);
    }
    putexcitation(w, c.v, c.phase, halfRate ? 2 : 1, variable);
}

// ----------------------------------------------------------- the stream

// The gain table's start and ratio, fitted to the residual levels the
// subframes will want (from the unquantised analysis).
void fitgains(const std::vector<float> &signal, const std::vector<Coefficients> &frames, float level, int &g, int &r) {
    std::vector<double> wanted;
    for (size_t f = 0; f < frames.size(); ++f) {
        float a[FRAME_ORDER];
        framestepup(frames[f].data(), a);
        // Skips the leading subframe of silence, which lets the prediction at the first frame's
        // start reach back without leaving the array.
        const float *x = signal.data() + FRAME_SUBFRAME + f * FRAME_SAMPLES;
        for (int i = 0; i < FRAME_SUBFRAMES; ++i) {
            double sum = 0.0;
            for (int n = i * FRAME_SUBFRAME; n < (i + 1) * FRAME_SUBFRAME; ++n) {
                double e = x[n];
                for (int j = 0; j < FRAME_ORDER; ++j)
                    e += a[j] * x[n - 1 - j];
                sum += e * e;
            }
            const double rms = std::sqrt(sum / FRAME_SUBFRAME);
            // Near-silent subframes are left out, so that pauses do not drag the start of the
            // table down.
            if (rms >= 2.0)
                wanted.push_back(rms / level);
        }
    }
    g = 0;
    r = 0;
    if (wanted.empty())
        return;
    std::sort(wanted.begin(), wanted.end());
    // Trims outliers: of 1000 sorted levels, low is number 50 and high twice number 994, counting
    // from 0. The doubling leaves headroom for gains above the estimate.
    const double low = wanted[wanted.size() / 20], high = 2.0 * wanted[wanted.size() - 1 - wanted.size() / 200];
    // The table starts at 8 * (g + 1), from 8 to 128. A low of 40 gives g = 4 and a start of
    // exactly 40.
    g = std::clamp(int(std::lround(low / 8.0)) - 1, 0, 15);
    const double start = (g + 1) * 8.0;
    const double ratio = std::pow(std::max(high / start, 1.0), 1.0 / (FRAME_GAINS - 1));
    // The ratio is 1.04 + 0.001 * r, rounded up so that the table still reaches high: 1.0525 gives
    // r = 13, or 1.053. The clamp limits it to 1.103.
    r = std::clamp(int(std::ceil((ratio - 1.04) / 0.001)), 0, 63);
}

}  // namespace

std::vector<uint8_t> frameEncode(const int16_t *samples, size_t count, const FrameEncodeOptions &options) {
    // A count of zero gives no frames, and the stream is then the header alone.
    const size_t frames = frameCount(count);
    // The signal with a subframe of silence before it and room after it for
    // the last analysis window.
    std::vector<float> signal(frames * FRAME_SAMPLES + 2 * FRAME_SUBFRAME, 0.0f);
    for (size_t n = 0; n < count; ++n)
        signal[FRAME_SUBFRAME + n] = float(samples[n]);

    std::vector<Coefficients> analysis(frames);
    // Starting at f * FRAME_SAMPLES is one subframe before the frame itself, because of the
    // silence in front. The last window ends exactly at the end of the array.
    for (size_t f = 0; f < frames; ++f)
        analysis[f] = analyse(signal.data() + f * FRAME_SAMPLES);
    int g = 0, r = 0;
    fitgains(signal, analysis, options.level, g, r);
    // The field has 4 bits, so the limit used for quantising must come from the clamped value too.
    const int t = std::clamp(options.threshold, 0, 15);

    std::vector<uint8_t> out;
    LsbBitWriter w(&out);
    w.put(options.halfRate ? 1 : 0, 1);
    w.put(uint32_t(t), 4);
    w.put(uint32_t(g), 4);
    w.put(uint32_t(r), 6);

    Model model;
    framegaintable(g, r, model.gain);
    for (size_t f = 0; f < frames; ++f) {
        const FrameIndexes q = quantise(analysis[f], 32 - t);
        for (int j = 0; j < FRAME_ORDER; ++j)
            w.put(uint32_t(q.index[j]), j < 4 ? 6 : 5);
        CoefficientSets sets;
        // Built from the quantised values, not the analysis, so the search filters with what the
        // stream can express.
        framecoefficientsets(model.reflection, q.value.data(), sets);

        for (int i = 0; i < FRAME_SUBFRAMES; ++i) {
            Subframe sf{&model,
                        sets,
                        i,
                        signal.data() + FRAME_SUBFRAME + f * FRAME_SAMPLES + size_t(i) * FRAME_SUBFRAME,
                        options.halfRate,
                        q.variable,
                        {}};
            float residual[FRAME_SUBFRAME];
            idealresidual(sf, residual);
            Coding pitch;
            pitchsearch(sf, residual, pitch);
            const Coding c = codeexcitation(sf, residual, pitch, options.level);
            putsubframe(w, c, options.halfRate, q.variable);

            // Placed in the model's buffer so that later subframes can use it as their past.
            float *x = model.buffer + FRAME_HISTORY + i * FRAME_SUBFRAME;
            excitationof(sf, c, x);
            float y[FRAME_SUBFRAME];
            synthesize(sf, x, model.recent, y);
            // Updated last, since the search and the synthesis above start from the old memory. It
            // takes the decoded output, not the signal, which is what keeps coding errors from
            // building up unseen.
            std::memcpy(model.recent, y + FRAME_SUBFRAME - FRAME_ORDER, sizeof model.recent);
        }
        // Moves the newest FRAME_HISTORY values to the front for the next frame. memcpy needs the
        // two stretches apart, so FRAME_HISTORY must not exceed FRAME_SAMPLES.
        std::memcpy(model.buffer, model.buffer + FRAME_SAMPLES, FRAME_HISTORY * sizeof(float));
    }
    return out;
}

}  // namespace writers
