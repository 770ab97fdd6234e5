// The track world drawing a view: six chunks in a row ahead of the camera,
// each with one polygon in each of its six arrays, so the textures of the
// nodes tell which detail level drew a chunk; the budget cut, the mirror
// view, the node layout, animated textures, instances, road-side strips and
// the ambient emitters.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/audio.h"
#include "core/core.h"
#include "display/display.h"
#include "race/bworld_internal.h"
#include "race/race.h"
#include "tools/writers/trackformat.h"
#include "tools/writers/trackobjects.h"

namespace {

using writers::Bytes;

constexpr int kChunks = 6;
constexpr int kSlicesPerChunk = 4;
constexpr int32_t kOne = 65536;
// Textures beyond the six plain ones: blend 2, blend 0, the second
// operation, and four frames of eight ticks.
constexpr uint16_t kTexBlend2 = 6, kTexBlend0 = 7, kTexAltOp = 8, kTexAnimated = 9;

int32_t fix(double v) { return int32_t(v * 65536.0); }

// The whole-track collection: textures and the slices, 10.0 apart along +z.
Bytes collection() {
    std::vector<writers::TextureRecordSpec> textures(10);
    for (uint16_t t = 0; t < 10; ++t)
        textures[t].firstArt = t;
    textures[kTexBlend2].drawFlags = 0x10;
    textures[kTexBlend0].drawFlags = 0x40;
    textures[kTexAltOp].drawFlags = 0x20;
    textures[kTexAnimated].drawFlags = 0x04;
    textures[kTexAnimated].frames = 4;
    textures[kTexAnimated].ticksPerFrame = 8;
    std::vector<writers::SliceSpec> slices(kChunks * kSlicesPerChunk);
    for (int s = 0; s < int(slices.size()); ++s) {
        slices[s].z = fix(10.0 * s - 15);
        slices[s].chunk = uint16_t(s / kSlicesPerChunk);
    }
    return writers::colFile({writers::textureEntry(textures), writers::sliceEntry(slices)});
}

writers::PolygonSpec polygon(uint16_t texture, std::initializer_list<uint8_t> v, int light) {
    writers::PolygonSpec p;
    p.texture = texture;
    p.light = writers::polygonLight(light);
    std::copy(v.begin(), v.end(), p.v);
    return p;
}

// Chunk c: its centre at z = 40c, one base vertex at the next chunk's
// centre and a 4.0 square of its own; array a holds one polygon of texture
// a (array 5 reaches the base vertex).
writers::ChunkSpec chunk(int c, std::vector<writers::RecordSpec> extra) {
    writers::ChunkSpec spec;
    spec.number = int16_t(c);
    spec.firstSlice = int16_t(c * kSlicesPerChunk);
    const int32_t corners[4][2] = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}};
    for (int k = 0; k < 4; ++k) {
        spec.bounds[k][0] = fix(corners[k][0]);
        spec.bounds[k][2] = fix(40.0 * c + corners[k][1]);
    }
    spec.baseVertices = 1;
    spec.vertices.push_back({0, 0, 0});
    for (const auto &p : corners)
        spec.vertices.push_back({int16_t(p[0] * 256), 0, int16_t(p[1] * 256)});
    spec.levelVertices[0] = spec.levelVertices[1] = spec.levelVertices[2] = 4;
    for (uint16_t a = 0; a < 6; ++a)
        spec.polygons[a].push_back(a == 5 ? polygon(a, {0, 1, 2, 3}, 2) : polygon(a, {1, 2, 3, 4}, 4));
    std::vector<int16_t> visible = {int16_t(c), -1};
    for (int o = 1; o < kChunks; ++o)
        visible.push_back(int16_t((c + o) % kChunks));
    spec.records = {writers::visibleListRecord(visible)};
    spec.records.insert(spec.records.end(), extra.begin(), extra.end());
    return spec;
}

