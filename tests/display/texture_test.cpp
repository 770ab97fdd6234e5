// Textures: sides, resampling and texel formats as downloaded, the oriented
// copies, the header ring, the swap pages and the track set.
#include <algorithm>

#include "displayfixture.h"
#include "shapefixture.h"

namespace {

using shapefixture::entry;
using shapefixture::image;
using shapefixture::single;

// The switches, the palette, the race art and the swap pages are global, so they are reset both
// before and after a test. Uploads are judged by the bytes the recorder saw going to the card.
class Textures : public RaceDisplay {
protected:
    void SetUp() override {
        RaceDisplay::SetUp();
        hw3dtexfreeall();
        resetSwitches();
        Texture_gRaceArt = nullptr;
    }
    void TearDown() override {
        Texture_FreeSwapPages();
        resetSwitches();
        Texture_gRaceArt = nullptr;
        RaceDisplay::TearDown();
    }
    static void resetSwitches() {
        Texture_SetPalette(nullptr);
        Texture_SetKeepPalettised(0);
        Texture_SetLargeTextures(0);
        Texture_SetForcedSide(0);
    }
    // The texels of the last download as 16-bit values.
    std::vector<uint16_t> last16() const {
        // Needs at least one download, as back() on an empty list is undefined. Texels are put
        // together low byte first, so the bytes 00 FC read as 0xFC00.
        const std::vector<uint8_t> b = rec.downloads().back();
        std::vector<uint16_t> out(b.size() / 2);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<uint16_t>(b[2 * i] | b[2 * i + 1] << 8);
        return out;
    }
    // largeLod counts halvings from 256: 0 is a side of 256, 3 is 32 and 4 is 16.
    static int32_t sideOf(const Hw3dTexture *t) { return 256 >> t->largeLod; }
};

// The side is the largest power of two not above the width, at least 2 and at most 32, or 128 with
// large textures on: 20 gives 16 and 127 gives 64. A forced side overrides both width and limit,
// so 20 becomes 256 and 300 becomes 8.
TEST_F(Textures, TheSideFollowsTheWidthAndTheSwitches) {
    struct Case {
        int32_t width, large, forced, side;
    } cases[] = {
        {1, 0, 0, 2},    {3, 0, 0, 2},     {4, 0, 0, 4},    {7, 0, 0, 4},   {20, 0, 0, 16},    {32, 0, 0, 32},
        {300, 0, 0, 32}, {300, 1, 0, 128}, {127, 1, 0, 64}, {63, 1, 0, 32}, {20, 0, 256, 256}, {300, 1, 8, 8},
    };
    for (const Case &c : cases) {
        Texture_SetLargeTextures(c.large);
        Texture_SetForcedSide(c.forced);
        EXPECT_EQ(Texture_Side(c.width), c.side) << c.width << " large " << c.large << " forced " << c.forced;
    }
}

// Each texel takes one source pixel without blending, and the colour tells which pixel that was.
// Columns step by 20/16 = 1.25 and rows by 40/16 = 2.5, so texel (3, 3) reads column 3 and row 7.
TEST_F(Textures, AnOddSizedShapeIsStretchedNearestNeighbourToItsSquare) {
    // 5-6-5 pixels carrying their own column in red and row in green.
    const ShapeHeader *shape =
        single(image(kShape565, 20, 40, [](int x, int y) { return uint32_t(x << 11 | y << 5); }));
    int32_t keyed = -1;
    Hw3dTexture *t = Texture_Upload(shape, &keyed);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(sideOf(t), 16);
    EXPECT_EQ(t->format, kRastTexArgb1555);
    EXPECT_EQ(keyed, 0);
    const std::vector<uint16_t> texels = last16();
    ASSERT_EQ(texels.size(), 256u);
    float f = 0.0f;
    for (int i = 0; i < 16; ++i, f += 1.25f)
        for (int j = 0; j < 16; ++j) {
            const int x = static_cast<int>(f), y = static_cast<int>(static_cast<float>(j) * 2.5f);
            // Bit 15 marks an opaque texel. Red keeps its five bits while green drops the lowest
            // of its six, so row 7 gives 3 and texel (3, 3) is 0x8C60.
            EXPECT_EQ(texels[j * 16 + i], 0x8000 | x << 10 | (y >> 1) << 5) << i << "," << j;
        }
}

TEST_F(Textures, WideShapesTakeThirtyTwoOrWithLargeTexturesOneHundredAndTwentyEight) {
    const ShapeHeader *shape = single(image(kShape565, 300, 4, [](int, int) { return 0xFFFFu; }));
    int32_t keyed = 0;
    EXPECT_EQ(sideOf(Texture_Upload(shape, &keyed)), 32);
    Texture_SetLargeTextures(1);
    EXPECT_EQ(sideOf(Texture_Upload(shape, &keyed)), 128);
}

// The key green 0x07C0 becomes texel 0, with its opaque bit clear, and sets keyed. Red 0xF800
// moves down one bit and gains bit 15: 0x7C00 | 0x8000 = 0xFC00.
TEST_F(Textures, SixteenBitShapesMapToFiveFiveFiveWithTheirKeyGreenTransparent) {
    const uint32_t pixels[4] = {0xF800, 0x07C0, 0x001F, 0xFFFF};
    const ShapeHeader *shape = single(image(kShape565, 2, 2, [&](int x, int y) { return pixels[y * 2 + x]; }));
    int32_t keyed = 0;
    Texture_Upload(shape, &keyed);
    EXPECT_EQ(keyed, 1);
    EXPECT_EQ(last16(), (std::vector<uint16_t>{0xFC00, 0x0000, 0x801F, 0xFFFF}));
}

TEST_F(Textures, EightBitShapesStayPalettisedOrGoThroughThePalette) {
    // Index 255 only in the top-left corner.
    const ShapeHeader *shape =
        single(image(kShape8, 4, 4, [](int x, int y) { return x == 0 && y == 0 ? 255u : 1u + x; }));
    Texture_SetKeepPalettised(1);
    int32_t keyed = 0;
    Hw3dTexture *t = Texture_Upload(shape, &keyed);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->format, kRastTexPalettised8);
    EXPECT_EQ(keyed, 1);
    // Palettised texels are one byte each, so last16() would not fit here. A width of 4 keeps the
    // image at its own size, and byte 5 is row 1, column 1, index 1 + 1 = 2.
    const std::vector<uint8_t> indices = rec.downloads().back();
    ASSERT_EQ(indices.size(), 16u);
    EXPECT_EQ(std::count(indices.begin(), indices.end(), 255), 1);
    EXPECT_EQ(indices[0], 255);
    EXPECT_EQ(indices[5], 2);

