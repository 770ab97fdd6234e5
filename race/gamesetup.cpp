// The race set-up record, the parsing of the race parameter stream and the
// race random generator.
#include "gamesetup.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cars.h"
#include "core/core.h"
#include "frontend/frontend.h"
#include "input.h"
#include "net/net.h"
#include "simhash.h"

// Fills the race set-up record from a stream of tagged words, refuses values outside their ranges
// and supplies the race's random numbers. GameSetup_ApplyWords saves the old record, parses over
// it, lets a hook adjust it and checks it; only then are names and bindings derived and, in a
// linked game, the record exchanged and checked again. A refusal puts the old record back and
// leaves its reason in a shared buffer. The words go in by byte offset, so the tag table and the
// record's layout must change together.
static_assert(std::endian::native == std::endian::little, "the set-up record is kept as its little-endian image");

GameSetupData GameSetup_gData;
GameSetupRandom GameSetup_gRandom;

namespace {

struct TagOffset {
    int32_t tag;
    int32_t offset;
};

// Where each tag's word goes in the record.
constexpr TagOffset kRecordTags[] = {
    {2, 0x00},  {3, 0x04},  {4, 0x08},  {5, 0x0c},   {6, 0x10},  {8, 0x14},  {9, 0x18},   {10, 0x24},
    {11, 0x28}, {12, 0x2c}, {13, 0x68}, {15, 0x4f8}, {16, 0x6c}, {17, 0x70}, {18, 0x74},  {19, 0x3c},
    {20, 0x20}, {21, 0x48}, {22, 0x4c}, {23, 0x50},  {24, 0x54}, {25, 0x58}, {26, 0x5c},  {27, 0x60},
    {28, 0x64}, {29, 0x44}, {30, 0x40}, {31, 0x30},  {32, 0x34}, {33, 0x38}, {34, 0x478},
};

// Per-player tags 123..135 go to the words of the racer's record in order.
constexpr int32_t kPlayerRecordOffset = 0x78;
// The offset is base + 64 * player + 4 * (tag - 123): tag 125 of player 2 lands at 0x78 + 128 + 8
// = 0x100.
constexpr int32_t kPlayerRecordBytes = 64;

constexpr int32_t kTracks = 9;
constexpr int32_t kLanguages = 6;
constexpr int32_t kViewSizes = 3;
constexpr int32_t kDrawDistances = 3;
constexpr int32_t kColours = 89;
constexpr int32_t kRaceObjects = 16;
constexpr int32_t kNamedHumans = 8;
constexpr size_t kNameBytes = sizeof(GameSetupPlayer::displayName);

char GameSetup_gRefusal[160];

// A tag that is not in the table gives -1; the parser then steps over its word without storing it.
int32_t recordOffset(int32_t tag) {
    for (const TagOffset &entry : kRecordTags)
        if (entry.tag == tag)
            return entry.offset;
    return -1;
}

// Does not check the offset, so callers must pass one that lies inside the record. Copying bytes
// lets any 32-bit field be written without a typed pointer.
void storeWord(int32_t offset, int32_t value) {
    std::memcpy(reinterpret_cast<uint8_t *>(&GameSetup_gData) + offset, &value, sizeof value);
}

// Parses the entries into the record and the bindings, never reading past
// the count.
void parseWords(const FeDataStream *words, int32_t count) {
    // The branches test the tag from the highest range down, and each must advance by its entry's
    // full length, or values would be read as tags. An entry cut off by the count is not stored.
    // Nothing is cleared first, so a field without a tag in the stream keeps its earlier value.
    int32_t i = 0;
    while (i < count && words[i] != kTagEnd) {
        int32_t tag = words[i];
        if (tag >= kTagFirstPlayer) {
            if (tag <= kTagLastPlayer && i + 2 < count) {
                int32_t player = words[i + 1];
                if (player >= 0 && player < kSetupPlayers)
                    storeWord(kPlayerRecordOffset + kPlayerRecordBytes * player + 4 * (tag - kTagFirstPlayer),
                              words[i + 2]);
            }
            i += 3;
        } else if (tag >= kTagFirstBinding) {
            if (i + 1 < count) {
                auto binding = static_cast<ControlBinding>(words[i + 1]);
                Input_gBindings[tag - kTagFirstBinding] = binding;
                Controls_SetupBinding(binding);
            }
            i += 2;
        } else if (tag == kTagOrder) {
            // A negative or missing length counts as 0. With count 10, i = 4 and n = 6, only 4
            // words are left, so at most 4 are copied and i jumps to 10. Taking count whenever n
            // reaches the words left also keeps a huge n from overflowing the sum.
            int32_t n = i + 1 < count ? std::max(words[i + 1], 0) : 0;
            int32_t available = std::max(count - (i + 2), 0);
            int32_t copied = std::min({n, kSetupOrderWords, available});
            std::memcpy(GameSetup_gData.startOrder, words + i + 2, sizeof(int32_t) * static_cast<size_t>(copied));
            i = n >= available ? count : i + 2 + n;
        } else {
            int32_t offset = recordOffset(tag);
            if (offset >= 0 && i + 1 < count)
                storeWord(offset, words[i + 1]);
            i += 2;
        }
    }
}

void copyName(char (&name)[kNameBytes], const char *from, size_t n) {
    // Clearing the whole field first ends the name with a zero and leaves no bytes of an older,
    // longer one. A null source gives an empty name.
    std::memset(name, 0, kNameBytes);
    if (from)
        std::strncpy(name, from, std::min(n, kNameBytes - 1));
}

// Indexes three name tables with values from the record, so it may run only after GameSetup_Check
// has accepted them.
void fillDisplayNames() {
    for (int32_t n = 0; n < GameSetup_gData.carCount; ++n) {
        GameSetupPlayer &p = GameSetup_gData.players[n];
        if (p.driverKind == kDriverHuman)
            copyName(p.displayName, Front_gSettings.racerNames[n], kNameBytes);
        else if (p.driverKind == kDriverComputer)
            copyName(p.displayName, Stattool_gDriverNames[p.driverNumber], 8);
        else
            copyName(p.displayName, Cars_gTagTable[p.car], 8);
    }
}

bool inRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// Formats into one static buffer, cutting long text short. The returned text lasts only until the
// next check.
__attribute__((format(printf, 1, 2))) const char *refuse(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(GameSetup_gRefusal, sizeof GameSetup_gRefusal, format, args);
    va_end(args);
    return GameSetup_gRefusal;
}

const char *checkPlayer(const GameSetupPlayer &p, int32_t n) {
    if (!inRange(p.car, 0, kCarEndMarkerRow - 1))
        return refuse("racer %d: car %d is not a row of the car tag table", n, p.car);
    if (!inRange(p.colour, 0, kColours - 1))
        return refuse("racer %d: colour %d is not a car colour", n, p.colour);
    if (p.driverKind == kDriverHuman && n >= kNamedHumans)
        return refuse("racer %d: a human racer beyond the %d named ones", n, kNamedHumans);
    if (p.driverKind == kDriverComputer && !inRange(p.driverNumber, 0, kStattoolDriverCount - 1))
        return refuse("racer %d: computer driver %d does not exist", n, p.driverNumber);
    return nullptr;
}

}  // namespace

