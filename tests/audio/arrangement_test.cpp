// Arrangement maps as the writer makes them: read back node by node, refused
// when damaged, and the next node chosen from the control level and the
// section requests.
#include <gtest/gtest.h>

#include <vector>

#include "audio/arrangement_internal.h"
#include "audio/snddriver.h"
#include "tools/writers/arrangementmap.h"

namespace {

using writers::ArrangementMap;
using writers::MapNode;

// Five nodes: 0 splits by level at 40/41, 1 has no branches (the end), 2
// loops on itself, 3 and 4 go back to 0. Two rows of three sections.
ArrangementMap map() {
    ArrangementMap m;
    m.startNode = 0;
    m.nodes = {
        {0, {{0, 40, 3}, {41, 127, 4}}, 0x100},
        {1, {}, 0x2345678},
        {0, {{0, 127, 2}}, 0x300},
        {0, {{0, 127, 0}}, 0x400},
        {1, {{10, 20, 0}}, 0x500},
    };
    m.sections = 3;
    // Each entry names the node to go to. The first field of a node picks its row, so nodes 0, 2
    // and 3 read 2, 3, 1 and nodes 1 and 4 read 4, 0, 1.
    m.table = {{2, 3, 1}, {4, 0, 1}};
    return m;
}

class Arrangements : public ::testing::Test {
protected:
    // The installed map is global state and a second install is refused while one is there, so
    // each test clears it before and after itself.
    void SetUp() override { cleararrangement(); }
    void TearDown() override { cleararrangement(); }
    static int32_t install(const std::vector<uint8_t> &bytes) {
        return installarrangement(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
};

TEST_F(Arrangements, TheWritersMapReadsBackNodeByNode) {
    const std::vector<uint8_t> bytes = writers::arrangementMapBytes(map());
    // The parts in file order: a 12-byte header, 28 bytes per node, one byte per table entry and a
    // 4-byte offset per node, 178 bytes in all.
    ASSERT_EQ(bytes.size(), 12u + 28 * 5 + 2 * 3 + 4 * 5);
    EXPECT_EQ(bytes[6], 5);
    EXPECT_EQ(bytes[7], 3);
    EXPECT_EQ(bytes[11], 2);
    ASSERT_EQ(install(bytes), 0);
    EXPECT_EQ(install(bytes), kSndBusy) << "one map at a time";
    ASSERT_EQ(arrangementnodecount(), 5);
    EXPECT_EQ(arrangementnode(), 0);
    const ArrangementNode &n = arrangementnoderecord(0);
    EXPECT_EQ(n.branchCount, 2);
    EXPECT_EQ(n.branches[1].low, 41);
    EXPECT_EQ(n.branches[1].next, 4);
    EXPECT_EQ(arrangementnoderecord(1).offset, 0x2345678) << "offsets are big-endian";
    EXPECT_EQ(arrangementnoderecord(4).row, 1);
}

TEST_F(Arrangements, DamagedMapsAreRefused) {
    const std::vector<uint8_t> good = writers::arrangementMapBytes(map());
    // The positions follow the layout: a node record has its row at byte 0, its branch count at
    // byte 1 and 3-byte branches (low, high, next) from byte 4. Eight branches fill the 28 bytes,
    // so a count of nine would run into the next record.
    struct Case {
        const char *what;
        size_t at;
        uint8_t value;
        int32_t result;
    } cases[] = {
        {"magic", 3, 'y', kSndBadFormat},
        {"version", 4, 1, kSndBadVersion},
        {"start node past the nodes", 5, 5, kSndBadFormat},
        {"more nodes than the map holds", 6, 6, kSndBadFormat},
        {"nine branches", 12 + 1, 9, kSndBadFormat},
        {"a branch to no node", 12 + 4 + 2, 5, kSndBadFormat},
        {"a row past the table", 12, 2, kSndBadFormat},
        {"a section entry naming no node", 12 + 28 * 5, 7, kSndBadFormat},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bad = good;
        bad[c.at] = c.value;
        // Nothing is cleared between the cases: a damaged map accepted by mistake would also make
        // the following installs answer busy.
        EXPECT_EQ(install(bad), c.result) << c.what;
        EXPECT_EQ(arrangementnodecount(), 0) << c.what << ": a refused map is not installed";
    }
    const std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    EXPECT_EQ(install(cut), kSndBadFormat) << "the offsets cut short";
    // Four bytes with the right magic, but shorter than the 12-byte header.
    EXPECT_EQ(install({'P', 'F', 'D', 'x'}), kSndBadFormat);
}

TEST_F(Arrangements, BranchesAreChosenByLevelAtTheirBoundaries) {
    const std::vector<uint8_t> bytes = writers::arrangementMapBytes(map());
    const struct { int32_t level, next; } cases[] = {{0, 3}, {40, 3}, {41, 4}, {50, 4}, {127, 4}};
    for (const auto &c : cases) {
        // A choice also moves the current node, so every level needs a fresh install to be tried
        // from node 0.
        cleararrangement();
        ASSERT_EQ(install(bytes), 0);
        ASSERT_EQ(setarrangementlevel(c.level), 0);
        EXPECT_EQ(choosearrangementnode(), c.next) << c.level;
    }
    // Node 4's only branch does not hold level 50: the node plays again.
    EXPECT_EQ(choosearrangementnode(), 4);
    EXPECT_EQ(setarrangementlevel(128), kSndBadArgument);
    EXPECT_EQ(setarrangementlevel(-1), kSndBadArgument);
}

TEST_F(Arrangements, SectionRequestsGoThroughTheCurrentNodesRowInTheirOrder) {
    ASSERT_EQ(install(writers::arrangementMapBytes(map())), 0);
    setarrangementlevel(100);
    // A mode-1 request after a mode-0 one replaces it.
    requestarrangementsection(1, 0);
    requestarrangementsection(0, 1);
    EXPECT_EQ(arrangementrequest(0).section, 0);
    EXPECT_EQ(arrangementrequest(1).section, -1);
    // A mode-0 request after a mode-1 one waits behind it.
    requestarrangementsection(1, 0);
    // The slots are served from 0 upwards, and section -1 marks an empty one.
    EXPECT_EQ(arrangementrequest(1).section, 1);
    EXPECT_EQ(choosearrangementnode(), 2) << "row 0, section 0";
    // Using a request takes it out and moves the waiting one up to slot 0.
    EXPECT_EQ(arrangementrequest(0).section, 1);
    EXPECT_EQ(arrangementrequest(0).mode, 0);
    EXPECT_EQ(choosearrangementnode(), 3) << "row 0, section 1";
    EXPECT_EQ(arrangementrequest(0).section, -1);
    EXPECT_EQ(choosearrangementnode(), 0) << "no request: node 3's branch";
    EXPECT_EQ(choosearrangementnode(), 4) << "level 100";
    requestarrangementsection(1, 0);
    requestarrangementsection(2, 0);
    // The current node is 4, which reads row 1: section 2 leads to node 1. Had the request for
    // section 1 survived, the answer would be node 0.
    EXPECT_EQ(choosearrangementnode(), 1) << "the later mode-0 request replaced the first; row 1";
}

TEST_F(Arrangements, LoadsLengthenTheLeadTimeUntilTheyEnd) {
    ASSERT_EQ(install(writers::arrangementMapBytes(map())), 0);
    // Ends any load first, so that the value kept in lead is the one without a load.
    arrangementloadcallback(0);
    const int32_t lead = arrangementleadms();
    arrangementloadcallback(4000);
    EXPECT_EQ(arrangementleadms(), 4000);
    arrangementloadcallback(0);
    EXPECT_EQ(arrangementleadms(), lead);
}

}  // namespace
