// drawshape of a full 640 x 480 16-bit shape onto a 16-bit bitmap, opaque
// and keyed, beside memcpy of the same bytes; in megapixels per second.
#include "core/core.h"

#include "summary.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kWidth = 640, kHeight = 480;
// 640 x 480 x 2 = 614400 bytes of pixels, without the shape's header.
constexpr size_t kBytes = size_t(kWidth) * kHeight * 2;

// A 16-bit shape whose every fourth pixel is the key 0.
std::vector<uint8_t> makeshape() {
    // The pixels start 16 bytes in, after the header.
    std::vector<uint8_t> bytes(16 + kBytes);
    ShapeHeader h{};
    h.code = kShape565;
    h.width = kWidth;
    h.height = kHeight;
    std::memcpy(bytes.data(), &h, sizeof h);
    for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i) {
        // Setting the low bit keeps the other pixels from ever being the key, even after the cut
        // to 16 bits: pixel 2 gives 74 | 1 = 75.
        const uint16_t v = i % 4 ? uint16_t(i * 37 | 1) : 0;
        std::memcpy(bytes.data() + 16 + 2 * i, &v, 2);
    }
    return bytes;
}

// Memory, screen and window are set up once, on the first call, and both drawing benchmarks share
// the window. It is selected again on every call.
WIND *maketarget() {
    static WIND *target = [] {
        initmemory(256, 16 << 20);
        setscreensize(0, 0, 0);
        return newwindow(kWidth, kHeight, 16, 0);
    }();
    selectwindow(target);
    return target;
}

// Counts every pixel of the shape, the keyed ones too, so the three rates compare directly.
void setrate(benchmark::State &state) {
    // Shown with a unit prefix: 1.5G/s is 1500 megapixels per second.
    state.counters["pixels"] =
        benchmark::Counter(double(state.iterations()) * kWidth * kHeight, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void BM_DrawOpaque(benchmark::State &state) {
    maketarget();
    const std::vector<uint8_t> shape = makeshape();
    for (auto _ : state) {
        drawopaque(reinterpret_cast<const ShapeHeader *>(shape.data()), 0, 0);
        benchmark::ClobberMemory();
    }
    setrate(state);
}

void BM_DrawKeyed(benchmark::State &state) {
    maketarget();
    const std::vector<uint8_t> shape = makeshape();
    for (auto _ : state) {
        // A quarter of the shape, 76800 of its 307200 pixels, holds the key.
        drawtransparent(reinterpret_cast<const ShapeHeader *>(shape.data()), 0, 0);
        benchmark::ClobberMemory();
    }
    setrate(state);
}

void BM_Memcpy(benchmark::State &state) {
    const std::vector<uint8_t> from = makeshape();
    std::vector<uint8_t> to(kBytes);
    for (auto _ : state) {
        // Skips the header, so the copy moves just the pixel bytes.
        std::memcpy(to.data(), from.data() + 16, kBytes);
        benchmark::ClobberMemory();
    }
    setrate(state);
}

}  // namespace

BENCHMARK(BM_DrawOpaque);
BENCHMARK(BM_DrawKeyed);
BENCHMARK(BM_Memcpy);
int main(int argc, char **argv) {
    return benchsummary::run(argc, argv, [](const benchsummary::Reporter &r) {
        // The names must match the functions registered above.
        r.compare("BM_DrawOpaque", "BM_Memcpy");
        r.compare("BM_DrawKeyed", "BM_Memcpy");
        r.compare("BM_DrawOpaque", "BM_DrawKeyed");
    });
}
