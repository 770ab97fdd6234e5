// The mixer's cost: one 256-frame block of 16 looped voices of mixed
// layouts, pitches, gains and qualities with the reverb running, on the
// floating-point and on the integer path. core_share is the share of one
// core that mixing in real time at 22050 Hz takes (aim: 0.005 at most).
// Prints both shares and their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "tools/writers/soundbank.h"

namespace {

void noend(int32_t) {}

// One second of a sound in the layout, a little different for each voice.
std::vector<uint8_t> sound(int32_t layout, int32_t voice) {
    const int32_t frames = 22050;
    const int32_t channels = layoutchannels(layout);
    std::vector<int16_t> wide;
    std::vector<int8_t> narrow;
    for (int32_t i = 0; i < frames * channels; ++i) {
        const int32_t v = ((i * (37 + voice * 11)) % 4000) - 2000;
        wide.push_back(static_cast<int16_t>(v * 8));
        narrow.push_back(static_cast<int8_t>(v / 16));
    }
    return layoutbits(layout) == 16 ? writers::pcm16(wide) : writers::pcm8(narrow);
}

struct Voices {
    std::vector<std::vector<uint8_t>> data;
};

// 16 voices: all four layouts, steps from 0.5 to about 2.0 (some at 1.0),
// assorted gains, every third voice at the high quality level, all sending
// to the reverb.
Voices startvoices(MixPath path) {
    mixselectpath(path);
    mixstart(0x808, noend);
    mixsetreverb(22050);
    Voices v;
    const int32_t layouts[4] = {kLayout8Mono, kLayout8Stereo, kLayout16Mono, kLayout16Stereo};
    for (int32_t c = 0; c < kMixChannels; ++c) {
        const int32_t layout = layouts[c % 4];
        v.data.push_back(sound(layout, c));
        const std::vector<uint8_t> &d = v.data.back();
        const int32_t frames = 22050;
        const int32_t step = c % 5 == 0 ? 0x10000 : 0x8000 + c * 0x1600;
        mixstartchannel(c, layout, 0, 1, d.data(), static_cast<int32_t>(d.size()), frames, 0, frames - 1, 40 + c * 5,
                        120 - c * 4, step, c % 3 == 0 ? 50 : 0, 64);
    }
    return v;
}

void mixblocks(benchmark::State &state, MixPath path) {
    const Voices voices = startvoices(path);
    std::vector<int16_t> block(2 * kMixBlockFrames);
    for (auto _ : state) {
        mixfill(block.data(), kMixBlockFrames);
        benchmark::DoNotOptimize(block.data());
    }
    // The audio one block holds, per second spent mixing, inverted: the
    // seconds of one core each second of sound takes.
    state.counters["core_share"] =
        benchmark::Counter(static_cast<double>(kMixBlockFrames) / 22050.0,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    for (int32_t c = 0; c < kMixChannels; ++c)
        mixstopchannel(c);
}

void BM_MixBlockFloat(benchmark::State &state) { mixblocks(state, MixPath::Float); }
void BM_MixBlockInt(benchmark::State &state) { mixblocks(state, MixPath::Integer); }
BENCHMARK(BM_MixBlockFloat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixBlockInt)->Unit(benchmark::kMicrosecond);

// Console output, keeping each run's core share for the summary.
class ShareReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> shares;
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto it = run.counters.find("core_share");
            if (it != run.counters.end())
                shares[run.run_name.function_name] = it->second;
        }
    }
};

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    ShareReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double f = reporter.shares["BM_MixBlockFloat"];
    const double i = reporter.shares["BM_MixBlockInt"];
    if (f > 0 && i > 0) {
        std::printf("floating-point path: %.5f of a core (aim 0.005)\n", f);
        std::printf("integer path:        %.5f of a core (aim 0.005)\n", i);
        std::printf("ratio float / int:   %.2f\n", f / i);
    }
    benchmark::Shutdown();
    return 0;
}
