// Decoding speed of codec 7 and the frame codec, floating-point and integer
// forms, beside the plain PCM conversion and copy of the same sound. Rates
// are of decoded samples; "vs_pcm" is how many times longer a sample takes
// than the 16-bit to float conversion, timed in the same run.
#include "audio/audio.h"
#include "tools/writers/adpcmencoder.h"
#include "tools/writers/frameencoder.h"
#include "tools/writers/soundsignals.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

using Samples = std::vector<int16_t>;
using Bytes = std::vector<uint8_t>;

constexpr int kRate = 22050;
// Four seconds of sound: 4 x 22050 = 88200 frames, so the stereo sound holds 176400 samples.
constexpr size_t kFrames = 4 * kRate;

// Built on the first call and kept. The benchmarks reach it while setting up their buffers, so
// generating the sound stays out of their timed loops.
const Samples &mono() {
    static const Samples sound = writers::musicLikeSound(kFrames, kRate);
    return sound;
}

const Samples &stereo() {
    static const Samples sound = writers::musicLikeStereo(kFrames, kRate);
    return sound;
}

// Seconds per sample of the plain conversion, the unit of "vs_pcm". It is measured once, on the
// first call, over 200 x 88200 = 17640000 samples, and every later report divides by that same
// figure.
double pcmsecondspersample() {
    static const double seconds = [] {
        std::vector<float> out(mono().size());
        constexpr int kRounds = 200;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) {
            pcm16tofloat(int(out.size()), mono().data(), out.data());
            // Nothing reads the converted samples, so these two calls keep the optimizer from
            // dropping the work.
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        return took.count() / (double(kRounds) * double(out.size()));
    }();
    return seconds;
}

// samplesPerRound counts the samples of all channels together; a stereo round is 176400. Both the
// rate and the ratio depend on it.
void report(benchmark::State &state, size_t samplesPerRound, double seconds) {
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(samplesPerRound));
    const double perSample = seconds / (double(state.iterations()) * double(samplesPerRound));
    state.counters["vs_pcm"] = perSample / pcmsecondspersample();
}

// Keeps its own clock around the loop because report needs the elapsed seconds as a number. The
// clock stops before report runs, so the first call's baseline measurement is not counted in the
// result.
template <class Body>
void timed(benchmark::State &state, size_t samplesPerRound, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    report(state, samplesPerRound, took.count());
}

void BM_Pcm16ToFloat(benchmark::State &state) {
    std::vector<float> out(mono().size());
    timed(state, out.size(), [&] { pcm16tofloat(int(out.size()), mono().data(), out.data()); });
}

void BM_Pcm16Copy(benchmark::State &state) {
    Samples out(mono().size());
    timed(state, out.size(), [&] { std::memcpy(out.data(), mono().data(), out.size() * sizeof(int16_t)); });
}

// state.range(0): channels; state.range(1): 1 for the integer form.
void BM_Adpcm(benchmark::State &state) {
    const int channels = int(state.range(0));
    const bool integer = state.range(1) != 0;
    // Indexed by the channel count itself, 1 or 2, hence three slots. The sound is encoded once
    // and shared by the float and integer runs.
    static Bytes coded[3];
    if (coded[channels].empty())
        coded[channels] = writers::adpcmEncode(channels == 1 ? mono().data() : stereo().data(), kFrames, channels);
    // Rounds the frames up to whole blocks of 28, for each channel. 88200 is exactly 3150 blocks,
    // so the rounding adds nothing until kFrames changes.
    const size_t room = (kFrames + 27) / 28 * 28 * size_t(channels);
    std::vector<float> real(room);
    Samples fixed(room);
    // Each round sets up a new decoder at the start of the data, so the setup is part of the
    // measured time. Both output buffers are attached whichever form runs.
    timed(state, kFrames * size_t(channels), [&] {
        AdpcmDecoder d;
        adpcmdecoderinit(coded[channels].data(), coded[channels].size(), &d);
        d.frames = int32_t(kFrames);
        d.out = real.data();
        d.outint = fixed.data();
        adpcmdecode(&d, channels, integer);
        benchmark::DoNotOptimize(d.out);
    });
}

// state.range(0): 1 for half rate; state.range(1): 1 for the integer form.
void BM_FrameCodec(benchmark::State &state) {
    const bool halfRate = state.range(0) != 0;
    const int integer = int(state.range(1));
    static Bytes coded[2];
    if (coded[halfRate].empty()) {
        writers::FrameEncodeOptions options;
        options.halfRate = halfRate;
        coded[halfRate] = writers::frameEncode(mono().data(), kFrames, options);
    }
    const size_t frames = writers::frameCount(kFrames);
    // One decoder serves all rounds and runs; framedecoderinit points it back at the first frame
    // before each round.
    static FrameDecoder d;
    timed(state, frames * FRAME_SAMPLES, [&] {
        framedecoderinit(coded[halfRate].data(), coded[halfRate].size(), &d);
        for (size_t f = 0; f < frames; ++f) {
            framedecode(&d, integer);
            benchmark::DoNotOptimize(frameoutput(&d)[0]);
        }
    });
}

BENCHMARK(BM_Pcm16ToFloat);
BENCHMARK(BM_Pcm16Copy);
// Four runs: one and two channels, each in float and integer form.
BENCHMARK(BM_Adpcm)->ArgNames({"channels", "int"})->ArgsProduct({{1, 2}, {0, 1}});
BENCHMARK(BM_FrameCodec)->ArgNames({"half", "int"})->ArgsProduct({{0, 1}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
