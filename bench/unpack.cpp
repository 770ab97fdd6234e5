// Throughput of each decoder beside zlib's inflate of the same bytes, and
// memcpy for scale; rates are of unpacked bytes. Three data sets:
//   0  4 MB of game-like synthetic data in one stream;
//   1  the demo data set's files, each packed on its own as the game's files
//      are (packed ones unpacked first), written by the data builder;
//   2  the demo data set's text files alone.
#include "core/core.h"
#include "tools/writers/compress.h"
#include "tools/writers/sampledata.h"

#include "summary.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using DataSet = std::vector<Bytes>;  // streams packed and unpacked one by one

constexpr size_t kSyntheticSize = 4 << 20;
// The numbers are the benchmarks' "set" argument and the index into kSetNames and dataset's
// vector, so the three must keep the same order. kSets is the count.
enum Set { kSynthetic, kDemoFiles, kDemoText, kSets };
const char *const kSetNames[kSets] = {"synthetic", "demo files", "demo text"};
const int kMethods[] = {0x10, 0x30, 0x32, 0x34, 0x46, 0x4A};

Bytes readall(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One other control byte, such as a NUL, makes a file binary, while bytes from 0x80 up pass as
// text. An empty file is not text.
bool istext(const Bytes &b) {
    return !b.empty() &&
           std::all_of(b.begin(), b.end(), [](uint8_t c) { return c == '\t' || c == '\n' || c == '\r' || c >= 0x20; });
}

// Runs the data builder into a fresh folder and takes every file it wrote,
// unpacked when it is packed data, in path order.
DataSet demofiles() {
    char folder[] = "/tmp/tarvex-unpack-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so folder holds the real name from here on.
    if (!mkdtemp(folder))
        throw std::runtime_error("no temporary folder");
    const std::string command = std::string(TARVEX_DATABUILD) + " " + folder + " >/dev/null";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("the data builder failed");
    std::vector<fs::path> paths;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            paths.push_back(entry.path());
    // Directory iteration has no fixed order; sorting keeps the streams in the same order from run
    // to run.
    std::sort(paths.begin(), paths.end());
    DataSet files;
    for (const fs::path &path : paths) {
        Bytes b = readall(path);
        // packedsize is 0 for anything without a known header, and such files are taken as they
        // are. A file is replaced only when unpack yields exactly the size its header states;
        // otherwise its original bytes stay.
        if (const uint32_t size = packedsize(b.data(), b.size())) {
            Bytes out(size);
            if (unpack(b.data(), b.size(), out.data(), out.size()) == size)
                b = std::move(out);
        }
        // Empty files are dropped, so a decoder's return of 0 can't pass for a complete stream in
        // this set.
        if (!b.empty())
            files.push_back(std::move(b));
    }
    fs::remove_all(folder);
    return files;
}

// The first call builds all three sets, whichever is asked for, and that includes running the data
// builder. Later calls return references into the same static vector, which stay valid for the
// rest of the run.
const DataSet &dataset(int set) {
    static const std::vector<DataSet> sets = [] {
        std::vector<DataSet> s(kSets);
        s[kSynthetic] = {writers::gameLikeData(kSyntheticSize, 2024)};
        s[kDemoFiles] = demofiles();
        // The text set is picked from the demo files, so it must be filled after them.
        for (const Bytes &file : s[kDemoFiles])
            if (istext(file))
                s[kDemoText].push_back(file);
        return s;
    }();
    return sets[size_t(set)];
}

size_t totalsize(const DataSet &set) {
    size_t n = 0;
    for (const Bytes &b : set)
        n += b.size();
    return n;
}

// zlib's own format at its default level, for the yardstick.
Bytes deflated(const Bytes &data) {
    // compressBound gives the largest size the result can need; compress2 then overwrites len with
    // the real size, and the buffer is cut down to it.
    uLongf len = compressBound(uLong(data.size()));
    Bytes out(len);
    if (compress2(out.data(), &len, data.data(), uLong(data.size()), 6) != Z_OK)
        throw std::runtime_error("zlib compress failed");
    out.resize(len);
    return out;
}

// Method 0: zlib.
const DataSet &packedwith(int set, int method) {
    // Packed streams are kept for each pair of set and method, so when the library calls a
    // benchmark function again with more iterations nothing is packed twice. A map's elements
    // don't move on insertion, so references returned earlier stay valid.
    static std::map<std::pair<int, int>, DataSet> packed;
    auto it = packed.find({set, method});
    if (it == packed.end()) {
        DataSet streams;
        // Streams are added in dataset's order; rundecoder depends on packed[i] belonging to
        // plain[i].
        for (const Bytes &b : dataset(set))
            streams.push_back(method ? writers::packWith(uint8_t(method), b) : deflated(b));
        it = packed.emplace(std::make_pair(set, method), std::move(streams)).first;
    }
    return it->second;
}

void setrates(benchmark::State &state, const DataSet &plain, const DataSet &packed) {
    const size_t unpacked = totalsize(plain);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(unpacked));
    // Packed over unpacked size, so smaller is better: 1 MB packed from 4 MB gives 0.25, and
    // BM_Memcpy shows 1.
    state.counters["ratio"] = double(totalsize(packed)) / double(unpacked);
}

