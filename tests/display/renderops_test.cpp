// The render-operation handlers run through RenderList_Execute against the
// recording rasteriser.
#include <bit>

#include "displayfixture.h"

namespace {

using Log = std::vector<std::string>;

// The vertex is already in screen space, so the handlers receive it as projection would leave it.
// Alpha 90 and the coordinates 0.25 and 0.75 are fixed marks: a test can tell a handler that
// passes them through from one that puts its own values in.
ProjVertex projected(float x, float y, uint8_t grey = 100, float oow = 0.5f) {
    ProjVertex p{};
    p.vertex = {x, y, 0.0f, oow, grey, grey, grey, 90, 0, 0.25f, 0.75f};
    // The outcode is worked out from the same x, y and oow, so it cannot disagree with the
    // position when a handler decides about clipping.
    p.vertex.outcode = Proj_Outcode(x, y, oow);
    return p;
}

class Handlers : public RaceDisplay {
protected:
    void SetUp() override {
        RaceDisplay::SetUp();
        // The order of these two allocations matters: textureA lands at offset 0 and textureB at
        // 2048, and the expected TexSource calls tell the textures apart by those offsets.
        textureA = hw3dtexalloc(32, 32, 3, 0, 0);
        textureB = hw3dtexalloc(32, 32, 3, 0, 0);
        recordA = {&shape32, {0, 1, 2, 3}, textureA, 0};
        // Record B starts two corners further round than record A, so vertex 0 takes corner 2 and
        // vertex 1 takes corner 3.
        recordB = {&shape32, {2, 3, 0, 1}, textureB, 0};
        // Drops whatever the set-up recorded, so that each log starts with the run under test.
        rec.clear();
    }
    void TearDown() override {
        hw3dtexfreeall();
        // Forgets the current texture along with the freed ones. The expected logs begin with a
        // TexSource call, which would be skipped if a stale pointer happened to match a new
        // allocation.
        Render_SelectTexture(nullptr);
        RaceDisplay::TearDown();
    }
    // Runs one node as a list of its own.
    void run(RenderNode *node) {
        // A node used earlier in a chain may still point at a successor, so the link is cut before
        // the list starts.
        node->next = nullptr;
        RenderList_Execute(node);
    }
    // The node stores pointers into the caller's array, not copies. The array must outlive the
    // run, and swapping its elements later changes the winding of a node already built.
    RenderTriangleNode triangle(ProjVertex *v, int16_t cull, const TextureRecord *texture, int32_t op = 12) {
        RenderTriangleNode n{};
        n.node.op = op;
        n.cull = cull;
        for (int k = 0; k < 3; ++k)
            n.v[k] = &v[k];
        n.texture = texture;
        return n;
    }
    // As with triangle, v is referenced and not copied, and it must hold four vertices. The
    // default op 8 is the table slot that the handler replacement test overwrites.
    RenderQuadNode quad(ProjVertex *v, int16_t cull, const TextureRecord *texture, int32_t op = 8) {
        RenderQuadNode n{};
        n.node.op = op;
        n.cull = cull;
        for (int k = 0; k < 4; ++k)
            n.v[k] = &v[k];
        n.texture = texture;
        return n;
    }
    // The states of the run without the cull reset that starts every run.
    Log states() {
        // Every "CullMode(0)" is removed, not just the first. Draw calls are not in this list
        // either, so tests that care where a draw falls among the states read rec.log() instead.
        Log s = rec.states();
        std::erase(s, "CullMode(0)");
        return s;
    }

