/*
 * Streams small chunk files through the ring buffers of a primary stream and, in some tests, a
 * secondary one, and checks which packets come out, in what order, and how the end or damage is
 * reported. A test builds chunks, writes them to a file, opens a stream and starts it; the reader
 * then fills the ring while the test polls for packets, copies them and releases them. Several
 * rings are made so small that the reader must stall at a known chunk, which gives the test a
 * fixed point at which to queue commands, close a stream or inspect the ring. Only one primary can
 * be open at a time, so it is kept in the fixture and closed after each test.
 */
#include "filefixture.h"
#include "tools/writers/chunkstream.h"
#include "waituntil.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using writers::StreamChunk;

struct Got {
    std::string tag;  // "END" for the end of the file
    std::vector<uint8_t> data;
};

// The tag is read as four bytes in memory order, not as a number, so it compares directly with the
// text given to chunks().
std::string tagOf(const CdPacket *p) { return std::string(reinterpret_cast<const char *>(&p->tag), 4); }

std::vector<uint8_t> payloadOf(const CdPacket *p) {
    auto *bytes = reinterpret_cast<const uint8_t *>(p + 1);
    // The packet's size counts its own header, so a size of 8 gives an empty payload; anything
    // smaller would put the end before the beginning.
    return std::vector<uint8_t>(bytes, bytes + p->size - sizeof(CdPacket));
}

class CdStreamTest : public FileFixture {
protected:
    // A test that closes the primary itself must set stream_ to null, or it would be closed a
    // second time here.
    void TearDown() override {
        closecdstream(stream_);
        EXPECT_EQ(cdstreamidle(), 1) << "no primary stream is left";
        FileFixture::TearDown();
    }

    // Chunks tagged in turn, each of its own size, with distinct bytes.
    static std::vector<StreamChunk> chunks(const std::vector<std::string> &tags, const std::vector<int> &sizes) {
        std::vector<StreamChunk> out;
        // The second argument to ramp differs per chunk (0, 37, 74 and so on), so data delivered
        // under the wrong tag shows up. There must be at least as many sizes as tags.
        for (size_t i = 0; i < tags.size(); ++i)
            out.push_back({tags[i], ramp(size_t(sizes[i]), uint8_t(i * 37))});
        return out;
    }
    void putStream(const std::string &name, const std::vector<StreamChunk> &c) {
        put(name, writers::chunkStreamBytes(c));
    }

    // Takes packets (releasing each) until the end of the file or a packet
    // tagged stopTag; bounded.
    static std::vector<Got> drain(CdStream *s, const std::string &stopTag = "") {
        std::vector<Got> got;
        waitUntil([&] {
            while (CdPacket *p = cdstreamgetpacket(s)) {
                // The end is a special pointer value and not a packet in the ring, so it is tested
                // before anything is read through p, and it is not released.
                if (p == CDSTREAM_ENDOFFILE) {
                    got.push_back({"END", {}});
                    return true;
                }
                EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(CdPacket), 0u) << "packets stay aligned";
                // Tag and payload are copied before the release, because afterwards the reader may
                // overwrite that part of the ring.
                got.push_back({tagOf(p), payloadOf(p)});
                cdstreamrelease(s, p);
                if (!stopTag.empty() && got.back().tag == stopTag)
                    return true;
            }
            return false;
        });
        return got;
    }
    static void expectChunks(const std::vector<Got> &got, const std::vector<StreamChunk> &want) {
        // A failed ASSERT leaves only this helper, not the calling test; here it keeps the loop
        // from indexing past the end of got.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].tag, want[i].tag) << i;
            EXPECT_EQ(got[i].data, want[i].data) << i;
        }
    }
    // No further packet comes within a while.
    static void expectNothingMore(CdStream *s) {
        platformDelay(30);
        // Null means that nothing is ready, which is different from the end marker, so this also
        // catches an end that is reported twice.
        EXPECT_EQ(cdstreamgetpacket(s), nullptr);
    }

    CdStream *stream_ = nullptr;
};

