// The HUD's drawing: panels, layouts, values and labels, the rev bar, the
// mirror frame, the replay panel, the start lights and the immediate text,
// drawn through the recording rasteriser.
#include "hudfixture.h"

namespace {

using hudfixture::Box;
using hudfixture::HudTest;
using hudfixture::race;

// Builds HUD render lists and immediate drawing and checks them as nodes or as the boxes the
// recording rasteriser received. Tests that need art call loadDemoArt() first. Nodes come from
// rings that fill up, so tests that build repeatedly call Hud_BeginRings() before a build; drawn()
// then turns the list into boxes. Values and labels are laid out from the right, so the first box
// is the last character. Expected places come from the layout tables through at(), while race and
// GameSetup_gData carry the game state that the builders read.
class Hud : public HudTest {
protected:
    static HudPoint at(int32_t element, int32_t table = kHudLayoutSingle) { return Hud_gLayouts[table][element]; }
    // The pen step of a character as a label draws it: mapped to its glyph first, then the glyph's
    // centre plus its x position, or 10 without a glyph. It serves to predict where a long name is
    // cut.
    static int32_t advance(uint8_t c) {
        const TextureRecord *g = Hud_Glyph(Hud_LabelChar(c));
        return g ? g->shape->xcentre + shapeposx(g->shape) : 10;
    }
};

// --- panels ------------------------------------------------------------------

TEST_F(Hud, APanelBecomesOurOwnNodesWithItsTextureIndexesResolved) {
    writers::PanelWriter p;
    p.line(1, 2, 3, 4, 0x11223344);
    // The last number is an index into Hud_gTextures; the parser must turn it into a pointer,
    // checked below as &Hud_gTextures[6].
    p.sprite(10, 20, 30, 40, 5, 6, 6);
    p.flatQuad(0, 0, 8, 9, 0x80FF0000);
    p.tintedSprite(7, 8, 9, 10, 11, 12, 5, 0xFF00FF00);
    const uint32_t shade[4] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
    p.shadedQuad(1, 1, 5, 5, shade);
    const RenderList list = Hud_ParsePanel(p.bytes().data(), uint32_t(p.bytes().size()));
    EXPECT_EQ(opsOf(list), (std::vector<int32_t>{18, 20, 29, 30, 33}));
    RenderNode *n = list.head;
    const auto &line = *reinterpret_cast<RenderLineNode *>(n);
    EXPECT_EQ(line.x1, 3);
    EXPECT_EQ(line.y1, 4);
    // The colour 0x11223344 is split from the top byte down: alpha 0x11 to blue 0x44.
    EXPECT_EQ(line.alpha, 0x11);
    EXPECT_EQ(line.blue, 0x44);
    const auto &sprite = *reinterpret_cast<RenderSpriteNode *>(n->next);
    EXPECT_EQ(sprite.height, 40);
    EXPECT_EQ(sprite.sourceY, 6);
    EXPECT_EQ(sprite.texture, &Hud_gTextures[6]);
    const auto &flat = *reinterpret_cast<RenderFlatQuadNode *>(n->next->next);
    EXPECT_EQ(flat.xy[2][0], 8);
    EXPECT_EQ(flat.xy[2][1], 9);
    EXPECT_EQ(flat.alpha, 0x80);
    const auto &tinted = *reinterpret_cast<RenderTintedSpriteNode *>(n->next->next->next);
    EXPECT_EQ(tinted.sprite.texture, &Hud_gTextures[5]);
    EXPECT_EQ(tinted.colour, 0xFF00FF00u);
    const auto &shaded = *reinterpret_cast<RenderShadedQuadNode *>(list.tail);
    EXPECT_EQ(shaded.colours[3][3], 4);
    EXPECT_EQ(shaded.oow, 1.0f);
    EXPECT_EQ(list.tail->next, nullptr);
    // The list is released through its head alone; its nodes are not freed one by one.
    freemem(list.head);
}

TEST_F(Hud, APanelEndsAtAnUnknownOpABadTextureOrItsMembersEnd) {
    // Makes a panel of a good quad, the part under test and a good line, with cut bytes taken off
    // the end. A bad part leaves 1 node, as parsing stops there and does not resume at the line
    // behind it.
    auto panel = [](const std::function<void(writers::PanelWriter &)> &tail, size_t cut = 0) {
        writers::PanelWriter p;
        p.flatQuad(0, 0, 1, 1, 0xFF000000);
        tail(p);
        p.line(0, 0, 1, 1, 0xFFFFFFFF);
        std::vector<uint8_t> bytes = p.bytes();
        bytes.resize(bytes.size() - cut);
        return bytes;
    };
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        int32_t nodes;
    } cases[] = {
        {"whole", panel([](writers::PanelWriter &) {}), 2},
        {"unknown op", panel([](writers::PanelWriter &p) { p.header(21); }), 1},
        {"texture 8", panel([](writers::PanelWriter &p) { p.sprite(0, 0, 1, 1, 0, 0, 8); }), 1},
        {"texture -1", panel([](writers::PanelWriter &p) { p.tintedSprite(0, 0, 1, 1, 0, 0, -1, 0); }), 1},
        {"cut last node", panel([](writers::PanelWriter &) {}, 1), 1},
        {"only a header", panel([](writers::PanelWriter &) {}, 12), 1},
    };
    // A cut of 1 byte makes the closing line incomplete and so drops it; a cut of 12 leaves just
    // its header, with the same result.
    for (const Case &c : cases) {
        // The member in a block of its exact size, so a read past it shows.
        auto *block = static_cast<uint8_t *>(allocmem("member", int32_t(c.bytes.size()), 0));
        std::memcpy(block, c.bytes.data(), c.bytes.size());
        const RenderList list = Hud_ParsePanel(block, uint32_t(c.bytes.size()));
        EXPECT_EQ(count(list), c.nodes) << c.what;
        if (list.head)
            freemem(list.head);
        freemem(block);
    }
    EXPECT_EQ(Hud_ParsePanel(nullptr, 0).head, nullptr);
    const uint8_t unknown[8] = {0, 0, 0, 0, 7, 0, 0, 0};
    EXPECT_EQ(Hud_ParsePanel(unknown, 8).head, nullptr);
}

