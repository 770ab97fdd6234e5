// Track objects in the race: a car knocks a cone over and the tick ends its
// fall, the same in the race and its replay; movable objects placed from
// their records, moved once touched and settled back on the ground.
#include "carfixture.h"

#include "tools/writers/trackobjects.h"

namespace {

using carfixture::CarTest;
using carfixture::fix;

class TrackObjects : public CarTest {
protected:
    void SetUp() override {
        CarTest::SetUp();
        const writers::TrackFiles &f = carfixture::demoFiles();
        GameSetup_gData.track = writers::lakesideParkTrack().number;
        for (size_t k = 0; k < f.paths.size(); ++k)
            put((k == 0 ? "00a.can" : "0" + std::to_string(k) + ".can").c_str(), f.paths[k]);
        loadDemo();
        GameSetup_gData.laps = 3;
        GameSetup_gData.language = 1;
    }
    void TearDown() override {
        Replay_gState = kReplayRecording;
        CarTest::TearDown();
    }

    // The first cone of the track: its chunk's position, entry and slice.
    struct Cone {
        TrackPos at;
        int32_t entry;
        Vec3 position;
        int32_t slice;
    };
    static Cone firstCone() {
        Cone c{};
        for (int32_t s = 0; s < BWorld_gSliceCount; ++s) {
            BWorld_ResetPos(&c.at, s);
            BWorld_SetPosChunk(&c.at);
            int16_t size = 0;
            if (BWorld_KnockableCount(&c.at) == 0 || BWorld_KnockableEntry(&c.at, 0, &c.position, &size) != 0)
                continue;
            TrackPos probe = c.at;
            BWorld_FindSlice(c.position, &probe, 0);
            c.slice = probe.slice;
            return c;
        }
        ADD_FAILURE() << "the demo track has no cone";
        return c;
    }
    static uint8_t *stateOf(const Cone &c) {
        const uint8_t *record = Chunk_FindRecord(Stream_FindChunkRecord(BWorld_gState.stream, c.at.chunk), 11);
        return BWorld_gObjectStates[loadle16(record + 8 + 20 * c.entry + 14) & 0xFF];
    }