    // Width 32 and height 16 differ, so sprite coordinates with the two axes mixed up would not
    // match the expected values.
    ShapeHeader shape32 = {0, 32, 16, 0, 0, 0};
    Hw3dTexture *textureA = nullptr;
    Hw3dTexture *textureB = nullptr;
    TextureRecord recordA{}, recordB{};
};

TEST_F(Handlers, BackFacesAreCulledAndTheFlipFlagInvertsTheTest) {
    struct Case {
        float xy[4][2];
        // Says how many rows of xy are used. A drawn three-corner case gives one DrawTriangle and
        // a drawn four-corner case gives two.
        int corners;
        int16_t cull;
        int32_t flip;
        int triangles;
    };
    // With y growing downwards, a positive cross product means clockwise. In the first case the
    // edges (90, 0) and (0, 90) give 90 * 90 = 8100; swapping the last two corners gives -8100,
    // and the points on one line give 0.
    const Case cases[] = {
        // Triangles: clockwise on screen is drawn, counter-clockwise culled.
        {{{10, 10}, {100, 10}, {10, 100}}, 3, 3, 0, 1},
        {{{10, 10}, {10, 100}, {100, 10}}, 3, 3, 0, 0},
        {{{10, 10}, {100, 10}, {10, 100}}, 3, 3, 1, 0},
        {{{10, 10}, {10, 100}, {100, 10}}, 3, 3, 1, 1},
        // Degenerate: drawn either way.
        {{{10, 10}, {50, 50}, {90, 90}}, 3, 3, 0, 1},
        {{{10, 10}, {50, 50}, {90, 90}}, 3, 3, 1, 1},
        // Other cull kinds never cull.
        {{{10, 10}, {10, 100}, {100, 10}}, 3, 0, 0, 1},
        {{{10, 10}, {10, 100}, {100, 10}}, 3, 2, 0, 1},
        // Quads.
        {{{10, 10}, {100, 10}, {100, 100}, {10, 100}}, 4, 3, 0, 2},
        {{{10, 10}, {10, 100}, {100, 100}, {100, 10}}, 4, 3, 0, 0},
        {{{10, 10}, {100, 10}, {100, 100}, {10, 100}}, 4, 3, 1, 0},
        {{{10, 10}, {10, 100}, {100, 100}, {100, 10}}, 4, 3, 1, 2},
        {{{10, 10}, {10, 100}, {100, 100}, {100, 10}}, 4, 1, 0, 2},
    };
    for (const Case &c : cases) {
        rec.clear();
        // This is a global that outlives the loop; the last case sets it back to 0.
        Render_gFlipWinding = c.flip;
        ProjVertex v[4];
        for (int k = 0; k < c.corners; ++k)
            v[k] = projected(c.xy[k][0], c.xy[k][1]);
        if (c.corners == 3) {
            RenderTriangleNode n = triangle(v, c.cull, &recordA);
            run(&n.node);
        } else {
            RenderQuadNode n = quad(v, c.cull, &recordA);
            run(&n.node);
        }
        // The second corner is printed because it tells the two windings of a shape apart: (100,
        // 10) against (10, 100).
        EXPECT_EQ(rec.count("DrawTriangle"), c.triangles) << c.corners << " corners from (" << c.xy[1][0] << ", "
                                                          << c.xy[1][1] << "), cull " << c.cull << ", flip " << c.flip;
    }
}

TEST_F(Handlers, ShadeLevelsBecomeGreysFrom50To218) {
    struct Case {
        uint32_t shade;
        float greys[4];
    };
    // Each vertex has a three-bit level, starting at bit 4 for vertex 0, and its grey is 50 + 24 *
    // level. Level 7 gives 218. In the last case the levels 0, 1, 2 and 3 give 50, 74, 98 and 122,
    // and the low four bits have no effect.
    const Case cases[] = {
        {0, {50, 50, 50, 50}},
        {0xFFF0, {218, 218, 218, 218}},
        {(1u << 7) | (2u << 10) | (3u << 13) | 0xF, {50, 74, 98, 122}},
    };
    for (const Case &c : cases) {
        rec.clear();
        ProjVertex v[4] = {projected(10, 10), projected(100, 10), projected(100, 100), projected(10, 100)};
        RenderQuadNode n = quad(v, 3, &recordB);
        n.shade = c.shade;
        run(&n.node);
        const auto t = rec.triangles();
        ASSERT_EQ(t.size(), 2u);
        // The quad arrives as the triangles 0, 1, 2 and 0, 2, 3, so the fourth vertex is the last
        // one of the second triangle.
        const RastVertex drawn[4] = {t[0][0], t[0][1], t[0][2], t[1][2]};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(drawn[k].r, c.greys[k]) << std::hex << c.shade << " vertex " << k;
            EXPECT_EQ(drawn[k].b, c.greys[k]);
            // The vertices went in with alpha 90, so 255 shows that this handler sets its own
            // alpha.
            EXPECT_EQ(drawn[k].a, 255.0f);
        }
        // Record B's corners 2, 3, 0, 1: vertex 0 takes (1, 1).
        EXPECT_EQ(drawn[0].tmu[0].sow, 1.0f * 0.5f * 255.0f);
        // Vertex 1 takes corner 3, where s is 0. The expected values are s * oow * 255, so s 1 at
        // oow 0.5 comes to 127.5.
        EXPECT_EQ(drawn[1].tmu[0].sow, 0.0f);
    }
}