TEST_F(Hud, TheDemoArchiveHoldsTenPanelsAndAMissingMemberOrArchiveGivesNone) {
    loadDemoArt();
    for (int32_t i = 0; i < kHudPanels; ++i)
        EXPECT_GT(count(Hud_Panel(i)), 0) << kHudPanelNames[i];
    // An archive that has back0.rlf with no bytes and lacks mapbkg.rlf: both give an empty list,
    // as does a lookup after the archive is closed.
    std::vector<writers::PackMember> members = {{"back0.rlf", {}}};
    testsupport::writeFile(dir.file("huddata.viv"), writers::writeBigf(members));
    Hud_OpenArchive();
    EXPECT_EQ(Hud_LoadPanel("back0.rlf").head, nullptr);
    EXPECT_EQ(Hud_LoadPanel("mapbkg.rlf").head, nullptr);
    Hud_CloseArchive();
    EXPECT_EQ(Hud_LoadPanel("back0.rlf").head, nullptr);
    std::remove(dir.file("huddata.viv").c_str());
    Hud_OpenArchive();
    // Loading art without an archive must also drop the panels that loadDemoArt() put in place.
    Hud_LoadArt();
    for (int32_t i = 0; i < kHudPanels; ++i)
        EXPECT_EQ(Hud_Panel(i).head, nullptr);
}

// --- layouts and art ---------------------------------------------------------

