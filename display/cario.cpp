// Car textures, palettes and cockpit windows.
#include "cario.h"

#include <cstring>

#include "builders.h"
#include "color.h"
#include "core/core.h"
#include "raceview.h"
#include "texture.h"

// Fills one shared block of texture records and a ring of palettes for the cars of a race. The
// block has to be allocated before any model is built; a model's first car then loads its art into
// consecutive records, and later cars or colour steps copy those records and take a new palette.
// Polygons store offsets, not absolute indices, so a car selects its copy by its base alone.
// Running out of records is tolerated: polygons or whole copies fall back instead of failing.
CarPixMap CarIO_gPixMap = {nullptr, 0};
uint8_t CarIO_gPalettes[kCarPaletteSlots][kCarPaletteBytes];
int32_t CarIO_gPaletteRows[kCarArtSlots][kCarCycleSteps];

const int16_t CarIO_gWindscreens[kDashboards][4] = {
    {0, 32, 640, 265}, {0, 36, 640, 288}, {0, 36, 640, 288}, {0, 43, 640, 267}, {0, 0, 640, 312},  {0, 0, 640, 300},
    {0, 28, 640, 277}, {0, 66, 640, 271}, {0, 34, 640, 292}, {0, 0, 640, 315},  {0, 31, 640, 275}, {0, 39, 640, 283},
};

namespace {

constexpr int32_t kOpNone = 28;
constexpr uint8_t kDarkLimit = 80;
constexpr int32_t kTransparentEntry = 255;
// Orientation codes of the car art: a reversed triangle, a reversed quad,
// and the two steps every other polygon takes.
constexpr int32_t kReversedTriangle = 4;
constexpr int32_t kReversedQuad = 2;
constexpr int32_t kFirstTurn = 1;
constexpr int32_t kSecondTurn = 3;

// The running palette slot; it is not reset between races.
int32_t nextPaletteSlot = 0;

struct OnceNode {
    RenderNode node;
    uint8_t byte;
};
OnceNode onceNode = {{nullptr, kOpNone}, 0};
bool onceGiven = false;

int32_t stepOf(int32_t step) { return step >= 0 && step < kCarCycleSteps ? step : 0; }
// The mask wraps the art slot into the table's 16 rows, so 17 uses row 1.
int32_t slotOf(const CarTextureFields &car) { return car.artSlot & (kCarArtSlots - 1); }

// The texture number that points past the block, for polygons without room.
uint16_t pastTheBlock(int32_t base) { return static_cast<uint16_t>(kCarTextureRecords - base); }

// The order is fixed, by part and then by polygon index. Building and copying both rely on it to
// lay out records alike.
template <class F>
void forEachPolygon(CarGeoModel &model, F f) {
    for (CarGeoPart *part : model.parts) {
        if (!part || !part->polys)
            continue;
        for (int32_t i = 0; i < part->polyCount; ++i)
            f(part->polys[i]);
    }
}

// Counts the records a full copy needs, so that CarIO_BuildVariant can decide before it writes
// any.
int32_t frameTotal(CarGeoModel &model) {
    int32_t total = 0;
    forEachPolygon(model, [&](CarGeoPoly &poly) { total += CarGeo_FrameCount(poly); });
    return total;
}

void storeOriented(const TextureRecord &loaded, const CarGeoPoly &poly, TextureRecord *destination) {
    if (poly.flags & kCarPolyReversed) {
        Texture_CopyOrientedAlt(&loaded, (poly.flags & kCarPolyTriangle) ? kReversedTriangle : kReversedQuad,
                                destination);
        return;
    }
    TextureRecord turned;
    // The second step reads the first one's result, so a temporary holds it and the block receives
    // only the finished record.
    Texture_CopyOrientedAlt(&loaded, kFirstTurn, &turned);
    Texture_CopyOrientedAlt(&turned, kSecondTurn, destination);
}

void buildPolygon(CarGeoPoly &poly, const ShapeFile *art, int32_t base) {
    CarPixMap &pix = CarIO_gPixMap;
    const int32_t frames = CarGeo_FrameCount(poly);
    poly.frame = 0;
    // A car without art (some track objects) draws with the fallback texture;
    // the texture loader would take the polygon's name for a shape.
    if (!art || pix.nextFree + frames > kCarTextureRecords) {
        poly.texture = pastTheBlock(base);
        return;
    }
    poly.texture = static_cast<uint16_t>(pix.nextFree - base);
    for (int32_t k = 0; k < frames; ++k) {
        uint8_t name[4];
        std::memcpy(name, poly.name, sizeof name);
        // Frames differ in the second byte of the name: a polygon whose second byte is '0' loads
        // '0', '1' and '2' for three frames.
        name[1] = static_cast<uint8_t>(name[1] + k);
        TextureRecord loaded;
        Texture_Load(art, name, &loaded);
        storeOriented(loaded, poly, &pix.records[pix.nextFree++]);
    }
}

}  // namespace

