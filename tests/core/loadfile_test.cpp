/*
 * Loads files through the real loaders into memory blocks and compares the bytes, flags and names
 * that come back. Test files come from put() in the fixture's directory, and both block loaders go
 * through the same steps by way of a table. A loader may answer from a purgeable block of the same
 * name instead of the file, and a hook gets the last word on its result. After failures and
 * refusals the tests look for leaks by comparing the largest free span and probing the next file
 * handle.
 */
#include "filefixture.h"
#include "tools/writers/compress.h"
#include "tools/writers/packwriter.h"

#include <cstring>
#include <filesystem>
#include <functional>

namespace {

using Bytes = std::vector<uint8_t>;

class Loaders : public FileFixture {
protected:
    // Copies the payload out, so the result stays valid after the block is freed.
    static Bytes bytesof(const MemBlock *b) {
        auto *p = static_cast<const uint8_t *>(hdrdata(b));
        return Bytes(p, p + hdrsize(b));
    }
    // A purgeable block left over from an earlier load of the same name.
    static MemBlock *held(const char *name, const Bytes &bytes) {
        // Nobody frees this block directly: the next load of the same name is expected to take it
        // over.
        MemBlock *b = allocblock(name, int32_t(bytes.size()), MEM_PURGEABLE);
        if (b)
            std::memcpy(b->data, bytes.data(), bytes.size());
        return b;
    }
    // Handle -1 is what createfile gives while no other file is open, so a different number means
    // a loader kept its own handle.
    static void expectNextHandleIsFirstSlot() {
        WinFileHandle h = 0;
        ASSERT_EQ(createfile("probe.tmp", &h, nullptr, nullptr), 1);
        EXPECT_EQ(h, -1) << "a loader left a file open";
        closefile(h);
    }
};

using BlockLoader = MemBlock *(*)(const char *, uint32_t);
// Both loaders share one signature, so a test looping over this table holds them to the same
// contract.
const BlockLoader kBlockLoaders[] = {loadfileblock, loadfileunpackblock};

TEST_F(Loaders, WholeFileIntoABlockNamedAfterTheFilePart) {
    std::filesystem::create_directories(dir_.file("gamedata/cars"));
    const Bytes data = ramp(10000, 5);
    put("gamedata/cars/longcarname.viv", data);
    for (BlockLoader load : kBlockLoaders) {
        // The flags must reach the block unchanged, which is why the check below is for equality
        // and not for a single bit.
        for (uint32_t flags : {0u, MEM_FROMTOP}) {
            MemBlock *b = load(".\\gamedata\\cars\\longcarname.viv", flags);
            ASSERT_NE(b, nullptr);
            // The name field is read as exactly 12 characters, not as a terminated string:
            // "longcarname.viv" loses its directories and then everything after the dot.
            EXPECT_EQ(std::string(b->name, 12), "longcarname.");
            EXPECT_EQ(b->requested, 10000);
            EXPECT_EQ(b->flags, flags);
            EXPECT_EQ(bytesof(b), data);
            freeblock(b);
        }
    }
    // The pointer loaders return the data address and not the header, so their result goes to
    // freemem rather than freeblock. The path uses forward slashes here and backslashes above;
    // both must work.
    void *p = loadfile("gamedata/cars/longcarname.viv", 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, data.data(), data.size()), 0);
    freemem(p);
    p = loadfileunpackptr("gamedata/cars/longcarname.viv", 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(blocksize(p), 10000);
    freemem(p);
    expectNextHandleIsFirstSlot();
}

TEST_F(Loaders, MissingOrEmptyFilesGiveNoBlock) {
    put("empty.dat", {});
    // Measured after the file is written and before any load, so a block allocated for a failed
    // load and not given back can show up as a smaller span.
    const int32_t freeBefore = largestfree();
    for (const char *name : {"missing.dat", "empty.dat"}) {
        for (BlockLoader load : kBlockLoaders)
            EXPECT_EQ(load(name, 0), nullptr) << name;
        uint8_t buffer[4];
        EXPECT_EQ(loadfileto(name, buffer, sizeof buffer), nullptr) << name;
    }
    EXPECT_EQ(largestfree(), freeBefore);
    expectNextHandleIsFirstSlot();
}

TEST_F(Loaders, AHeldBlockIsTakenBackWithoutReadingTheFile) {
    // No file exists: only the held block can answer.
    const Bytes kept = ramp(300, 40);
    for (BlockLoader load : kBlockLoaders) {
        ASSERT_NE(held("track01.trk", kept), nullptr);
        // The directories differ from the held name on purpose: the match is made on the file part
        // alone.
        MemBlock *b = load("gamedata\\tracks\\track01.trk", 0);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(bytesof(b), kept);
        // Taking the block back must clear the purgeable flag, since the caller now owns it.
        EXPECT_EQ(b->flags & MEM_PURGEABLE, 0u);
        EXPECT_EQ(claimnamedblock("track01.trk"), nullptr);  // it is no longer held
        freeblock(b);
    }
    // Only the first 12 characters name a block.
    ASSERT_NE(held("abcdefghijkl", kept), nullptr);
    // The 16-character name is cut to "abcdefghijkl" before the lookup and so finds the held
    // block.
    MemBlock *b = loadfileblock("x\\abcdefghijklmnop", 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(bytesof(b), kept);
    freeblock(b);
}

TEST_F(Loaders, PackedFilesAreUnpackedPlainOnesCopied) {
    // Small repeating values from 0 to 14 give every packing method something to work on. Byte 20,
    // for example, is (20 / 7) % 13 + 20 % 3 = 2 + 2 = 4.
    Bytes data(20000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t((i / 7) % 13 + (i % 3));
    for (uint8_t method : {PACK_LZ, PACK_HUFF, PACK_HUFFSUM, PACK_PAIRS, PACK_RLE}) {
        SCOPED_TRACE(int(method));
        Bytes packed = writers::packWith(method, data);
        put("p.dat", packed);
        MemBlock *b = loadfileunpackblock("p.dat", 0);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(bytesof(b), data);
        freeblock(b);
        // The plain loader hands the packed bytes back as they are.
        b = loadfileblock("p.dat", 0);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(bytesof(b), packed);
        freeblock(b);
    }
    expectNextHandleIsFirstSlot();
}

TEST_F(Loaders, DamagedPackedDataLoadsNothing) {
    Bytes packed = writers::packWith(PACK_LZ, ramp(5000));
    // Cutting the stream in half makes unpacking fail after the file itself was opened and read,
    // so the output block and the handle must both be released on that path.
    packed.resize(packed.size() / 2);
    put("p.dat", packed);
    const int32_t freeBefore = largestfree();
    EXPECT_EQ(loadfileunpackblock("p.dat", 0), nullptr);
    EXPECT_EQ(largestfree(), freeBefore);
    expectNextHandleIsFirstSlot();
}

// One recorded call. The header is kept only to compare its address, which the test does before
// freeing the blocks.
struct HookCall {
    MemBlock *header;
    std::string name;
    uint32_t flags;
};
std::vector<HookCall> g_hookCalls;
bool g_hookRefuses = false;

MemBlock *recordingHook(MemBlock *header, const char *name, uint32_t flags) {
    g_hookCalls.push_back({header, name, flags});
    // A hook that refuses a block must free it itself, because the loader just passes on the null
    // it gets. Failed loads also arrive here, with a null header that must not be freed.
    if (g_hookRefuses && header) {
        freeblock(header);
        return nullptr;
    }
    return header;
}

TEST_F(Loaders, TheCheckHookSeesEveryLoadAndDecidesTheResult) {
    put("a.dat", ramp(50));
    Loadfile_gCheckHook = recordingHook;
    for (BlockLoader load : kBlockLoaders) {
        g_hookCalls.clear();
        g_hookRefuses = false;
        MemBlock *b = load("a.dat", MEM_FROMTOP);
        MemBlock *none = load("missing.dat", 0);
        // No h.dat exists on disk, so the third hook call proves that held blocks are checked as
        // well.
        held("h.dat", ramp(4));
        MemBlock *claimed = load("h.dat", 0);
        ASSERT_EQ(g_hookCalls.size(), 3u);
        EXPECT_EQ(g_hookCalls[0].header, b);
        EXPECT_EQ(g_hookCalls[0].name, "a.dat");
        EXPECT_EQ(g_hookCalls[0].flags, MEM_FROMTOP);
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(g_hookCalls[1].header, nullptr);
        EXPECT_EQ(g_hookCalls[1].name, "missing.dat");
        EXPECT_EQ(g_hookCalls[2].header, claimed);
        freeblock(b);
        freeblock(claimed);

        g_hookRefuses = true;
        // Taken once both blocks above are freed, so only the refused load can change it.
        const int32_t freeBefore = largestfree();
        EXPECT_EQ(load("a.dat", 0), nullptr);
        EXPECT_EQ(largestfree(), freeBefore);
    }
    g_hookCalls.clear();
}

TEST_F(Loaders, TheTrailerCheckStripsGoodTrailersAndRefusesDamagedFiles) {
    installcrchook();
    EXPECT_EQ(Loadfile_gCheckHook, crchook);
    const Bytes data = ramp(3000, 1);
    Bytes good = data;
    writers::appendCrcf(good);
    Bytes bad = good;
    // One flipped bit in the data leaves the trailer in place but no longer matching, so the file
    // is refused. A file without a trailer, such as plain.dat, has nothing to check and loads as
    // it is.
    bad[100] ^= 0x40;
    put("good.dat", good);
    put("bad.dat", bad);
    // The trailer is packed along with the data, so it can only be checked and stripped after
    // unpacking.
    put("packed.dat", writers::packWith(PACK_LZ, good));
    put("plain.dat", data);
    const struct {
        BlockLoader load;
        const char *name;
        bool loads;
    } cases[] = {
        {loadfileblock, "good.dat", true},       {loadfileblock, "bad.dat", false},
        {loadfileblock, "plain.dat", true},      {loadfileunpackblock, "good.dat", true},
        {loadfileunpackblock, "bad.dat", false}, {loadfileunpackblock, "packed.dat", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MemBlock *b = c.load(c.name, 0);
        if (!c.loads) {
            EXPECT_EQ(b, nullptr);
            continue;
        }
        ASSERT_NE(b, nullptr);
        // Every successful load must equal the data without its trailer, in length too.
        EXPECT_EQ(bytesof(b), data);
        freeblock(b);
    }
}

std::vector<int32_t> g_progressCalls;
// Records the announced time and reports the load as done from inside the hook itself.
void readyAtOnce(int32_t ms) {
    g_progressCalls.push_back(ms);
    loaddone();
}

// About 450 bytes a millisecond on top of a fixed cost; none for the mapped
// loader or a held block.
TEST_F(Loaders, LongReadsAnnounceTheirExpectedTimeToTheLoadHook) {
    put("a.dat", ramp(45000));
    ASSERT_NE(Timer_gRate.load(), 0);  // the hook runs only while the tick timer has a rate
    setloadhook(readyAtOnce);
    // 45000 bytes at 450 a millisecond add 100 to the fixed cost: 200 becomes 300 for the block
    // loader, 400 becomes 500 for the buffer loader. The fixed cost is announced first, even for a
    // missing file, which therefore gives 200 alone.
    const struct {
        std::function<void()> load;
        std::vector<int32_t> calls;
    } cases[] = {
        {[] { freeblock(loadfileblock("a.dat", 0)); }, {200, 300}},
        {[] { freeblock(loadfileunpackblock("a.dat", 0)); }, {}},
        {[] { EXPECT_EQ(loadfileblock("missing.dat", 0), nullptr); }, {200}},
        {[] {
             std::vector<uint8_t> buffer(45000);
             EXPECT_NE(loadfileto("a.dat", buffer.data(), 45000), nullptr);
         },
         {400, 500}},
        {[] {
             // The one-byte held block answers in place of the 45000-byte file, so no time is
             // announced.
             held("a.dat", {1});
             freemem(loadfile("a.dat", 0));
         },
         {}},
    };
    for (const auto &c : cases) {
        g_progressCalls.clear();
        c.load();
        EXPECT_EQ(g_progressCalls, c.calls);
    }
    setloadhook(nullptr);
}

TEST_F(Loaders, LoadIntoABufferNeverWritesPastItsCapacity) {
    put("ten.dat", ramp(10, 1));
    uint8_t buffer[16];
    std::memset(buffer, 0xEE, sizeof buffer);
    // A file one byte too large is refused whole, not cut short: the buffer keeps its filler.
    EXPECT_EQ(loadfileto("ten.dat", buffer, 9), nullptr);
    EXPECT_EQ(Bytes(buffer, buffer + 16), Bytes(16, 0xEE));
    EXPECT_EQ(loadfiletoa("ten.dat", buffer, 10), buffer);
    // The eleventh byte shows that a load of exactly the capacity stops there.
    EXPECT_EQ(Bytes(buffer, buffer + 11), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xEE}));

    // A held block is copied and freed; one too large is freed too.
    std::memset(buffer, 0xEE, sizeof buffer);
    held("h.dat", {7, 8, 9});
    EXPECT_EQ(loadfiletob("h.dat", buffer, 3), buffer);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{7, 8, 9, 0xEE}));
    EXPECT_EQ(claimnamedblock("h.dat"), nullptr);
    // Taken before the held block is allocated, so it matches afterwards only if the refused block
    // was freed.
    const int32_t freeBefore = largestfree();
    held("big.dat", ramp(64));
    EXPECT_EQ(loadfileto("big.dat", buffer, 16), nullptr);
    // Byte 3 lies just past the three bytes copied earlier, so any part of the large block written
    // here would show.
    EXPECT_EQ(buffer[3], 0xEE);
    EXPECT_EQ(largestfree(), freeBefore);
    expectNextHandleIsFirstSlot();
}

}  // namespace
