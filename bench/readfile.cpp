// Reading a 64 MB file through the file table against a plain read() loop
// over the same file (both from the page cache once the first pass is done).
// A file opened for reading moves in chunks of 4096 bytes, so the plain loop
// is timed with that chunk (the layer's own cost) and with 64 KB chunks.
#include "core/core.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kFileSize = 64 << 20;

std::string g_path;
std::vector<uint8_t> g_buffer(kFileSize);
// Mean seconds per whole-file read of each way, for the closing comparison.
double g_seconds[3];

using Clock = std::chrono::steady_clock;

template <typename Read>
void timed(benchmark::State &state, int which, Read read) {
    double total = 0;
    int64_t passes = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        int64_t got = read();
        total += std::chrono::duration<double>(Clock::now() - start).count();
        ++passes;
        if (got != kFileSize)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(g_buffer.data());
    }
    state.SetBytesProcessed(passes * kFileSize);
    g_seconds[which] = passes ? total / double(passes) : 0;
    state.counters["ms_per_file"] = g_seconds[which] * 1000;
}

void BM_Readwinfile(benchmark::State &state) {
    WinFileHandle handle = 0;
    if (!openfile(g_path.c_str(), &handle, nullptr, nullptr)) {
        state.SkipWithError("cannot open");
        return;
    }
    timed(state, 0, [&] {
        seekwinfile(handle, 0);
        return int64_t(readwinfile(handle, g_buffer.data(), kFileSize));
    });
    closewinfile(handle);
}
BENCHMARK(BM_Readwinfile)->Unit(benchmark::kMillisecond);

void BM_PlainReadLoop(benchmark::State &state) {
    int fd = open(g_path.c_str(), O_RDONLY);
    if (fd < 0) {
        state.SkipWithError("cannot open");
        return;
    }
    const size_t chunk = size_t(state.range(0));
    timed(state, chunk == WINFILE_MIN_CHUNK ? 1 : 2, [&] {
        lseek(fd, 0, SEEK_SET);
        int64_t total = 0;
        while (total < kFileSize) {
            ssize_t got = read(fd, g_buffer.data() + total, std::min(chunk, size_t(kFileSize - total)));
            if (got <= 0)
                break;
            total += got;
        }
        return total;
    });
    close(fd);
}
BENCHMARK(BM_PlainReadLoop)->Arg(WINFILE_MIN_CHUNK)->Arg(64 << 10)->Unit(benchmark::kMillisecond);

bool makefile() {
    char name[] = "/tmp/tarvex-readfile-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0)
        return false;
    g_path = name;
    for (int32_t i = 0; i < kFileSize; ++i)
        g_buffer[size_t(i)] = uint8_t(i * 7 + (i >> 12));
    bool ok = write(fd, g_buffer.data(), kFileSize) == kFileSize;
    close(fd);
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (initmemory(1024, 16 << 20) <= 0 || !makefile()) {
        std::fprintf(stderr, "cannot set up the benchmark\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    unlink(g_path.c_str());
    for (int plain : {1, 2})
        if (g_seconds[0] > 0 && g_seconds[plain] > 0)
            std::printf("readwinfile %.2f ms, read loop with %s chunks %.2f ms per 64 MB file: ratio %.2f\n",
                        g_seconds[0] * 1000, plain == 1 ? "4 KB" : "64 KB", g_seconds[plain] * 1000,
                        g_seconds[0] / g_seconds[plain]);
    return 0;
}