// Chunk 1's objects: a static panel, a cone standing as knockable 0
// (object 7) and a panel moving along a path of its own.
std::vector<writers::RecordSpec> objectRecords() {
    writers::ObjectDefinitionSpec panel;
    panel.vertices = {{-256, 512, 0}, {256, 512, 0}, {256, 0, 0}, {-256, 0, 0}};
    panel.polygons = {polygon(0, {1, 0, 3, 2}, 6)};
    writers::ObjectInstanceSpec fixed, cone, moving;
    fixed.x = fix(1), fixed.z = fix(40);
    cone.kind = 4, cone.x = fix(-1), cone.z = fix(41), cone.data = {0};
    moving.kind = 3;
    moving.data =
        writers::canFile({writers::canFrame(0, 0, 40, 0, 1, 0, 0), writers::canFrame(8, 0, 40, 0, 1, 0, 0)}, 8);
    writers::KnockableSpec knockable;
    knockable.x = cone.x, knockable.z = cone.z, knockable.object = 7;
    return {writers::definitionRecord(8, {panel}), writers::instanceRecord(7, {fixed, cone, moving}),
            writers::knockableRecord({knockable})};
}

class WorldDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        releasememory();
        ASSERT_GT(initmemory(1024, 32 << 20), 0);
        GameSetup_gData = GameSetupData{};
        Sim_gTick = 0;
        BWorld_SetDetailLevel(0);
        RaceView_gBuilders = kRaceViewNoBuilders;
        Proj_BuildRecipTable();
        RaceView_Open();
        ASSERT_NE(RaceView_gBuffer.base, nullptr);
        View_SetViewport(0, 0, 640, 480, 90, 0, 0, 0);
        inserted.clear();
        sounds.clear();
        faces.clear();
        BWorld_gViewServices = {[] {},
                                [](int32_t n, const ObjFace *f) { faces.assign(f, f + n); },
                                [](RenderNode *head, RenderNode *, Fix16 base, int32_t) {
                                    inserted.push_back({base, texturesOf(head)});
                                },
                                [](int32_t slot, int32_t patch, int32_t, int32_t volume, int32_t, int32_t flags) {
                                    sounds.push_back({slot, patch, volume, flags});
                                },
                                [](int32_t slot) {
                                    sounds.push_back({slot, -1, 0, 0});
                                },
                                [](int32_t pan, int32_t) { return pan; }};
        writers::StreamSpec stream;
        for (int c = 0; c < kChunks; ++c) {
            stream.centres.insert(stream.centres.end(), {0, 0, fix(40.0 * c)});
            std::vector<writers::RecordSpec> extra;
            if (c == 0)
                extra = {writers::stripRecord({{1, 0, 3, 0}, {2, 1, 255, 0}, {3, 2, 5, 0}})};
            if (c == 1)
                extra = objectRecords();
            if (c == 1 || c == 2)
                extra.push_back(writers::ambientRecord({0, fix(2), fix(40.0 * c), uint16_t(10 + c), 0}));
            if (c == 3)
                extra.push_back(writers::ambientRecord({0, 0, fix(120), 30, 1}));
            stream.blocks.push_back({chunk(c, extra)});
        }
        col_ = collection();
        trk_ = writers::trkFile(stream);
        TrackCheck check;
        ASSERT_TRUE(
            BWorld_LoadTrackImages({col_.data(), int64_t(col_.size()), trk_.data(), int64_t(trk_.size()), nullptr, 0},
                                   check))
            << check.why;
        for (int t = 0; t < 10; ++t)
            for (auto &table : BWorld_gArtTables)
                table[t].art = &arts_[4 * t];
        for (int c = 0; c < kChunks; ++c)
            BWorld_EnsureChunk(c);
        lookFrom(-20);
    }
    void TearDown() override {
        BWorld_UnloadTrack();
        BWorld_gViewServices = BWorld_ViewServices();
        RaceView_Close();
        RaceView_gBuilders = kRaceViewGameBuilders;
    }

    // The camera 5.0 up, at z, looking along +z.
    void lookFrom(double z) {
        RaceViewRec &v = view_;
        v = RaceViewRec{};
        v.kind = kViewMain;
        v.eye.position = {0, fix(5), fix(z)};
        Fix_MatIdentity(v.eye.orientation);
        Fix_MatIdentity(v.eye.inverse);
        v.eye.translation = {0, -fix(5), -fix(z)};
    }
    // One frame of the view: the textures of the nodes of each list inserted.
    std::vector<std::vector<int>> draw(int32_t kind = kViewMain) {
        BWorld_EndFrame();
        inserted.clear();
        RaceView_gBuffer.used = 0;
        view_.kind = kind;
        BWorld_DrawView(&view_);
        std::vector<std::vector<int>> lists;
        for (const auto &i : inserted)
            lists.push_back(i.textures);
        return lists;
    }
    static int textureOf(const TextureRecord *art) { return art ? int(art - arts_) / 4 : -1; }
    static std::vector<int> texturesOf(RenderNode *head) {
        std::vector<int> out;
        for (RenderNode *n = head; n; n = n->next)
            out.push_back(textureOf(reinterpret_cast<RenderQuadNode *>(n)->texture));
        return out;
    }
    static uint8_t flagsOf(int c) { return BWorld_Chunks()->chunkFlags[c]; }

    struct Inserted {
        Fix16 base;
        std::vector<int> textures;
    };
    struct Sound {
        int32_t slot, patch, volume, flags;
    };
    static inline std::vector<Inserted> inserted;
    static inline std::vector<Sound> sounds;
    static inline std::vector<ObjFace> faces;
    static inline TextureRecord arts_[40] = {};

    Bytes col_, trk_;
    RaceViewRec view_{};
};