TEST_F(CdStreamTest, RingsAreRoundedUpToWholePages) {
    // Pages are 4096 bytes: 100000 needs 25 of them, which is 102400, and 8193 is one byte over
    // two pages and so takes three, 12288.
    const struct { int32_t asked, ring; } cases[] = {{100000, 102400}, {4096, 4096}, {1, 4096}, {8193, 12288}};
    for (const auto &c : cases) {
        stream_ = opencdstream(c.asked, 16384, 0);
        ASSERT_NE(stream_, nullptr);
        EXPECT_EQ(stream_->ringsize, c.ring) << c.asked;
        EXPECT_EQ(stream_->ringend - stream_->ringstart, c.ring) << c.asked;
        EXPECT_EQ(opencdstream(c.asked, 16384, 0), nullptr) << "only one primary";
        CdStream *secondary = opensecondarystream(0x53430000, 0xFFFF0000, c.asked, 0);
        ASSERT_NE(secondary, nullptr);
        EXPECT_EQ(secondary->ringsize, c.ring);
        // The primary has to go before the next round, since a second one is refused while it is
        // open.
        closecdstream(stream_);
        stream_ = nullptr;
    }
}

TEST_F(CdStreamTest, DeliversEveryChunkWholeThenTheEndOnce) {
    // Sizes around the 16 KB blocks and 2 KB units, so that chunks and
    // headers straddle block ends.
    auto want = chunks({"AAAA", "BBBB", "CCCC", "DDDD", "EEEE", "FFFF", "GGGG"}, {0, 1, 16376, 16377, 5000, 40000, 7});
    // With the 8-byte header, a payload of 16376 makes a chunk of exactly one 16384-byte block and
    // 16377 makes it one byte longer. The payload of 0 covers a chunk that is only a header.
    putStream("music.str", want);
    stream_ = opencdstream(200000, 16384, 0);
    ASSERT_NE(stream_, nullptr);
    ASSERT_EQ(cdstreamplay(stream_, "music.str"), 1);
    std::vector<Got> got = drain(stream_);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().tag, "END");
    got.pop_back();
    expectChunks(got, want);
    expectNothingMore(stream_);
    EXPECT_EQ(cdstreampending(stream_), 0);
    EXPECT_EQ(cdstreamendcheck(stream_, -1), 1);
    EXPECT_EQ(cdstreamendcheck(stream_, 0), 0);
    // The reader may still be finishing when the end has been taken, so idleness is waited for and
    // not tested at once.
    EXPECT_TRUE(waitUntil([] { return cdstreamidle() == 1; }));
}

TEST_F(CdStreamTest, ChunksAreRoutedToTheSecondaryByTag) {
    auto all = chunks({"SCAU", "VID0", "SCAU", "VID1", "SCXX", "VID2"}, {300, 5000, 301, 5001, 302, 5002});
    putStream("movie.str", all);
    stream_ = opencdstream(524288, 8192, 0);
    ASSERT_NE(stream_, nullptr);
    // 0x53 and 0x43 are 'S' and 'C', and the mask compares only those two characters. So SCAU and
    // SCXX both go to this stream, while the VID chunks stay with the primary.
    CdStream *sound = opensecondarystream(0x53430000, 0xFFFF0000, 262144, 0);
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(cdstreamplay(stream_, "movie.str"), 1);

    // Draining one stream after the other works only because both rings are large enough for all
    // their chunks; with a small sound ring the reader would stall and the pictures would never
    // reach their end.
    std::vector<Got> pictures = drain(stream_);
    std::vector<Got> sounds = drain(sound);
    ASSERT_FALSE(pictures.empty());
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(pictures.back().tag, "END");
    EXPECT_EQ(sounds.back().tag, "END");
    pictures.pop_back();
    sounds.pop_back();
    expectChunks(pictures, {all[1], all[3], all[5]});
    expectChunks(sounds, {all[0], all[2], all[4]});
    expectNothingMore(stream_);
    expectNothingMore(sound);
}