    // Without keeping them palettised the palette's blue, green, red bytes
    // give 5-5-5 texels and index 255 a transparent one.
    uint8_t palette[1024] = {};
    palette[4 * 1 + 2] = 0xFF;  // entry 1 red
    palette[4 * 2 + 1] = 0x80;  // entry 2 half green
    Texture_SetKeepPalettised(0);
    Texture_SetPalette(palette);
    t = Texture_Upload(shape, &keyed);
    EXPECT_EQ(t->format, kRastTexArgb1555);
    EXPECT_EQ(keyed, 1);
    const std::vector<uint16_t> texels = last16();
    EXPECT_EQ(texels[0], 0);
    EXPECT_EQ(texels[4], 0xFC00);
    // Green keeps its top five bits: 0x80 >> 3 = 16.
    EXPECT_EQ(texels[5], 0x8000 | 16 << 5);

    // A large palettised shape keeps to the sides the rasteriser has.
    Texture_SetKeepPalettised(1);
    Texture_SetLargeTextures(1);
    EXPECT_EQ(sideOf(Texture_Upload(single(image(kShape8, 128, 128, [](int, int) { return 3u; })), &keyed)), 32);
}

// Texels keep the top four bits of alpha, red, green and blue, so 0x80FF4020 becomes 0x8F42. The
// two green pixels turn transparent and set keyed, while a pixel of 0 comes out as opaque black
// although its alpha is 0. As the width equals the side, pixels are copied one for one.
TEST_F(Textures, ThirtyTwoBitShapesAreCopiedWithTransparentPadding) {
    // 16 x 8 in a 16 side: the last eight rows are padding.
    const uint32_t row[4] = {0x00000000, 0xFF00F800, 0xFF00FB00, 0x80FF4020};
    const ShapeHeader *shape = single(image(kShape8888, 16, 8, [&](int x, int) { return row[x % 4]; }));
    int32_t keyed = 0;
    Hw3dTexture *t = Texture_Upload(shape, &keyed);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(sideOf(t), 16);
    EXPECT_EQ(t->format, kRastTexArgb4444);
    EXPECT_EQ(keyed, 1);
    const std::vector<uint16_t> texels = last16();
    EXPECT_EQ(texels[0], 0xF000);  // black stays opaque
    EXPECT_EQ(texels[1], 0);
    EXPECT_EQ(texels[2], 0);
    EXPECT_EQ(texels[3], 0x8F42);
    EXPECT_EQ(texels[7 * 16 + 3], 0x8F42);
    EXPECT_TRUE(std::all_of(texels.begin() + 8 * 16, texels.end(), [](uint16_t v) { return v == 0; }));

    // Wider than its side (20 -> 16): resampled, never copied past the texture.
    const ShapeHeader *wide =
        single(image(kShape8888, 20, 20, [](int x, int) { return 0xFF000000u | uint32_t(x * 12); }));
    t = Texture_Upload(wide, &keyed);
    EXPECT_EQ(sideOf(t), 16);
    EXPECT_EQ(keyed, 0);
    const std::vector<uint16_t> resampled = last16();
    // Column 18 holds blue 216, whose top four bits are 13. Columns 17 and 19 would give 12 and
    // 14, so a step off by one shows.
    EXPECT_EQ(resampled[15], 0xF000 | (18 * 12 >> 4));  // column trunc(15 x 1.25) = 18
}

