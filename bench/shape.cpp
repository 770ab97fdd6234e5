// Whole-shape conversion of screen-sized art: an 8-bit picture to the 5-6-5
// screen and to 8-8-8-8, and 8-8-8-8 art to the front end's 4-4-4-4
// textures, beside a plain copy of the same pixels for scale.
#include "core/core.h"
#include "tools/writers/shapewriter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Lays out a shape in one flat buffer: the format code at offset 0, width and height as 16-bit
// values at 4 and 6, and the pixel data from 16. Bytes 8 to 15 stay zero because the vector starts
// zeroed.
std::vector<uint8_t> picture(uint8_t format) {
    std::vector<uint32_t> px(640 * 480);
    // Only the low 32 bits of the product are kept, so pixel 1 is 0x9E3779B1. For 0x7D the top
    // byte is forced to 0xFF.
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint32_t(i * 2654435761u) | (format == 0x7D ? 0xFF000000u : 0);
    writers::ShapeBlock b = writers::shapeImage(format, 640, 480, px);
    std::vector<uint8_t> out(16 + b.body.size());
    const uint32_t code = format;
    std::memcpy(out.data(), &code, 4);
    const uint16_t size[2] = {640, 480};
    std::memcpy(out.data() + 4, size, 4);
    std::memcpy(out.data() + 16, b.body.data(), b.body.size());
    return out;
}

void convert(benchmark::State &state, uint8_t from, uint8_t to) {
    // The memory system has to be up before convertshape and freemem are used, and is released
    // only after the last shape is freed. The source lives in a vector of its own, which must
    // outlast the loop because shape points into it.
    initmemory(256, 16 << 20);
    const std::vector<uint8_t> src = picture(from);
    const auto *shape = reinterpret_cast<const ShapeHeader *>(src.data());
    for (auto _ : state) {
        ShapeHeader *out = convertshape(shape, to, 1);
        benchmark::DoNotOptimize(out);
        // Freed within the pass, or converted shapes would pile up: one with 32-bit pixels holds
        // 1,228,800 bytes of them.
        freemem(out);
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
    releasememory();
}

void BM_Copy8888(benchmark::State &state) {
    std::vector<uint8_t> a(640 * 480 * 4, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}
void BM_Convert8to565(benchmark::State &s) { convert(s, 0x7B, 0x78); }
void BM_Convert8to8888(benchmark::State &s) { convert(s, 0x7B, 0x7D); }
void BM_Convert8888to4444(benchmark::State &s) { convert(s, 0x7D, 0x6D); }
void BM_Convert565to8888(benchmark::State &s) { convert(s, 0x78, 0x7D); }

BENCHMARK(BM_Copy8888);
BENCHMARK(BM_Convert8to565);
BENCHMARK(BM_Convert8to8888);
BENCHMARK(BM_Convert8888to4444);
BENCHMARK(BM_Convert565to8888);

}  // namespace

BENCHMARK_MAIN();