TEST_F(CdStreamTest, APacketThatDoesNotFitBeforeTheRingEndStartsAtTheRingStart) {
    // Packets of 1008 bytes: four fill 4032 of the 4096 bytes.
    auto want = chunks({"P1..", "P2..", "P3..", "P4..", "P5..", "P6.."}, {1000, 1000, 1000, 1000, 1000, 1000});
    putStream("wrap.str", want);
    stream_ = opencdstream(4096, 2048, 0);
    ASSERT_NE(stream_, nullptr);
    ASSERT_EQ(cdstreamplay(stream_, "wrap.str"), 1);
    ASSERT_TRUE(waitUntil([&] { return cdstreamfull(stream_) == 1; })) << "the reader waits for room";
    // The two figures count differently: pending is the payload alone, 4 * 1000, while free also
    // takes off the headers, 4096 - 4 * 1008 = 64.
    EXPECT_EQ(cdstreampending(stream_), 4000);
    EXPECT_EQ(cdstreamfree(stream_), 64);

    std::vector<CdPacket *> taken;
    std::vector<Got> got;
    // Takes one packet without releasing it, so that the test decides when and in what order room
    // is given back.
    auto take = [&] {
        CdPacket *p = nullptr;
        waitUntil([&] { return (p = cdstreamgetpacket(stream_)) != nullptr; });
        if (p != nullptr && p != CDSTREAM_ENDOFFILE) {
            taken.push_back(p);
            got.push_back({tagOf(p), payloadOf(p)});
        }
        return p;
    };
    take();
    take();
    take();  // held: the room is at the ring start, not the whole ring
    // Releasing P1 and P2 frees 2016 bytes at the ring start, enough for P5, while P3 still
    // occupies the middle.
    cdstreamrelease(stream_, taken[0]);
    cdstreamrelease(stream_, taken[1]);
    take();
    // P4 goes back before P3, so releases out of order are covered too.
    cdstreamrelease(stream_, taken[3]);
    CdPacket *fifth = take();
    ASSERT_EQ(reinterpret_cast<uint8_t *>(fifth), stream_->ringstart);
    // P5 would have begun at offset 4032, but only 64 bytes are left there. A wrap marker fills
    // that place and tells the ring to go on from its start.
    EXPECT_EQ(reinterpret_cast<CdPacket *>(stream_->ringstart + 4 * 1008)->tag, CDPACKET_WRAP);
    cdstreamrelease(stream_, taken[2]);
    cdstreamrelease(stream_, fifth);
    std::vector<Got> rest = drain(stream_);
    got.insert(got.end(), rest.begin(), rest.end());
    ASSERT_EQ(got.back().tag, "END");
    got.pop_back();
    expectChunks(got, want);
}