// Returns an empty string, not null, when the set-up is accepted, so callers test the first
// character. The order matters: carCount is checked before it limits the players, the movable
// objects and the loop over the racers.
const char *GameSetup_Check(const GameSetupData &s) {
    GameSetup_gRefusal[0] = 0;
    if (!inRange(s.commMode, kCommSingle, kCommNetwork))
        return refuse("commMode %d is not a link kind", s.commMode);
    if (!inRange(s.carCount, 0, kSetupMaxCars))
        return refuse("%d cars (at most %d)", s.carCount, kSetupMaxCars);
    if (!inRange(s.playerCount, 0, std::min<int32_t>(8, s.carCount)))
        return refuse("%d players with %d cars", s.playerCount, s.carCount);
    if (!inRange(s.localPlayer, 0, 7) || (s.playerCount > 0 && s.localPlayer >= s.playerCount))
        return refuse("local player %d of %d players", s.localPlayer, s.playerCount);
    // Cars and movable objects share 16 places: with 6 cars at most 10 objects are accepted.
    if (!inRange(s.movableObjects, 0, kRaceObjects - s.carCount))
        return refuse("%d movable track objects beside %d cars", s.movableObjects, s.carCount);
    if (!inRange(s.track, 0, kTracks - 1))
        return refuse("track %d does not exist", s.track);
    if (!inRange(s.language, 0, kLanguages - 1))
        return refuse("language %d does not exist", s.language);
    if (!inRange(s.viewSize, 0, kViewSizes - 1))
        return refuse("view size %d does not exist", s.viewSize);
    if (!inRange(s.drawDistance, 0, kDrawDistances - 1))
        return refuse("draw distance %d does not exist", s.drawDistance);
    for (int32_t n = 0; n < s.carCount; ++n)
        if (const char *problem = checkPlayer(s.players[n], n))
            return problem;
    return GameSetup_gRefusal;
}