// Each stream decoded into its own buffer; decode(stream, out) says whether
// it gave the whole stream.
template <typename Decode>
void rundecoder(benchmark::State &state, const DataSet &plain, const DataSet &packed, Decode decode) {
    // The buffers are made before timing starts, each exactly as long as its plain stream.
    // Decoders therefore use out.size() both as the room they have and as the length they must
    // reach.
    std::vector<Bytes> out;
    for (const Bytes &b : plain)
        out.emplace_back(b.size());
    for (auto _ : state) {
        for (size_t i = 0; i < packed.size(); ++i)
            if (!decode(packed[i], out[i])) {
                state.SkipWithError("decoding failed");
                return;
            }
        benchmark::ClobberMemory();
    }
    // The comparison stands outside the timed loop and checks what the last pass left. On a
    // difference no rates are set.
    for (size_t i = 0; i < plain.size(); ++i)
        if (out[i] != plain[i]) {
            state.SkipWithError("decoded bytes differ");
            return;
        }
    setrates(state, plain, packed);
}

void BM_Unpack(benchmark::State &state) {
    const DataSet &plain = dataset(int(state.range(0)));
    rundecoder(state, plain, packedwith(int(state.range(0)), int(state.range(1))), [](const Bytes &in, Bytes &out) {
        return unpack(in.data(), in.size(), out.data(), out.size()) == out.size();
    });
}

void BM_ZlibInflate(benchmark::State &state) {
    const DataSet &plain = dataset(int(state.range(0)));
    rundecoder(state, plain, packedwith(int(state.range(0)), 0), [](const Bytes &in, Bytes &out) {
        // uncompress takes the room available in len and leaves the decoded length there, so it is
        // set afresh for each stream.
        uLongf len = uLongf(out.size());
        return uncompress(out.data(), &len, in.data(), uLong(in.size())) == Z_OK && len == out.size();
    });
}

void BM_Memcpy(benchmark::State &state) {
    const DataSet &plain = dataset(int(state.range(0)));
    // The plain set serves as the packed one too, so the final comparison checks the copy against
    // its own source.
    rundecoder(state, plain, plain, [](const Bytes &in, Bytes &out) {
        uint8_t *to = out.data();
        // Makes the destination pointer opaque to the compiler, which then can't treat the copy as
        // unused.
        benchmark::DoNotOptimize(to);
        std::memcpy(to, in.data(), in.size());
        return true;
    });
}

void sets(benchmark::internal::Benchmark *b) {
    b->ArgName("set");
    for (int set = 0; set < kSets; ++set)
        b->Arg(set);
}

void setsandmethods(benchmark::internal::Benchmark *b) {
    // The argument names become part of the benchmark's name, with values in decimal: method 0x10
    // on set 0 runs as "BM_Unpack/set:0/method:16". main builds the same strings to look figures
    // up, so the two must change together.
    b->ArgNames({"set", "method"});
    for (int set = 0; set < kSets; ++set)
        for (int method : kMethods)
            b->Args({set, method});
}

}  // namespace

BENCHMARK(BM_Memcpy)->Apply(sets);
BENCHMARK(BM_ZlibInflate)->Apply(sets);
BENCHMARK(BM_Unpack)->Apply(setsandmethods);

int main(int argc, char **argv) {
    return benchsummary::run(argc, argv, [](const benchsummary::Reporter &r) {
        for (int set = 0; set < kSets; ++set) {
            const std::string zlib = "BM_ZlibInflate/set:" + std::to_string(set);
            // Without a zlib figure there is nothing to compare with. Skipping here also avoids
            // calling dataset, which would build the sets just for the heading when a filter left
            // them unused.
            if (r.seconds(zlib) <= 0)
                continue;
            r.print("%s: %zu streams, %zu bytes unpacked\n", kSetNames[set], dataset(set).size(),
                    totalsize(dataset(set)));
            for (int method : kMethods)
                r.compare("BM_Unpack/set:" + std::to_string(set) + "/method:" + std::to_string(method), zlib);
        }
    });
}