TEST_F(CdStreamTest, DamagedChunkSizesEndTheStream) {
    auto good = chunks({"GOOD"}, {100});
    // Writes the size low byte first. The cast to unsigned makes the shift of a negative size well
    // defined: -100 becomes 9C FF FF FF.
    auto header = [](const char *tag, int32_t size) {
        std::vector<uint8_t> h(tag, tag + 4);
        for (int shift = 0; shift < 32; shift += 8)
            h.push_back(uint8_t(uint32_t(size) >> shift));
        return h;
    };
    const struct {
        const char *what;
        std::vector<uint8_t> tail;
    } cases[] = {
        {"smaller than its header", header("BAD.", 4)},
        {"negative", header("BAD.", -100)},
        {"larger than the ring",
         [&] {
             // The file really holds all 70000 bytes, so the only thing wrong with this chunk is
             // that it exceeds the 65536-byte ring.
             auto t = header("BAD.", 70000);
             t.resize(70000);
             return t;
         }()},
        {"past the end of the file",
         [&] {
             // The header promises 1000 bytes, but the file ends after 500 of them.
             auto t = header("BAD.", 1000);
             t.resize(500);
             return t;
         }()},
        {"tagged as a marker", header("\xFF\xFF\xFF\xFF", 16)},
        {"a header cut short", std::vector<uint8_t>{'B', 'A', 'D'}},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> bytes = writers::chunkStreamBytes(good);
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        bytes.resize(std::max<size_t>(bytes.size(), 16));
        // 108 is the whole GOOD chunk, 8 + 100, so only three bytes of the next header follow it.
        if (std::string(c.what) == "a header cut short")
            bytes.resize(108 + 3);
        put("bad.str", bytes);
        stream_ = opencdstream(65536, 16384, 0);
        ASSERT_NE(stream_, nullptr);
        ASSERT_EQ(cdstreamplay(stream_, "bad.str"), 1);
        // Damage is reported by a packet and not by the end marker, so the drain needs that
        // packet's tag, four zero bytes for the primary, to know where to stop.
        std::vector<Got> got = drain(stream_, std::string(4, '\0'));
        ASSERT_EQ(got.size(), 2u) << c.what;
        EXPECT_EQ(got[0].tag, "GOOD") << c.what;
        // The damaged-file packet: 8 bytes carrying the stream's tag value.
        EXPECT_EQ(got[1].tag, std::string(4, '\0')) << c.what;
        EXPECT_TRUE(got[1].data.empty()) << c.what;
        EXPECT_TRUE(waitUntil([] { return cdstreamidle() == 1; })) << c.what;
        expectNothingMore(stream_);
        closecdstream(stream_);
        stream_ = nullptr;
    }
}

TEST_F(CdStreamTest, AChunkOverHalfASecondarysRingEndsTheStream) {
    // 3008 bytes would fit the 4096-byte ring, but a secondary takes no
    // chunk above half of its ring.
    auto c = chunks({"GOOD", "SCAU", "LATE"}, {100, 3000, 100});
    putStream("movie.str", c);
    // The primary's ring is ample, so the limit that is hit is the secondary's: 3000 + 8 is more
    // than 2048, half of 4096.
    stream_ = opencdstream(65536, 8192, 0);
    ASSERT_NE(stream_, nullptr);
    CdStream *sound = opensecondarystream(0x53430000, 0xFFFF0000, 4096, 0);
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(cdstreamplay(stream_, "movie.str"), 1);

    // GOOD was already delivered and is kept; LATE, which follows the refused chunk, must not
    // appear.
    std::vector<Got> pictures = drain(stream_, std::string(4, '\0'));
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].tag, "GOOD");
    EXPECT_TRUE(pictures[1].data.empty());
    // The secondary's damaged-file packet carries its own tag value.
    const std::string soundTag("\0\0CS", 4);
    // 0x53430000 lies in memory low byte first as 00 00 43 53. The string is built with an
    // explicit length because it starts with zero bytes, which would otherwise end it at once.
    std::vector<Got> sounds = drain(sound, soundTag);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].tag, soundTag);
    EXPECT_TRUE(sounds[0].data.empty());
    EXPECT_TRUE(waitUntil([] { return cdstreamidle() == 1; }));
    expectNothingMore(stream_);
    expectNothingMore(sound);
}

TEST_F(CdStreamTest, ClosingASecondaryTheReaderWaitsOnLetsItGoOn) {
    // Each sound chunk takes 1508 bytes, below the 2048-byte limit for one chunk. Two of them
    // leave 4096 - 3016 = 1080 bytes, too few for the third.
    auto c = chunks({"SCA1", "SCA2", "SCA3", "VID0"}, {1500, 1500, 1500, 100});
    putStream("movie.str", c);
    stream_ = opencdstream(65536, 8192, 0);
    ASSERT_NE(stream_, nullptr);
    CdStream *sound = opensecondarystream(0x53430000, 0xFFFF0000, 4096, 0);
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(cdstreamplay(stream_, "movie.str"), 1);
    // The third sound chunk finds no room: nobody takes the sound packets.
    ASSERT_TRUE(waitUntil([&] { return cdstreamfull(stream_) == 1; }));
    // SCA1 and SCA2 are already in the secondary's ring and are lost with it. Only the chunk still
    // waiting for room can be given to another stream.
    closecdstream(sound);

    // What was meant for the secondary now goes to the primary.
    std::vector<Got> got = drain(stream_);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().tag, "END");
    got.pop_back();
    expectChunks(got, {c[2], c[3]});
}