// keyed starts at 1 to show that a refusal still clears it, and the refusal must come before
// anything is sent to the card.
TEST_F(Textures, ShapesWithoutTexelsTheCardTakesAreRefused) {
    int32_t keyed = 1;
    EXPECT_EQ(Texture_Upload(single(image(kShape24, 8, 8, [](int, int) { return 0xFFFFFFu; })), &keyed), nullptr);
    EXPECT_EQ(keyed, 0);
    EXPECT_TRUE(rec.downloads().empty());
}

// Orientations 0 and 1 mirror, 3 is a half turn, 2 and 4 are opposite quarter turns, and 5 and -1
// leave the corners alone. The alternative copy swaps the two mirrorings. It also turns a mirrored
// record the same way as a plain one, where the plain copy reverses the turn: {1, 0, 3, 2} at 2
// gives {2, 1, 0, 3} against {0, 3, 2, 1}.
TEST_F(Textures, OrientedCopiesReorderTheCorners) {
    struct Case {
        int32_t orientation;
        int32_t in[4];
        int32_t plain[4];
        int32_t alt[4];
    } cases[] = {
        {0, {0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}},
        {1, {0, 1, 2, 3}, {3, 2, 1, 0}, {1, 0, 3, 2}},
        {2, {0, 1, 2, 3}, {3, 0, 1, 2}, {3, 0, 1, 2}},
        {2, {1, 0, 3, 2}, {0, 3, 2, 1}, {2, 1, 0, 3}},  // a mirrored record turns the other way
        {3, {0, 1, 2, 3}, {2, 3, 0, 1}, {2, 3, 0, 1}},
        {4, {0, 1, 2, 3}, {1, 2, 3, 0}, {1, 2, 3, 0}},
        {4, {1, 0, 3, 2}, {2, 1, 0, 3}, {0, 3, 2, 1}},
        {5, {2, 3, 0, 1}, {2, 3, 0, 1}, {2, 3, 0, 1}},
        {-1, {2, 3, 0, 1}, {2, 3, 0, 1}, {2, 3, 0, 1}},
    };
    auto cornersOf = [](const TextureRecord &r) { return std::vector<int32_t>(r.corners, r.corners + 4); };
    for (const Case &c : cases) {
        TextureRecord source{nullptr, {c.in[0], c.in[1], c.in[2], c.in[3]}, nullptr, 1};
        TextureRecord plain, alt;
        Texture_CopyOriented(&source, c.orientation, &plain);
        Texture_CopyOrientedAlt(&source, c.orientation, &alt);
        EXPECT_EQ(cornersOf(plain), std::vector<int32_t>(c.plain, c.plain + 4)) << c.orientation;
        EXPECT_EQ(cornersOf(alt), std::vector<int32_t>(c.alt, c.alt + 4)) << c.orientation;
        EXPECT_EQ(plain.keyed, 1);
        // In place gives the same.
        Texture_CopyOriented(&source, c.orientation, &source);
        // The copy in place comes last because it overwrites the record the other two were made
        // from. It must read the corners before it writes over them.
        EXPECT_EQ(cornersOf(source), cornersOf(plain));
    }
}