const char *GameSetup_LastRefusal() { return GameSetup_gRefusal; }

void (*GameSetup_gAdjust)(GameSetupData &setup);

int32_t GameSetup_ApplyWords(const FeDataStream *words, int32_t count) {
    const GameSetupData previous = GameSetup_gData;
    Input_Reset();
    parseWords(words, std::max(count, 0));
    // The hook runs before the check, so what it changes has to pass the same ranges.
    if (GameSetup_gAdjust)
        GameSetup_gAdjust(GameSetup_gData);
    if (*GameSetup_Check(GameSetup_gData)) {
        GameSetup_gData = previous;
        return 0;
    }
    fillDisplayNames();
    Controls_SetupRaceBindings();
    // Settled before the exchange below, so the record already holds the names and this option
    // when NetSync_SendSetup runs.
    if (GameSetup_gData.raceKind != 0)
        GameSetup_gData.seriesOption = 1;
    if (Front_gSettings.gameMode >= kCommSerial) {
        // The host sends its record; a client takes the host's, which must
        // pass the same checks before anything indexes a table with it.
        NetSync_SendSetup();
        if (*GameSetup_Check(GameSetup_gData)) {
            GameSetup_gData = previous;
            return 0;
        }
    }
    return 1;
}

// Takes over the stream and frees it whether or not the set-up was accepted; the caller must not
// use it afterwards. The word count comes from the size of the memory block.
int32_t GameSetup_Apply(FeDataStream *stream) {
    int32_t words = blocksize(stream) / static_cast<int32_t>(sizeof(FeDataStream));
    int32_t result = GameSetup_ApplyWords(stream, words);
    freemem(stream);
    return result;
}

void GameSetup_SeedRandom(int32_t seed) {
    uint32_t s = static_cast<uint32_t>(seed);
    uint32_t x = 3u * s;
    // Both factors are made odd, and a product of odd numbers stays odd in its low 16 bits, so the
    // value can never fall to 0 and stick there. Seed 5 starts with x = 15 and s = 5 and ends with
    // product 288815 and value 26671.
    s |= 1;
    x |= 1;
    for (int32_t i = 0; i < 7; ++i)
        x = (x * s) & 0xFFFF;
    uint32_t product = x * s;
    GameSetup_gRandom.value = static_cast<int32_t>(product & 0xFFFF);
    GameSetup_gRandom.lastProduct = static_cast<int32_t>(product);
    GameSetup_gRandom.multiplier = static_cast<int32_t>(s);
}

// Returns the low 16 bits of value times multiplier, which after seeding are always odd, so the
// lowest bit is no use as a coin toss. After seed 5 the first call gives 26671 * 5 = 133355, hence
// 2283. The unsigned product wraps without overflow trouble.
int32_t GameSetup_Random() {
    GameSetupRandom &r = GameSetup_gRandom;
    uint32_t product = static_cast<uint32_t>(r.value) * static_cast<uint32_t>(r.multiplier);
    r.lastProduct = static_cast<int32_t>(product);
    r.value = static_cast<int32_t>(product & 0xFFFF);
    return r.value;
}

// Covers the generator's whole state, so two runs that drew a different number of values can be
// told apart. The order of the three is part of the hash.
void GameSetup_HashState(SimHash *hash) {
    SimHash_Add32(hash, GameSetup_gRandom.value);
    SimHash_Add32(hash, GameSetup_gRandom.lastProduct);
    SimHash_Add32(hash, GameSetup_gRandom.multiplier);
}