TEST_F(CdStreamTest, PlayDropsTheFileBeingStreamedAndJumpsReadFromAnyOffset) {
    auto first = chunks({"OLD0", "OLD1", "OLD2", "OLD3", "OLD4", "OLD5"}, {3000, 3000, 3000, 3000, 3000, 3000});
    auto second = chunks({"NEW0", "NEW1", "NEW2"}, {100, 2500, 33});
    putStream("first.str", first);
    putStream("second.str", second);
    stream_ = opencdstream(8192, 2048, 0);
    ASSERT_NE(stream_, nullptr);
    ASSERT_EQ(cdstreamplay(stream_, "first.str"), 1);
    // Two chunks of 3008 bytes fit into 8192 and the third does not, so the reader is surely in
    // the middle of the first file when the second play comes.
    ASSERT_TRUE(waitUntil([&] { return cdstreamfull(stream_) == 1; }));

    ASSERT_EQ(cdstreamplay(stream_, "second.str"), 1);
    std::vector<Got> got = drain(stream_);
    // Packets of the old file may come before the new one's; none after.
    size_t firstNew = 0;
    // rfind with position 0 tests only whether the tag begins with OLD.
    while (firstNew < got.size() && got[firstNew].tag.rfind("OLD", 0) == 0)
        ++firstNew;
    EXPECT_LT(firstNew, first.size()) << "the old file was not read to its end";
    got.erase(got.begin(), got.begin() + static_cast<long>(firstNew));
    ASSERT_EQ(got.back().tag, "END");
    got.pop_back();
    expectChunks(got, second);

    // A jump to the second chunk, which starts inside a 2 KB unit.
    ASSERT_TRUE(waitUntil([] { return cdstreamidle() == 1; }));
    // NEW0 takes 8 + 100 bytes, so NEW1 begins at offset 108. The jump names no file and reads the
    // one played last.
    ASSERT_EQ(cdstreamjump(stream_, 108), 1);
    got = drain(stream_);
    ASSERT_EQ(got.back().tag, "END");
    got.pop_back();
    expectChunks(got, {second[1], second[2]});

    // Jumps outside the file find nothing to stream: only the end comes.
    for (int32_t outside : {-100, -1, 100000}) {
        ASSERT_TRUE(waitUntil([] { return cdstreamidle() == 1; }));
        ASSERT_EQ(cdstreamjump(stream_, outside), 1);
        got = drain(stream_);
        ASSERT_EQ(got.size(), 1u) << outside;
        EXPECT_EQ(got[0].tag, "END") << outside;
    }
}

TEST_F(CdStreamTest, ASceneEndWithACommandWaitingStopsTheFileThere) {
    auto c = chunks({"X0..", "X1..", "X2..", "SCEl", "X3..", "X4.."}, {3000, 3000, 3000, 0, 100, 100});
    putStream("scenes.str", c);
    // Offset of X4: three chunks of 3008, the bare 8-byte header of SCEl, and X3 with 108, which
    // makes 9140.
    const int32_t x4 = 3 * 3008 + 8 + 108;
    stream_ = opencdstream(8192, 2048, 0);
    ASSERT_NE(stream_, nullptr);

    // Without a command the scene end is an ordinary chunk.
    ASSERT_EQ(cdstreamplay(stream_, "scenes.str"), 1);
    std::vector<Got> got = drain(stream_);
    ASSERT_EQ(got.back().tag, "END");
    got.pop_back();
    expectChunks(got, c);

    // The reader is held at X2 (no room) while a jump waits in turn.
    ASSERT_TRUE(waitUntil([] { return cdstreamidle() == 1; }));
    ASSERT_EQ(cdstreamjumpnext(stream_, 0), 1);
    ASSERT_TRUE(waitUntil([&] { return cdstreamfull(stream_) == 1; }));
    // The jump must be queued before the reader gets to SCEl, or the scene end would pass as an
    // ordinary chunk. Waiting for the full ring guarantees this, since X2 cannot be stored until a
    // packet is released.
    ASSERT_EQ(cdstreamjumpnext(stream_, x4), 1);
    got = drain(stream_);
    ASSERT_EQ(got.back().tag, "END");
    got.pop_back();
    // Neither SCEl nor X3 is delivered, and no end marker comes between X2 and X4: the jump joins
    // the two parts into one run of packets.
    expectChunks(got, {c[0], c[1], c[2], c[5]});
}

