// Car models and car drawing: ".geo" files (the demo cars, the odd-vertex
// pad, damaged files), models loaded, cached and shared with their physical
// values, normals, levels of detail under the cost budget, the animation
// callbacks and a car drawn through its transform tree into the depth sort.
#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

#include "carfixture.h"
#include "displayfixture.h"

namespace {

using carfixture::kOne;
using writers::GeoModel;

// Runs the car code against the demo archive with the game's own view builders, replacing only the
// camera mode. Objects, models, trees and texture records live in globals, so set-up clears them
// and tear-down releases them for the next test.
class CarModels : public RaceDisplay {
protected:
    void SetUp() override {
        RaceDisplay::SetUp();
        RaceView_gBuilders = kRaceViewGameBuilders;
        // Assigned after the table is copied, or the copy would overwrite it. The lambda captures
        // nothing and can still read cameraMode because that member is static, so a test changes
        // the mode by assigning the variable.
        RaceView_gBuilders.effectiveMode = [](int32_t) { return cameraMode; };
        cameraMode = kCameraModeNone;
        Sim_gTick = 600;
        Trnf_FreeAll();
        R3DCar_Init();
        CarIO_AllocPixMap();
        Risk_Init();
        // The object table outlives a test. Stale fields such as blink or player from an earlier
        // test would change what gets drawn or how detail is chosen.
        for (R3DCarObject &o : R3DCar_gObjects)
            o = {};
        R3DCar_gObjectCount = 0;
        carfixture::holdDemoArchive();
        view_ = {};
        view_.eye = carfixture::eyeLookingAt({-4, 2, -6}, {0, 0, 0});
    }
    // Undoes the set-up in the derived class first and leaves the base class for last, since SetUp
    // built on top of it. The archive pointer is cleared so that no later load reads the demo data
    // through it.
    void TearDown() override {
        R3DCar_FreeAll();
        Trnf_FreeAll();
        CarIO_FreePixMap();
        Risk_Free();
        R3DCar_gObjectCount = 0;
        R3DCar_gArchive = {nullptr, 0};
        RaceDisplay::TearDown();
    }
    // Places a car in the object table and loads its model at once. The row picks the model. The
    // returned reference is to the placed object, so tests can change its fields before drawing.
    // Tests that must alter the object before loading call placeRacer and R3DCar_Load themselves.
    R3DCarObject &loadRacer(int32_t index, int32_t row, int32_t colour = 30, Vec3 at = {0, 0, 0}) {
        R3DCarObject &o = carfixture::placeRacer(index, row, colour, at);
        R3DCar_Load(o);
        return o;
    }
    // The depth sort's content after the cars of the view are drawn.
    RenderList drawn() {
        // The depth sort is emptied first, so the returned list holds this call's cars only and a
        // null head means that nothing was drawn.
        Risk_Clear();
        R3DCar_DrawCars(&view_);
        return Risk_Collect();
    }
    static inline int32_t cameraMode = kCameraModeNone;
    RaceViewRec view_;
};

// The demo cars.

TEST_F(CarModels, EveryDemoCarParsesWithEachPartItsRoleNames) {
    for (const writers::PackMember &member : writers::demoCarGeoMembers()) {
        SCOPED_TRACE(member.name);
        // Starts as a non-null text so that the check for null below proves that a successful
        // parse clears the pointer, not merely leaves it alone.
        const char *fault = "unset";
        CarGeoModel *model = R3DCar_ParseGeo(member.data.data(), member.data.size(), &fault);
        ASSERT_NE(model, nullptr) << fault;
        EXPECT_EQ(fault, nullptr);
        int32_t row = 0;
        // Finds the table row whose tag names this member. The end marker bounds the search, and
        // reaching it fails the test, so an archive member without a row is noticed.
        while (row < kCarEndMarkerRow && member.name != std::string(Cars_gTagTable[row]) + ".geo")
            ++row;
        ASSERT_LT(row, kCarEndMarkerRow);
        // Traffic draws its four-part model near, a track object one part.
        const bool traffic = row >= writers::kDemoTrafficRow, object = row >= writers::kDemoModelRows;
        // Every model needs slots 20 and 24, all but the track objects also 21, 22, 23 and 25, and
        // the racers the detailed slots too. Slot 9, the hinged part, is left out of the list
        // because a model such as the roadster has none.
        std::vector<int32_t> needed = {20, 24};
        if (!object)
            needed.insert(needed.end(), {21, 22, 23, 25});
        if (!traffic)
            needed.insert(needed.end(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
        for (int32_t slot : needed) {
            ASSERT_NE(model->parts[slot], nullptr) << "part " << slot;
            EXPECT_GT(model->parts[slot]->polyCount, 0) << "part " << slot;
        }
        // Unused slots still get a part with zero vertices, not a null pointer, so code may walk
        // all the slots without checking each.
        for (int32_t slot = 26; slot < kCarGeoParts; ++slot)
            EXPECT_EQ(model->parts[slot]->vertexCount, 0);
        bool oddPart = false, twoFrames = false;
        for (const CarGeoPart *part : model->parts) {
            oddPart |= part->vertexCount % 2 == 1;
            for (int32_t i = 0; i < part->polyCount; ++i)
                twoFrames |= CarGeo_FrameCount(part->polys[i]) == 2;
        }
        EXPECT_EQ(twoFrames, !object);
        if (!traffic) {
            EXPECT_TRUE(oddPart);
            // Wheels turn their first polygon's four frames.
            for (int32_t slot : kCarPartWheels)
                EXPECT_EQ(CarGeo_FrameCount(model->parts[slot]->polys[0]), 4);
            // A race's twelve different models fit the normal pool.
            EXPECT_LE(R3DCar_NormalsNeeded(*model) * 12, kCarNormals);
        }
        // The caller owns a parsed model; R3DCar_ParseGeo does not enter it in R3DCar_gModels, so
        // R3DCar_FreeAll would not find it.
        R3DCar_FreeModel(model);
    }
}

TEST_F(CarModels, AParsedModelHoldsTheWritersPartsExactly) {
    const GeoModel source = writers::demoCarModel(2);
    // The writer's structure is the reference: it is turned into bytes and parsed back, then
    // compared part by part. Counts are asserted before the loops, because a mismatch would index
    // past one of the two arrays.
    const std::vector<uint8_t> bytes = writers::writeGeo(source);
    CarGeoModel *model = R3DCar_ParseGeo(bytes.data(), bytes.size(), nullptr);
    ASSERT_NE(model, nullptr);
    for (int32_t slot = 0; slot < kCarGeoParts; ++slot) {
        const writers::GeoPart &want = source.parts[size_t(slot)];
        const CarGeoPart &got = *model->parts[slot];
        ASSERT_EQ(got.vertexCount, int32_t(want.vertices.size())) << slot;
        ASSERT_EQ(got.polyCount, int32_t(want.polys.size())) << slot;
        EXPECT_EQ((std::vector<int32_t>{got.origin.x, got.origin.y, got.origin.z}),
                  (std::vector<int32_t>(want.origin, want.origin + 3)));
        for (int32_t i = 0; i < got.vertexCount; ++i) {
            const writers::GeoVertex &v = want.vertices[size_t(i)];
            EXPECT_EQ((std::vector<int16_t>{got.vertices[i].x, got.vertices[i].y, got.vertices[i].z}),
                      (std::vector<int16_t>{v.x, v.y, v.z}));
        }
        for (int32_t i = 0; i < got.polyCount; ++i) {
            const writers::GeoPoly &p = want.polys[size_t(i)];
            EXPECT_EQ(got.polys[i].flags, p.flags);
            // All four index bytes are compared, including the fourth one of a triangle, which the
            // parser keeps although it does not use it.
            EXPECT_EQ(0, std::memcmp(got.polys[i].v, p.v, 4));
            EXPECT_EQ(0, std::memcmp(got.polys[i].name, p.name, 4));
        }
    }
    R3DCar_FreeModel(model);
}

// A small model: part 0 a triangle of three vertices (padded by one), part 1
// a quad, every other part empty.
GeoModel smallModel() {
    GeoModel m;
    m.parts[0].vertices = {{0, 0, 0}, {256, 0, 0}, {0, 256, 0}};
    // The fourth index, 200, is far outside the three vertices on purpose: a parser that checked
    // it for a triangle would refuse this model.
    m.parts[0].polys = {{0x01, {0, 1, 2, 200}, {'b', 'd', 'y', '0'}}};
    m.parts[1].origin[1] = 3 * kOne;
    m.parts[1].vertices = {{-1, -2, -3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    m.parts[1].polys = {{0x02, {0, 1, 2, 3}, {'w', 'n', 'd', '0'}}};
    return m;
}
// The file header of 140 bytes, part 0's header of 52, three vertices and a pad at 6 bytes each,
// and one polygon of 12: 228. The damage table below patches bytes by these offsets, so they must
// follow any change to smallModel.
constexpr size_t kPart1Header = 140 + 52 + 4 * 6 + 12;
// Part 1 takes 52 + 24 + 12 bytes and ends at 316; the 29 empty parts 2 to 30 are bare headers of
// 52 bytes. Part 31 therefore starts at 316 + 1508 = 1824.
constexpr size_t kLastPartHeader = kPart1Header + 52 + 4 * 6 + 12 + 29 * 52;

TEST_F(CarModels, AnOddVertexCountIsFollowedByOnePadVertex) {
    const std::vector<uint8_t> bytes = writers::writeGeo(smallModel());
    // Part 31 is empty, so the file ends with its header: 1824 + 52 = 1876 bytes. A writer that
    // left out the pad vertex would come out 6 bytes short.
    EXPECT_EQ(bytes.size(), kLastPartHeader + 52);
    CarGeoModel *model = R3DCar_ParseGeo(bytes.data(), bytes.size(), nullptr);
    ASSERT_NE(model, nullptr);
    // The triangle's fourth index is not read; part 1 starts past the pad.
    EXPECT_EQ(model->parts[0]->polys[0].v[3], 200);
    // If the parser did not step over the pad, part 1's header would be read 6 bytes early and
    // each of these values would be wrong.
    const CarGeoPart &quad = *model->parts[1];
    EXPECT_EQ(quad.vertexCount, 4);
    EXPECT_EQ(quad.origin.y, 3 * kOne);
    EXPECT_EQ(quad.vertices[0].z, -3);
    EXPECT_EQ(quad.vertices[3].x, 10);
    EXPECT_EQ(quad.polys[0].name[0], 'w');
    R3DCar_FreeModel(model);
}

// Overwrites four bytes in place and does not grow the vector, so at + 4 must not exceed its size.
void put32(std::vector<uint8_t> &b, size_t at, uint32_t v) { putlittleendian(b.data() + at, v, 4); }

TEST_F(CarModels, DamagedFilesAreRefusedWithWhatIsWrong) {
    struct Damage {
        const char *name;
        std::function<void(std::vector<uint8_t> &)> apply;
        const char *fault;
    };
    // A part header begins with the vertex count, followed by the polygon count at offset 4; a
    // polygon's four indices start at its offset 4. So + 7 is the quad's fourth index, where 4 is
    // one too many, and + 5 is the triangle's second, where 3 would hit the pad vertex, which does
    // not count as a vertex.
    const Damage damages[] = {
        {"shorter than the header", [](auto &b) { b.resize(139); }, "header"},
        {"the last part header cut", [](auto &b) { b.pop_back(); }, "part 31: its header"},
        {"a negative vertex count", [](auto &b) { put32(b, kPart1Header, uint32_t(-4)); }, "part 1: negative"},
        {"a negative polygon count", [](auto &b) { put32(b, kPart1Header + 4, uint32_t(-1)); }, "part 1: negative"},
        {"vertices past the end", [](auto &b) { put32(b, kLastPartHeader, 1); }, "part 31"},
        {"polygons past the end", [](auto &b) { put32(b, kLastPartHeader + 4, 1); }, "part 31"},
        {"the largest count", [](auto &b) { put32(b, 140, 0x7FFFFFFF); }, "run past the end"},
        {"a quad naming a fifth vertex", [](auto &b) { b[kPart1Header + 52 + 24 + 7] = 4; }, "names vertex 4"},
        {"a triangle naming a missing vertex", [](auto &b) { b[140 + 52 + 24 + 5] = 3; }, "part 0: polygon 0"},
        {"polygons without vertices",
         [](auto &b) {
             // The count alone would fail as running past the end. Appending the 12 bytes of a
             // polygon gets the file past the size check, so that index 0 in a part without
             // vertices is what is refused.
             put32(b, kLastPartHeader + 4, 1);
             b.insert(b.end(), {0x01, 0, 0, 0, 0, 0, 0, 0, 'b', 'd', 'y', '0'});
         },
         "part 31: polygon 0 names vertex 0"},
    };
    const std::vector<uint8_t> good = writers::writeGeo(smallModel());
    for (const Damage &d : damages) {
        // Each case damages a fresh copy, so faults do not add up and the message can be tied to
        // one change.
        std::vector<uint8_t> bytes = good;
        d.apply(bytes);
        const char *fault = nullptr;
        EXPECT_EQ(R3DCar_ParseGeo(bytes.data(), bytes.size(), &fault), nullptr) << d.name;
        ASSERT_NE(fault, nullptr) << d.name;
        // Only a fragment of the message is matched, and the full text is printed when the
        // fragment is absent.
        EXPECT_NE(std::string(fault).find(d.fault), std::string::npos) << d.name << ": " << fault;
    }
}

TEST_F(CarModels, AMissingOrDamagedModelEndsTheGameNamingTheFile) {
    // EXPECT_EXIT runs the call in a child process, so ending the game does not end the test run,
    // and the pattern is matched against what the child writes to stderr.
    EXPECT_EXIT(R3DCar_LoadGeo("none"), ::testing::ExitedWithCode(1), "none.geo: the car model is missing");
    std::vector<uint8_t> bad = writers::writeGeo(smallModel());
    // Part 1 ends at byte 316 and each header after it takes 52, so byte 500 falls inside part 5's
    // header, which starts at 472.
    bad.resize(500);
    carfixture::holdArchive(writers::writeBigf({{"lyra.geo", bad}}));
    EXPECT_EXIT(R3DCar_LoadGeo("lyra"), ::testing::ExitedWithCode(1), "lyra.geo: damaged car model: part");
}

// Loading.

TEST_F(CarModels, ARacersModelIsLoadedOnceAndItsCarsGetTreesTexturesAndPaletteOfTheirOwn) {
    R3DCarObject &first = loadRacer(0, 0, 30);
    CarGeoModel *model = R3DCar_gModels[0];
    ASSERT_NE(model, nullptr);
    // The level-0 tree: the body group with the hinged wing and the body,
    // then four wheels lowered by the cabin's origin height.
    TrnfNode *root = first.roots[0];
    ASSERT_EQ(root->kind, kTrnfGroup);
    ASSERT_EQ(root->childCount, 5);
    TrnfNode *body = root->children[0];
    EXPECT_EQ(body->callback, R3DCar_AnimBody);
    ASSERT_EQ(body->childCount, 2);
    EXPECT_EQ(body->children[0]->callback, R3DCar_AnimHingeWing);
    EXPECT_EQ(body->children[0]->parts[0], model->parts[9]);
    EXPECT_EQ(body->children[1]->partCount, 11);
    EXPECT_EQ(body->children[1]->localPos.y, 0);
    // The cabin's origin is the reference height for the whole tree, so a wheel's offset is the
    // difference of the two origins and the body itself stays at 0.
    const Fix16 lowered = model->parts[13]->origin.y - model->parts[1]->origin.y;
    EXPECT_EQ(root->children[1]->localPos.y, lowered);
    EXPECT_EQ(root->children[1]->callback, R3DCar_AnimSteered);
    EXPECT_EQ(root->children[3]->callback, R3DCar_AnimRolling);
    // The pointer aims into the loaded model and not at a copy for this car. A frame written
    // through one car is therefore seen by every car sharing the model until it is written again.
    EXPECT_EQ(first.render.wheelFrames[2], &model->parts[16]->polys[0]);
    EXPECT_EQ(first.render.brakeLightCount, 2);
    EXPECT_EQ(first.roots[1]->partCount, 4);
    EXPECT_EQ(first.roots[2]->parts[1], model->parts[25]);
    // Placement entries of part set 0 are in the parts.
    EXPECT_EQ(model->parts[3]->bucket, 15);
    EXPECT_EQ(model->parts[3]->window[0], -13824);
    EXPECT_EQ(model->parts[2]->light, 0);

    R3DCarObject &second = loadRacer(1, 0, 60);
    // Same row, so the same model pointer, while the tree, the texture base and the palette must
    // differ: they depend on the car's colour and state.
    EXPECT_EQ(R3DCar_gModels[0], model);
    EXPECT_NE(second.roots[0], first.roots[0]);
    EXPECT_NE(second.render.tex.textureBase, first.render.tex.textureBase);
    EXPECT_NE(second.render.tex.palette, first.render.tex.palette);
    // A roadster has no hinged part: its body leaf animates itself.
    R3DCarObject &roadster = loadRacer(2, 1);
    EXPECT_EQ(roadster.roots[0]->children[0]->kind, kTrnfLeaf);
    EXPECT_EQ(roadster.roots[0]->children[0]->callback, R3DCar_AnimBody);
    EXPECT_EQ(R3DCar_gModels[1]->parts[3]->light, 2);  // part set 4
}

TEST_F(CarModels, AnObjectWithoutArtDrawsWithTheFallbackTexture) {
    R3DCarObject &o = carfixture::placeRacer(0, 2, 30);
    o.car.art = nullptr;
    // The next free record is noted before loading; finding it unchanged afterwards shows that a
    // car without art takes no texture records.
    const int32_t before = CarIO_gPixMap.nextFree;
    R3DCar_Load(o);
    EXPECT_EQ(CarIO_gPixMap.nextFree, before);
    const CarGeoPoly &poly = R3DCar_gModels[2]->parts[0]->polys[0];
    // The lookup yields null for this car's polygons, and the drawing below must cope with that
    // and still put something in the sort.
    EXPECT_EQ(CarIO_Record(o.render.tex.textureBase + poly.texture), nullptr);
    EXPECT_NE(drawn().head, nullptr);
}

TEST_F(CarModels, RearWheelFacesSitFurtherOutAndModelFoursFrontOnesToo) {
    for (int32_t row : {0, 4}) {
        // The writer builds the model anew, so source still has the positions from before loading,
        // against which the shift is measured.
        const GeoModel source = writers::demoCarModel(row);
        const CarGeoModel &model = *R3DCar_gModels[loadRacer(row, row).car.model];
        for (int32_t slot : {12, 14, 16, 18}) {
            // Slot 16 moves by +5 and slot 18 by -5 on both rows. Slots 12 and 14 do so on row 4
            // only, and on row 0 they must stay where the file put them.
            const int32_t nudge = (slot == 16 || (row == 4 && slot == 12))   ? 5
                                  : (slot == 18 || (row == 4 && slot == 14)) ? -5
                                                                             : 0;
            const uint8_t v = model.parts[slot]->polys[0].v[0];
            EXPECT_EQ(model.parts[slot]->vertices[v].x, source.parts[size_t(slot)].vertices[v].x + nudge)
                << "row " << row << " part " << slot;
        }
    }
}

TEST_F(CarModels, MassAndInertiaFollowTheKindTheOptionAndTheHeavyVehiclesName) {
    struct Case {
        int32_t kind, option;
        const char *name;
        Fix16 mass, inertiaFactor;
    };
    const Fix16 table = R3DCar_TableMass(18);
    // The name must match exactly: "tbus" makes the mass four times the table's, while "TBUS" and
    // "tbus2" leave it alone. The inertia factor depends on kind and option together: 9 and 4 for
    // a racer, 2 and 3 for a computer car.
    const Case cases[] = {
        {kCarKindRacer, 0, "tbus", 4 * table, 9},    {kCarKindRacer, 1, "tbus", 4 * table, 4},
        {kCarKindRacer, 0, "TBUS", table, 9},        {kCarKindRacer, 0, "tbus2", table, 9},
        {kCarKindComputer, 0, "tbus", 4 * table, 2}, {kCarKindComputer, 1, "other", table, 3},
    };
    for (const Case &c : cases) {
        Trnf_FreeAll();
        GameSetup_gData.seriesOption = c.option;
        R3DCarObject &o = carfixture::placeRacer(0, 18, 5);
        // The name has to be in the set-up record before R3DCar_Load, which works out the mass
        // from it.
        std::strncpy(carfixture::setupRecords[0].displayName, c.name, 8);
        o.car.kind = c.kind;
        R3DCar_Load(o);
        SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(c.kind));
        // The inverse mass and the inertia come from the full mass. Only the stored mass of a
        // computer car is reduced, by 55705 / 65536 = 0.85, so mass times invMass is not 1 for it.
        EXPECT_EQ(o.car.invMass, fixdiv(kOne, c.mass));
        EXPECT_EQ(o.car.inertia, c.inertiaFactor * c.mass);
        EXPECT_EQ(o.car.mass, c.kind == kCarKindComputer ? fixmul(c.mass, 55705) : c.mass);
    }
    // The bus is 11 long, 2.5 wide and 3 high.
    const CarDrawFields &bus = R3DCar_gObjects[0].car;
    // Half of 2.5, 3 and 11. The radius is the half diagonal, sqrt(1.25² + 1.5² + 5.5²) = 5.84, so
    // the sphere encloses the box.
    EXPECT_NEAR(bus.halfExtents.x / 65536.0, 1.25, 0.005);
    EXPECT_NEAR(bus.halfExtents.y / 65536.0, 1.5, 0.005);
    EXPECT_NEAR(bus.halfExtents.z / 65536.0, 5.5, 0.005);
    EXPECT_NEAR(bus.radius / 65536.0, 5.84, 0.06);
    EXPECT_EQ(R3DCar_TableMass(0), 743178);  // 11.34
}

TEST_F(CarModels, ACarWithoutItsOwnSetUpRecordSharesTheModelOfTheCarItMirrors) {
    // With two cars set up, objects 0 and 1 have records of their own and object 2 has none.
    GameSetup_gData.carCount = 2;
    loadRacer(0, 0);
    R3DCarObject &mirrored = loadRacer(1, 2);
    R3DCarObject &copy = carfixture::placeRacer(2, 5, 30);
    copy.car.firstWord = 2;  // no set-up record: takes object 2 x 2 - 2 - 1 = 1
    const int32_t palettes = CarIO_gPixMap.nextFree;
    R3DCar_Load(copy);
    // The copy's nearest level uses the mirrored car's middle tree, so it never shows the detailed
    // one. Pointers are compared because the trees are shared, not duplicated.
    EXPECT_EQ(copy.roots[0], mirrored.roots[1]);
    EXPECT_EQ(copy.roots[1], mirrored.roots[1]);
    EXPECT_EQ(copy.roots[2], mirrored.roots[2]);
    EXPECT_EQ(copy.car.mass, mirrored.car.mass);
    EXPECT_EQ(copy.car.radius, mirrored.car.radius);
    EXPECT_EQ(copy.render.tex.palette, mirrored.render.tex.palette);
    EXPECT_EQ(CarIO_gPixMap.nextFree, palettes);
    // Row 5 was asked for in placeRacer, yet its model is never read from the archive.
    EXPECT_EQ(R3DCar_gModels[5], nullptr);
}

TEST_F(CarModels, TrafficCyclesThreeColourStepsUnlessTheCycleIsFrozen) {
    R3DCarObject &bus = loadRacer(0, 18, 10);
    const CarTextureFields &tex = bus.render.tex;
    // Traffic has a single tree for its two nearest levels.
    EXPECT_EQ(bus.roots[0], bus.roots[1]);
    EXPECT_NE(tex.stepBases[1], tex.stepBases[0]);
    EXPECT_NE(tex.stepBases[2], tex.stepBases[1]);
    EXPECT_EQ(tex.textureBase, tex.stepBases[0]);
    // One call moves one step and wraps from 2 back to 0. The texture base and the palette have to
    // change together, or the texels would be shown with another step's colours.
    for (int32_t step : {1, 2, 0}) {
        R3DCar_CycleFrame(bus);
        EXPECT_EQ(bus.render.cycleStep, step);
        EXPECT_EQ(tex.textureBase, tex.stepBases[step]);
        EXPECT_EQ(tex.palette, CarIO_gPaletteRows[0][step]);
    }
    // The loop left the step at 0; with this option bit set a further call keeps it there.
    GameSetup_gData.optionBits = 0x1000;
    R3DCar_CycleFrame(bus);
    EXPECT_EQ(bus.render.cycleStep, 0);
}

TEST_F(CarModels, NormalsFaceOutwardsAndAFullPoolRefusesAModel) {
    loadRacer(0, 2);
    const CarGeoModel &model = *R3DCar_gModels[2];
    const CarGeoPart &cabin = *model.parts[1];
    ASSERT_NE(cabin.normals, nullptr);
    // The roof's vertices (the highest) point up; the floor's down.
    int16_t top = INT16_MIN;
    for (int32_t i = 0; i < cabin.vertexCount; ++i)
        top = std::max(top, cabin.vertices[i].y);
    for (int32_t i = 0; i < cabin.vertexCount; ++i)
        if (cabin.vertices[i].y == top) {
            // The normals are Fix16 vectors, so this asks for an upward component above 0.5:
            // leaning outwards is allowed at the roof's edge, pointing down is not.
            EXPECT_GT(cabin.normals[i].y, kOne / 2) << i;
        }
    const CarGeoPart &floor = *model.parts[2];
    for (int32_t i = 0; i < floor.vertexCount; ++i) {
        EXPECT_LT(floor.normals[i].y, -kOne / 2);
        if (floor.vertices[i].x == 0) {
            EXPECT_EQ(floor.normals[i].x, 0);
        }
    }
    const int32_t used = R3DCar_gNormalCount;
    EXPECT_EQ(used, R3DCar_NormalsNeeded(model));
    // Leaves room for used - 1 normals, one too few. The refusal must come before anything is
    // taken, so the count has to stay as it was.
    R3DCar_gNormalCount = kCarNormals - used + 1;
    CarGeoModel &same = *R3DCar_gModels[2];
    EXPECT_EQ(R3DCar_BuildNormals(same), 0);
    EXPECT_EQ(R3DCar_gNormalCount, kCarNormals - used + 1);
    // Now exactly as many as needed are free: the last place of the pool may be used, and the
    // count ends at the limit.
    R3DCar_gNormalCount = kCarNormals - used;
    EXPECT_EQ(R3DCar_BuildNormals(same), 1);
    EXPECT_EQ(R3DCar_gNormalCount, kCarNormals);
}

// Levels of detail.

// Cars straight ahead of an eye at the origin looking along +z.
void carsAhead(int32_t count, Fix16 depth) {
    for (int32_t i = 0; i < count; ++i) {
        // The cars stand a quarter unit apart around the axis. Of 21, the first is at x = -2.5 and
        // the last at 2.5, so all are well inside the view.
        R3DCarObject &o = carfixture::placeRacer(i, 0, 30, {(i - count / 2) * kOne / 4, 0, depth});
        // Well above the speed below which a car is given a finer level, so distance alone
        // decides.
        o.car.detailSpeed = 10 * kOne;
    }
}

TEST_F(CarModels, TwentyTwoNearCarsOverrunTheBudgetAndAreAssignedAgainWithSmallerRadii) {
    view_.eye = carfixture::eyeLookingAt({0, 0, 0}, {0, 0, 1});
    carsAhead(21, 12 * kOne);
    R3DCar_SelectLods(view_);
    // A car at level 0 costs 66. 21 of them make 1386, which is accepted; 22 would make 1452,
    // which is not.
    EXPECT_EQ(R3DCar_gLevelCounts.cost, 21 * 66);
    EXPECT_EQ(R3DCar_gLevelCounts.cars[0], 21);
    carsAhead(22, 12 * kOne);
    R3DCar_SelectLods(view_);
    // The retry with radii 10 and 20: only the view's own player stays near.
    EXPECT_EQ(R3DCar_gLevelCounts.cars[0], 1);
    EXPECT_EQ(R3DCar_gLevelCounts.cars[1], 21);
    // Depth 12 lies between the smaller radii 10 and 20, so the other 21 cars fall to level 1 at
    // 26 each: 66 + 546 = 612.
    EXPECT_EQ(R3DCar_gLevelCounts.cost, 66 + 21 * 26);
    EXPECT_EQ(R3DCar_gLods[0].level, 0);
    EXPECT_EQ(R3DCar_gLods[5].level, 1);
}

TEST_F(CarModels, ALevelComesFromDepthViewConeVisibilityAndTheViewsKind) {
    struct Case {
        const char *name;
        Vec3 at;
        std::function<void(CarDrawFields &)> tweak;
        int32_t kind, level, lit;
    };
    const auto none = [](CarDrawFields &) {};
    // For fast cars in the main view, depth 20 gives level 0, 30 gives level 1 and 50 gives level
    // 2. 0xCCCB is just below 0.8 in Fix16, and a car that slow, or crashing, keeps level 1 at
    // depth 50 but is not lit. The mirror starts at level 1 even when near. Level -1 means not
    // drawn.
    const Case cases[] = {
        {"near", {0, 0, 20 * kOne}, none, kViewMain, 0, 1},
        {"middle", {0, 0, 30 * kOne}, none, kViewMain, 1, 1},
        {"middle and slow", {0, 0, 50 * kOne}, [](CarDrawFields &c) { c.detailSpeed = 0xCCCB; }, kViewMain, 1, 0},
        {"middle and crashing", {0, 0, 50 * kOne}, [](CarDrawFields &c) { c.crashing = 1; }, kViewMain, 1, 0},
        {"far", {0, 0, 50 * kOne}, none, kViewMain, 2, 0},
        {"beyond the far limit", {0, 0, 201 * kOne}, none, kViewMain, -1, 0},
        {"just behind", {0, 0, -kOne}, none, kViewMain, 0, 1},
        {"behind", {0, 0, -3 * kOne}, none, kViewMain, -1, 0},
        {"outside the cone", {45 * kOne, 0, 20 * kOne}, none, kViewMain, -1, 0},
        {"beside and near", {25 * kOne, 0, 8 * kOne}, none, kViewMain, 0, 1},
        {"not in the world", {0, 0, 20 * kOne}, [](CarDrawFields &c) { c.visible = 0; }, kViewMain, -1, 0},
        {"too many slices away", {0, 0, 20 * kOne}, [](CarDrawFields &c) { c.slice = 51; }, kViewMain, -1, 0},
        {"mirror, near", {0, 0, 20 * kOne}, none, kViewMirror, 1, 1},
        {"mirror, far", {0, 0, 160 * kOne}, none, kViewMirror, -1, 0},
        {"traffic, unlit", {0, 0, 20 * kOne}, [](CarDrawFields &c) { c.model = 18; }, kViewMain, 0, 0},
    };
    view_.eye = carfixture::eyeLookingAt({0, 0, 0}, {0, 0, 1});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        R3DCar_gObjectCount = 0;
        // The player's car serves as the reference and is hidden. Object 1 is the one under test,
        // so the exception that keeps the player's own car near does not affect the result.
        carfixture::placeRacer(0, 0, 30, {0, 0, 0}).car.player = 0;  // the reference car, behind the eye
        R3DCar_gObjects[0].car.visible = 0;
        R3DCarObject &o = carfixture::placeRacer(1, 0, 30, c.at);
        c.tweak(o.car);
        view_.kind = c.kind;
        R3DCar_SelectLods(view_);
        EXPECT_EQ(R3DCar_gLods[1].level, c.level);
        // The lit flag is compared only when the car is drawn; at level -1 it is left unchecked.
        if (c.level >= 0) {
            EXPECT_EQ(R3DCar_gLods[1].lit, c.lit);
        }
    }
    // The car-detail flag switches the lighting off.
    carfixture::placeRacer(1, 0, 30, {0, 0, 20 * kOne});
    GameSetup_gData.carDetail = 1;
    view_.kind = kViewMain;
    R3DCar_SelectLods(view_);
    EXPECT_EQ(R3DCar_gLods[1].lit, 0);
}

// Animation.

TEST_F(CarModels, HingedPartsMoveTowardsTheirTargetsAndStopAtTheirLimits) {
    struct Case {
        const char *name;
        TrnfCallback hinge;
        Fix16 speed;
        uint8_t brake;
        int32_t calls, angle;
    };
    // Rising stops at 8829 = 27 * 327, which 40 calls more than reach. The brake values 101 and
    // 100 stand on either side of the point where the wing reacts: at the same speed, 100 leaves
    // it at rest.
    const Case cases[] = {
        {"rising, fast", R3DCar_AnimHingeRise, 45 * kOne, 0, 40, 8829},
        {"rising, slow", R3DCar_AnimHingeRise, 0, 0, 40, 0},
        {"wing at speed", R3DCar_AnimHingeWing, 68 * kOne, 0, 10, 2620},
        {"wing braking", R3DCar_AnimHingeWing, 20 * kOne, 101, 10, 5240},
        {"wing cruising", R3DCar_AnimHingeWing, 20 * kOne, 100, 10, 0},
        {"flap", R3DCar_AnimHingeFlap, 15 * kOne, 0, 10, 3930},
        {"flap braking", R3DCar_AnimHingeFlap, 15 * kOne, 200, 10, 10480},
    };
    TrnfNode node{};
    for (const Case &c : cases) {
        // A fresh object per case starts the hinge at 0. The node can be reused, since each call
        // writes its whole local matrix.
        R3DCarObject o{};
        o.car.speed = c.speed;
        o.car.brake = c.brake;
        for (int32_t i = 0; i < c.calls; ++i)
            c.hinge(&node, &o);
        EXPECT_EQ(o.render.hingeAngle, c.angle) << c.name;
        Mat3 want;
        rotatex(want, c.angle);
        EXPECT_EQ(0, std::memcmp(&node.local, &want, sizeof want)) << c.name;
    }
    // Risen, the panel comes down by 327 a call: 27 calls to rest.
    R3DCarObject o{};
    o.render.hingeAngle = 8829;
    // The object's speed is 0, so the panel sinks: 8829 - 26 * 327 = 327 is left, and the next
    // call lands exactly on 0 without passing it.
    for (int i = 0; i < 26; ++i)
        R3DCar_AnimHingeRise(&node, &o);
    EXPECT_EQ(o.render.hingeAngle, 327);
    R3DCar_AnimHingeRise(&node, &o);
    EXPECT_EQ(o.render.hingeAngle, 0);
    // The shaking part alternates, by engine speed for a player's car.
    for (auto [kind, rpm, size] : {std::tuple{0, 3000, 2048}, {kCarKindHuman, 5000, 1024}, {kCarKindHuman, 900, 0}}) {
        R3DCarObject s{};
        s.car.kind = kind;
        s.car.rpm = rpm;
        // Each call flips the sign, so two calls show one full shake. A car that is not a player's
        // gets 2048 here whatever its engine does; a player's gets 1024 at 5000 rpm and none at
        // 900.
        R3DCar_AnimHingeShake(&node, &s);
        EXPECT_EQ(s.render.hingeAngle, size);
        R3DCar_AnimHingeShake(&node, &s);
        EXPECT_EQ(s.render.hingeAngle, size ? -size : 0);
    }
}

TEST_F(CarModels, SteeredWheelsTurnByAFactorOfTheViewYaw) {
    struct Case {
        int32_t yaw, steer, model, mode, factor;
    };
    // Yaw 6400 and -6400 both give 25, so the yaw's sign does not count. The steering's does: in
    // mode 7 a steer of 100 gives 12 and -100 gives 25. The wheel's angle is factor times steer,
    // such as 25 * 100 = 2500.
    const Case cases[] = {
        {6400, 100, 0, -1, 25},  {12800, 100, 0, -1, 0}, {20000, 100, 0, -1, 42}, {-20000, -50, 0, -1, 42},
        {-6400, 100, 0, -1, 25}, {6400, 0, 0, -1, 42},   {6400, 100, 4, -1, 42},  {6400, 100, 0, 7, 12},
        {6400, 100, 7, 7, 6},    {6400, -100, 0, 7, 25},
    };
    for (const Case &c : cases) {
        R3DCarObject o{};
        o.car.steer = c.steer;
        o.car.model = c.model;
        cameraMode = c.mode;
        Trnf_gWalk.yaw = c.yaw;
        TrnfNode node{};
        R3DCar_AnimSteered(&node, &o);
        Mat3 want;
        rotatey(want, c.factor * c.steer);
        EXPECT_EQ(0, std::memcmp(&node.local, &want, sizeof want)) << "yaw " << c.yaw << " model " << c.model;
    }
    // The walk state is a global that the callback reads its yaw from; it is cleared so that this
    // test's last yaw does not leak into others.
    Trnf_gWalk = {};
}

TEST_F(CarModels, WheelsBounceOncePerTickAndHarderWhileSpinning) {
    R3DCarObject o{};
    TrnfNode node{};
    // A last drawn tick that differs from the current one makes this count as a new tick, in which
    // the wheel may move.
    R3DCar_gLastDrawnTick = Sim_gTick - 1;
    R3DCar_AnimRolling(&node, &o);
    EXPECT_EQ(node.animOffset.y, 0);  // no shake, no bounce
    o.car.rearSpin = 1;
    o.car.shakeAmplitude = kOne / 50;
    o.car.vertical = kOne;
    std::vector<Fix16> heights;
    // The callback does not mark the tick as drawn, so all 50 calls count as new and each takes
    // another random height.
    for (int i = 0; i < 50; ++i) {
        R3DCar_AnimRolling(&node, &o);
        heights.push_back(node.animOffset.y);
    }
    // 0.7 of a draw below 2^24 is at most 0.044; the offset is at most 0.04.
    for (Fix16 h : heights) {
        // 2621 is 0.04 in Fix16, the fixed share of the offset; the random share only ever adds to
        // it, downwards.
        EXPECT_LE(h, -2621);
        EXPECT_GE(h, -2621 - 2868);
    }
    // More than 40 different heights out of 50 show that the offset really varies and is not stuck
    // on a few values.
    EXPECT_GT(std::set<Fix16>(heights.begin(), heights.end()).size(), 40u);
    // Once the tick has been drawn the callback must leave the offset alone, so that a second view
    // in the same tick shows the wheel at the same height. 12345 is an arbitrary value that would
    // be overwritten otherwise.
    R3DCar_gLastDrawnTick = Sim_gTick;
    node.animOffset.y = 12345;
    R3DCar_AnimRolling(&node, &o);
    EXPECT_EQ(node.animOffset.y, 12345);
}

TEST_F(CarModels, TheBodyTiltsAndSetsBrakeLightsAndWheelFramesBySpeed) {
    // A loaded car is needed because the callback writes frames through wheelFrames and
    // brakeLights, which point into the model's polygons. The node may be a bare one, as only its
    // matrix is set.
    R3DCarObject &o = loadRacer(0, 0);
    TrnfNode node{};
    struct Case {
        Fix16 speed;
        uint8_t brake, frontSpin;
        int32_t status, lock, frame;
    };
    const Case cases[] = {
        {25 * kOne, 0, 0, 0, 0, 3}, {0, 200, 0, 0, 0, 0},       {kOne / 10, 0, 0, 0, 0, 0},
        {kOne / 10, 0, 1, 0, 0, 0}, {30 * kOne, 0, 0, 0, 2, 3}, {kOne, 0, 0, 2, 0, 0},
    };
    for (const Case &c : cases) {
        o.car.speed = c.speed;
        o.car.brake = c.brake;
        o.car.frontSpin = c.frontSpin;
        o.car.status = c.status;
        o.car.lockBits = c.lock;
        o.car.bodyPitch = 40000;
        o.car.bodyRoll = -40000;
        R3DCar_AnimBody(&node, &o);
        SCOPED_TRACE("speed " + std::to_string(c.speed));
        // Spinning front wheels show frame 3 at any speed, ahead of the status. Rear wheels ignore
        // frontSpin and show frame 0 when lock bit 2 is set, as in the case at speed 30.
        const int32_t front = c.frontSpin ? 3 : c.status == 2 ? 0 : c.frame;
        const int32_t rear = (c.lock & 2) || c.status == 2 ? 0 : c.frame;
        EXPECT_EQ(o.render.wheelFrames[0]->frame, front);
        EXPECT_EQ(o.render.wheelFrames[3]->frame, rear);
        EXPECT_EQ(o.render.brakeLights[1]->frame, c.brake ? 1 : 0);
        Mat3 z, x, want;
        // The pitch of 40000 comes out as 16384, which is 0.25, and the roll of -40000 as -19660,
        // which is -0.3. Status 2 removes the pitch but keeps the roll. The product is taken as z
        // times x, and rotations do not commute, so the order is part of the result.
        rotatez(z, -19660);
        rotatex(x, c.status == 2 ? 0 : 16384);
        matmul3(z, x, want);
        EXPECT_EQ(0, std::memcmp(&node.local, &want, sizeof want));
    }
    // Between 0.2 and 2.5 the frame turns every fourth tick.
    o.car = CarDrawFields{};
    o.car.speed = kOne;
    o.render.wheelCounter = 0;
    std::vector<int32_t> frames;
    for (int32_t tick = 0; tick < 8; ++tick) {
        // Makes every call count as a new tick; otherwise the wheel counter would not advance from
        // call to call.
        R3DCar_gLastDrawnTick = Sim_gTick - 1;
        R3DCar_AnimBody(&node, &o);
        frames.push_back(o.render.wheelFrames[1]->frame);
    }
    // The counter is raised before it is used: calls 1 to 3 show frame 1, calls 4 to 7 show frame
    // 2, and call 8 goes back to 1. That is why the first run is one short.
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 1, 1, 2, 2, 2, 2, 1}));
}