TEST_F(Handlers, ATextureAlreadyCurrentIsNotSelectedAgain) {
    ProjVertex v[3] = {projected(10, 10), projected(100, 10), projected(10, 100)};
    RenderTriangleNode first = triangle(v, 0, &recordA), second = triangle(v, 0, &recordA);
    RenderTriangleNode other = triangle(v, 0, &recordB);
    // A record without a texture and a node without a record both mean untextured drawing, so the
    // second of them should cause no state change.
    TextureRecord bare = {&shape32, {0, 1, 2, 3}, nullptr, 0};
    RenderTriangleNode untextured = triangle(v, 0, &bare), nothing = triangle(v, 0, nullptr);
    first.node.next = &second.node;
    second.node.next = &other.node;
    other.node.next = &untextured.node;
    untextured.node.next = &nothing.node;
    RenderList_Execute(&first.node);
    // The first node selects texture A with its combine modes and the second adds nothing. Record
    // B changes only the source, as the combine modes already suit a texture. The bare record
    // switches the combine modes once for both untextured nodes.
    EXPECT_EQ(states(), (Log{"TexSource(0,0,3,{3,3,3,11})", "AlphaCombine(3,1,0,1,0)", "ColorCombine(3,1,0,1,0)",
                             "TexSource(0,2048,3,{3,3,3,11})", "AlphaCombine(1,0,0,2,0)", "ColorCombine(1,0,0,2,0)"}));
    EXPECT_EQ(rec.count("DrawTriangle"), 5);
}

TEST_F(Handlers, TheShinePassDrawsTwiceWithTheShineTextureAdded) {
    static TextureRecord shine;
    // Assigned on every run and not in an initialiser, because a static would otherwise keep the
    // texture pointer of an earlier fixture.
    shine = {&shape32, {0, 1, 2, 3}, textureB, 0};
    RaceView_gBuilders.shineTexture = [] { return static_cast<const TextureRecord *>(&shine); };
    ProjVertex v[3] = {projected(10, 10, 60), projected(100, 10, 70), projected(10, 100, 80)};
    RenderTriangleNode n = triangle(v, 3, &recordA, 31);
    run(&n.node);
    // The additive blend and the changed clamp mode apply to the second pass alone. Both are put
    // back afterwards, or later polygons would be drawn with them.
    EXPECT_EQ(states(), (Log{"TexSource(0,0,3,{3,3,3,11})", "AlphaCombine(3,1,0,1,0)", "ColorCombine(3,1,0,1,0)",
                             "TexSource(0,2048,3,{3,3,3,11})", "AlphaBlendFunction(1,4,0,0)", "TexClampMode(0,0,0)",
                             "TexClampMode(0,1,1)", "AlphaBlendFunction(1,5,0,0)"}));
    const auto log = rec.log();
    // The eleven entries are the cull reset, three texture states, a draw, three shine states, a
    // draw and two restoring calls. That puts the draws at 4 and 8.
    ASSERT_EQ(log.size(), 11u);
    EXPECT_EQ(log[4], "DrawTriangle");
    EXPECT_EQ(log[8], "DrawTriangle");
    const auto t = rec.triangles();
    // First pass: the record's corners at full alpha; second: the vertex's
    // own lighting and shine coordinates.
    EXPECT_EQ(t[0][1].a, 255.0f);
    EXPECT_EQ(t[0][1].tmu[0].sow, 1.0f * 0.5f * 255.0f);
    EXPECT_EQ(t[1][1].a, 90.0f);
    EXPECT_EQ(t[1][1].g, 70.0f);
    EXPECT_EQ(t[1][1].tmu[0].sow, 0.25f * 0.5f * 255.0f);
    // The full alpha of the first pass must not remain in the vertex, since the second pass draws
    // with the vertex's own 90.
    EXPECT_EQ(v[1].vertex.alpha, 90);
    // A culled shine polygon draws nothing at all.
    rec.clear();
    // The node points at these array slots, so the swap turns it counter-clockwise. The empty
    // state list shows that culling is decided before a texture is selected.
    std::swap(v[1], v[2]);
    run(&n.node);
    EXPECT_EQ(states(), Log{});
}