void CarIO_AllocPixMap() {
    CarPixMap &pix = CarIO_gPixMap;
    // An existing block is kept and refilled from the start, so record indices from before this
    // call no longer hold.
    pix.nextFree = 0;
    if (pix.records)
        return;
    DEBUG_SOURCE();
    constexpr int32_t kBytes = kCarTextureRecords * int32_t(sizeof(TextureRecord));
    pix.records = static_cast<TextureRecord *>(allocmem("Draw_tPixMap", kBytes, 0));
    if (!pix.records)
        FATALERROR("CarIO_AllocPixMap: cannot allocate Draw_tPixMap\n");
    std::memset(static_cast<void *>(pix.records), 0, kBytes);
}

void CarIO_FreePixMap() {
    if (CarIO_gPixMap.records)
        freemem(CarIO_gPixMap.records);
    CarIO_gPixMap = {nullptr, 0};
}

void CarIO_BuildPalette(CarTextureFields &car, int32_t step, int32_t colour) {
    const int32_t slot = nextPaletteSlot;
    // The 65th palette overwrites slot 0, so at most the latest 64 stay intact.
    nextPaletteSlot = (nextPaletteSlot + 1) % kCarPaletteSlots;
    car.palette = slot;
    CarIO_gPaletteRows[slotOf(car)][stepOf(step)] = slot;

    uint8_t rgb[256 * 3] = {};
    Palette_FromShapeFile(car.art, rgb);
    Color_RecolourPalette(colour, rgb, 256);
    const CarColour &c = Color_Record(car.colour);
    const bool painted = c.hue || c.saturation || c.value || c.threshold;
    // Works on single channels, not whole colours. For a painted car a 0 becomes 1, so no channel
    // stays at zero; for an unpainted one every channel below 80 drops to 0, turning (90, 79, 10)
    // into (90, 0, 0). Entry 255 is left out because it is written as transparent below.
    for (int32_t i = 0; i < kTransparentEntry * 3; ++i) {
        if (painted && rgb[i] == 0)
            rgb[i] = 1;
        else if (!painted && rgb[i] < kDarkLimit)
            rgb[i] = 0;
    }
    uint8_t *table = CarIO_gPalettes[slot];
    for (int32_t i = 0; i < 256; ++i) {
        const bool transparent = i == kTransparentEntry;
        uint8_t *e = table + 4 * i;
        // The source is red, green, blue, while the table stores blue first and alpha last.
        e[0] = transparent ? 0 : rgb[3 * i + 2];
        e[1] = transparent ? 0 : rgb[3 * i + 1];
        e[2] = transparent ? 0 : rgb[3 * i];
        e[3] = transparent ? 0 : 255;
    }
}