TEST_F(Hud, TheLayoutsComeFromTheArtsRectanglesForEachScreen) {
    loadDemoArt();
    const auto &v = writers::kHudLayout0;
    // The rectangle holds x, y pairs in this order, so pair j is at v[2j] and v[2j + 1]. The top
    // half of a split screen keeps the y and the bottom half adds 241.
    const int32_t order[7] = {kHudGear,     kHudSpeed,     kHudLapTime,   kHudLapLabel,
                              kHudPosition, kHudTimeLabel, kHudLapCounter};
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(at(order[j]).x, v[2 * j]);
        EXPECT_EQ(at(order[j]).y, v[2 * j + 1]);
        EXPECT_EQ(at(order[j], kHudLayoutTop).y, v[2 * j + 1]);
        EXPECT_EQ(at(order[j], kHudLayoutBottom).y, v[2 * j + 1] + 241);
    }
    // The best lap goes the other way: the rectangle's y is the one of the bottom half, and the
    // top half takes 240 off it.
    const auto &best = writers::kHudLayout2;
    EXPECT_EQ(at(kHudBestLabel).y, best[1]);
    EXPECT_EQ(at(kHudBestLap).x, best[2]);
    EXPECT_EQ(at(kHudBestLap, kHudLayoutTop).y, best[3] - 240);
    EXPECT_EQ(at(kHudBestLap, kHudLayoutBottom).y, best[3]);
    EXPECT_EQ(at(kHudNeighbourName).x, writers::kHudLayout3[0]);
    // A negative x marks an element as absent from a layout table.
    EXPECT_LT(at(kHudNeighbourName, kHudLayoutTop).x, 0);
    EXPECT_LT(at(kHudNeighbourName, kHudLayoutBottom).x, 0);
    EXPECT_EQ(at(kHudMapWindow).x, 532);
    EXPECT_EQ(at(kHudMapWindow, kHudLayoutBottom).y, 309);
    EXPECT_LT(at(6).x, 0);
}

TEST_F(Hud, AShortLayoutRectangleLeavesTheElementsItLacksAbsent) {
    using writers::ShapeBlock;
    // "hud0" with three values: the gear alone; "hud2" with a bare header:
    // no best lap; "hud0" sits at (100, 50), which every pair takes.
    ShapeBlock header = writers::shapeRectangle({});
    // A block that is all header: reading even one value would run past it, and past the file,
    // since hud2 comes last.
    header.body.clear();
    writers::ShapeEntrySpec hud0 =
        shapefixture::entry("hud0", shapefixture::image(kShape565, 2, 2, [](int, int) { return 0u; }),
                            {writers::shapeRectangle({5, 6, 7})});
    hud0.shape.position = writers::shapePosition(100, 50);
    writers::ShapeEntrySpec hud2 =
        shapefixture::entry("hud2", shapefixture::image(kShape565, 2, 2, [](int, int) { return 0u; }), {header});
    // The rectangle's header ends the file.
    Texture_gRaceArt = shapefixture::file({hud0, hud2});
    Hud_InitLayout();
    // 100 + 5 and 50 + 6: the entry's position is added to the pair. The third value, 7, has no y
    // to go with it and so places nothing.
    EXPECT_EQ(at(kHudGear).x, 105);
    EXPECT_EQ(at(kHudGear).y, 56);
    EXPECT_EQ(at(kHudGear, kHudLayoutBottom).y, 56 + 241);
    for (int32_t e : {kHudSpeed, kHudLapTime, kHudLapLabel, kHudPosition, kHudTimeLabel, kHudLapCounter, kHudBestLap,
                      kHudBestLabel, kHudNeighbourName})
        EXPECT_LT(at(e).x, 0) << e;
    EXPECT_EQ(at(kHudMapWindow).x, 532);
}

TEST_F(Hud, TheArtGivesThePageTheGlyphFontAndTheCarColours) {
    loadDemoArt();
    const TextureRecord &page = Hud_gTextures[kHudPageRecord];
    ASSERT_NE(page.shape, nullptr);
    EXPECT_EQ(page.shape->width, 256);
    EXPECT_NE(page.texture, nullptr);
    EXPECT_NE(Hud_gTextures[5].texture, nullptr);
    EXPECT_NE(Hud_gTextures[7].texture, nullptr);
    EXPECT_EQ(Hud_gTextures[0].texture, nullptr);
    for (int c : {int('A'), int('Z'), int('0'), int('('), 0xC4, 145})
        EXPECT_NE(Hud_Glyph(uint8_t(c)), nullptr) << c;
    // There is no glyph for 'a' or 0xE4; labels get round that through Hud_LabelChar(), which maps
    // them to 'A' and 0xC4.
    for (int c : {int('a'), int('{'), 0xE4, 31})
        EXPECT_EQ(Hud_Glyph(uint8_t(c)), nullptr) << c;
    EXPECT_GE(Hud_gGlyphWidth, 8);
    EXPECT_LE(Hud_gGlyphWidth, 12);
    for (uint32_t colour : Hud_gCarColours)
        EXPECT_EQ(colour >> 24, 255u);
    // Values are limited to 180: no channel of a car colour is brighter.
    for (uint32_t colour : Hud_gCarColours)
        for (int shift : {0, 8, 16})
            EXPECT_LE((colour >> shift) & 255, 181u);
}