// Drawing.

bool draws(RenderList list, const TextureRecord *texture) {
    // The list mixes state, palette and polygon nodes, so the op is tested before the cast;
    // texture means nothing in a node of another type.
    for (RenderNode *n = list.head; n; n = n->next)
        if ((n->op == 8 || n->op == 32) && reinterpret_cast<RenderQuadNode *>(n)->texture == texture)
            return true;
    return false;
}

TEST_F(CarModels, ACarIsOneUnitInTheDepthSortBetweenItsPaletteAndChromaKeyStates) {
    R3DCarObject &car = loadRacer(0, 0, 30);
    car.car.player = 0;
    const RenderList list = drawn();
    std::vector<int32_t> ops = opsOf(list);
    // Asserted, not expected, because the slices at both ends of the vector and the walks by index
    // below need that many entries.
    ASSERT_GT(ops.size(), 40u);
    EXPECT_EQ((std::vector<int32_t>(ops.begin(), ops.begin() + 4)), (std::vector<int32_t>{10, 27, 27, 26}));
    EXPECT_EQ((std::vector<int32_t>(ops.end() - 2, ops.end())), (std::vector<int32_t>{27, 27}));
    // Follows the links to the node at position i. The index must be below ops.size(), or the walk
    // runs off the end of the list.
    auto state = [&](size_t i) {
        RenderNode *n = list.head;
        for (size_t k = 0; k < i; ++k)
            n = n->next;
        return n;
    };
    const auto *on = reinterpret_cast<RenderStateNode *>(state(1));
    const auto *key = reinterpret_cast<RenderStateNode *>(state(2));
    EXPECT_EQ(std::pair(on->a, on->b), std::pair(1, 8));
    EXPECT_EQ(std::pair(key->a, key->b), std::pair(0, 11));
    EXPECT_EQ(reinterpret_cast<RenderPaletteNode *>(state(3))->palette, car.render.tex.palette);
    const auto *keyOff = reinterpret_cast<RenderStateNode *>(state(ops.size() - 2));
    const auto *off = reinterpret_cast<RenderStateNode *>(state(ops.size() - 1));
    // The closing states undo the opening ones in reverse order, chroma key first. Left out, they
    // would carry over to whatever the sort draws after the car.
    EXPECT_EQ(std::pair(keyOff->a, keyOff->b), std::pair(0xFF00, 11));
    EXPECT_EQ(std::pair(off->a, off->b), std::pair(2, 8));
    // Lit polygons at level 0 with the shine pass.
    EXPECT_GT(std::count(ops.begin(), ops.end(), 32), 20);
    // Drawing records the tick, which is what the wheel callbacks compare against to move just
    // once per tick.
    EXPECT_EQ(R3DCar_gLastDrawnTick, Sim_gTick);
}