TEST_F(Handlers, ColourAndAdditiveQuads) {
    ProjVertex v[4] = {projected(10, 10), projected(100, 10), projected(100, 100), projected(10, 100)};
    RenderQuadNode keep = quad(v, 3, &recordA, 10);
    run(&keep.node);
    EXPECT_EQ(rec.triangles()[0][0].r, 100.0f);  // colour 0 keeps the vertex colours
    rec.clear();
    RenderQuadNode tinted = quad(v, 3, &recordA, 10);
    // The bytes run alpha, red, green, blue: 0x7F is 127, 0x10 is 16 and 0x30 is 48.
    tinted.shade = 0x7F102030;
    run(&tinted.node);
    EXPECT_EQ(rec.triangles()[0][2].a, 127.0f);
    EXPECT_EQ(rec.triangles()[0][2].r, 16.0f);
    EXPECT_EQ(rec.triangles()[0][2].b, 48.0f);
    // Op 11 never culls and draws between the additive and restoring steps.
    rec.clear();
    // Makes the quad counter-clockwise, which cull kind 3 would reject in an operation that tests
    // the winding.
    std::swap(v[1], v[3]);
    RenderQuadNode added = quad(v, 3, &recordA, 11);
    added.shade = 0xFFFFFFFF;
    run(&added.node);
    // No TexSource call is expected because record A's texture is still current from the runs
    // above.
    EXPECT_EQ(rec.log(), (Log{"CullMode(0)", "AlphaBlendFunction(1,4,0,0)", "DrawTriangle", "DrawTriangle",
                              "AlphaBlendFunction(1,5,0,0)"}));
}

TEST_F(Handlers, ClipWindowNodes) {
    Render_gScreenX = 532;
    Render_gScreenY = 318;
    Render_gViewClip = {1, 2, 3, 4};
    // The three nodes take different paths. The flag 1 uses the rectangle as it stands and clears
    // it; without the flag, x0 of -1 selects Render_gViewClip, and other values are moved by the
    // screen offset. For the last node 532 + 108 = 640 and 318 + 135 = 453.
    RenderClipNode absolute{{nullptr, 24}, 1, 486, 40, 636, 110};
    RenderClipNode own{{nullptr, 24}, 0, -1, 0, 0, 0};
    RenderClipNode relative{{nullptr, 24}, 0, 0, 0, 108, 135};
    absolute.node.next = &own.node;
    own.node.next = &relative.node;
    RenderList_Execute(&absolute.node);
    EXPECT_EQ(states(), (Log{"ClipWindow(486,40,636,110)", "BufferClear(0,0,65535)", "ClipWindow(1,2,3,4)",
                             "ClipWindow(532,318,640,453)"}));
}