TEST(HudChars, LabelsAndValuesMapTheirCharacters) {
    // Lower case moves to upper case, 0xE4 and 0xFC by the same 0x20 as the ASCII letters, while
    // 0xE5 stays as it is. Square and curly brackets become round ones, and a character such as
    // '7' passes through.
    const std::pair<uint8_t, uint8_t> label[] = {{'a', 'A'},   {'z', 'Z'},   {'`', 145}, {'^', 145},
                                                 {'[', '('},   {'}', ')'},   {'|', 'I'}, {0xE4, 0xC4},
                                                 {0xFC, 0xDC}, {0xE5, 0xE5}, {'7', '7'}, {0xC9, 0xC9}};
    for (const auto &[c, mapped] : label)
        EXPECT_EQ(Hud_LabelChar(c), mapped) << int(c);
    struct Case {
        uint8_t c;
        int32_t element;
        bool glyph;
        int32_t advance;
    } values[] = {
        {'5', kHudLapTime, true, 12}, {' ', kHudLapTime, false, 12}, {'/', kHudLapCounter, false, 9},
        {':', kHudLapTime, false, 5}, {',', kHudLapTime, false, 5},  {'\'', kHudLapTime, false, 5},
        {'A', kHudLapTime, false, 0}, {'5', kHudSpeed, true, 29},    {' ', kHudSpeed, false, 29},
        {'/', kHudGear, true, 29},    {'<', kHudGear, false, 0},
    };
    for (const Case &v : values) {
        // Starts at -1 so that a call that leaves the advance unset fails. A space has no glyph
        // but still moves the pen by a digit's width, 12 for the time, while 'A' moves it by 0.
        int32_t advance = -1;
        EXPECT_EQ(Hud_ValueGlyph(v.c, v.element, 0, &advance), v.glyph) << v.c << " " << v.element;
        EXPECT_EQ(advance, v.advance) << v.c << " " << v.element;
    }
    EXPECT_TRUE(Hud_IsBlank(nullptr));
    EXPECT_TRUE(Hud_IsBlank("   "));
    EXPECT_FALSE(Hud_IsBlank(" x"));
}

// --- values and labels ---------------------------------------------------------

TEST_F(Hud, DigitsStandAtTheirAdvancesFromTheElementLeftwards) {
    loadDemoArt();
    const int32_t time = at(kHudLapTime).x, laps = at(kHudLapCounter).x, speed = at(kHudSpeed).x;
    GameSetup_gData.language = 2;
    char french[kHudTimeBytes];
    // 383 ticks come out as 5.98 seconds, 383 / 64, and language 2 gives the form with single and
    // double apostrophes.
    DashHud_FormatTime(french, 383);
    ASSERT_STREQ(french, " 0'05''98");
    struct Case {
        const char *text;
        int32_t element;
        // The left edges in drawing order, last digit first. For the French time: the 8 is at 0
        // and the 9 at -12; then 12 for the 9 and 5 for the double apostrophe put the 5 at -29,
        // the 0 is at -41, and 12 + 5 more put the first 0 at -58.
        std::vector<float> xs;
        float width, height;
    } cases[] = {
        // The two leading blanks only move the pen.
        {"  7", kHudSpeed, {float(speed)}, 29, 24},
        {"123", kHudSpeed, {float(speed), float(speed - 29), float(speed - 58)}, 30, 24},
        // A 9-pixel slash between the digits.
        {"3/4", kHudLapCounter, {float(laps), float(laps - 21)}, 12, 26},
        // "''" is one character of advance 5, as is "'".
        {french,
         kHudLapTime,
         {float(time), float(time - 12), float(time - 29), float(time - 41), float(time - 58)},
         12,
         26},
        {"7", kHudGear, {float(at(kHudGear).x)}, 14, 24},
        {"8", kHudGear, {}, 0, 0},
    };
    for (const Case &c : cases) {
        Hud_BeginRings();
        const std::vector<Box> b = drawn(Hud_BuildValue(c.text, 0, c.element));
        EXPECT_EQ(xsOf(b), c.xs) << c.text;
        if (!b.empty()) {
            EXPECT_EQ(b.back().height, c.height) << c.text;
            EXPECT_EQ(b.front().y, float(at(c.element).y)) << c.text;
        }
    }
    // The speed digit 7's rectangle on the page.
    Hud_BeginRings();
    const RenderList seven = Hud_BuildValue("7", 0, kHudSpeed);
    const auto &n = *reinterpret_cast<RenderSpriteNode *>(seven.head);
    EXPECT_EQ(n.sourceX, 73);
    EXPECT_EQ(n.sourceY, 71);
    EXPECT_EQ(n.width, 29);
    EXPECT_EQ(n.texture, &Hud_gTextures[kHudPageRecord]);
}