TEST_F(CarModels, TheNoseShowsFromTheFrontOnlyAndTheFollowedCarHidesInCockpitAndMirror) {
    R3DCarObject &car = loadRacer(0, 2);
    const CarGeoPoly &nose = R3DCar_gModels[2]->parts[3]->polys[0];
    // A polygon stores its texture relative to the car's own base, so the sum identifies the nose
    // of this car in the list.
    const TextureRecord *noseTexture = CarIO_Record(car.render.tex.textureBase + nose.texture);
    // The unrotated car faces +z: from z = -7 the eye is behind it and the nose must be missing,
    // from z = 7 it must appear.
    view_.eye = carfixture::eyeLookingAt({1, 1.5f, -7}, {0, 0, 0});
    EXPECT_FALSE(draws(drawn(), noseTexture));
    view_.eye = carfixture::eyeLookingAt({-1, 1.5f, 7}, {0, 0, 0});
    EXPECT_TRUE(draws(drawn(), noseTexture));
    car.car.player = 0;
    // Modes 0 and 1 hide the car being followed in the main view and mode 2 shows it, but the
    // mirror leaves it out even in mode 2.
    for (auto [mode, kind, shown] :
         {std::tuple{0, kViewMain, false}, {1, kViewMain, false}, {2, kViewMain, true}, {2, kViewMirror, false}}) {
        cameraMode = mode;
        view_.kind = kind;
        EXPECT_EQ(drawn().head != nullptr, shown) << "mode " << mode << " kind " << kind;
    }
}

