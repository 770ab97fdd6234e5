/*
 * Renders each section of the piece as a sum of notes and returns 16-bit samples. A section
 * function makes its own Canvas, the instrument functions add notes to it through Canvas::add,
 * which asks a small function for the signal frame by frame, and finish limits and interleaves the
 * sum. Drum calls have to keep their order, because the hits of a section draw from one Noise.
 * Sections share only constant data, so racingMusic can hand them to parallelFor and get the same
 * samples whichever ends first. showroomSound reuses the pad and the kick but mixes down to mono
 * itself.
 */
#include "tools/writers/racingmusic.h"

#include <algorithm>
#include <cmath>

#include "tools/writers/parallel.h"

namespace writers {

namespace {

constexpr double kPi = 3.14159265358979323846;
// At 22,050 Hz a beat is 9,450 frames and a bar 37,800, both whole numbers, so sections of whole
// bars can be joined without drifting off the beat.
constexpr double kBeat = 60.0 / 140.0;  // seconds
constexpr double kBar = 4 * kBeat;

// Equal temperament around note 69 = 440 Hz: note 40 gives 440 * 2^(-29/12), about 82.4 Hz.
double midihz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A stereo buffer of one section, drawn into note by note.
struct Canvas {
    // left has to stand before right: members are initialised in this order, and right takes its
    // size from left.
    std::vector<float> left, right;
    explicit Canvas(double seconds) : left(static_cast<size_t>(seconds * kMusicRate + 0.5)), right(left.size()) {}
    size_t frames() const { return left.size(); }
    // Adds the signal f(t since start) from `start` for `length` seconds at
    // pan -1 (left) .. 1 (right).
    template <typename F>
    void add(double start, double length, double pan, F f) {
        // A start between two frames rounds down, so the first t can be negative by less than a
        // frame: 0.012 s is frame 264.6, and drawing begins at 264 with t near -0.00003. A
        // negative start is clamped to frame 0 and enters the signal partway.
        const auto from = static_cast<size_t>(std::max(0.0, start) * kMusicRate);
        // Whatever runs past the end is cut here, which keeps a section at its exact length.
        const size_t to = std::min(frames(), static_cast<size_t>((start + length) * kMusicRate));
        // Equal-power panning: the squares of the two gains add up to 1, so a sound keeps its
        // loudness wherever it stands. The centre gives 0.707 to both sides.
        const double gl = std::sqrt(0.5 * (1.0 - pan)), gr = std::sqrt(0.5 * (1.0 + pan));
        for (size_t i = from; i < to; ++i) {
            // f is called once per frame, in rising order, and one value serves both sides. The
            // filters, phase sums and noise inside the callers' lambdas depend on this: a second
            // call would advance them twice.
            const double v = f(static_cast<double>(i) / kMusicRate - start);
            left[i] += static_cast<float>(v * gl);
            right[i] += static_cast<float>(v * gr);
        }
    }
};

// The noise every percussive sound draws from: a fixed sequence.
struct Noise {
    // An xorshift generator: the state must not be 0, or it would stay 0 for good. Values lie
    // between -1 and 1.
    uint32_t state = 0x2545F491u;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

double frac(double x) { return x - std::floor(x); }

// The polynomial correction that takes the alias out of a step at phase 0.
double polyblep(double p, double dt) {
    // p is the phase in 0..1 and dt the phase step of one frame. Only the frame on either side of
    // the step is corrected: the result goes from 0 up to 1 just before it, jumps to -1 and
    // returns to 0 at p = dt.
    if (p < dt) {
        p /= dt;
        return p + p - p * p - 1.0;
    }
    if (p > 1.0 - dt) {
        p = (p - 1.0) / dt;
        return p * p + p + p + 1.0;
    }
    return 0.0;
}

// A band-limited sawtooth and square at `phase` cycles of a tone of f Hz.
double saw(double phase, double f) {
    // The raw ramp jumps from 1 to -1 at phase 0. Subtracting the correction brings both sides of
    // the jump to 0, so the wave passes through the middle instead of leaping.
    const double p = frac(phase), dt = f / kMusicRate;
    return 0.9 * (2.0 * p - 1.0 - polyblep(p, dt));
}

double square(double phase, double f) {
    const double p = frac(phase), dt = f / kMusicRate;
    // Two steps need correcting: the rise at phase 0 and the fall at 0.5, which the half-cycle
    // shift moves to 0 and the minus sign turns over.
    const double v = (p < 0.5 ? 1.0 : -1.0) + polyblep(p, dt) - polyblep(frac(p + 0.5), dt);
    return 0.63 * v;
}

// Attack-decay-sustain-release over a note of `length` seconds.
double adsr(double t, double length, double a, double d, double s, double r) {
    // t may pass length: the release then scales down whatever value the earlier stages give.
    // Callers must therefore ask Canvas::add for length + r seconds, or the note ends in a click.
    double v = 0.0;
    if (t < a)
        v = t / a;
    else if (t < a + d)
        v = 1.0 - (1.0 - s) * (t - a) / d;
    else
        v = s;
    if (t > length)
        v *= std::max(0.0, 1.0 - (t - length) / r);
    return v;
}

struct Drums {
    // snare, hat and crash advance the shared noise, so adding or moving one of them changes the
    // sound of the later ones; kick leaves it alone.
    Canvas &c;
    Noise noise;
    void kick(double at, double level = 1.0) {
        c.add(at, 0.35, 0.0, [level](double t) {
            // A pitch falling from 135 Hz to 45 Hz, integrated.
            const double phase = 45.0 * t + 90.0 * (1.0 - std::exp(-t * 30.0)) / 30.0;
            return level * 0.9 * std::sin(2 * kPi * phase) * std::exp(-t * 9.0);
        });
    }
    void snare(double at, double level = 1.0) {
        // low follows the noise through a one-pole low-pass, and n - low keeps the bright rest. It
        // is captured by reference, which is fine because add has finished before the method
        // returns.
        double low = 0.0;
        c.add(at, 0.25, 0.1, [this, level, &low](double t) {
            const double n = noise.next();
            low += 0.45 * (n - low);
            const double body = 0.35 * std::sin(2 * kPi * 190.0 * t) * std::exp(-t * 25.0);
            return level * (0.5 * (n - low) * std::exp(-t * 14.0) + body);
        });
    }
    void hat(double at, bool open, double level = 1.0) {
        double last = 0.0;
        const double decay = open ? 9.0 : 55.0;
        c.add(at, open ? 0.35 : 0.08, 0.35, [this, level, decay, &last](double t) {
            // The difference of neighbouring noise values is a simple high-pass, which leaves the
            // hiss. crash subtracts only 0.6 of the last value and so keeps more body.
            const double n = noise.next();
            const double high = n - last;
            last = n;
            return level * 0.22 * high * std::exp(-t * decay);
        });
    }
    void crash(double at) {
        double last = 0.0;
        c.add(at, 1.6, -0.3, [this, &last](double t) {
            const double n = noise.next();
            const double high = n - 0.6 * last;
            last = n;
            return 0.2 * high * std::exp(-t * 2.2);
        });
    }
};

// Drives a sum of detuned saws through a soft clip: the rhythm guitar.
void powerchord(Canvas &c, double at, double length, int root, double pan, double level, bool muted) {
    const double f = midihz(root);
    double low = 0.0;
    const double cut = muted ? 0.12 : 0.3;
    c.add(at, length + 0.08, pan, [=, &low](double t) mutable {
        // 1.4983 is the tempered fifth, 2^(7/12). The factors 1.003 and 0.998 put the fifth and
        // the octave slightly out of tune, so that the voices beat against each other.
        const double f5 = f * 1.4983 * 1.003, f8 = 2 * f * 0.998;
        const double chord = saw(f * t, f) + saw(f5 * t, f5) + 0.6 * saw(f8 * t, f8);
        // The level is applied after the clip, so a quieter chord is as distorted as a loud one.
        // The low-pass then dulls the clipped edges, more strongly when muted.
        const double driven = std::tanh(3.5 * chord);
        low += cut * (driven - low);
        const double env =
            muted ? std::exp(-t * 14.0) * std::min(1.0, t / 0.003) : adsr(t, length, 0.005, 0.3, 0.7, 0.08);
        return level * 0.32 * low * env;
    });
}

void bass(Canvas &c, double at, double length, int note, double level) {
    const double f = midihz(note);
    double low = 0.0;
    c.add(at, length + 0.05, 0.0, [=, &low](double t) mutable {
        // The sine sounds an octave below the note: for note 40 the saw is at 82.4 Hz and the sine
        // at 41.2 Hz.
        const double raw = saw(f * t, f) + 0.5 * std::sin(2 * kPi * f * 0.5 * t);
        low += 0.18 * (raw - low);
        return level * 0.55 * low * adsr(t, length, 0.004, 0.15, 0.75, 0.05);
    });
}

void lead(Canvas &c, double at, double length, int note, double level, double pan) {
    const double f = midihz(note);
    double phase = 0.0;
    c.add(at, length + 0.12, pan, [=, &phase](double t) mutable {
        const double vibrato = t > 0.2 ? 0.006 * std::sin(2 * kPi * 5.5 * t) : 0.0;
        // The vibrato changes the frequency, so the phase is summed frame by frame; f * t would
        // jump when the vibrato sets in. The sum must not be wrapped at 1, because the saw reads
        // it times 1.004 and would jump too.
        phase += f * (1.0 + vibrato) / kMusicRate;
        const double tone = 0.6 * square(phase, f) + 0.4 * saw(phase * 1.004, f);
        return level * 0.2 * tone * adsr(t, length, 0.01, 0.2, 0.8, 0.12);
    });
}

void pluck(Canvas &c, double at, int note, double level, double pan) {
    const double f = midihz(note);
    c.add(at, 0.3, pan, [=](double t) {
        return level * 0.16 * (std::sin(2 * kPi * f * t) + 0.3 * saw(f * t, f)) * std::exp(-t * 12.0);
    });
}

void pad(Canvas &c, double at, double length, int root, double level) {
    // Root, fifth and the minor third an octave up (12 + 3 = 15). Each voice has its own filter
    // state and its own place in the stereo field.
    const int notes[3] = {root, root + 7, root + 15};
    for (int k = 0; k < 3; ++k) {
        const double f = midihz(notes[k]);
        double low = 0.0;
        c.add(at, length + 0.8,
              k == 0   ? -0.5
              : k == 1 ? 0.5
                       : 0.0,
              [=, &low](double t) mutable {
                  const double raw = saw(f * t, f) + saw(f * 1.006 * t, f);
                  low += 0.06 * (raw - low);
                  return level * 0.09 * low * adsr(t, length, 0.6, 0.5, 0.8, 0.8);
              });
    }
}

struct Note {
    // Start and length are in beats from the start of the section, not in seconds.
    double beat, length;
    int note;
};

// The chorus line over C D Em Em C D B B.
const std::vector<Note> &chorusmelody() {
    // The last note ends at beat 32, the end of the eight bars. C++ initialises a function's
    // static only once even when several threads arrive together, so both choruses can ask for it
    // at the same time.
    static const std::vector<Note> m = {
        {0, 1.5, 76}, {1.5, 0.5, 74}, {2, 1, 76},      {3, 1, 79},    {4, 1.5, 78},    {5.5, 0.5, 76},
        {6, 1, 74},   {7, 1, 69},     {8, 1, 71},      {9, 1, 76},    {10, 1, 79},     {11, 1, 83},
        {12, 2, 81},  {14, 1, 79},    {15, 1, 78},     {16, 1.5, 76}, {17.5, 0.5, 74}, {18, 1, 76},
        {19, 1, 79},  {20, 1.5, 81},  {21.5, 0.5, 79}, {22, 1, 78},   {23, 1, 74},     {24, 2, 75},
        {26, 1, 78},  {27, 1, 83},    {28, 1, 81},     {29, 1, 78},   {30, 2, 75},
    };
    return m;
}

// Roots (E2 = 40) of the bars of each progression.
const std::vector<int> kVerse = {40, 40, 36, 38, 40, 40, 36, 38};
// The sections index these by bar without a check, so a list needs as many roots as its section
// has bars: eight here, four for the bridge.
const std::vector<int> kChorus = {36, 38, 40, 40, 36, 38, 35, 35};
const std::vector<int> kBreakdown = {40, 36, 43, 38, 40, 36, 43, 35};
const std::vector<int> kBridge = {45, 45, 47, 47};

// Rock beat for a bar: kick on 1 and 3 (and the and of 3), snare on 2 and 4.
void rockbar(Drums &d, double bar, bool sixteenths, double level) {
    d.kick(bar, level);
    d.kick(bar + 2 * kBeat, level);
    d.kick(bar + 2.5 * kBeat, 0.7 * level);
    d.snare(bar + kBeat, level);
    d.snare(bar + 3 * kBeat, level);
    // Only the eighth-note pattern ends on an open hat; its 0.35 s ring about 0.14 s into the next
    // bar.
    const int hats = sixteenths ? 16 : 8;
    for (int h = 0; h < hats; ++h)
        d.hat(bar + h * kBar / hats, !sixteenths && h == 7, (h % 2 ? 0.6 : 1.0) * level);
}

// Palm-muted eighths with the bar's root, accents on the offbeats of 2 and 4.
void chugs(Canvas &c, double bar, int root, double level) {
    for (int e = 0; e < 8; ++e) {
        const bool accent = e == 3 || e == 7;
        // The part is played twice, the right side 12 ms late, so that it sounds like two guitars
        // instead of one in the middle.
        const double at = bar + e * kBeat / 2;
        powerchord(c, at, kBeat / 2, root + 12, -0.6, accent ? level : 0.7 * level, !accent);
        powerchord(c, at + 0.012, kBeat / 2, root + 12, 0.6, accent ? level : 0.7 * level, !accent);
    }
}

void bassline(Canvas &c, double bar, int root, double level) {
    // The seventh eighth, on beat 4, leaps up an octave. A note stops 0.03 s early but has a
    // release of 0.05 s, so neighbours overlap by 0.02 s.
    for (int e = 0; e < 8; ++e)
        bass(c, bar + e * kBeat / 2, kBeat / 2 - 0.03, e == 6 ? root + 12 : root, level);
}

MusicSection finish(const std::string &name, int bars, const Canvas &c) {
    MusicSection s{name, bars, {}};
    // bars must match the length the Canvas was made with; nothing here compares them. tanh stays
    // within 1, so no sum can leave the range of int16_t: a sum of 1.0 gives about 19,800 and 3.0
    // about 25,870.
    s.frames.resize(2 * c.frames());
    for (size_t i = 0; i < c.frames(); ++i) {
        // A soft limiter keeps the peaks in range without hard clipping.
        s.frames[2 * i] = static_cast<int16_t>(std::lround(26000.0 * std::tanh(c.left[i])));
        s.frames[2 * i + 1] = static_cast<int16_t>(std::lround(26000.0 * std::tanh(c.right[i])));
    }
    return s;
}

MusicSection intro() {
    Canvas c(4 * kBar);
    Drums d{c, {}};
    for (int b = 0; b < 4; ++b) {
        const double bar = b * kBar;
        for (int q = 0; q < 4; ++q)
            d.kick(bar + q * kBeat, 0.5 + 0.12 * b);
        for (int h = 0; h < 8; ++h)
            d.hat(bar + h * kBeat / 2, false, 0.4 + 0.15 * b);
        if (b >= 2)
            bassline(c, bar, 40, 0.8);
    }
    // The chord stops 0.1 s before the second one starts, which leaves room for its release of
    // 0.08 s.
    powerchord(c, 0, 2 * kBar - 0.1, 52, -0.5, 0.5, false);
    powerchord(c, 2 * kBar, 2 * kBar - 0.2, 52, 0.5, 0.7, false);
    // A roll of sixteenths fills the last two beats, rising from level 0.4 to 0.96.
    for (int s = 0; s < 8; ++s)
        d.snare(3 * kBar + 2 * kBeat + s * kBeat / 4, 0.4 + 0.08 * s);
    return finish("intro", 4, c);
}

MusicSection verse(bool arpeggios) {
    Canvas c(8 * kBar);
    Drums d{c, {}};
    d.crash(0);
    for (int b = 0; b < 8; ++b) {
        const double bar = b * kBar;
        rockbar(d, bar, false, 0.9);
        chugs(c, bar, kVerse[b], 0.8);
        bassline(c, bar, kVerse[b], 0.9);
        if (arpeggios) {
            const int r = kVerse[b] + 24;
            // The last tone is the third above the octave: minor over E (15), major over C and D
            // (16).
            const int tones[4] = {r, r + 7, r + 12, r + (kVerse[b] == 40 ? 15 : 16)};
            // (s * 3) % 4 runs 0, 3, 2, 1. Over C, where r is 60, the notes are 60, 76, 72, 67,
            // twice, and then twice more an octave higher.
            for (int s = 0; s < 16; ++s)
                pluck(c, bar + s * kBar / 16, tones[(s * 3) % 4] + (s >= 8 ? 12 : 0), 0.8, s % 2 ? 0.4 : -0.4);
        }
    }
    return finish(arpeggios ? "verse2" : "verse", 8, c);
}

MusicSection chorus(bool second) {
    Canvas c(8 * kBar);
    Drums d{c, {}};
    d.crash(0);
    d.crash(4 * kBar);
    for (int b = 0; b < 8; ++b) {
        const double bar = b * kBar;
        rockbar(d, bar, true, 1.0);
        // With the kicks of rockbar these put a kick on all four beats.
        if (second) {
            d.kick(bar + kBeat, 0.8);
            d.kick(bar + 3 * kBeat, 0.8);
        }
        for (int half = 0; half < 2; ++half) {
            const double at = bar + half * 2 * kBeat;
            powerchord(c, at, 2 * kBeat - 0.05, kChorus[b] + 12, -0.7, 0.9, false);
            powerchord(c, at + 0.015, 2 * kBeat - 0.05, kChorus[b] + 12, 0.7, 0.9, false);
        }
        bassline(c, bar, kChorus[b], 1.0);
    }
    for (const Note &n : chorusmelody()) {
        lead(c, n.beat * kBeat, n.length * kBeat - 0.04, n.note, 1.0, 0.1);
        if (second)
            lead(c, n.beat * kBeat + 0.01, n.length * kBeat - 0.04, n.note - 5, 0.6, -0.3);
    }
    return finish(second ? "chorus2" : "chorus", 8, c);
}

MusicSection breakdown() {
    Canvas c(8 * kBar);
    Drums d{c, {}};
    for (int b = 0; b < 8; ++b) {
        const double bar = b * kBar;
        // The release of 0.8 s carries each chord 0.4 s into the next bar, which blends the
        // changes.
        pad(c, bar, kBar - 0.4, kBreakdown[b] + 12, 1.0);
        bass(c, bar, kBar * 0.9, kBreakdown[b], 0.7);
        d.kick(bar, 0.6);
        if (b >= 4)
            d.kick(bar + 2 * kBeat, 0.5);
        for (int h = 0; h < 8; ++h)
            d.hat(bar + h * kBeat / 2, false, 0.35);
        const int r = kBreakdown[b] + 36;
        pluck(c, bar + kBeat, r, 0.6, 0.5);
        pluck(c, bar + 2.5 * kBeat, r + 7, 0.5, -0.5);
    }
    return finish("breakdown", 8, c);
}

MusicSection bridge() {
    Canvas c(4 * kBar);
    Drums d{c, {}};
    Noise riser;
    double low = 0.0;
    c.add(0, 4 * kBar, 0.0, [&](double t) {
        const double rise = t / (4 * kBar);
        // The filter opens with the square of the progress, its factor going from 0.02 to 0.52,
        // while the volume rises evenly: the noise grows brighter as well as louder. It has its
        // own Noise, so the snares don't disturb it.
        low += (0.02 + 0.5 * rise * rise) * (riser.next() - low);
        return 0.25 * rise * low;
    });
    for (int b = 0; b < 4; ++b) {
        const double bar = b * kBar;
        for (int q = 0; q < 4; ++q)
            d.kick(bar + q * kBeat, 0.9);
        const int hits = b < 2 ? 8 : 16;
        for (int s = 0; s < hits; ++s)
            d.snare(bar + s * kBar / hits, 0.35 + 0.15 * b + 0.02 * s);
        powerchord(c, bar, kBar - 0.05, kBridge[b] + 12, -0.6, 0.8, false);
        powerchord(c, bar + 0.015, kBar - 0.05, kBridge[b] + 12, 0.6, 0.8, false);
        bassline(c, bar, kBridge[b], 0.9);
    }
    return finish("bridge", 4, c);
}

}  // namespace

std::vector<MusicSection> racingMusic() {
    using Make = MusicSection (*)();
    static const Make kSections[] =
        {intro,  []() { return verse(false); }, []() { return verse(true); }, []() { return chorus(false); }, breakdown,
         bridge, []() { return chorus(true); }};
    constexpr size_t kCount = sizeof kSections / sizeof kSections[0];
    // Sized beforehand so that each job writes to an element of its own and the vector never grows
    // while jobs run.
    std::vector<MusicSection> sections(kCount);
    parallelFor(kCount, [&sections](size_t i) { sections[i] = kSections[i](); });
    return sections;
}

std::vector<int16_t> showroomSound(double seconds) {
    Canvas c(seconds);
    // The pad's chords change every four seconds; everything is periodic in
    // the length so that the sound loops.
    const int roots[4] = {52, 48, 55, 50};
    // A whole number of chords has to fill the time, so the step is stretched to fit: 30 s give 7
    // chords of about 4.29 s. Less than 4 s still gives one.
    const int changes = std::max(1, static_cast<int>(seconds / 4.0));
    const double step = seconds / changes;
    for (int k = 0; k < changes; ++k)
        pad(c, k * step, step - 0.5, roots[k % 4], 1.4);
    Drums d{c, {}};
    // The half second of room lets the last kick, 0.35 s long, die away before the end.
    for (double t = 0; t + 0.5 <= seconds; t += 1.0)
        d.kick(t, 0.35);
    std::vector<int16_t> out(c.frames());
    // Both sides are summed before the limiter, so the panned voices of the pad survive in mono.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(24000.0 * std::tanh(1.5 * (c.left[i] + c.right[i]))));
    return out;
}

}  // namespace writers
