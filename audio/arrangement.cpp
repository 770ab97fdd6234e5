/*
 * Chooses which section of a music stream file plays next and queues it before the current one
 * runs out. readmap checks every index in a map while loading, so later lookups can use the nodes
 * and the table directly. playarrangement queues the first section and registers
 * arrangementservice, which watches the stream's end count and buffered time and calls
 * nextarrangementnode when another section is due. Pending section requests win over the level's
 * branches. A map has to be loaded before it is played and cleared before another can be
 * installed.
 */
#include "audio/arrangement.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "audio/arrangement_internal.h"
#include "audio/snddriver.h"
#include "audio/snddriver_internal.h"
#include "audio/streamplayer.h"
#include "audio/voice.h"
#include "core/core.h"

namespace {

constexpr int32_t kHeaderBytes = 12;
// Four bytes followed by eight branches of three bytes: 4 + 8 x 3 = 28.
constexpr int32_t kNodeBytes = 28;
constexpr int32_t kBranchBytes = 3;

// The installed map and the player's state, under the library's lock.
struct ArrangementPlayer {
    bool installed;
    int32_t startNode;
    std::vector<ArrangementNode> nodes;
    int32_t sections, rows;
    std::vector<uint8_t> table;  // rows x sections: the node for each section
    CdStream *stream;
    // Changed under the library's lock; read by the tests without it.
    std::atomic<int32_t> current;
    // Set by the game without the library's lock, read by the service.
    std::atomic<int32_t> level;
    // Entry 0 is served at the next node change; entry 1 then moves up into its place.
    ArrangementRequest requests[2];
    // The value streamendcount() must reach before the service may queue another section.
    std::atomic<int32_t> expectedEnds;
    int32_t leadMs, defaultLeadMs;
    char fileName[kArrangementNameBytes];
};

ArrangementPlayer &arr() {
    static ArrangementPlayer a{};
    return a;
}

constexpr ArrangementRequest kNoRequest{-1, 0};

int32_t stophook(int32_t) { return sndstoparrangement(); }

template <typename Fn>
int32_t locked(Fn fn) {
    // Tested before the lock is taken: without a started library `fn` never runs.
    if (!soundstarted())
        return kSndNotStarted;
    locksound();
    const int32_t result = fn(arr());
    unlocksound();
    return result;
}

// Every node, branch and section entry must name a node of the map.
int32_t readmap(const uint8_t *map, int32_t size, ArrangementPlayer *out) {
    if (!map || size < kHeaderBytes || std::memcmp(map, "PFDx", 4) != 0)
        return kSndBadFormat;
    if (map[4] != 0)
        return kSndBadVersion;
    const int32_t n = map[6], sections = map[7], rows = map[11];
    // The table follows the nodes and the offsets follow the table. With 2 nodes, 3 rows and 4
    // sections the table is at 12 + 56 = 68, the offsets at 68 + 12 = 80, and the map needs at
    // least 88 bytes.
    const int64_t tableAt = kHeaderBytes + int64_t{kNodeBytes} * n;
    const int64_t offsetsAt = tableAt + int64_t{rows} * sections;
    // An empty map is refused, because the current node must always index an existing entry.
    if (n == 0 || map[5] >= n || offsetsAt + 4 * int64_t{n} > size)
        return kSndBadFormat;
    out->startNode = map[5];
    out->sections = sections;
    out->rows = rows;
    out->nodes.assign(static_cast<size_t>(n), ArrangementNode{});
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t *b = map + kHeaderBytes + kNodeBytes * i;
        ArrangementNode &node = out->nodes[i];
        node.row = b[0];
        node.branchCount = b[1];
        // Rows are checked only when there is a table; with none, choosearrangementnode finds the
        // index out of range and keeps its node.
        if (node.branchCount > kArrangementBranches || (rows > 0 && node.row >= rows))
            return kSndBadFormat;
        for (int32_t k = 0; k < node.branchCount; ++k) {
            const uint8_t *br = b + 4 + kBranchBytes * k;
            node.branches[k] = {br[0], br[1], br[2]};
            if (br[2] >= n)
                return kSndBadFormat;
        }
        node.offset = static_cast<int32_t>(loadbe32(map + offsetsAt + 4 * i));
    }
    out->table.assign(map + tableAt, map + offsetsAt);
    for (uint8_t next : out->table)
        if (next >= n)
            return kSndBadFormat;
    return 0;
}