// Loads take the header slots in turn, so a record's shape pointer is good only until the ring
// comes round. After that it points at the header of a newer load.
TEST_F(Textures, TheHeaderRingKeepsACopyForTheNext2999Loads) {
    const ShapeHeader *shape = single(image(kShape565, 2, 2, [](int, int) { return 0xFFFFu; }));
    TextureRecord first, second, record;
    Texture_Load(nullptr, shape, &first);
    Texture_Load(nullptr, shape, &second);
    ASSERT_NE(first.shape, nullptr);
    EXPECT_NE(first.shape, static_cast<const ShapeHeader *>(shape));
    EXPECT_EQ(first.shape->width, 2);
    EXPECT_EQ((std::vector<int32_t>(first.corners, first.corners + 4)), (std::vector<int32_t>{0, 1, 2, 3}));
    // Starts at 2 because first and second already hold a slot each.
    for (int i = 2; i < kTextureHeaderSlots; ++i)
        Texture_Load(nullptr, shape, &record);
    EXPECT_NE(record.shape, first.shape);
    Texture_Load(nullptr, shape, &record);  // the 3001st load takes the first slot again
    EXPECT_EQ(record.shape, first.shape);
    EXPECT_NE(record.shape, second.shape);
}

// The record starts full of junk, so a failed lookup has to reset each field. The pointer value 8
// is just a non-null mark and must not be followed.
TEST_F(Textures, AMissingShapeLeavesTheEmptyRecord) {
    ShapeFile *file = shapefixture::file({entry("road", image(kShape565, 4, 4, [](int, int) { return 1u; }))});
    TextureRecord record{nullptr, {3, 3, 3, 3}, reinterpret_cast<Hw3dTexture *>(8), 1};
    Texture_Load(file, "gone", &record);
    EXPECT_EQ(record.shape, nullptr);
    EXPECT_EQ(record.texture, nullptr);
    EXPECT_EQ(record.keyed, 0);
    EXPECT_EQ((std::vector<int32_t>(record.corners, record.corners + 4)), (std::vector<int32_t>{0, 1, 2, 3}));
    Texture_Load(file, "road", &record);
    EXPECT_NE(record.texture, nullptr);
    Texture_Load(nullptr, nullptr, &record);
    EXPECT_EQ(record.shape, nullptr);
}

// A full card does not empty the record: the shape is still set and the texture alone is null, so
// code that draws has to check the texture. The forced side makes a tiny shape fill 256 x 256
// texels of two bytes.
TEST_F(Textures, ExhaustedTextureMemoryLeavesTheTextureNull) {
    Texture_SetForcedSide(256);
    const ShapeHeader *shape = single(image(kShape565, 2, 2, [](int, int) { return 1u; }));
    TextureRecord record;
    int32_t loaded = 0;
    for (int i = 0; i < 20; ++i) {
        Texture_Load(nullptr, shape, &record);
        loaded += record.texture != nullptr;
    }
    // 2 MB hold fifteen 128 KB textures with room to spare, never sixteen.
    EXPECT_EQ(loaded, 15);
    EXPECT_EQ(record.texture, nullptr);
    EXPECT_NE(record.shape, nullptr);
}

// The race's art file with the pause art and the HUD page.
ShapeFile *raceArt() {
    // Each call builds a new block, so two files with the same content still differ by address.
    return shapefixture::file({
        entry("paz0", image(kShape565, 256, 256, [](int x, int) { return x < 128 ? 0xF800u : 0x001Fu; })),
        entry("tpg0", image(kShape565, 256, 256, [](int, int) { return 0x07E0u; })),
    });
}