TEST_F(Hud, ALongNameIsCutBeforeTheCharacterThatReachesItsLimitAndCentred) {
    loadDemoArt();
    const char *name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    int32_t width = 0, kept = 0;
    // Adds characters while the total stays under 98; the one that would reach 98 is left out. The
    // assertion below makes sure that the alphabet is long enough to be cut at all.
    while (width + advance(uint8_t(name[kept])) < 98)
        width += advance(uint8_t(name[kept++]));
    ASSERT_LT(kept, 26);
    Hud_BeginRings();
    const std::vector<Box> b = drawn(Hud_BuildLabel(name, 0, kHudNeighbourName));
    ASSERT_EQ(int32_t(b.size()), kept);
    // Drawn from the last kept character leftwards, from x + width / 2.
    const int32_t right = at(kHudNeighbourName).x + width / 2;
    const TextureRecord *last = Hud_Glyph(uint8_t(name[kept - 1]));
    EXPECT_EQ(b.front().x, float(right - last->shape->xcentre));
    EXPECT_EQ(b.front().width, float(last->shape->width));
    EXPECT_EQ(b.front().y, float(at(kHudNeighbourName).y + shapeposy(last->shape)));
    // Below element 9 the whole text ends at the element's x.
    Hud_BeginRings();
    const std::vector<Box> whole = drawn(Hud_BuildLabel(name, 0, kHudTimeLabel));
    EXPECT_EQ(whole.size(), 26u);
    EXPECT_EQ(whole.front().x, float(at(kHudTimeLabel).x - Hud_Glyph('Z')->shape->xcentre));
    // A character without a glyph moves the pen by 10.
    Hud_BeginRings();
    // The escape ends after 01, since Z is no hex digit, which makes three characters. Between the
    // two boxes lie Z's own x position, the 10 of the character without a glyph and A's centre.
    const std::vector<Box> gap = drawn(Hud_BuildLabel("A\x01Z", 0, kHudTimeLabel));
    ASSERT_EQ(gap.size(), 2u);
    EXPECT_EQ(gap[0].x - gap[1].x, float(Hud_Glyph('A')->shape->xcentre + shapeposx(Hud_Glyph('Z')->shape) + 10));
}

TEST_F(Hud, WrongWayHidesTimeLapAndPositionAndAbsentElementsDrawNothing) {
    loadDemoArt();
    // Value 1 hides the time, lap counter and position with the time and lap labels, while the
    // speed and the best label stay. Value 2, set further down, doesn't hide the time.
    DashHud_gState.wrongWay[0] = 1;
    for (int32_t e : {kHudLapTime, kHudLapCounter, kHudPosition})
        EXPECT_EQ(Hud_BuildValue("12", 0, e).head, nullptr) << e;
    for (int32_t e : {kHudTimeLabel, kHudLapLabel})
        EXPECT_EQ(Hud_BuildLabel("LAP", 0, e).head, nullptr) << e;
    EXPECT_NE(Hud_BuildValue("12", 0, kHudSpeed).head, nullptr);
    EXPECT_NE(Hud_BuildLabel("BEST", 0, kHudBestLabel).head, nullptr);
    DashHud_gState.wrongWay[0] = 2;
    EXPECT_NE(Hud_BuildValue("12", 0, kHudLapTime).head, nullptr);
    EXPECT_EQ(Hud_BuildLabel("   ", 0, kHudLapLabel).head, nullptr);
    EXPECT_EQ(Hud_BuildValue("12", 0, 6).head, nullptr);
    EXPECT_EQ(Hud_BuildLabel("NAME", 0, 13).head, nullptr);
}