TEST_F(CarModels, ABlinkingCarShowsOnEvenCountsOnlyUnlessPaused) {
    R3DCarObject &car = loadRacer(0, 0);
    car.car.blink = 1;
    std::vector<bool> shown;
    for (int32_t tick = 0; tick < 4; ++tick) {
        // The count advances with the tick, from 1 on the first drawing, so the four ticks give
        // hidden, shown, hidden, shown.
        ++Sim_gTick;
        shown.push_back(drawn().head != nullptr);
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(drawn().head != nullptr, true);  // the same tick counts once
    Sim_gPaused = 1;
    ++Sim_gTick;
    // A further tick would bring the count to 5, an odd one, and hide the car; while paused it is
    // shown regardless.
    EXPECT_NE(drawn().head, nullptr);
    Sim_gPaused = 0;
}

TEST_F(CarModels, TheSliceLightIsTheSurfacePolygonsWord) {
    // The word is at byte 2, low byte first: 0x34, 0x12 reads as 0x1234.
    const uint8_t polygon[8] = {1, 2, 0x34, 0x12, 0, 0, 0, 0};
    TrackPos position{};
    position.slice = -1;
    CarDrawFields car{};
    car.trackPos = &position;
    // The position has no polygon yet, and the answer is full light. Once the polygon is set
    // below, its word is used although slice is still -1, so it is the polygon that decides.
    EXPECT_EQ(R3DCar_SliceLight(car), 0xFFFFu);
    position.polygon = polygon;
    EXPECT_EQ(R3DCar_SliceLight(car), 0x1234u);
    // Being off the track overrides the polygon, which is still set here, and brings full light
    // back.
    car.offTrack = 1;
    EXPECT_EQ(R3DCar_SliceLight(car), 0xFFFFu);
}

}  // namespace