void clearrequests(ArrangementPlayer &a) { a.requests[0] = a.requests[1] = kNoRequest; }

}  // namespace

int32_t installarrangement(const uint8_t *map, int32_t size) {
    ArrangementPlayer &a = arr();
    if (a.installed)
        return kSndBusy;
    // The map is read into a temporary, so a bad one leaves the player's state unchanged.
    ArrangementPlayer read{};
    const int32_t result = readmap(map, size, &read);
    if (result < 0)
        return result;
    // The fields are moved one at a time because the atomics make the struct impossible to assign
    // as a whole.
    a.startNode = read.startNode;
    a.nodes = std::move(read.nodes);
    a.sections = read.sections;
    a.rows = read.rows;
    a.table = std::move(read.table);
    a.current = a.startNode;
    clearrequests(a);
    a.installed = true;
    return 0;
}

int32_t loadarrangement(const uint8_t *map, int32_t size) {
    return locked([map, size](ArrangementPlayer &) {
        const int32_t result = installarrangement(map, size);
        // The stop hook is set only after a successful install; cleararrangement takes it away
        // again.
        if (result == 0)
            setsoundhook(kSndHookArrangement, stophook);
        return result;
    });
}

int32_t playarrangement(CdStream *stream, const char *fileName, int32_t leadMs) {
    return locked([stream, fileName, leadMs](ArrangementPlayer &a) {
        if (!a.installed || !fileName)
            return kSndBadArgument;
        a.stream = stream;
        a.leadMs = a.defaultLeadMs = leadMs;
        clearrequests(a);
        // A level set before this call is lost: every start begins at 0.
        a.level = 0;
        a.current = a.startNode;
        // Taken before anything is queued, so the service waits for the first section to end: a
        // count of 5 now means waiting for 6.
        a.expectedEnds = streamendcount() + 1;
        // nextarrangementnode queues the same file again later, so the name is copied, cut to 127
        // characters if longer.
        std::strncpy(a.fileName, fileName, kArrangementNameBytes - 1);
        a.fileName[kArrangementNameBytes - 1] = 0;
        SndPlayParams params{};
        defaultplayparams(&params);
        int32_t result = openstreamqueue(stream, params);
        if (result >= 0)
            result = queuestreamfile(a.fileName, 0);
        // On failure neither callback is registered, so the service does not run for a stream that
        // never started.
        if (result < 0)
            return result;
        setstreamloadcallback(arrangementloadcallback);
        setarrangementservice(arrangementservice);
        return 0;
    });
}

int32_t choosearrangementnode() {
    ArrangementPlayer &a = arr();
    if (!a.installed)
        return -1;
    const ArrangementNode &node = a.nodes[a.current];
    if (a.requests[0].section >= 0) {
        // The table is stored row by row: row 1, section 2 of a 4-section map is entry 1 x 4 + 2 =
        // 6.
        const int32_t at = node.row * a.sections + a.requests[0].section;
        if (at < static_cast<int32_t>(a.table.size()))
            a.current = a.table[at];
        // The request is used up even when the table held no entry for it.
        a.requests[0] = a.requests[1];
        a.requests[1] = kNoRequest;
        return a.current;
    }
    // The first matching branch wins where ranges overlap. If none holds the level, the current
    // node is returned and its section plays again.
    for (int32_t k = 0; k < node.branchCount; ++k) {
        const ArrangementBranch &b = node.branches[k];
        if (b.low <= a.level && a.level <= b.high) {
            a.current = b.next;
            break;
        }
    }
    return a.current;
}