TEST_F(Hud, ARingFullForTheListDropsTheRestAndNeverReusesALinkedNode) {
    loadDemoArt();
    std::vector<RenderSpriteNode *> taken;
    // Five more requests than the ring holds. The surplus must return null and not wrap round,
    // since overwriting an early node that is still linked would corrupt the list being built.
    for (int i = 0; i < kHudRingNodes + 5; ++i)
        taken.push_back(Hud_AddSprite(20, nullptr, i, 0, 0, 0, 1, 1));
    EXPECT_EQ(std::count(taken.begin(), taken.end(), nullptr), 5);
    // std::unique drops only equal neighbours, so the pointers are sorted first; an unchanged
    // count then proves that they are all different.
    std::sort(taken.begin(), taken.begin() + kHudRingNodes);
    EXPECT_EQ(std::unique(taken.begin(), taken.begin() + kHudRingNodes) - taken.begin(), kHudRingNodes);
    // A long label is cut where the ring ends.
    Hud_BeginRings();
    // Leaves room for three nodes, so three of the label's eight letters come out.
    for (int i = 0; i < kHudRingNodes - 3; ++i)
        Hud_AddSprite(20, nullptr, 0, 0, 0, 0, 1, 1);
    EXPECT_EQ(count(Hud_BuildLabel("ABCDEFGH", 0, kHudTimeLabel)), 3);
    Hud_BeginRings();
    EXPECT_NE(Hud_AddSprite(20, nullptr, 0, 0, 0, 0, 1, 1), nullptr);
}

// --- rev bar, mirror frame, replay panel, start lights ------------------------

TEST_F(Hud, TheRevBarLightsItsRunsByTheLevelOfTheRevs) {
    loadDemoArt();
    struct Case {
        // With the scale at 7000 a level is 500 revs, so 499 is level 0 and 500 level 1. Levels
        // stop at 14, which is why 9000 gives the same as 7000; negative revs and a zero scale
        // give the unlit bar.
        int32_t rpm, scale;
        size_t flat, shaded;
        float lowerRun;  // the lower run's length, 0 without one
    } cases[] = {
        // Levels 0, 0, 1, 4 (the rising run's flat first piece), 6, 10
        // (upper run 13), 11 and 12 (the top run), 14 and beyond.
        {0, 7000, 3, 0, 0},      {499, 7000, 3, 0, 0},    {500, 7000, 4, 0, 12},  {2000, 7000, 5, 0, 48},
        {3000, 7000, 5, 2, 60},  {5000, 7000, 5, 7, 60},  {5500, 7000, 5, 8, 60}, {6000, 7000, 5, 9, 60},
        {7000, 7000, 5, 12, 60}, {9000, 7000, 5, 12, 60}, {-100, 7000, 3, 0, 0},  {5000, 0, 3, 0, 0},
    };
    for (const Case &c : cases) {
        Hud_BeginRings();
        const RenderList list = Hud_BuildRevBar(0, c.rpm, c.scale);
        std::vector<int32_t> ops = opsOf(list);
        // Three flat quads are there unlit; the lower run adds one and the rising run's first
        // piece another, which makes the 5 of the higher rows.
        EXPECT_EQ(size_t(std::count(ops.begin(), ops.end(), 29)), c.flat) << c.rpm;
        EXPECT_EQ(size_t(std::count(ops.begin(), ops.end(), 33)), c.shaded) << c.rpm;
        EXPECT_EQ(std::count(ops.begin(), ops.end(), 20), 4) << c.rpm;
        // Shaded pieces first, then the flat quads, the sprites last.
        EXPECT_TRUE(std::is_sorted(ops.begin(), ops.end(), [](int32_t a, int32_t b) {
            // The ranks turn the required drawing order into a sort check: op 33, then 29, then
            // the sprites.
            auto rank = [](int32_t op) { return op == 33 ? 0 : op == 29 ? 1 : 2; };
            return rank(a) < rank(b);
        })) << c.rpm;
        const std::vector<Box> b = drawn(list);
        // The lower run: its colour, the height of the bar's lower step.
        const auto lower =
            std::find_if(b.begin(), b.end(), [](const Box &box) { return box.red == 222.0f && box.height == 8.0f; });
        // The run grows by 12 a level, 12 at level 1 and 48 at level 4, and stays at 60 in the
        // higher rows.
        EXPECT_EQ(lower == b.end() ? 0.0f : lower->width, c.lowerRun) << c.rpm;
    }
    // Player 1's bar in split screen stands 241 lower.
    GameSetup_gData.commMode = kCommSplitScreen;
    Hud_BeginRings();
    const std::vector<Box> b = drawn(Hud_BuildRevBar(1, 0, 7000));
    EXPECT_EQ(b.back().y, float(241 + kHudRevBarSprites[3].screenY));
}

