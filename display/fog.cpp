// Table fog and fog zones.
#include "fog.h"

#include "fxsources.h"
#include "race/race.h"

namespace {

// Sets the table fog for a track, then varies its colour and level with the slice the view is in.
// Fog_Setup has to run first: it picks a FogKind, builds the tables and loads level 0.
// Render_SetFogZone then looks the view's slice up in zone lists built at compile time and hands
// the result to the caching setters, which share the state in fog.
struct FogKind {
    uint32_t colour;
    float low, high;
};

FogKind kindOf(int32_t kind) {
    switch (kind) {
    case 0: return {0xFF000204, 0.008f, 0.028f};
    case 2: return {0xFFCC6134, 0.002f, 0.022f};
    case 4: return {0xFF848284, 0.002f, 0.022f};
    case 5: return {0xFF7D8084, 0.003f, 0.023f};
    case 6: return {0xFFBDBD86, 0.002f, 0.022f};
    case 7: return {0xFF848284, 0.005f, 0.025f};
    case 8: return {0xFF000204, 0.003f, 0.023f};
    default: return {0xFF848284, 0.003f, 0.023f};
    }
}

struct FogState {
    RastFogTable tables[kFogLevels] = {};
    uint32_t colour = 0;
    // The level last asked for, before clamping; -1 makes the next valid level load.
    int32_t level = -1;
};
FogState fog;

const RastEntries &rast() { return *Platform_gRasteriser; }

// A stretch [low, high) of slices with its fog; a level of -1 keeps the
// level the track gives outside its zones.
struct FogRange {
    int32_t low, high;
    uint32_t colour;
    int32_t level;
};

// Adding past this bound stops the build, as the lists are constant expressions. Track 4 is the
// longest with 13 + 10 + 12 + 14 = 49 ranges.
constexpr int32_t kMaxRanges = 64;
struct FogZones {
    FogRange ranges[kMaxRanges] = {};
    int32_t count = 0;
    constexpr void add(int32_t low, int32_t high, uint32_t colour, int32_t level = -1) {
        ranges[count++] = {low, high, colour, level};
    }
    // Returns the first hit, not the tightest, so nested ranges must be added from the inside out.
    // {549, 583} covers slices 549 to 582.
    const FogRange *find(int32_t s) const {
        for (int32_t i = 0; i < count; ++i)
            if (s >= ranges[i].low && s < ranges[i].high)
                return &ranges[i];
        return nullptr;
    }
};

constexpr FogZones track0Zones() {
    FogZones z;
    constexpr FogRange kRanges[] = {
        {549, 583, 0xFF3E3E3E, -1}, {548, 584, 0xFF3D3D3D, -1}, {546, 585, 0xFF3C3C3C, -1}, {541, 590, 0xFF3B3B3B, -1},
        {531, 600, 0xFF383838, -1}, {521, 610, 0xFF2E2E2E, -1}, {516, 615, 0xFF282828, -1}, {511, 620, 0xFF202020, -1},
        {509, 627, 0xFF181818, -1}, {506, 625, 0xFF101010, -1}, {501, 630, 0xFF0E0E0E, -1}, {496, 640, 0xFF0D0D0D, -1},
        {491, 645, 0xFF0C0C0C, -1}, {486, 655, 0xFF080808, -1}, {481, 650, 0xFF060606, -1},
    };
    for (const FogRange &r : kRanges)
        z.add(r.low, r.high, r.colour);
    return z;
}

constexpr FogZones track4Zones() {
    FogZones z;
    // The blue byte counts down by one per range; level 5 is not used.
    constexpr int32_t kLows[] = {606, 604, 601, 599, 596, 594, 591, 589, 586, 584, 581, 579, 576};
    constexpr int32_t kLevels[] = {14, 13, 12, 11, 10, 9, 8, 7, 6, 4, 3, 2, 1};
    for (int32_t k = 0; k < 13; ++k)
        z.add(kLows[k], 753 + k, 0xFF828490u - static_cast<uint32_t>(k), kLevels[k]);
    // Lies inside the dark stretch added next, so it must come first to be found. The tenth colour
    // is 0xFF180506, reached without a borrow between bytes.
    for (int32_t k = 0; k < 10; ++k)
        z.add(1290 - k, 1341 + k, 0xFFA82906u - 0x100400u * static_cast<uint32_t>(k), 10);
    for (int32_t k = 0; k < 12; ++k)
        z.add(1063 - k, 1366 + k, 0xFF030303, 11 - k);
    constexpr FogRange kOut[] = {
        {1051, 1378, 0xFF070707, 0}, {1050, 1379, 0xFF131313, 0}, {1049, 1379, 0xFF1F1F1F, 0},
        {1048, 1380, 0xFF2B2B2B, 0}, {1047, 1381, 0xFF373737, 0}, {1046, 1382, 0xFF434343, 0},
        {1045, 1383, 0xFF4F4F4F, 0}, {1044, 1384, 0xFF5B5B5B, 0}, {1043, 1385, 0xFF676767, 0},
        {1042, 1386, 0xFF737373, 0}, {1041, 1387, 0xFF7F7F7F, 0}, {1040, 1388, 0xFF818081, 0},
        {1039, 1389, 0xFF828182, 0}, {1038, 1390, 0xFF838283, 0},
    };
    for (const FogRange &r : kOut)
        z.add(r.low, r.high, r.colour, r.level);
    return z;
}

constexpr FogZones track5Zones() {
    FogZones z;
    // One more step, k = 11, would give 0xFF7D8084, the colour outside the zones, so the shade
    // runs evenly into it.
    for (int32_t k = 0; k <= 10; ++k)
        z.add(1534 - k, 1707 + k, 0xFF25282Cu + 0x080808u * static_cast<uint32_t>(k));
    return z;
}

constexpr FogZones track7Zones() {
    FogZones z;
    // Colour 0 is a filler: Render_SetFogZone reads just the level for this track.
    constexpr FogRange kLevels[] = {
        {1376, 1525, 0, 9}, {1351, 1550, 0, 8}, {1326, 1575, 0, 7}, {1301, 1600, 0, 6},
        {1276, 1625, 0, 4}, {1251, 1650, 0, 3}, {1226, 1675, 0, 2}, {1206, 1750, 0, 1},
    };
    for (const FogRange &r : kLevels)
        z.add(r.low, r.high, r.colour, r.level);
    return z;
}

constexpr FogZones kTrack0 = track0Zones();
constexpr FogZones kTrack4 = track4Zones();
constexpr FogZones kTrack5 = track5Zones();
constexpr FogZones kTrack7 = track7Zones();

constexpr int32_t kMirrorLevel = kFogLevels - 1;

}  // namespace

