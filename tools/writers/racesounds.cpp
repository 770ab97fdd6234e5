// The demo data's race sound banks.
#include "tools/writers/racesounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace writers {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Loops last a whole number of periods of every partial: 0.5 s holds whole
// periods of any multiple of 2 Hz.
constexpr double kLoopSeconds = 0.5;

// Rounds to the nearest multiple of 2 Hz so that a tone closes on itself at the loop's end: 55
// becomes 56, which is 28 periods in half a second.
double even(double hz) { return 2.0 * std::round(hz / 2.0); }

// Turns a one-shot patch into one that loops over the whole sample. loopEnd is the index of the
// last sample, not one past it, so samples must not be empty.
PatlPatch looped(const std::vector<int16_t> &samples, uint8_t bendRange) {
    PatlPatch p = oneshot(samples);
    PatlRegion &r = p.regions[0];
    r.sample.loopStart = 0;
    r.sample.loopEnd = static_cast<int32_t>(samples.size()) - 1;
    r.bendRange = bendRange;
    return p;
}

// A combustion engine at its firing frequency: a buzzy stack of harmonics
// with an uneven beat between cylinders.
std::vector<int16_t> engineTone(double hz, double gain) {
    const double f = even(hz);
    return synthesise(kLoopSeconds, [&](double t) {
        double v = 0;
        // Harmonics of an even frequency are even too, so the whole stack fits the loop. The phase
        // shift of 0.7 per harmonic keeps the peaks from lining up.
        for (int h = 1; h <= 8; ++h)
            v += std::sin(2 * kPi * f * h * t + h * 0.7) / (h * 0.9);
        // A quarter of f need not be even, hence the second rounding: 46 / 4 = 11.5 becomes 12.
        // The beat swings the level between 0.5 and 1.
        const double beat = 0.75 + 0.25 * std::sin(2 * kPi * even(f / 4) * t);
        return gain * 0.3 * v * beat;
    });
}

// Noise through a one-pole low-pass, swelling by an envelope.
template <typename Env>
std::vector<int16_t> noiseBurst(double seconds, double cut, uint32_t seed, Env env) {
    // low carries the filter's state from one sample to the next. A small cut muffles the noise,
    // and 1 would pass it unfiltered.
    double low = 0;
    return synthesise(seconds, [&](double t) {
        low += cut * (noise(seed) - low);
        return 2.0 * low * env(t);
    });
}

std::vector<int16_t> impact(double seconds, double thud, double cut, uint32_t seed) {
    double low = 0;
    return synthesise(seconds, [&](double t) {
        low += cut * (noise(seed) - low);
        // Scaled by the length, so any impact has fallen to exp(-9), about 0.0001, at its end. The
        // thud has a further decay of its own and dies away before the noise.
        const double decay = std::exp(-t * 9.0 / seconds);
        return (0.9 * std::sin(2 * kPi * thud * t) * std::exp(-t * 20) + 2.0 * low) * decay;
    });
}

std::vector<int16_t> beep(double seconds, double hz) {
    return synthesise(seconds, [&](double t) {
        // Ramps over 5 ms at both ends, so the beep starts and stops without a click.
        const double edge = std::fmin(1.0, std::fmin(t, seconds - t) * 200);
        return 0.7 * std::sin(2 * kPi * hz * t) * edge;
    });
}

std::vector<int16_t> sirenTone(double low, double high) {
    // Two tones alternating twice in the loop.
    return synthesise(kLoopSeconds * 2, [&](double t) {
        // Each switch falls on a multiple of 0.25 s, where an even frequency has run a whole
        // number of half periods. Both sines are then at zero, so the change of tone makes no
        // jump.
        const double hz = std::fmod(t, 0.5) < 0.25 ? even(low) : even(high);
        return 0.6 * std::sin(2 * kPi * hz * t) + 0.2 * std::sin(4 * kPi * hz * t);
    });
}

// Stores a patch under its number, growing the bank as needed. Skipped numbers stay as default
// patches: in demoGeneralBank, storing 5 after 1 leaves 2 to 4 that way.
void put(Bank &bank, size_t patch, BankPatch p) {
    if (bank.patches.size() <= patch)
        bank.patches.resize(patch + 1);
    bank.patches[patch] = std::move(p);
}

}  // namespace

Bank demoAmbienceBank(int track) {
    Bank bank;
    uint32_t seed = 1000u + static_cast<uint32_t>(track);
    for (int patch = 0; patch < 7; ++patch) {
        // Patches 0 and 4 are steady two-second loops; the others are one-shots of 0.8 s that
        // swell and fade along half a sine. The same test picks length, envelope and patch kind,
        // so all three must change together.
        const double seconds = patch == 4 || patch == 0 ? kLoopSeconds * 4 : 0.8;
        const double cut = 0.03 + 0.04 * patch;
        std::vector<int16_t> s = noiseBurst(seconds, cut, seed + patch, [&](double t) {
            return patch == 4 || patch == 0 ? 0.6 : std::sin(kPi * t / seconds);
        });
        put(bank, patch, patch == 4 || patch == 0 ? looped(s, 2) : oneshot(s));
    }
    return bank;
}