void nextarrangementnode() {
    ArrangementPlayer &a = arr();
    const int32_t node = choosearrangementnode();
    if (node < 0)
        return;
    // Each queued section adds one end to wait for, which stops the service from queueing another
    // on its next run.
    a.expectedEnds += 1;
    queuestreamfile(a.fileName, a.nodes[node].offset);
    // The last section: nothing follows it unless a request is waiting.
    if (a.nodes[node].branchCount == 0 && a.requests[0].section < 0)
        setarrangementservice(nullptr);
}

// Queues at most one section per call, once the expected number of ends is reached and less than
// the lead time is left to play.
void arrangementservice() {
    const ArrangementPlayer &a = arr();
    // A halted stream is not restarted behind its owner's back.
    if (streampending() == kSndNoSource || streamendcount() < a.expectedEnds)
        return;
    // Nothing buffered yet (the voice is still priming) counts as nothing.
    if (std::max(streambufferedms(), 0) < a.leadMs)
        nextarrangementnode();
}

int32_t setarrangementlevel(int32_t level) {
    if (level < 0 || level > 127)
        return kSndBadArgument;
    arr().level = level;
    return 0;
}

void requestarrangementsection(int32_t section, int32_t mode) {
    ArrangementPlayer &a = arr();
    const ArrangementRequest r{static_cast<int16_t>(section), static_cast<int16_t>(mode)};
    // A mode 1 request discards both entries. The race code relies on this order after a crash:
    // the crash section goes in with mode 1, then the saved section with mode 0 lands behind it
    // and brings the music back.
    if (mode == 1) {
        a.requests[0] = r;
        a.requests[1] = kNoRequest;
    } else if (a.requests[0].mode == 1) {
        a.requests[1] = r;
    } else {
        a.requests[0] = r;
    }
}

int32_t setarrangementsection(int32_t section, int32_t mode) {
    return locked([section, mode](ArrangementPlayer &a) {
        // The upper limit also keeps the table index inside the node's own row.
        if (!a.installed || section < 0 || section >= a.sections)
            return kSndBadArgument;
        requestarrangementsection(section, mode);
        return 0;
    });
}

void arrangementloadcallback(int32_t ms) {
    ArrangementPlayer &a = arr();
    // Zero restores the lead time given to playarrangement.
    a.leadMs = ms != 0 ? ms : a.defaultLeadMs;
}

int32_t sndstoparrangement() {
    if (!soundstarted())
        return kSndNotStarted;
    // Not under the lock: halting the stream waits for its voice.
    stopstream();
    return locked([](ArrangementPlayer &) {
        cleararrangement();
        return 0;
    });
}

// The service and callbacks are unregistered before the nodes are emptied, so neither is left
// registered on a map that is gone.
void cleararrangement() {
    setarrangementservice(nullptr);
    setstreamloadcallback(nullptr);
    setsoundhook(kSndHookArrangement, nullptr);
    ArrangementPlayer &a = arr();
    a.installed = false;
    a.nodes.clear();
    a.table.clear();
    a.current = 0;
    a.level = 0;
    clearrequests(a);
}

namespace {

// What the tests look at: the service changes the node and the end count
// together on the background task.
template <typename Fn>
auto peek(Fn fn) {
    return peeklocked([&fn]() { return fn(arr()); });
}

}  // namespace

int32_t arrangementnode() {
    return peek([](const ArrangementPlayer &a) { return a.current.load(); });
}
int32_t arrangementnodecount() {
    return peek([](const ArrangementPlayer &a) { return static_cast<int32_t>(a.nodes.size()); });
}
// Returns a reference into the installed map, read without the lock: it dies when the map is
// cleared. An index out of range throws.
const ArrangementNode &arrangementnoderecord(int32_t node) { return arr().nodes.at(static_cast<size_t>(node)); }
// Only the lowest bit of `which` counts, so the index stays within the two entries.
ArrangementRequest arrangementrequest(int32_t which) {
    return peek([which](const ArrangementPlayer &a) { return a.requests[which & 1]; });
}
int32_t arrangementleadms() {
    return peek([](const ArrangementPlayer &a) { return a.leadMs; });
}
int32_t arrangementexpectedends() {
    return peek([](const ArrangementPlayer &a) { return a.expectedEnds.load(); });
}
