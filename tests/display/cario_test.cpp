// Car textures, palettes and cockpit windows, on the demo cars' art.
#include <cstdlib>

#include "displayfixture.h"
#include "shapefixture.h"
#include "tools/writers/texturewriter.h"

namespace {

// Drives the car texture builder from a small hand-made model and demo art, then reads back the
// records, downloads and palettes it leaves. TestModel supplies polygons for nine frames, the
// CarTextures fixture gives each test a newly allocated record block, and a CarTextureFields
// carries the car's colour, art and record bases through the calls. CarIO_BuildTextures has to run
// before CarIO_BuildVariant, because a variant copies the records of the first build. The later
// tests cover palette recolouring and slot reuse, the windscreen rectangle and the small list
// helpers.
CarGeoPoly poly(uint8_t flags, const char (&name)[5]) {
    // The starting values 7 and 999 match no texture or frame number the tests expect, so a field
    // the build failed to write would show.
    CarGeoPoly p{flags, 7, 999, {0, 1, 2, 3}, {}};
    // The parameter type admits only four-character literals, so four bytes are copied and the
    // terminator is left out.
    std::memcpy(p.name, name, 4);
    return p;
}

// A model of two parts: the body with a reversed quad, a triangle, the
// two-frame brake lights and a polygon whose texture the art lacks, and a
// wheel of four frames.
struct TestModel {
    // The bits from 5 upwards hold a frame count, so 2 << 5 means two frames; a polygon with none
    // set still takes one.
    CarGeoPoly body[4] = {poly(kCarPolyQuad | kCarPolyReversed, "bdy0"), poly(kCarPolyTriangle, "wnd0"),
                          poly(kCarPolyQuad | 2 << 5, "b0rk"), poly(kCarPolyQuad, "none")};
    CarGeoPoly wheel[1] = {poly(kCarPolyQuad | 4 << 5, "w0hl")};
    CarGeoPart parts[2]{};
    CarGeoModel model{};
    // The model points into this object's own arrays, so a copied TestModel would still refer to
    // the original's parts and polygons.
    TestModel() {
        parts[0].vertexCount = parts[1].vertexCount = 4;
        parts[0].polyCount = 4;
        parts[0].polys = body;
        parts[1].polyCount = 1;
        parts[1].polys = wheel;
        model.parts[0] = &parts[0];
        // The slots between 0 and 16 stay null, and the wheel's frames are still expected directly
        // after the body's.
        model.parts[16] = &parts[1];
    }
};

// The body takes 1 + 1 + 2 + 1 records and the wheel 4, so the polygons start at 0, 1, 2, 4 and 5.
constexpr int32_t kFrames = 9;

class CarTextures : public RaceDisplay {
protected:
    void SetUp() override {
        RaceDisplay::SetUp();
        hw3dtexfreeall();
        CarIO_AllocPixMap();
        art_ = shapefixture::held(writers::writeShapeFile(writers::carArtEntries(0)));
    }
    void TearDown() override {
        CarIO_FreePixMap();
        // The first test installs a palette that lives on its own stack, so the pointer has to be
        // dropped before the next test runs.
        Texture_SetPalette(nullptr);
        RaceDisplay::TearDown();
    }
    // The leading 3 picks the row of CarIO_gPaletteRows that the tests look in; a null art means
    // the fixture's own.
    CarTextureFields carWith(int32_t colour, const ShapeFile *art = nullptr) {
        return {3, colour, art ? art : art_, 0, 0, {0, 0, 0}};
    }
    const ShapeFile *art_ = nullptr;
};

// Reads width x height bytes straight after the header, so it suits 8-bit shapes only, and the
// name must exist in the art because the result is not checked.
std::vector<uint8_t> pixelsOf(const ShapeFile *art, const char *name) {
    const ShapeHeader *s = getshape(art, name);
    const auto *p = reinterpret_cast<const uint8_t *>(s + 1);
    return std::vector<uint8_t>(p, p + s->width * s->height);
}

TEST_F(CarTextures, AModelsPolygonsTakeOneRecordPerFrameFromTheCarsArt) {
    // A base other than 0 separates the two numberings: a polygon's texture counts from the car's
    // base, while CarIO_Record takes the place in the block.
    CarIO_gPixMap.nextFree = 5;
    TestModel m;
    CarTextureFields car = carWith(0);
    const uint8_t sentinel[1024] = {};
    Texture_SetPalette(sentinel);
    CarIO_BuildTextures(m.model, car);
    EXPECT_EQ(car.textureBase, 5);
    EXPECT_EQ(car.stepBases[0], 5);
    EXPECT_EQ(m.model.baseTexture, 5);
    EXPECT_EQ(m.model.art, art_);
    EXPECT_EQ(CarIO_gPixMap.nextFree, 5 + kFrames);
    EXPECT_EQ(m.body[0].texture, 0);
    EXPECT_EQ(m.body[1].texture, 1);
    EXPECT_EQ(m.body[2].texture, 2);
    EXPECT_EQ(m.body[3].texture, 4);
    EXPECT_EQ(m.wheel[0].texture, 5);
    EXPECT_EQ(m.body[2].frame, 0);
    // A reversed quad turns by code 2, any other polygon by 1 then 3.
    const TextureRecord *reversed = CarIO_Record(5), *plain = CarIO_Record(6);
    EXPECT_EQ((std::vector<int32_t>(reversed->corners, reversed->corners + 4)), (std::vector<int32_t>{3, 0, 1, 2}));
    EXPECT_EQ((std::vector<int32_t>(plain->corners, plain->corners + 4)), (std::vector<int32_t>{3, 2, 1, 0}));
    // The second frame's name differs in its second character by one.
    const std::vector<std::vector<uint8_t>> d = rec.downloads();
    ASSERT_EQ(d.size(), 8u);  // the missing texture downloads nothing
    EXPECT_EQ(d[2], pixelsOf(art_, "b0rk"));
    EXPECT_EQ(d[3], pixelsOf(art_, "b1rk"));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(d[4 + k], pixelsOf(art_, ("w" + std::to_string(k) + "hl").c_str())) << k;
    EXPECT_EQ(CarIO_Record(5)->texture->format, kRastTexPalettised8);
    // Base 5 plus texture 4 is the record of the polygon named "none", which keeps its place
    // although the art has no shape for it.
    EXPECT_EQ(CarIO_Record(9)->shape, nullptr);  // drawn with the shadow texture instead
    // The conversion goes back to its palette and leaves 8-bit shapes unkept.
    EXPECT_EQ(Texture_GetPalette(), sentinel);
    int32_t keyed = 0;
    EXPECT_EQ(Texture_Upload(getshape(art_, "bdy0"), &keyed)->format, kRastTexArgb1555);
}

TEST_F(CarTextures, ColourVariantsCopyTheRecordsUnderAPaletteOfTheirOwn) {
    TestModel m;
    CarTextureFields car = carWith(5);
    CarIO_BuildTextures(m.model, car);
    const int32_t step0Palette = car.palette;
    CarIO_BuildVariant(car, m.model, 40, 1);
    // The first build filled records 0 to 8, so the copies for step 1 start at 9.
    EXPECT_EQ(car.stepBases[1], kFrames);
    EXPECT_EQ(car.textureBase, 0);  // back on step 0
    EXPECT_NE(car.palette, step0Palette);
    EXPECT_EQ(CarIO_gPaletteRows[3][1], car.palette);
    EXPECT_EQ(CarIO_gPaletteRows[3][0], step0Palette);
    // Polygon numbers stay relative, so the wheel is record 5 under step 0 and 9 + 5 = 14 under
    // step 1.
    EXPECT_EQ(m.wheel[0].texture, 5);
    for (int32_t i = 0; i < kFrames; ++i) {
        EXPECT_EQ(CarIO_Record(kFrames + i)->texture, CarIO_Record(i)->texture) << i;
        EXPECT_EQ(CarIO_Record(kFrames + i)->shape, CarIO_Record(i)->shape) << i;
    }
}

TEST_F(CarTextures, AFullBlockLeavesPolygonsOnTheFallbackTexture) {
    // Five records are left, exactly what the body's 1 + 1 + 2 + 1 frames need.
    CarIO_gPixMap.nextFree = kCarTextureRecords - 5;
    TestModel m;
    CarTextureFields car = carWith(0);
    CarIO_BuildTextures(m.model, car);
    EXPECT_EQ(CarIO_gPixMap.nextFree, kCarTextureRecords);
    // The four-frame wheel no longer fits; the last body polygon does.
    EXPECT_EQ(CarIO_Record(car.textureBase + m.wheel[0].texture), nullptr);
    EXPECT_NE(CarIO_Record(car.textureBase + m.body[2].texture + 1), nullptr);
    CarIO_BuildVariant(car, m.model, 7, 2);
    // With no room for copies, step 2 falls back on the records of the first build.
    EXPECT_EQ(car.stepBases[2], m.model.baseTexture);
    EXPECT_EQ(CarIO_Record(-1), nullptr);
    EXPECT_EQ(CarIO_Record(kCarTextureRecords), nullptr);
}

// Hues lie on a circle of 256, so 250 and 4 are 10 apart rather than 246.
int32_t hueDistance(int32_t a, int32_t b) {
    const int32_t d = std::abs(a - b) % 256;
    return std::min(d, 256 - d);
}

TEST_F(CarTextures, EachDemoCarsKeyGreenTakesItsColour) {
    const std::vector<uint32_t> source = writers::carArtPalette();
    // Plain paint with green 169: below the colour's threshold, so a darker
    // shade of the colour itself.
    constexpr int kShadeEntry = writers::kCarPaintFirst + 16;
    for (size_t tag = 0; tag < writers::kDemoCarTags.size(); ++tag) {
        const ShapeFile *art = shapefixture::held(writers::writeShapeFile(writers::carArtEntries(int(tag))));
        for (int32_t colour = 0; colour < kColorCount; ++colour) {
            CarTextureFields car = carWith(colour, art);
            CarIO_BuildPalette(car, 0, colour);
            const uint8_t *table = CarIO_gPalettes[car.palette];
            const uint8_t *shade = table + 4 * kShadeEntry;
            int32_t h, s, v;
            // Table entries are stored blue, green, red, alpha, hence the reversed indices.
            Color_RgbToHsv(shade[2], shade[1], shade[0], &h, &s, &v);
            const CarColour &c = Color_gTable[colour];
            // Nearly grey or dark colours are left out, since rounding to whole channel values can
            // move their hue a long way.
            if (c.saturation >= 150 && c.value >= 100) {
                EXPECT_LE(hueDistance(h, c.hue), 8) << writers::kDemoCarTags[tag] << " colour " << colour;
            }
            // Entries outside the key keep the art's colour.
            const uint8_t *grey = table + 4 * 20;
            EXPECT_EQ(grey[0], source[20] & 0xFF);
            EXPECT_EQ(grey[3], 255);
            // Entry 255 is the transparent black.
            EXPECT_EQ((std::vector<uint8_t>(table + 1020, table + 1024)), (std::vector<uint8_t>{0, 0, 0, 0}));
            if (colour == kColorNoPaint) {
                EXPECT_EQ(shade[0] | shade[1] | shade[2], 0);
                EXPECT_EQ(table[4 * 0], 0);  // dark entries below 80 go to black
            } else {
                for (int i = 0; i < 255 * 4; ++i)
                    ASSERT_NE(table[i], 0) << "entry " << i / 4 << " colour " << colour;
            }
        }
    }
    // A known pixel: (40, 200, 40) under colour 0 becomes (249, 225, 249).
    std::vector<writers::ShapeEntrySpec> entries = writers::carArtEntries(0);
    std::vector<uint32_t> palette = writers::carArtPalette();
    palette[200] = 0xFF28C828;
    // The replacement relies on the palette being the last entry of the demo art.
    entries.back() = {"!pal", writers::shapePalette(0x24, palette), {}};
    CarTextureFields car = carWith(0, shapefixture::held(writers::writeShapeFile(entries)));
    CarIO_BuildPalette(car, 0, 0);
    const uint8_t *known = CarIO_gPalettes[car.palette] + 4 * 200;
    EXPECT_EQ((std::vector<uint8_t>(known, known + 4)), (std::vector<uint8_t>{249, 225, 249, 255}));
}

TEST_F(CarTextures, TheSixtyFifthPaletteReusesTheFirstsSlot) {
    CarTextureFields car = carWith(1);
    CarIO_BuildPalette(car, 0, 1);
    const int32_t first = car.palette;
    // One slot is taken already, so this loop uses up the rest and the next build has to wrap
    // round to the first.
    for (int i = 1; i < kCarPaletteSlots; ++i) {
        CarIO_BuildPalette(car, 2, 1);
        EXPECT_NE(car.palette, first);
    }
    CarIO_BuildPalette(car, 1, 1);
    EXPECT_EQ(car.palette, first);
    EXPECT_EQ(CarIO_gPaletteRows[3][1], first);
}

// Kept at namespace scope so that the lambda below can read it without a capture.
int32_t dashboard = -1;

TEST_F(CarTextures, TheCockpitOfDashboardSevenClipsTheMainViewToItsWindscreen) {
    RaceView_gBuilders.windscreenRect = CarIO_WindscreenRect;
    RaceView_gBuilders.dashIndex = [] { return dashboard; };
    RaceView_gBuilders.effectiveMode = [](int32_t) { return 0; };
    RaceViewRec view{};
    view.kind = kViewMain;
    dashboard = 7;
    Render_SetViewClip(view);
    // The rectangle is x, y, width, height while the clip takes corners, so the bottom edge is 66
    // + 271 = 337.
    EXPECT_EQ(rec.log().back(), "ClipWindow(0,66,640,337)");
    EXPECT_EQ((std::vector<int16_t>(CarIO_WindscreenRect(), CarIO_WindscreenRect() + 4)),
              (std::vector<int16_t>{0, 66, 640, 271}));
    dashboard = -1;  // no cockpit dashboard: the view's own rectangle
    EXPECT_EQ(CarIO_WindscreenRect(), nullptr);
    EXPECT_EQ(CarIO_WindscreenOf(12), nullptr);
    Render_SetViewClip(view);
    EXPECT_NE(rec.log().back(), "ClipWindow(0,66,640,337)");
}

TEST_F(CarTextures, OnlyTheFirstOnceNodeCallYieldsANode) {
    const RenderList first = CarIO_OnceNode(9);
    ASSERT_NE(first.head, nullptr);
    EXPECT_EQ(first.head->op, 28);
    EXPECT_EQ(first.head, first.tail);
    EXPECT_EQ(CarIO_OnceNode(9).head, nullptr);
    EXPECT_EQ(CarIO_EmptyList().head, nullptr);
    // Nonzero starting values show that the call writes its outputs instead of leaving them alone.
    int32_t a = 1, b = 2, c = 3;
    Controls_GetPointerNone(&a, &b, &c);
    EXPECT_EQ(a + b + c, 0);
}

}  // namespace