void CarIO_BuildTextures(CarGeoModel &model, CarTextureFields &car) {
    model.art = car.art;
    car.palette = CarIO_gPaletteRows[slotOf(car)][0];
    // This picks the slot in car.palette, so it has to come before that palette is installed for
    // loading the art.
    CarIO_BuildPalette(car, 0, car.colour);
    CarPixMap &pix = CarIO_gPixMap;
    if (!pix.records)
        return;
    const int32_t base = pix.nextFree;
    car.textureBase = car.stepBases[0] = base;
    model.baseTexture = base;
    // The art stays palettised and converts with this car's palette; the
    // conversion palette goes back to what it was afterwards.
    const void *previousPalette = Texture_GetPalette();
    Texture_SetPalette(CarIO_gPalettes[car.palette]);
    Texture_SetKeepPalettised(1);
    forEachPolygon(model, [&](CarGeoPoly &poly) { buildPolygon(poly, car.art, base); });
    Texture_SetKeepPalettised(0);
    Texture_SetPalette(previousPalette);
}

void CarIO_BuildVariant(CarTextureFields &car, CarGeoModel &model, int32_t colour, int32_t step) {
    step = stepOf(step);
    car.palette = CarIO_gPaletteRows[slotOf(car)][step];
    CarIO_BuildPalette(car, step, colour);
    CarPixMap &pix = CarIO_gPixMap;
    // All or nothing: a copy is started only when every frame of the model fits, so a step never
    // ends up with part of one.
    if (!pix.records || pix.nextFree + frameTotal(model) > kCarTextureRecords) {
        // No room for a copy: the step shares the model's records, which
        // hold the same textures; only the palette differs.
        car.stepBases[step] = model.baseTexture;
        car.textureBase = car.stepBases[0];
        return;
    }
    const int32_t base = pix.nextFree;
    car.stepBases[step] = base;
    car.textureBase = base;
    // Polygons belong to the shared model, so their offsets are rewritten for every car using it.
    // Packing in build order gives a fully loaded model the same offsets again: with bases 100 and
    // 400, offset 12 means record 112 for the first car and 412 for the copy.
    forEachPolygon(model, [&](CarGeoPoly &poly) {
        const int32_t first = pix.nextFree;
        for (int32_t k = 0; k < CarGeo_FrameCount(poly); ++k) {
            const TextureRecord *source = CarIO_Record(model.baseTexture + poly.texture + k);
            // A source index outside the block gets a filler record with null pointers, which
            // keeps the frames of each polygon consecutive.
            pix.records[pix.nextFree++] = source ? *source : TextureRecord{nullptr, {0, 1, 2, 3}, nullptr, 0};
        }
        poly.texture = static_cast<uint16_t>(first - base);
        poly.frame = 0;
    });
    // For step 0 this is the base just stored. A later step returns the car to its step 0 records,
    // so step 0 has to be built first.
    car.textureBase = car.stepBases[0];
}

const TextureRecord *CarIO_Record(int32_t index) {
    const CarPixMap &pix = CarIO_gPixMap;
    if (!pix.records || index < 0 || index >= kCarTextureRecords)
        return nullptr;
    return &pix.records[index];
}

const uint8_t *CarIO_Palettes() { return &CarIO_gPalettes[0][0]; }

const int16_t *CarIO_WindscreenOf(int32_t dashboard) {
    return dashboard >= 0 && dashboard < kDashboards ? CarIO_gWindscreens[dashboard] : nullptr;
}

const int16_t *CarIO_WindscreenRect() { return CarIO_WindscreenOf(RaceView_gBuilders.dashIndex()); }

RenderList CarIO_EmptyList() { return {nullptr, nullptr}; }

// The node is static, so its address outlives the call. Later calls get an empty list and leave
// the stored byte as it was.
RenderList CarIO_OnceNode(uint8_t byte) {
    if (onceGiven)
        return {nullptr, nullptr};
    onceGiven = true;
    onceNode.byte = byte;
    return RaceView_SingleList(&onceNode.node);
}

void Controls_GetPointerNone(int32_t *a, int32_t *b, int32_t *c) { *a = *b = *c = 0; }
