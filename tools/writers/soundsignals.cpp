/*
 * Computes each sound sample by sample as doubles from the time, then scales the whole to a fixed
 * peak as 16-bit values. Speech is a pulse train or noise sent through resonators, music a sum of
 * notes looked up from the time. Each public function starts its own Noise from the seed, so calls
 * do not affect each other and equal arguments give equal sounds. Within a call the samples must
 * be made in order, because the noise and the filters carry state.
 */
#include "tools/writers/soundsignals.h"

#include <algorithm>
#include <cmath>

namespace writers {

namespace {

class Noise {
public:
    // The multiplication spreads neighbouring seeds far apart; the 1 gives seed 0 a state other
    // than 0.
    explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    // Uniform in -1..1.
    double next() {
        state_ = state_ * 1664525u + 1013904223u;
        return double(int32_t(state_)) / 2147483648.0;
    }

private:
    uint32_t state_;
};

// A two-pole resonator at frequency f with bandwidth b (Hz), unit gain at f.
struct Resonator {
    // The last two outputs. They belong to one signal, so each formant needs a resonator of its
    // own.
    double y1 = 0.0, y2 = 0.0;
    double run(double x, double f, double b, int rate) {
        // The pole radius: 80 Hz at a rate of 22050 gives about 0.989. It stays below 1 for a
        // positive bandwidth, which keeps the filter from growing without end. Frequency and
        // bandwidth may change from call to call.
        const double r = std::exp(-M_PI * b / rate);
        const double c = 2.0 * r * std::cos(2.0 * M_PI * f / rate);
        const double y = (1.0 - r) * x + c * y1 - r * r * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Scaled so that the loudest sample reaches `peak`.
std::vector<int16_t> normalised(const std::vector<double> &v, double peak) {
    // The small floor avoids a division by zero, so silence stays silence.
    double loudest = 1e-9;
    for (double x : v)
        loudest = std::max(loudest, std::fabs(x));
    std::vector<int16_t> out(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        out[i] = int16_t(std::lround(v[i] * peak / loudest));
    return out;
}

constexpr double kPeak = 20000.0;

// A tone of a few harmonics with an attack and a decay.
double note(double t, double length, double frequency, int harmonics) {
    if (t < 0.0 || t >= length)
        return 0.0;
    // A 10 ms attack, a decay to about 5% and a 20 ms release; the note starts and ends at zero
    // and so does not click.
    const double envelope = std::min(t / 0.01, 1.0) * std::exp(-3.0 * t / length) * std::min((length - t) / 0.02, 1.0);
    const double vibrato = 1.0 + 0.003 * std::sin(2.0 * M_PI * 5.5 * t);
    double v = 0.0;
    for (int h = 1; h <= harmonics; ++h)
        v += std::sin(2.0 * M_PI * frequency * h * vibrato * t) / h;
    return envelope * v;
}

struct MusicParts {
    double melody, bass, percussion;
};

// The tables hold semitones above 440 Hz and 110 Hz; the -1 is a note just below, not a rest. At
// 1.6 s the step is 6, giving 440 * 2^(4/12) = 554 Hz, and the bar is 1, giving a bass of 110 Hz.
// Both tables repeat after 4 s.
MusicParts music(size_t n, int rate, Noise &noise) {
    static const int kMelody[] = {0, 4, 7, 12, 11, 7, 4, 2, 0, 5, 9, 12, 10, 5, 2, -1};
    static const int kBass[] = {0, 0, 5, 7};
    const double t = double(n) / rate;
    const double beat = 0.25;
    const int step = int(t / beat);
    const double melody = note(t - step * beat, beat, 440.0 * std::pow(2.0, kMelody[step % 16] / 12.0), 6);
    const int bar = int(t / (4 * beat));
    const double bass = note(t - bar * 4 * beat, 4 * beat, 110.0 * std::pow(2.0, kBass[bar % 4] / 12.0), 3);
    const double since = t - step * beat;
    // Noise is drawn only in the first 50 ms of odd steps, where the burst sounds.
    const double percussion = (step % 2 == 1 && since < 0.05) ? noise.next() * std::exp(-since / 0.01) : 0.0;
    return {melody, bass, percussion};
}

}  // namespace

std::vector<int16_t> speechLikeSound(size_t count, int rate, uint32_t seed) {
    std::vector<double> out(count);
    Noise noise(seed);
    Resonator f1, f2, f3, hiss;
    double phase = 0.0, glottal = 0.0;
    for (size_t n = 0; n < count; ++n) {
        const double t = double(n) / rate;
        // Syllables of 0.3 s: 0.2 s voiced, 0.06 s fricative, 0.04 s pause.
        const double within = std::fmod(t, 0.3);
        const int syllable = int(t / 0.3);
        double v = 0.0;
        if (within < 0.2) {
            const double pitch = 120.0 + 40.0 * std::sin(2.0 * M_PI * 0.7 * t) + 15.0 * (syllable % 3);
            // Adding up the phase instead of using t keeps the pulses even while the pitch moves.
            // The remainder over 1 is kept for the next period.
            phase += pitch / rate;
            double pulse = 0.0;
            if (phase >= 1.0) {
                phase -= 1.0;
                pulse = 1.0;
            }
            glottal = 0.9 * glottal + pulse;  // a soft pulse shape
            const double vowel = std::sin(2.0 * M_PI * 2.3 * t + syllable);
            const double envelope = std::sin(M_PI * within / 0.2);
            // Pulses come at pitch / rate per sample, and the 0.9 decay sums each to 1 / (1 - 0.9)
            // = 10.
            double x = glottal - 10.0 * pitch / rate;  // less the pulse train's mean
            x = f1.run(x, 550.0 + 200.0 * vowel, 80.0, rate) * 3.0;
            // The first formant replaces the signal, the next two add their resonance to it. The
            // second moves against the first: 350..750 Hz against 2000..1000 Hz.
            x = x + f2.run(x, 1500.0 - 500.0 * vowel, 120.0, rate) * 0.8;
            x = x + f3.run(x, 2600.0, 160.0, rate) * 0.3;
            v = envelope * x;
        } else if (within < 0.26) {
            const double envelope = std::sin(M_PI * (within - 0.2) / 0.06);
            v = envelope * hiss.run(noise.next(), 0.22 * rate, 0.1 * rate, rate) * 0.4;
        }
        out[n] = v;
    }
    return normalised(out, kPeak);
}

std::vector<int16_t> musicLikeSound(size_t count, int rate, uint32_t seed) {
    std::vector<double> out(count);
    Noise noise(seed);
    for (size_t n = 0; n < count; ++n) {
        const MusicParts p = music(n, rate, noise);
        out[n] = 5.0 * p.melody + 6.0 * p.bass + 2.5 * p.percussion;
    }
    return normalised(out, kPeak);
}

std::vector<int16_t> musicLikeStereo(size_t frames, int rate, uint32_t seed) {
    std::vector<double> out(2 * frames);
    Noise noise(seed);
    for (size_t n = 0; n < frames; ++n) {
        const MusicParts p = music(n, rate, noise);
        out[2 * n] = 6.0 * p.melody + 3.0 * p.bass + 0.8 * p.percussion;
        out[2 * n + 1] = 2.5 * p.melody + 7.0 * p.bass + 3.0 * p.percussion;
    }
    // One factor for both channels, so the balance between left and right is kept.
    return normalised(out, kPeak);
}

}  // namespace writers