TEST_F(Handlers, StateNodes) {
    struct Case {
        int32_t a, b;
        Log calls;
    };
    // The value comes first and the state code second. Values are not always passed on unchanged:
    // for state 8 the value 2 becomes mode 0. One node can also cause two calls, as state 0 does.
    const Case cases[] = {
        {1, 8, {"ChromakeyMode(1)"}},
        {2, 8, {"ChromakeyMode(0)"}},
        {0, 11, {"ChromakeyValue(0)"}},
        {0xFF00, 11, {"ChromakeyValue(65280)"}},
        {10, 0, {"DepthBufferFunction(7)", "DepthMask(0)"}},
        {3, 4, {"TexFilterMode(0,4,4)"}},
    };
    for (const Case &c : cases) {
        rec.clear();
        RenderStateNode n{{nullptr, 27}, c.a, c.b};
        run(&n.node);
        EXPECT_EQ(states(), c.calls) << c.a << ", " << c.b;
    }
}

TEST_F(Handlers, PaletteNodesDownloadOnlyAChangedTable) {
    // The bank holds 64 tables of 1024 bytes. All have the same contents, so the download for
    // table 63 shows that tables are compared by address and not by their bytes.
    static uint8_t bank[64 * 1024];
    RaceView_gBuilders.carPalettes = [] { return static_cast<const uint8_t *>(bank); };
    // Without this reset, a pointer left from an earlier run could make the first node look
    // unchanged.
    Render_gLastPalette = nullptr;
    RenderPaletteNode a{{nullptr, 26}, 3}, again{{nullptr, 26}, 3}, b{{nullptr, 26}, 63}, bad{{nullptr, 26}, 64};
    a.node.next = &again.node;
    again.node.next = &b.node;
    b.node.next = &bad.node;
    RenderList_Execute(&a.node);
    // The nodes ask for tables 3, 3, 63 and 64. The repeat is skipped and 64 is past the end of
    // the bank, which leaves two downloads and table 63 as the last one.
    EXPECT_EQ(states(), (Log{"TexDownloadTable(0,2)", "TexDownloadTable(0,2)"}));
    EXPECT_EQ(Render_gLastPalette, bank + 63 * 1024);
}

TEST_F(Handlers, SpritesSpanTheirSourceRectangle) {
    Render_gScreenX = 100;
    Render_gScreenY = 50;
    RenderTintedSpriteNode n{};
    // The sprite is placed at (4, 6), is 16 by 8 in size and reads from source (0, 8). With the
    // screen offset it spans 100 + 4 = 104 to 120 across and 50 + 6 = 56 to 64 down.
    n.sprite = {{nullptr, 30}, 4, 6, 16, 8, 0, 8, &recordA};
    n.colour = 0x80FF0000;
    run(&n.sprite.node);
    const auto t = rec.triangles();
    ASSERT_EQ(t.size(), 2u);
    // Vertices 0 and 2 of the first triangle are opposite corners, so these two cover the whole
    // extent of the sprite.
    const RastVertex &a = t[0][0], &c = t[0][2];
    // Positions reach the rasteriser with the snap bias added, so it is taken off before comparing
    // with whole pixels.
    EXPECT_EQ(a.x - kRastSnapBias, 104.0f);
    EXPECT_EQ(a.y - kRastSnapBias, 56.0f);
    EXPECT_EQ(c.x - kRastSnapBias, 120.0f);
    EXPECT_EQ(c.y - kRastSnapBias, 64.0f);
    // 16 texels from source x 0 of a 32-wide shape: s 0.5/32 .. 16/32; the
    // shape is 16 high: t 8.5/16 .. 16/16.
    EXPECT_EQ(a.tmu[0].sow, 0.5f / 32.0f * 255.0f);
    EXPECT_EQ(c.tmu[0].sow, 16.0f / 32.0f * 255.0f);
    EXPECT_EQ(a.tmu[0].tow, 8.5f / 16.0f * 255.0f);
    EXPECT_EQ(c.tmu[0].tow, 255.0f);
    EXPECT_EQ(a.a, 128.0f);
    EXPECT_EQ(a.r, 255.0f);
    EXPECT_EQ(a.g, 0.0f);
}