TEST_F(Hud, TheMirrorFrameBevelsTheInset) {
    Hud_BeginRings();
    const std::vector<Box> b = drawn(Hud_BuildMirrorFrame());
    ASSERT_EQ(b.size(), 8u);
    // The inset ends at x 636 and y 110, so the limits 640 and 114 allow a frame that reaches 4
    // pixels beyond it.
    for (const Box &box : b) {
        EXPECT_GE(box.x, 486.0f);
        EXPECT_LE(box.x + box.width, 640.0f);
        EXPECT_GE(box.y, 40.0f);
        EXPECT_LE(box.y + box.height, 114.0f);
    }
    const std::vector<float> greys = {16, 16, 16, 16, 47, 47, 112, 112};
    for (size_t i = 0; i < b.size(); ++i)
        EXPECT_EQ(b[i].red, greys[i]) << i;
}

TEST_F(Hud, TheReplayPanelShowsTheControlsState) {
    loadDemoArt();
    // Names each sprite by matching its source corner with kHudReplaySprite and pairs the index
    // with how far its x is from the table's. A sprite that matches no entry is left out, which
    // shortens the list and fails the comparison.
    auto sprites = [](RenderList list) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (RenderNode *n = list.head; n; n = n->next) {
            const auto &s = *reinterpret_cast<RenderSpriteNode *>(n);
            for (int32_t i = 0; i < kHudReplaySprites; ++i)
                if (kHudReplaySprite[i].source.x == s.sourceX && kHudReplaySprite[i].source.y == s.sourceY)
                    out.push_back({i, s.x - kHudReplaySprite[i].screenX});
        }
        return out;
    };
    // Control 1 selected and pressed, the replay paused at speed 2, camera 5.
    race.controls = {1, 1, 1, 2, 4, 6400};
    // Half of the 6400 in the controls, so the marker, sprite 36, is halfway along its 136 pixels,
    // at 68.
    Sim_gTick = 3200;
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 0}, {8, 0}, {4, 0}, {15, 1}, {22, 0}, {36, 68}};
    EXPECT_EQ(sprites(Hud_BuildReplayPanel()), expected);
    // Control 0 selected: its frame 31 pixels left and the pause symbol.
    race.controls = {0, 0, 1, 0, 0, 0};
    const std::vector<std::pair<int32_t, int32_t>> paused = {{0, 0}, {3, -31}, {9, 0}, {12, 0}, {18, 0}};
    EXPECT_EQ(sprites(Hud_BuildReplayPanel()), paused);
    // The marker stops at the track's end.
    race.controls = {3, 1, 0, 3, 8, 100};
    // The tick, still 3200, is far past the length of 100, so the marker stays at 136.
    EXPECT_EQ(sprites(Hud_BuildReplayPanel()).back(), (std::pair<int32_t, int32_t>{36, 136}));
    EXPECT_EQ(sprites(Hud_BuildReplayPanel())[2], (std::pair<int32_t, int32_t>{2, 0}));
}