TEST_F(CdStreamTest, TheCommandPoolHoldsEightAndARestartHoldsPacketsBack) {
    auto c = chunks({"ONE.", "TWO.", "THRE", "FOUR"}, {3000, 3000, 3000, 3000});
    putStream("a.str", c);
    stream_ = opencdstream(8192, 2048, 0);
    ASSERT_NE(stream_, nullptr);
    // Asks whether that many more commands could be queued now, without taking any.
    EXPECT_EQ(cdstreamcanqueue(8), 1);
    EXPECT_EQ(cdstreamcanqueue(9), 0);
    ASSERT_EQ(cdstreamplay(stream_, "a.str"), 1);
    ASSERT_TRUE(waitUntil([&] { return cdstreamfull(stream_) == 1; }));

    // Commands in turn wait behind the file being streamed.
    ASSERT_EQ(cdstreamqueue(stream_, "a.str", CDCMD_RESTART, 0, 0), 1);
    // Packets of the running file are already in the ring, yet none is handed out, because the
    // restart is next in line.
    EXPECT_EQ(cdstreamgetpacket(stream_), nullptr) << "held back while a restart is queued first";
    // Seven jumps and the restart make eight. The play that is already running takes no place in
    // the pool.
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(cdstreamjumpnext(stream_, 0), 1);
    EXPECT_EQ(cdstreamjumpnext(stream_, 0), 0) << "the pool is empty";
    EXPECT_EQ(cdstreamcanqueue(1), 0);

    // A command drops everything queued.
    ASSERT_EQ(cdstreamprime(stream_, "a.str"), 1);
    EXPECT_EQ(cdstreamcanqueue(8), 1);
    EXPECT_EQ(cdstreampending(stream_), 0) << "the prime reset the ring";
    EXPECT_EQ(cdstreamgetpacket(stream_), nullptr) << "primed: idle";
    // Priming selected the file without delivering anything; this jump to offset 0 starts the
    // flow, and all four chunks come from the beginning.
    ASSERT_EQ(cdstreamjumpnext(stream_, 0), 1);
    std::vector<Got> got = drain(stream_);
    ASSERT_EQ(got.back().tag, "END");
    got.pop_back();
    expectChunks(got, c);
}

TEST_F(CdStreamTest, SpeedTestGivesAFigureOrZero) {
    put("long.str", ramp(64 * 1024));
    put("short.str", ramp(8192 + 100));
    // No timer runs here: no tick passes and the divisor is held at 1.
    ASSERT_EQ(Timer_gWakeEvent, 0u);
    // The exact figure holds only while no tick passes, as checked just above; a running timer
    // would change the divisor.
    EXPECT_EQ(cdspeedtest("long.str", "long.str"), 1000 << 16);
    EXPECT_GT(cdspeedtest("long.str", "short.str"), 0);
    // The order of the arguments matters: the same two files gave a figure the other way round, so
    // a short file is accepted only in second place.
    EXPECT_EQ(cdspeedtest("short.str", "long.str"), 0) << "nothing beyond the first block to time";
    EXPECT_EQ(cdspeedtest("missing.str", "long.str"), 0);
    EXPECT_EQ(cdspeedtest("long.str", "missing.str"), 0);
}

}  // namespace