TEST_F(WorldDrawing, NearChunksDrawTheirNearArraysMiddleAndFarOnesTheirCoarseArrays) {
    // Chunks lie 20, 60, 100, 140, 180 and 220 ahead: near up to 110, middle up to 150.
    const auto lists = draw();
    ASSERT_EQ(lists.size(), 2u) << "two lists hold nodes";
    EXPECT_EQ(lists[0], (std::vector<int>{4, 4, 4, 2, 0, 0}));
    // Chunk 1's three objects follow its own polygon in list 1.
    EXPECT_EQ(lists[1], (std::vector<int>{5, 5, 0, 0, 0, 5, 3, 1, 1}));
    EXPECT_EQ(inserted[0].base, 0);
    EXPECT_EQ(inserted[1].base, 6 * kOne);
    for (int c = 0; c < kChunks; ++c) {
        EXPECT_EQ(flagsOf(c) & kChunkUsedFull, c <= 3 ? kChunkUsedFull : 0) << c;
        EXPECT_EQ(flagsOf(c) & (kChunkWanted | kChunkView1), kChunkWanted | kChunkView1) << c;
    }
}

TEST_F(WorldDrawing, TheMirrorViewDrawsEveryChunkAtTheFarLevelAndMarksNoneAsUsed) {
    BWorld_EndFrame();
    const auto lists = draw(kViewMirror);
    // Its chunks reach 100.0.
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(lists[1], (std::vector<int>{1, 1, 0, 0, 0, 1}));
    // Only locating the camera marks its own chunk.
    for (int c = 1; c < kChunks; ++c)
        EXPECT_EQ(flagsOf(c) & kChunkUsedFull, 0) << c;
    EXPECT_EQ(BWorld_SelectedView(), 1);
}

TEST_F(WorldDrawing, AShorterDrawDistanceDropsTheFarChunks) {
    BWorld_SetDetailLevel(2);
    BWorld_ApplyDetailLevel();
    // 500.0 x 0.4 reaches 200.0; the near level ends at 44.0, the middle
    // one just below 60.0.
    const auto lists = draw();
    EXPECT_EQ(lists[0], (std::vector<int>{4, 0, 0, 0, 0}));
}