void Fog_Setup(int32_t kind) {
    rast().fogMode(kRastFogModeTable);
    // The reset caches let the calls below through even if the new track's values equal the old
    // ones. Level 0 is selected last because its table must be built first.
    fog.level = -1;
    fog.colour = 0;
    const FogKind k = kindOf(kind);
    Fog_SetColour(k.colour);
    Fog_BuildTables(k.low, k.high);
    Fog_SelectLevel(0);
}

// Kind 0 climbs from 0.008 by 0.001 to 0.027 in table 19, one step short of high. A rebuild does
// not reload the table in use.
void Fog_BuildTables(float low, float high) {
    for (int32_t i = 0; i < kFogLevels; ++i)
        rast().fogGenerateExp(fog.tables[i], low + static_cast<float>(i) * (high - low) * 0.05f);
}

void Fog_SelectLevel(int32_t n) {
    if (n == fog.level)
        return;
    fog.level = n;
    // The cache keeps the unclamped n: 25 loads table 19, and a following 19 loads it again.
    const int32_t clamped = n < 0 ? 0 : n >= kFogLevels ? kFogLevels - 1 : n;
    rast().fogTable(fog.tables[clamped]);
}

void Fog_SetColour(uint32_t argb) {
    if (argb == fog.colour)
        return;
    fog.colour = argb;
    rast().fogColor(argb);
}

void Fog_SetColourAndLevel(uint32_t argb, int32_t n) {
    Fog_SetColour(argb);
    Fog_SelectLevel(n);
}

uint32_t Fog_GetColour() { return fog.colour; }

const uint8_t *Fog_Table(int32_t n) { return n >= 0 && n < kFogLevels ? fog.tables[n] : nullptr; }

void Render_SetFogZone(int32_t mirror) {
    // A slice of -1 matches no zone and gets the values used outside them.
    const int32_t s = Fx_gSources.viewSlice();
    const int32_t mirrorOr0 = mirror ? kMirrorLevel : 0;
    switch (GameSetup_gData.track) {
    case 0: {
        // The colours outside the zones repeat those in kindOf, so leaving a zone restores the
        // colour set at load.
        const FogRange *r = kTrack0.find(s);
        Fog_SetColourAndLevel(r ? r->colour : 0xFF000204, mirrorOr0);
        return;
    }
    case 4: {
        const FogRange *r = kTrack4.find(s);
        Fog_SetColourAndLevel(r ? r->colour : 0xFF848284, r ? r->level : 0);
        return;
    }
    case 5: {
        const FogRange *r = kTrack5.find(s);
        Fog_SetColourAndLevel(r ? r->colour : 0xFF7D8084, mirrorOr0);
        return;
    }
    case 7: {
        const FogRange *r = mirror ? nullptr : kTrack7.find(s);
        Fog_SelectLevel(mirror ? kMirrorLevel : r ? r->level : 0);
        return;
    }
    default: Fog_SelectLevel(mirrorOr0); return;
    }
}