Bank demoRainBank() {
    Bank bank;
    uint32_t seed = 77;
    for (int patch = 0; patch < 4; ++patch)
        put(bank, patch, oneshot(synthesise(0.05, [&](double t) {
                return (0.5 * noise(seed) + 0.5 * std::sin(2 * kPi * (2000 + 500 * patch) * t)) * std::exp(-t * 80);
            })));
    // The flat envelope keeps the level equal at both ends of the loop.
    put(bank, 4, looped(noiseBurst(kLoopSeconds * 2, 0.5, 9, [](double) { return 0.35; }), 0));
    return bank;
}

// Patch 0 is the same engine at three times the pitch of patch 1: a base of 40 Hz gives 120 and
// 40.
Bank demoEngineBank(double baseHz) {
    Bank bank;
    put(bank, 0, looped(engineTone(baseHz * 3.0, 0.8), 3));
    put(bank, 1, looped(engineTone(baseHz, 1.0), 3));
    put(bank, 2, looped(sirenTone(700, 950), 0));
    return bank;
}

Bank demoOpponentBank(double baseHz) {
    Bank bank;
    put(bank, 0, looped(engineTone(baseHz * 1.6, 1.0), 12));
    put(bank, 1,
        looped(synthesise(kLoopSeconds,
                          [&](double t) {
                              // Both tones are even, so they need no rounding: 210 and 265 periods
                              // fill the loop.
                              return 0.5 * std::sin(2 * kPi * 420 * t) + 0.4 * std::sin(2 * kPi * 530 * t);
                          }),
               6));
    return bank;
}

Bank demoGeneralBank() {
    Bank bank;
    uint32_t seed = 4242;
    // Layer C: road roar and the engine's body, louder with speed.
    std::vector<int16_t> roar = noiseBurst(kLoopSeconds * 2, 0.08, seed, [](double) { return 0.5; });
    const std::vector<int16_t> body = engineTone(120, 0.5);
    // body lasts half as long as roar, so the index wraps and plays it twice; at 120 Hz it holds
    // 60 whole periods and joins up. The sum is an int, clamped so that loud samples do not wrap
    // around in 16 bits.
    for (size_t i = 0; i < roar.size(); ++i)
        roar[i] = static_cast<int16_t>(std::clamp(roar[i] + body[i % body.size()], -32768, 32767));
    put(bank, 0, looped(roar, 4));
    put(bank, 1, looped(engineTone(55, 1.0), 12));  // a heavy vehicle's engine
    put(bank, 5, oneshot(beep(0.35, 880)));  // the wrong-way warning
    put(bank, 10, looped(sirenTone(600, 800), 6));
    put(bank, 11, looped(sirenTone(450, 650), 6));
    put(bank, 29, oneshot(impact(0.25, 70, 0.05, seed + 1)));  // bump
    // Later patches are longer and higher: 30 lasts 0.3 s with a 60 Hz thud, 37 lasts 0.65 s with
    // 144 Hz. Each has its own seed, so their noise differs.
    for (int patch = 30; patch <= 37; ++patch)
        put(bank, static_cast<size_t>(patch),
            oneshot(impact(0.3 + 0.05 * (patch - 30), 60 + 12 * (patch - 30), 0.1 + 0.05 * (patch % 4), seed + patch)));
    for (int patch = 40; patch <= 44; ++patch)
        put(bank, static_cast<size_t>(patch),
            looped(noiseBurst(kLoopSeconds, 0.2 + 0.1 * (patch - 40), seed + patch, [](double) { return 0.5; }), 12));
    return bank;
}

bool writeDemoRaceSounds(const std::string &root) {
    const std::filesystem::path folder = std::filesystem::path(root) / kDemoSoundFolder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return false;
    auto write = [&folder](const std::string &name, const Bank &bank) {
        return writeBank((folder / (name + ".bnk")).string(), bank);
    };
    bool ok = true;
    double hz = 40;
    for (const char *stem : kDemoEngineStems) {
        const Bank engine = demoEngineBank(hz);
        // The plain and "s" files hold the same bank. Once a write fails, ok short-circuits the
        // remaining ones, though the loops still run on.
        ok = ok && write(stem, engine) && write(std::string("s") + stem, engine) &&
             write(std::string("o") + stem, demoOpponentBank(hz));
        hz += 6;
    }
    ok = ok && write("Gen", demoGeneralBank()) && write("rain", demoRainBank());
    // Makes "tramb00" to "tramb08"; the track number also shifts the noise seed.
    for (int track = 0; track < 9; ++track) {
        char name[16];
        std::snprintf(name, sizeof name, "tramb%02d", track);
        ok = ok && write(name, demoAmbienceBank(track));
    }
    return ok;
}

}  // namespace writers
