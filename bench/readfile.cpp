// Reading a 64 MB file through the file table against a plain read() loop
// over the same file (both from the page cache once the first pass is done).
// A file opened for reading moves in chunks of 4096 bytes, so the plain loop
// is timed with that chunk (the layer's own cost) and with 64 KB chunks.
#include "core/core.h"

#include "summary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The value is 67,108,864, which fits int32_t, and i * 7 in makefile still does as well (at most
// 469,762,041).
constexpr int32_t kFileSize = 64 << 20;

std::string g_path;
// Shared by the whole program: makefile fills it and writes it out as the test file, then both
// benchmarks read the file back into it, so no pass allocates.
std::vector<uint8_t> g_buffer(kFileSize);

// read must fetch the whole file from its start and return the number of bytes it got; any other
// count than kFileSize marks the benchmark as failed.
template <typename Read>
void timed(benchmark::State &state, Read read) {
    for (auto _ : state) {
        if (read() != kFileSize)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(g_buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_Readwinfile(benchmark::State &state) {
    WinFileHandle handle = 0;
    if (!openfile(g_path.c_str(), &handle, nullptr, nullptr)) {
        state.SkipWithError("cannot open");
        return;
    }
    timed(state, [&] {
        // Each pass leaves the position at the end of the file, so without this seek the next one
        // would find nothing to read.
        seekwinfile(handle, 0);
        return int64_t(readwinfile(handle, g_buffer.data(), kFileSize));
    });
    closewinfile(handle);
}
BENCHMARK(BM_Readwinfile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainReadLoop(benchmark::State &state) {
    int fd = open(g_path.c_str(), O_RDONLY);
    if (fd < 0) {
        state.SkipWithError("cannot open");
        return;
    }
    const size_t chunk = size_t(state.range(0));
    timed(state, [&] {
        lseek(fd, 0, SEEK_SET);
        int64_t total = 0;
        while (total < kFileSize) {
            // The request is capped at what is left, so a read can't run past g_buffer. With full
            // reads, 64 KB chunks take 1024 calls for a pass. An error or an early end leaves
            // total short, which timed reports.
            ssize_t got = read(fd, g_buffer.data() + total, std::min(chunk, size_t(kFileSize - total)));
            if (got <= 0)
                break;
            total += got;
        }
        return total;
    });
    close(fd);
}
BENCHMARK(BM_PlainReadLoop)->Arg(WINFILE_MIN_CHUNK)->Arg(64 << 10)->Unit(benchmark::kMillisecond)->UseRealTime();

bool makefile() {
    char name[] = "/tmp/tarvex-readfile-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0)
        return false;
    g_path = name;
    // The low byte of i * 7 repeats every 256 bytes, and i >> 12 shifts that pattern by one for
    // each 4096-byte block: byte 0 is 0 and byte 4096 is 1.
    for (int32_t i = 0; i < kFileSize; ++i)
        g_buffer[size_t(i)] = uint8_t(i * 7 + (i >> 12));
    bool ok = write(fd, g_buffer.data(), kFileSize) == kFileSize;
    close(fd);
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (initmemory(1024, 16 << 20) <= 0 || !makefile()) {
        std::fprintf(stderr, "cannot set up the benchmark\n");
        return 1;
    }
    benchsummary::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The benchmarks open the file by its path, so it can only be removed once they have all run.
    unlink(g_path.c_str());
    const double layer = reporter.seconds("BM_Readwinfile");
    for (int32_t chunk : {int32_t(WINFILE_MIN_CHUNK), int32_t(64 << 10)}) {
        // The reporter's key is the function and its arguments without the real-time suffix, hence
        // "BM_PlainReadLoop/65536" for 64 KB chunks. A benchmark left out by a filter gives 0 and
        // its line is dropped.
        const double plain = reporter.seconds("BM_PlainReadLoop/" + std::to_string(chunk));
        if (layer > 0 && plain > 0)
            reporter.print("readwinfile %.2f ms, read loop with %d KB chunks %.2f ms per 64 MB file: ratio %.2f\n",
                           layer * 1000, chunk >> 10, plain * 1000, layer / plain);
    }
    return 0;
}