    // A player car a few slices before the cone, in line with it, running
    // at it at 15.0.
    void raceAt(const Cone &cone) {
        setUpRacers("h", {0});
        createCars();
        BWorld_ResetObjectStates();
        CanAnim_ResetSlots();
        const int32_t slice = BWorld_WrapSlice(cone.slice - 3);
        Vec3 right = Newton_SliceRight(slice);
        Fix_Normalize(right);
        const Fix16 across = Vec_Dot(Vec_Sub(cone.position, BWorld_SliceCentre(slice)), right);
        Newton_PlaceOnTrack(car(0), 0, slice, Vec3{across, 0, 0});
        car(0)->velocity = Vec_Scale(car(0)->roadForward, 15 * kFixOne);
        Sim_gTick = kStartTick + 64;
        Sim_gStarted = 1;
        Replay_Reset();
    }
    // The race's ticks with a light throttle; each tick's state hash, and
    // the cone's state byte 0 after each.
    void run(int ticks, const Cone &cone, bool feed, std::vector<uint64_t> &hashes, std::vector<int> &states) {
        for (int t = 0; t < ticks; ++t) {
            if (feed && Sim_gTick % 2 == 0) {
                ASSERT_EQ(SimQueue_Put(0, InputFrame{0, 120, 0, 0}), 1);
                SimQueue_Consume(frame_++);
            }
            tick();
            hashes.push_back(SimHash_State());
            states.push_back(stateOf(cone)[0]);
        }
    }
    int32_t frame_ = 0;
};

TEST_F(TrackObjects, ACarKnocksAConeOverAndItsReplayHashesAlikeWhateverSlotsTheCamerasHold) {
    const Cone cone = firstCone();
    ASSERT_GT(cone.slice, 0);
    SimQueue_SetLag();
    SimQueue_Reset();
    for (; frame_ < 4; ++frame_)
        SimQueue_Consume(frame_);
    Replay_gState = kReplayRecording;
    raceAt(cone);
    std::vector<uint64_t> raced, replayed;
    std::vector<int> racedStates, replayedStates;
    run(260, cone, true, raced, racedStates);
    // At rest, falling along its slot's path, then lying: ended by the tick.
    const auto falling = std::find_if(racedStates.begin(), racedStates.end(), [](int s) { return s < kCanSlots; });
    ASSERT_NE(falling, racedStates.end()) << "the car did not knock the cone over";
    EXPECT_EQ(racedStates.front(), 255);
    EXPECT_EQ(racedStates.back(), 254);
    const CanPath &slow = CanAnim_gPaths[2];
    EXPECT_EQ(std::count(racedStates.begin(), racedStates.end(), *falling), (slow.frames - 1) * slow.ticksPerFrame - 1)
        << "the slow fall, from the tick after the knock to the end of its path";
    EXPECT_EQ(CanAnim_IsActive(*falling), 0) << "the fall's slot is free again";
    Replay_Save();
    Cars_Free();

    GameSetup_gData.gameMode = kReplayPlaying;
    ASSERT_EQ(Replay_LoadForRace(), 1) << Replay_LastRefusal();
    raceAt(cone);
    // A camera fly-by holds the first slot: the cone falls in another.
    const int32_t camera = CanAnim_Start(0);
    ASSERT_EQ(camera, 0);
    CanAnim_SetParams(camera, 0, 1, 0);
    run(192, cone, false, replayed, replayedStates);
    raced.resize(192);
    EXPECT_EQ(raced, replayed);
    EXPECT_NE(std::find(replayedStates.begin(), replayedStates.end(), 1), replayedStates.end());
}

TEST_F(TrackObjects, AKnockNeedsKnockingSpeedFromAPlayerAndFallsFastOrSlowOrLiesAtOnce) {
    const Cone cone = firstCone();
    uint8_t *state = stateOf(cone);
    carObj hitter{};
    hitter.trackPos = cone.at;
    struct Case {
        int32_t kinds;
        Fix16 vx, vz;
        int32_t result;
        int32_t path;  // -1: not falling
        uint8_t heading;
    } cases[] = {
        {kCarPlayer, 0, 10 * kFixOne, 1, -1, 0},  // 10 units: it stands, solid
        {kCarComputer, 0, kFixOne, -1, 2, 0},  // a computer car knocks it at any speed
        {kCarPlayer, 6 * kFixOne, 6 * kFixOne, -1, 2, 32},  // 12 units: the slow fall
        {kCarPlayer, 25 * kFixOne, 0, -1, 3, 64},  // 25 units: the fast fall
        {kCarPlayer, -26 * kFixOne, 0, -1, 3, 192},
    };
    for (const Case &c : cases) {
        BWorld_ResetObjectStates();
        CanAnim_ResetSlots();
        hitter.kindFlags = c.kinds;
        hitter.velocity = {c.vx, 0, c.vz};
        EXPECT_EQ(BWorld_KnockObject(&hitter, cone.entry), c.result) << c.vx << " " << c.vz;
        if (c.path < 0) {
            EXPECT_EQ(state[0], 255);
            continue;
        }
        ASSERT_LT(state[0], kCanSlots);
        const CanAnimSlot &slot = CanAnim_gSlots[state[0]];
        EXPECT_EQ(slot.path, c.path) << c.vx << " " << c.vz;
        EXPECT_EQ(slot.mode, kCanModeOnce);
        EXPECT_EQ(slot.flags, 0) << "a fall keeps its rows";
        EXPECT_EQ(state[1], c.heading);
        EXPECT_EQ(slot.extra, c.heading);
        EXPECT_EQ(BWorld_KnockObject(&hitter, cone.entry), 0) << "already down";
    }
    // With every slot playing, a knock lays the object down at once.
    BWorld_ResetObjectStates();
    CanAnim_ResetSlots();
    for (int32_t i = 0; i < kCanSlots; ++i)
        ASSERT_EQ(CanAnim_Start(0), i);
    hitter.velocity = {0, 0, 20 * kFixOne};
    EXPECT_EQ(BWorld_KnockObject(&hitter, cone.entry), -1);
    EXPECT_EQ(state[0], 254);
}

// Movable objects from the track's placement file.
class MovableObjects : public TrackObjects {
protected:
    void SetUp() override {
        TrackObjects::SetUp();
        testsupport::writeFile(Props_FileName(), carfixture::demoFiles().placement);
        GameSetup_gData.movableObjects = 3;
        Props_Load();
        setUpRacers("h", {0});
        createCars();
    }
    carObj *object() const { return car(1); }
};

TEST_F(MovableObjects, StandAtTheirRecordUntouchedTurnedByItsHeading) {
    ASSERT_EQ(Cars_gTrackObjects.count, 3);
    carObj *o = object();
    const PropPlacement &p = Props_gPlacements[0];
    EXPECT_EQ(o->taskSlots.slot[kSlotPhysics], Props_Physics);
    EXPECT_EQ(o->taskSlots.slot[kSlotStatus], Props_Settle);
    Props_Place(o);
    EXPECT_EQ(o->frozen, 1) << "far from the player on the grid";
    EXPECT_EQ(o->trackPos.slice, p.slice);
    EXPECT_EQ(o->position.x, p.x);
    EXPECT_EQ(o->position.z, p.z);
    Mat3 turned;
    rotatey(turned, static_cast<Angle16>(p.heading));
    EXPECT_EQ(std::memcmp(&o->orientation, &turned, sizeof turned), 0);
    // Untouched, the physics slot leaves it; touched, the local velocity
    // follows the world velocity through its rows.
    o->velocity = Vec3{3 * kFixOne, 0, -2 * kFixOne};
    Props_Physics(o);
    EXPECT_EQ(o->localVelocity.x, 0);
    o->frozen = 0;
    Props_Physics(o);
    EXPECT_EQ(o->localVelocity.x, Vec_Dot(Vec3{turned[0][0], turned[0][1], turned[0][2]}, o->velocity));
    EXPECT_EQ(o->localVelocity.z, Vec_Dot(Vec3{turned[2][0], turned[2][1], turned[2][2]}, o->velocity));
}

TEST_F(MovableObjects, AreDampedByWhatTheyTouchTowardZero) {
    carObj *o = object();
    o->frozen = 0;
    o->surfaceKind = 1;
    struct Case {
        uint16_t airborne;
        Fix16 clearance;
        Fix16 v, damped;
    } cases[] = {
        {0, 0, 256, 230},  // on the ground: 230/256
        {0, 0, -257, -230},  // toward zero
        {3, fix(0.25), 256, 248},  // low above it: 248/256
        {3, fix(0.5), 256, 256},  // high: none
    };
    for (const Case &c : cases) {
        o->airborneCount = c.airborne;
        o->clearance = c.clearance;
        o->velocity = Vec3{c.v, 0, 0};
        o->angularVelocity = Vec3{0, c.v, 0};
        Props_Settle(o);
        EXPECT_EQ(o->velocity.x, c.damped) << c.v << " airborne " << c.airborne;
        EXPECT_EQ(o->angularVelocity.y, c.damped);
        EXPECT_EQ(o->crashRespawn, 0);
    }
}

TEST_F(MovableObjects, AHardHitTumblesThemAndTheCountdownSeatsThemBackOnTheGround) {
    carObj *o = object();
    Props_Place(o);
    o->frozen = 0;
    o->surfaceKind = 1;
    o->airborneCount = 0;
    o->impactStrength = Cars_Tune().impactLimit + 1;
    Props_Settle(o);
    EXPECT_EQ(o->crashRespawn, kPropsSettleTicks - 1) << "the countdown takes its first step at once";
    EXPECT_EQ(o->impactStrength, 0) << "the hit is taken once";
    EXPECT_NE(o->airborneCount, 0) << "tumbling";
    o->position.y += 5 * kFixOne;
    for (int32_t n = kPropsSettleTicks - 1; n > 0; --n)
        Props_Settle(o);
    EXPECT_EQ(o->crashRespawn, 0);
    EXPECT_EQ(o->velocity.x | o->velocity.y | o->velocity.z, 0);
    EXPECT_EQ(o->angularVelocity.x | o->angularVelocity.y | o->angularVelocity.z, 0);
    EXPECT_EQ(o->clearance, 0);
    const Fix16 ground = Newton_GroundHeight(o->position, o->roadNormal, o->roadPoint);
    EXPECT_EQ(o->position.y, ground - Newton_BoxClearance(o, o->roadNormal, o->position));
    EXPECT_GT(o->position.y, ground);
    // Off the road the countdown starts again by itself.
    o->surfaceKind = 14;
    Props_Settle(o);
    EXPECT_EQ(o->crashRespawn, kPropsSettleTicks);
}

}  // namespace