TEST_F(WorldDrawing, NodesTakeTheVerticesInTheOrderV1V0V3V2) {
    RaceView_gBuffer.used = 0;
    BWorld_LocateView(&view_, 0);
    RenderList lists[kWorldLists];
    BWorld_DrawChunks(&view_, BWorld_Chunks()->slots[BWorld_View(0)->cameraSlot].visible, lists);
    auto *first = reinterpret_cast<RenderQuadNode *>(lists[0].head);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->node.op, 8);
    EXPECT_EQ(first->spare, 0);
    EXPECT_EQ(first->cull, 1);
    EXPECT_EQ(first->shade, writers::polygonLight(4));
    // Polygon {1, 2, 3, 4} of chunk 0, 20.0 ahead and 5.0 below the camera.
    const Fix16 expected[4][3] = {{2, -5, 18}, {-2, -5, 18}, {-2, -5, 22}, {2, -5, 22}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(first->v[k]->x, expected[k][0] * kOne) << k;
        EXPECT_EQ(first->v[k]->y, expected[k][1] * kOne) << k;
        EXPECT_EQ(first->v[k]->z, expected[k][2] * kOne) << k;
    }
    // Array 5's first vertex is the base vertex, at the next chunk's centre.
    auto *second = reinterpret_cast<RenderQuadNode *>(lists[1].head);
    EXPECT_EQ(second->v[1]->z, 60 * kOne);
    EXPECT_EQ(lists[0].tail->next, nullptr);
    EXPECT_EQ(lists[2].head, nullptr);
}

TEST_F(WorldDrawing, TextureFlagsPickTheOperationBlendAndAnimationFrame) {
    BWorld_SelectView(0);
    ProjVertex vertices[4] = {};
    for (ProjVertex &v : vertices)
        v.z = 10 * kOne;
    const struct {
        uint16_t texture;
        int32_t tick, noLight;
        int32_t op, blend, art;
        uint32_t shade;
    } cases[] = {
        {0, 0, 0, 8, 1, 0, writers::polygonLight(3)},
        {0, 0, 1, 8, 1, 0, 0xFFFFFFFFu},
        {kTexBlend2, 0, 0, 8, 2, 4 * kTexBlend2, writers::polygonLight(3)},
        {kTexBlend0, 0, 0, 8, 0, 4 * kTexBlend0, writers::polygonLight(3)},
        {kTexAltOp, 0, 0, 9, 1, 4 * kTexAltOp, writers::polygonLight(3)},
        {kTexAnimated, 8, 0, 8, 1, 4 * kTexAnimated + 1, 0xFFFFFFFFu},
        {kTexAnimated, 31, 0, 8, 1, 4 * kTexAnimated + 3, 0xFFFFFFFFu},
        {kTexAnimated, 32, 0, 8, 1, 4 * kTexAnimated, 0xFFFFFFFFu},
    };
    for (const auto &c : cases) {
        Sim_gTick = c.tick;
        uint8_t bytes[8] = {uint8_t(c.texture), uint8_t(c.texture >> 8), 0, 0, 0, 1, 2, 3};
        putlittleendian(bytes + 2, writers::polygonLight(3), 2);
        RenderList list = {nullptr, nullptr};
        ASSERT_EQ(BWorld_EmitPolygons(1, bytes, list, vertices, 0, c.noLight), 1);
        auto *node = reinterpret_cast<RenderQuadNode *>(list.head);
        EXPECT_EQ(node->node.op, c.op) << c.texture;
        EXPECT_EQ(node->cull, c.blend) << c.texture;
        EXPECT_EQ(node->texture, &arts_[c.art]) << c.texture << " at " << c.tick;
        EXPECT_EQ(node->shade, c.shade) << c.texture;
    }
    // A polygon wholly beyond one edge, or deeper than the view reaches, is dropped.
    const uint8_t plain[8] = {0, 0, 0, 0, 0, 1, 2, 3};
    RenderList list = {nullptr, nullptr};
    for (ProjVertex &v : vertices)
        v.vertex.outcode = kOutLeft | (&v == &vertices[2] ? kOutTop : 0);
    EXPECT_EQ(BWorld_EmitPolygons(1, plain, list, vertices, 0, 0), 0);
    vertices[0].vertex.outcode = kOutRight;
    EXPECT_EQ(BWorld_EmitPolygons(1, plain, list, vertices, 0, 0), 1);
    vertices[1].z = 501 * kOne;  // the node's first vertex
    EXPECT_EQ(BWorld_EmitPolygons(1, plain, list, vertices, 0, 0), 0);
}