TEST_F(Handlers, TwoDimensionalOperationsTakeTheScreenOffset) {
    Render_gScreenY = 309;
    // The line runs from (1, 2) to (30, 40). Its colour bytes follow with alpha first, so the
    // final 30 is blue.
    RenderLineNode line{{nullptr, 18}, 1, 2, 30, 40, 255, 10, 20, 30};
    RenderFlatQuadNode flat{{nullptr, 29}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 200, 1, 2, 3};
    line.node.next = &flat.node;
    RenderList_Execute(&line.node);
    ASSERT_EQ(rec.calls.size(), 4u);
    const testsupport::RastCall &drawnLine = rec.calls[1];
    EXPECT_EQ(drawnLine.text, "DrawLine");
    // The offset is added to y: 309 + 2 = 311 here, and 309 + 10 = 319 for the lower edge of the
    // flat quad.
    EXPECT_EQ(drawnLine.vertices[0].y - kRastSnapBias, 311.0f);
    EXPECT_EQ(drawnLine.vertices[1].x - kRastSnapBias, 30.0f);
    EXPECT_EQ(drawnLine.vertices[1].b, 30.0f);
    EXPECT_EQ(rec.calls[3].vertices[2].y - kRastSnapBias, 319.0f);
    EXPECT_EQ(rec.calls[3].vertices[2].a, 200.0f);
}

TEST_F(Handlers, ShadedScreenQuadsClippedOrNot) {
    RenderShadedQuadNode n{};
    n.node.op = 7;
    // The right-hand corners lie 60 pixels beyond the 640-wide screen, so clipping has something
    // to cut.
    const int32_t xy[4][2] = {{600, 10}, {700, 10}, {700, 100}, {600, 100}};
    std::memcpy(n.xy, xy, sizeof xy);
    for (auto &c : n.colours)
        c[0] = 255;
    n.oow = 0.5f;
    run(&n.node);
    for (const auto &t : rec.triangles())
        for (const RastVertex &v : t)
            EXPECT_LE(v.x - kRastSnapBias, 640.0f);
    rec.clear();
    // The same node under op 33 goes through unclipped, so its corner at 700 survives.
    n.node.op = 33;
    run(&n.node);
    EXPECT_EQ(rec.triangles().size(), 2u);
    EXPECT_EQ(rec.triangles()[0][1].x - kRastSnapBias, 700.0f);
}

int replacedCalls = 0;
void countingQuad(RenderNode *) { ++replacedCalls; }
// Changes the table while a list is being walked, so the next op 8 node in that list meets the
// counting handler.
void replaceQuadHandler(RenderNode *) { RenderOpTable[8] = countingQuad; }

TEST_F(Handlers, AListRunPutsTheStandardQuadHandlersBack) {
    replacedCalls = 0;
    ProjVertex v[4] = {projected(10, 10), projected(100, 10), projected(100, 100), projected(10, 100)};
    RenderQuadNode a = quad(v, 0, &recordA), b = quad(v, 0, &recordA);
    // A handler left in slot 8 is replaced when a run starts.
    RenderOpTable[8] = countingQuad;
    run(&a.node);
    EXPECT_EQ(replacedCalls, 0);
    EXPECT_EQ(rec.count("DrawTriangle"), 2);

    // One put in during a run lasts until op 25; op 16 and codes beyond the
    // table are passed over.
    RenderOpTable[0] = replaceQuadHandler;
    // Slot 0 is not restored at the start of a run, so the first node does install countingQuad.
    // Quad a is then counted and draws nothing, op 25 puts the standard handler back, and quad b
    // draws two triangles.
    RenderNode replace{nullptr, 0}, reset{nullptr, 25}, noHandler{nullptr, 16}, outside{nullptr, 99};
    // Placed last so that layer 7 proves the walk went on past the codes 16 and 99.
    RenderLayerNode layer{{nullptr, 23}, 7};
    replace.next = &a.node;
    a.node.next = &reset;
    reset.next = &b.node;
    b.node.next = &noHandler;
    noHandler.next = &outside;
    outside.next = &layer.node;
    rec.clear();
    RenderList_Execute(&replace);
    RenderOp_InstallSlots();
    EXPECT_EQ(replacedCalls, 1);
    EXPECT_EQ(rec.count("DrawTriangle"), 2);
    EXPECT_EQ(Render_gLayer, 7);
}

}  // namespace