namespace {

// The player car runs into the first object: it is thrown off, comes to
// rest and, once its countdown has run out, is seated on the ground again.
TEST_F(MovableObjects, ACarRunningIntoOneThrowsItOffAndItComesToRestOnTheGround) {
    carObj *o = object();
    Cars_ResetAll();
    const int32_t slice = Props_gPlacements[0].slice - 3;
    Vec3 right = Newton_SliceRight(slice);
    Fix_Normalize(right);
    const Fix16 across = Vec_Dot(Vec_Sub(o->position, BWorld_SliceCentre(slice)), right);
    Newton_PlaceOnTrack(car(0), 0, slice, Vec3{across, 0, 0});
    car(0)->velocity = Vec_Scale(car(0)->roadForward, 15 * kFixOne);
    Sim_gTick = kStartTick + 64;
    Sim_gStarted = 1;
    for (int t = 0; t < 60; ++t)
        tick();
    EXPECT_EQ(o->frozen, 0) << "the player is near";
    const Vec3 before = o->position;
    int32_t longest = 0;
    for (int t = 0; t < 1200; ++t) {
        tick();
        longest = std::max(longest, o->crashRespawn);
    }
    EXPECT_GT(Vec_GroundLength(o->position.x - before.x, o->position.z - before.z), 5 * kFixOne);
    EXPECT_EQ(longest, kPropsSettleTicks - 1) << "the hit tumbled it";
    EXPECT_EQ(o->crashRespawn, 0);
    EXPECT_EQ(o->velocity.x | o->velocity.y | o->velocity.z, 0);
    EXPECT_EQ(o->clearance, 0);
}

}  // namespace