TEST_F(WorldDrawing, TheBudgetCutHoldsUntilTheSumPassesItByFiveHundredOrTheCameraMoves) {
    BWorld_SelectView(0);
    BWorldView &view = *BWorld_View(0);
    ASSERT_EQ(view.polyBudget, 2000);
    // Frame 1: the budget is reached at position 30.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(BWorld_BudgetCut(i, i * 60), 0) << i;
    EXPECT_EQ(BWorld_BudgetCut(30, 2000), 1);
    // The next frames stop there whatever the sum, and only there.
    EXPECT_EQ(BWorld_BudgetCut(29, 2400), 0);
    EXPECT_EQ(BWorld_BudgetCut(30, 900), 1);
    EXPECT_EQ(BWorld_BudgetCut(30, 2499), 1);
    EXPECT_EQ(view.cutIndex, 30);
    // A sum of 2500 there: stopped once more, then the cut is forgotten.
    EXPECT_EQ(BWorld_BudgetCut(30, 2500), 1);
    EXPECT_EQ(view.cutIndex, -1);
    EXPECT_EQ(BWorld_BudgetCut(12, 2000), 1);
    // A camera in another chunk keeps the old cut as the earliest stop.
    BWorld_LocateView(&view_, 0);
    view.cutIndex = 20;
    view.lastChunk = 5;
    BWorld_LocateView(&view_, 0);
    EXPECT_EQ(view.cutIndex, -1);
    EXPECT_EQ(view.lastCutIndex, 20);
    EXPECT_EQ(BWorld_BudgetCut(18, 2000), 0);
    EXPECT_EQ(BWorld_BudgetCut(19, 2000), 1);
}

TEST_F(WorldDrawing, TheWalkStopsWhereTheBudgetIsSpentAndKeepsStoppingThere) {
    BWorld_View(0)->polyBudget = 3;
    // Positions: chunk 0, -1, chunks 1, 2, 3, ... one polygon each in list 0.
    // Chunk 1 adds its three objects: the sum passes 3 before position 3.
    EXPECT_EQ(draw()[0], (std::vector<int>{4, 4}));
    EXPECT_EQ(BWorld_View(0)->cutIndex, 3);
    BWorld_View(0)->polyBudget = 100;
    EXPECT_EQ(draw()[0], (std::vector<int>{4, 4})) << "the cut holds";
    // From chunk 1 the walk starts anew; chunk 0 lies behind the camera.
    lookFrom(22);
    EXPECT_EQ(draw()[0], (std::vector<int>{4, 4, 4, 2, 0}));
    EXPECT_EQ(BWorld_View(0)->lastCutIndex, 3);
}

