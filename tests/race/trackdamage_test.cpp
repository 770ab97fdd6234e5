// The demo track's files damaged at random: each is either refused with a
// message or loads, and everything the race then reads stays in bounds
// (the sanitizer build reports any read outside them).
#include "tests/fuzz/trackfuzz.h"
#include "trackfixture.h"

#include "tools/writers/demotracks.h"

#include <cstring>
#include <random>

namespace {

using trackfixture::Bytes;

const writers::TrackFiles &demoFiles() {
    static const writers::TrackFiles files = writers::buildTrack(writers::lakesideParkTrack());
    return files;
}

// A few bytes changed, most of them in the headers and tables at the
// front where a change is most often noticed, sometimes the file cut short.
Bytes damage(const Bytes &file, std::mt19937 &random) {
    Bytes out = file;
    const int changes = 1 + int(random() % 6);
    for (int i = 0; i < changes; ++i) {
        const size_t at = random() % 2 ? random() % std::min<size_t>(out.size(), 4096) : random() % out.size();
        out[at] ^= uint8_t(1 + random() % 255);
    }
    if (random() % 12 == 0)
        out.resize(random() % out.size());
    return out;
}

class DamagedTrack : public trackfixture::TrackTest {
protected:
    struct Outcome {
        int refused = 0, loaded = 0;
    };
    // Loads rounds damaged copies of one of the files (0 .col, 1 .trk, 2 .dis).
    Outcome run(int which, int rounds, uint32_t seed) {
        const writers::TrackFiles &f = demoFiles();
        std::mt19937 random(seed);
        Outcome outcome;
        for (int round = 0; round < rounds; ++round) {
            Bytes col = f.col, trk = f.trk, dis = f.dis;
            Bytes &target = which == 0 ? col : which == 1 ? trk : dis;
            target = damage(target, random);
            TrackCheck check;
            const TrackImages images{col.data(),          int64_t(col.size()), trk.data(),
                                     int64_t(trk.size()), dis.data(),          int64_t(dis.size())};
            if (BWorld_LoadTrackImages(images, check)) {
                ++outcome.loaded;
                trackfuzz::exerciseTrack();
            } else {
                ++outcome.refused;
                EXPECT_GT(std::strlen(check.why), 5u);
            }
            BWorld_UnloadTrack();
        }
        return outcome;
    }
};

TEST_F(DamagedTrack, TheSoundFilesLoadAndReadCleanly) {
    const writers::TrackFiles &f = demoFiles();
    TrackCheck check;
    const TrackImages images{f.col.data(),          int64_t(f.col.size()), f.trk.data(),
                             int64_t(f.trk.size()), f.dis.data(),          int64_t(f.dis.size())};
    ASSERT_TRUE(BWorld_LoadTrackImages(images, check)) << check.why;
    EXPECT_NE(trackfuzz::exerciseTrack(), 0);
}

TEST_F(DamagedTrack, DamagedCollectionsAreRefusedOrReadInBounds) {
    const Outcome o = run(0, 120, 1);
    EXPECT_GT(o.refused, 10);
    EXPECT_GT(o.loaded, 10);
}

TEST_F(DamagedTrack, DamagedStreamsAreRefusedOrReadInBounds) {
    const Outcome o = run(1, 120, 2);
    EXPECT_GT(o.refused, 10);
    EXPECT_GT(o.loaded, 10);
}

TEST_F(DamagedTrack, DamagedDrawDepthsAreRefusedOrReadInBounds) {
    const Outcome o = run(2, 60, 3);
    EXPECT_GT(o.refused, 5);
    EXPECT_GT(o.loaded, 5);
}

}  // namespace