// Loading from the file in Texture_gRaceArt is what selects the shared pages, so that pointer is
// set and the pages are allocated before the loads. The two images then take turns in one texture.
TEST_F(Textures, PauseArtAndHudPageShareOneTextureFromTheRaceArtOnly) {
    Texture_gRaceArt = raceArt();
    Texture_AllocSwapPages();
    rec.clear();
    TextureRecord pause, hud;
    Texture_Load(Texture_gRaceArt, "paz0", &pause);
    EXPECT_EQ(rec.count("TexDownload(0,0,3,{0,0,3,11})"), 0);  // page 1 waits for the pause
    Texture_Load(Texture_gRaceArt, "tpg0", &hud);
    EXPECT_EQ(rec.count("TexDownload(0,0,3,{0,0,3,11})"), 1);  // page 0 goes at once
    ASSERT_NE(pause.texture, nullptr);
    EXPECT_EQ(pause.texture, hud.texture);
    // Both records are keyed although neither image holds the key green 0x07C0. The same art
    // loaded from another file below reports 0.
    EXPECT_EQ(pause.keyed, 1);
    EXPECT_EQ(hud.keyed, 1);
    EXPECT_EQ(last16()[0], 0x83E0);

    rec.clear();
    Platform_ShowPauseArt();
    EXPECT_EQ(last16()[0], 0xFC00);
    EXPECT_EQ(last16()[200], 0x801F);
    Platform_ShowHudPage();
    EXPECT_EQ(last16()[0], 0x83E0);
    Texture_UploadSwapPage(2);
    // These are the pause page and the HUD page; asking for page 2 sent nothing.
    EXPECT_EQ(rec.downloads().size(), 2u);
    EXPECT_EQ(Texture_LoadSwapPage(pause.shape, 2), nullptr);

    // The same name from another file is a texture of its own.
    ShapeFile *other = raceArt();
    TextureRecord own;
    Texture_Load(other, "paz0", &own);
    ASSERT_NE(own.texture, nullptr);
    EXPECT_NE(own.texture, pause.texture);
    EXPECT_EQ(own.keyed, 0);
}

int particleLoads = 0;

// Each image is filled with its place in the list plus one, so the first texel of a download tells
// which shape it came from. A pass loads eight lines, the shadow, four skid textures and one of
// two shines, 14 in all.
TEST_F(Textures, TheTrackSetLoadsInOrderWithTheShineBySetUp) {
    std::vector<writers::ShapeEntrySpec> entries;
    const std::vector<std::string> names = {"lin0", "lin1", "lin2", "lin3", "lin4", "lin5", "lin6", "lin7",
                                            "shad", "skd0", "skd1", "skd2", "skd3", "chr0", "chr1"};
    for (size_t i = 0; i < names.size(); ++i)
        entries.push_back(entry(names[i], image(kShape565, 4, 4, [=](int, int) { return uint32_t(i + 1); })));
    Texture_gRaceArt = shapefixture::file(entries);
    particleLoads = 0;
    RaceView_gBuilders.loadParticleTextures = [] { ++particleLoads; };
    for (uint32_t option : {0u, 0x200u}) {
        GameSetup_gData.optionBits = option;
        hw3dtexfreeall();
        rec.clear();
        Texture_LoadTrack();
        const std::vector<std::vector<uint8_t>> d = rec.downloads();
        ASSERT_EQ(d.size(), 14u);
        auto first = [&](size_t i) { return d[i][0] | d[i][1] << 8; };
        for (size_t i = 0; i < 13; ++i)
            EXPECT_EQ(first(i), 0x8000 | (i + 1)) << names[i];  // 5-5-5 of blue i + 1
        // Bit 0x200 picks chr1, fifteenth in the list, instead of chr0, the fourteenth.
        EXPECT_EQ(first(13), 0x8000 | (option ? 15 : 14));
        // The line pixels, 1 to 8, hold no key green, so this mark does not come from the image.
        for (int i = 0; i < kTrackLineTextures; ++i)
            EXPECT_EQ(Texture_LineRecord(i)->keyed, 1);
        EXPECT_EQ(Texture_ShadowRecord()->shape->width, 4);
        EXPECT_NE(Texture_SkidRecord(3)->texture, nullptr);
        EXPECT_EQ(Texture_SkidRecord(4), nullptr);
        EXPECT_EQ(Texture_LineRecord(-1), nullptr);
        // The swap pages come last: the shared page texture is there.
        EXPECT_NE(Texture_LoadSwapPage(Texture_ShadowRecord()->shape, kSwapPageHud), nullptr);
        Texture_FreeSwapPages();
    }
    EXPECT_EQ(particleLoads, 2);

    // A race without its art file still has records, all empty.
    Texture_gRaceArt = nullptr;
    // The records still hold the last pass's textures, so this load has to empty them.
    Texture_LoadTrack();
    EXPECT_EQ(Texture_ShadowRecord()->shape, nullptr);
    EXPECT_EQ(Texture_ShineRecord()->texture, nullptr);
}

}  // namespace