TEST_F(WorldDrawing, ObjectsStandMoveAlongTheirPathAndFallOverByTheirState) {
    const ChunkSlot *slot = BWorld_ResidentSlot(1);
    ASSERT_NE(slot->rec11, nullptr);
    auto drawObjects = [&](std::vector<const RenderQuadNode *> &nodes) {
        RenderList list = {nullptr, nullptr};
        RaceView_gBuffer.used = 0;
        const int32_t polygons = BWorld_DrawObjects(&view_, slot->rec7, slot->rec8, slot->rec11, list, 0);
        nodes.clear();
        for (RenderNode *n = list.head; n; n = n->next)
            nodes.push_back(reinterpret_cast<const RenderQuadNode *>(n));
        return polygons;
    };
    BWorld_SelectView(0);
    BWorld_ResetObjectStates();
    std::vector<const RenderQuadNode *> nodes;
    EXPECT_EQ(drawObjects(nodes), 3);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0]->v[0]->x, 1 * kOne - 256 * 256) << "the panel stands where its record says";
    EXPECT_EQ(nodes[1]->shade, 0xFFFFFFFFu) << "movable objects are drawn without light";
    EXPECT_EQ(nodes[1]->v[0]->z, 61 * kOne);
    EXPECT_EQ(nodes[2]->v[0]->x, -256 * 256) << "the path's first frame";
    Sim_gTick = 4;
    drawObjects(nodes);
    EXPECT_EQ(nodes[2]->v[0]->x, 4 * kOne - 256 * 256) << "halfway to the second";

    // Knocked over: lying on its side, its top towards the hit.
    uint8_t *state = BWorld_gObjectStates[7];
    state[0] = 254;
    state[1] = 64;
    drawObjects(nodes);
    ASSERT_EQ(nodes.size(), 3u);
    // The panel's upright edges (vertices 0-3 and 1-2) now lie level.
    EXPECT_NE(nodes[1]->v[0]->y, -5 * kOne + 2 * kOne);
    EXPECT_EQ(nodes[1]->v[0]->y, nodes[1]->v[3]->y);
    EXPECT_EQ(nodes[1]->v[1]->y, nodes[1]->v[2]->y);

    // A slot that plays nothing: drawn lying, and the drawing leaves the
    // state alone (the race tick ends a fall).
    state[0] = 3;
    EXPECT_EQ(drawObjects(nodes), 3);
    EXPECT_EQ(state[0], 3);
    EXPECT_EQ(nodes[1]->v[0]->y, nodes[1]->v[3]->y);
}

TEST_F(WorldDrawing, RoadSideStripsGoToTheObjectDrawerAsOneBatch) {
    draw();
    ASSERT_EQ(faces.size(), 1u) << "the entry without a face draws none";
    const ObjFace &f = faces[0];
    EXPECT_EQ(f.kind, 3);
    EXPECT_EQ(f.light, 4 << 4 | 4 << 7 | 4 << 10 | 4 << 13);
    EXPECT_EQ(f.variation, -512 - 512);
    // Corners c1, c0, c2, c3: c0 is vertex 1 less half the slice's forward
    // vector, raised by 16/256.
    EXPECT_EQ(f.corners[1]->x, -2 * kOne);
    EXPECT_EQ(f.corners[1]->y, -5 * kOne + 16 * 256);
    EXPECT_EQ(f.corners[1]->z, 20 * kOne + (-512 - 63) * 256);
    EXPECT_EQ(f.corners[0]->x, -2 * kOne + 127 * 256) << "c1 lies along the slice's right vector";
}

TEST(AmbientVolume, FallsWithTheSquareOfTheDistanceAndIsCappedAt127) {
    const struct {
        double distance;
        int32_t volume;
    } cases[] = {{0, 127}, {1.5, 127}, {40, 127}, {50, 104}, {100, 26}, {200, 6}, {1000, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(BWorld_AmbientVolume(fix(c.distance)), c.volume) << c.distance;
}

TEST_F(WorldDrawing, OneLoopedEmitterPlaysPerViewAndOneShotsOnTheirFrames) {
    Render_gFrameCount = 0;
    BWorld_UpdateView(&view_);
    // Chunk 1's loop (21.0 away) in slot 14, not chunk 2's; chunk 3's one-shot in slot 15.
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].slot, 14);
    EXPECT_EQ(sounds[0].patch, 11);
    EXPECT_EQ(sounds[0].volume, BWorld_AmbientVolume(Fix_ApproxDistance3D({0, fix(2), fix(40)}, view_.eye.position)));
    EXPECT_EQ(sounds[0].flags, 0x10);
    EXPECT_EQ(sounds[1].slot, 15);
    EXPECT_EQ(sounds[1].patch, 30);
    sounds.clear();
    view_.kind = kViewMirror;
    BWorld_UpdateView(&view_);
    EXPECT_TRUE(sounds.empty()) << "only main views play";
}

}  // namespace