TEST_F(Hud, TheStartLightsShowFromTick289To543InTheCountdownsColour) {
    loadDemoArt();
    struct Case {
        int32_t tick, step;
        size_t lights;
        float red, green, blue;
    } cases[] = {
        {288, 0, 0, 0, 0, 0},      {289, 0, 3, 164, 38, 38}, {400, 1, 3, 227, 0, 0},
        {460, 2, 3, 255, 255, 48}, {543, 3, 3, 0, 247, 13},  {544, 3, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // The tick decides whether the lights show, 289 and 543 included; the countdown step picks
        // the colour.
        Sim_gTick = c.tick;
        race.countdownStep = c.step;
        rec.clear();
        Hud_DrawStartLights(0);
        const std::vector<Box> b = boxes();
        ASSERT_EQ(b.size(), c.lights) << c.tick;
        if (!b.empty()) {
            const RastVertex v = rec.triangles()[0][0];
            // The vertex holds texture coordinates multiplied by oow, so dividing by it gives back
            // the place on the page: 0.6211 x 255 = 158.4.
            EXPECT_FLOAT_EQ(v.tmu[0].sow / v.oow, 0.6211f * 255.0f);
            EXPECT_FLOAT_EQ(v.tmu[0].tow / v.oow, 0.5078f * 255.0f);
        }
        for (size_t i = 0; i < b.size(); ++i) {
            // The lights are 64 wide and centred at 250, 320 and 390, so their left edges are 218,
            // 288 and 358.
            EXPECT_EQ(b[i].x, float(250 + 70 * int(i) - 32)) << c.tick;
            EXPECT_EQ(b[i].y, 88.0f);
            EXPECT_EQ(b[i].width, 64.0f);
            EXPECT_EQ(b[i].red, c.red) << c.tick;
            EXPECT_EQ(b[i].green, c.green) << c.tick;
            EXPECT_EQ(b[i].blue, c.blue) << c.tick;
        }
    }
    GameSetup_gData.commMode = kCommSplitScreen;
    Sim_gTick = 300;
    rec.clear();
    Hud_DrawStartLights(1);
    // Player 1's lights are 240 further down: 88 + 240. at() throws on an empty result, where an
    // index would read past the end.
    EXPECT_EQ(boxes().at(0).y, 328.0f);
}

TEST_F(Hud, TheImmediateTextSetsEachCharacterInACellOfTheWidestGlyph) {
    loadDemoArt();
    // Each cell is as wide as the widest glyph, so columns line up, and a narrower glyph is
    // centred in its cell.
    const int32_t cell = Hud_gGlyphWidth;
    rec.clear();
    Hud_DrawText("AI\nx", 100, 50);
    const std::vector<Box> b = boxes();
    // A, I (a pixel lower), the newline's blank, then X on the next line.
    ASSERT_EQ(b.size(), 4u);
    const ShapeHeader *a = Hud_Glyph('A')->shape, *i = Hud_Glyph('I')->shape, *x = Hud_Glyph('X')->shape;
    EXPECT_EQ(b[0].x, float(100 + (cell - a->width) / 2));
    EXPECT_EQ(b[0].y, float(50 + shapeposy(a)));
    EXPECT_EQ(b[1].x, float(100 + cell + (cell - i->width) / 2));
    EXPECT_EQ(b[1].y, float(50 + 1 + shapeposy(i)));
    // X is in the second cell, since the newline's blank took the first one on the new line. That
    // line is 15 lower: 50 + 15 = 65.
    EXPECT_EQ(b[3].x, float(100 + cell + (cell - x->width) / 2));
    EXPECT_EQ(b[3].y, float(65 + shapeposy(x)));
    EXPECT_EQ(b[0].green, 247.0f);
}

TEST_F(Hud, PanelsComeWithTheOnceNodeMirrorFrameAndOneReplayBackground) {
    loadDemoArt();
    addPlayers(1);
    DashHud_gState.panelOn[0] = 1;
    DashHud_gState.mirrorOn = 1;
    RaceView_gBuilders.isPlayerView = [](int32_t) { return int32_t{1}; };
    race.replayState = 2;
    auto opsOfPanels = [&] {
        // Starting each build with empty rings means that a shorter list shows what the builder
        // left out and not a lack of nodes.
        Hud_BeginRings();
        return opsOf(Hud_Terminated(Hud_BuildPanels()));
    };
    const std::vector<int32_t> first = opsOfPanels();
    const std::vector<int32_t> second = opsOfPanels();
    // The replay background (op 21) once, then only after a reset.
    EXPECT_EQ(second.size() + 1 + (first.front() == 28 ? 1u : 0u), first.size());
    EXPECT_NE(std::find(first.begin(), first.end(), 21), first.end());
    Hud_ResetElements();
    // The reset brings back one node, the background; an op 28 that led the first list does not
    // return with it.
    EXPECT_EQ(opsOfPanels().size(), second.size() + 1);
    // Without the player's view no mirror frame: 8 quads fewer.
    RaceView_gBuilders.isPlayerView = [](int32_t) { return int32_t{0}; };
    EXPECT_EQ(opsOfPanels().size(), second.size() - 8);
}

}  // namespace
