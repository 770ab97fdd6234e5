// Cameras over a headless race of the demo track: the mode key's cycles and
// the key combinations, split screen, the opening path ending in the saved
// camera, look-back, crash, reset and finish, the rail camera's speed bands,
// the post camera's zoom, the tumble hold, the eye kept above the road and
// off the walls for a whole lap of scripted car positions, and what the race
// and the effects read of the cameras.
#include <algorithm>
#include <vector>

#include "../race/carfixture.h"

namespace {

using carfixture::fix;
using carfixture::metres;

// Fixture for the camera tests. SetUp loads the demo track and points the race view's camera load
// and save at the static saved, so a test can choose the stored mode and read back what the
// cameras store. A test then calls race() to build cars and cameras, and moves time on with
// step(), or with Camera_Update() alone when it places the car by hand.
class Cameras : public carfixture::CarTest {
protected:
    void SetUp() override {
        CarTest::SetUp();
        loadDemo();
        RaceView_gBuilders = kRaceViewGameBuilders;
        saved = kCameraModeNone;
        RaceView_gBuilders.savedCamera = [] { return saved; };
        RaceView_gBuilders.saveCamera = [](int32_t mode) { saved = mode; };
        // These are globals that a former test may have left set; a held look-back button would
        // change the effective mode.
        Camera_gButtonHeld[0] = Camera_gButtonHeld[1] = 0;
        Camera_gOrbitHold = Camera_gOrbitDir = 0;
        CanAnim_ResetSlots();
        Replay_gState = kReplayRecording;
    }
    void TearDown() override {
        RaceView_gBuilders = kRaceViewNoBuilders;
        std::fill(std::begin(Keys_gDown), std::end(Keys_gDown), uint8_t{0});
        // The opening and finish tests fill path slots 0 and 1. A path left there would give the
        // next test's race an opening flight it does not expect.
        for (CanPath &p : CanAnim_gPaths)
            p = {};
        GameSetup_gData.commMode = kCommSingle;
        CarTest::TearDown();
    }
    // A race of a player in the given rows' cars, the cameras set up.
    void race(const char *kinds, std::vector<int32_t> rows) {
        // The cameras are set up last because they refer to the cars: right after this call a view
        // already has its target car and is in the opening mode. A test may call this several
        // times to start over with other cars.
        setUpRacers(kinds, rows);
        createCars();
        Camera_Init();
    }
    // One tick of the race with the camera's task.
    void step() {
        // The car moves before the camera, so the camera follows this tick's position and not that
        // of the tick before.
        tick();
        Camera_Update();
    }
    // Static so that the captureless lambdas in SetUp can reach it. It outlives a test, which is
    // why SetUp puts it back to kCameraModeNone.
    static inline int32_t saved = kCameraModeNone;
};

// Presses the mode key the given number of times and records the mode after each press, so the
// starting mode is not in the result. From mode 1 with no keys held, four presses give 2, 3, 1, 2.
std::vector<int32_t> keyCycle(int32_t view, int32_t presses) {
    std::vector<int32_t> modes;
    for (int32_t i = 0; i < presses; ++i) {
        Camera_NextMode(view);
        modes.push_back(Camera_GetMode(view));
    }
    return modes;
}

// Each cycle is as long as the number of presses made and runs at least until it is back at mode
// 1, so a missing or extra mode shifts the list. Mode 0, the cockpit, appears in none of them.
TEST_F(Cameras, TheModeKeyCyclesPastTheCockpitAndTheLoadKeysAddTheirModes) {
    struct Case {
        const char *name;
        std::vector<int> keys;
        std::vector<int32_t> cycle;  // from mode 1
    };
    const Case cases[] = {
        {"no keys", {}, {2, 3, 1, 2}},
        {"right shift and C", {0x36, 0x2e}, {2, 3, 4, 5, 6, 7, 1}},
        {"right shift and B", {0x36, 0x30}, {2, 3, 8, 1}},
        {"right shift, B and C", {0x36, 0x30, 0x2e}, {2, 3, 4, 5, 6, 7, 8, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(std::begin(Keys_gDown), std::end(Keys_gDown), uint8_t{0});
        for (int k : c.keys)
            Keys_gDown[k] = 1;
        race("h", {0});
        Camera_SetMode(0, kCameraModeBumper);
        EXPECT_EQ(keyCycle(0, int32_t(c.cycle.size())), c.cycle);
    }
    // The opening path takes no key.
    Camera_SetMode(0, kCameraModeOpening);
    // With no key pressed at all the opening would hold too, so the press is what is tested here.
    // The finish path differs: there the key does leave the mode.
    Camera_NextMode(0);
    EXPECT_EQ(Camera_GetMode(0), kCameraModeOpening);
}

TEST_F(Cameras, TheCockpitComesOnlyFromSetModeAndNeverInSplitScreenOrOnALargeModel) {
    race("h", {0});
    Camera_SetMode(0, kCameraModeCockpit);
    EXPECT_EQ(Camera_GetMode(0), kCameraModeCockpit);
    // Row 12's car is refused the cockpit and gets the bumper camera in its place, where row 0's
    // car above was given it.
    race("h", {12});
    Camera_SetMode(0, kCameraModeCockpit);
    EXPECT_EQ(Camera_GetMode(0), kCameraModeBumper);
    // Set before race(), since Camera_Init is what makes the second view: lastView is the index of
    // the last one, 1 for two views.
    GameSetup_gData.commMode = kCommSplitScreen;
    race("hh", {0, 3});
    EXPECT_EQ(Camera_gViews[0].lastView, 1);
    EXPECT_EQ(Camera_GetTargetCar(1), car(1));
    // The split screen's first mode after its opening is the saved camera's.
    saved = kCameraModeFarChase;
    // The stored mode was changed after race(), so this also shows that it is read when the
    // opening ends and not in Camera_Init. No path is loaded, so one update ends the opening in
    // both views.
    Camera_Update();
    EXPECT_EQ(Camera_GetMode(0), kCameraModeFarChase);
    EXPECT_EQ(Camera_GetMode(1), kCameraModeFarChase);
    Camera_SetMode(1, kCameraModeCockpit);
    EXPECT_EQ(Camera_GetMode(1), kCameraModeBumper);
}

// A path of two frames at the given positions, 10 ticks apart.
std::vector<uint8_t> pathBytes(const Vec3 &a, const Vec3 &b) {
    // An 8-byte header and two frames of 20 bytes, 48 in all. The header has the frame count at
    // byte 4 and the ticks between frames at byte 6. Each frame starts with three 32-bit
    // coordinates, so the second frame's x is at 8 + 20 = 28.
    std::vector<uint8_t> bytes(8 + 2 * 20, 0);
    bytes[4] = 2, bytes[6] = 10;
    for (int f = 0; f < 2; ++f) {
        const Vec3 &p = f ? b : a;
        for (int k = 0; k < 3; ++k)
            storele32(&bytes[size_t(8 + 20 * f + 4 * k)], static_cast<uint32_t>(p[k]));
        storele16(&bytes[size_t(8 + 20 * f + 18)], 16384);  // no rotation
    }
    return bytes;
}

// Path positions are offsets from the car, so the first frame puts the eye 5.0 above it. The path
// has to be in slot 0 before race(), and aim is 0 while it plays.
TEST_F(Cameras, TheOpeningPathFliesFromTheCarAndEndsInTheSavedCamera) {
    const std::vector<uint8_t> bytes = pathBytes({0, fix(5), 0}, {fix(2), fix(3), 0});
    ASSERT_TRUE(CanAnim_ReadPath(bytes.data(), int64_t(bytes.size()), &CanAnim_gPaths[0]));
    saved = kCameraModeNearChase;
    race("h", {0});
    EXPECT_EQ(Camera_GetMode(0), kCameraModeOpening);
    Camera_Update();
    const CameraView &c = Camera_gViews[0];
    EXPECT_EQ(c.position.y, car(0)->position.y + fix(5));
    EXPECT_EQ(c.aim, 0);
    // The frames are 10 ticks apart, so 12 steps are enough. The bound makes a path that does not
    // end fail the check below instead of hanging the test.
    for (int t = 0; t < 12 && Camera_GetMode(0) == kCameraModeOpening; ++t)
        step();
    EXPECT_EQ(Camera_GetMode(0), kCameraModeNearChase);
    // The view has let go of its path slot. c is a reference to the live view, so it shows the
    // state after the steps.
    EXPECT_EQ(c.pathSlot, -1);
    // Without a path the saved camera comes at once.
    CanAnim_gPaths[0] = {};
    saved = kCameraModeNone;
    race("h", {0});
    Camera_Update();
    EXPECT_EQ(Camera_GetMode(0), kCameraModeNearChase);  // nothing saved: the near chase
}

// The mode chosen by the player and the mode in effect are separate values: an override shows as
// effective mode 9 while Camera_GetMode keeps its answer. Looking back from the near chase keeps
// mode 3 in effect, yet it no longer counts as the player's view.
TEST_F(Cameras, LookBackCrashResetAndPauseOverrideTheModeWithoutChangingIt) {
    race("h", {0});
    struct Case {
        const char *name;
        int32_t mode;
        void (*set)(carObj *);
        int32_t effective, playerView;
    };
    const Case cases[] = {
        {"cockpit", 0, [](carObj *) {}, 0, 1},
        {"cockpit, looking back", 0, [](carObj *) { Camera_gButtonHeld[0] = 1; }, 9, 0},
        {"near chase, looking back", 3, [](carObj *) { Camera_gButtonHeld[0] = 1; }, 3, 0},
        {"far chase", 2, [](carObj *) {}, 2, 1},
        {"orbit", 4, [](carObj *) {}, 4, 0},
        {"crashing", 3, [](carObj *c) { c->crashSlice = 5; }, 9, 0},
        {"resetting", 3, [](carObj *c) { c->resetCountdown = 48; }, 9, 0},
        {"paused", 3, [](carObj *) { Sim_gPaused = 1; }, 9, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one race, so each condition is cleared before the next case sets its
        // own.
        Camera_gButtonHeld[0] = 0;
        Sim_gPaused = 0;
        car(0)->crashSlice = car(0)->resetCountdown = 0;
        Camera_SetMode(0, c.mode);
        c.set(car(0));
        EXPECT_EQ(Camera_GetEffectiveMode(0), c.effective);
        EXPECT_EQ(Camera_IsPlayerView(0), c.playerView);
        EXPECT_EQ(Camera_GetMode(0), c.mode);
    }
    Sim_gPaused = 0;
    // The reset swing circles the car from one side to the other.
    car(0)->crashSlice = 0;
    // The countdown runs down from 48: at the start the angle is 0, and at 24, half way, it is
    // -128. The distance check then shows the eye standing well clear of the car.
    car(0)->resetCountdown = 48;
    Camera_Update();
    EXPECT_EQ(Camera_gViews[0].orbitAngle, 0);
    car(0)->resetCountdown = 24;
    Camera_Update();
    EXPECT_EQ(Camera_gViews[0].orbitAngle, -128);
    const Fix16 d = Fix_ApproxDistance3D(Camera_gViews[0].position, car(0)->position);
    EXPECT_GT(d, fix(5.5));
}

// One update after the finish does three things: it stores the far chase as the player's camera,
// switches to the finish mode, and starts path 1. finishHandled records that this was done, so
// later updates do not start the path again.
TEST_F(Cameras, TheFollowedCarsFinishStartsTheFinishPathOnceAndSavesThePlayersCamera) {
    const std::vector<uint8_t> bytes = pathBytes({0, fix(8), 0}, {0, fix(9), 0});
    ASSERT_TRUE(CanAnim_ReadPath(bytes.data(), int64_t(bytes.size()), &CanAnim_gPaths[1]));
    race("h", {0});
    Camera_SetMode(0, kCameraModeFarChase);
    car(0)->finishState = 2;
    Camera_Update();
    const CameraView &c = Camera_gViews[0];
    EXPECT_EQ(Camera_GetMode(0), kCameraModeFinish);
    EXPECT_EQ(c.pathIndex, 1);
    EXPECT_EQ(c.finishHandled, 1);
    EXPECT_EQ(saved, kCameraModeFarChase);
    EXPECT_EQ(c.position.y, car(0)->position.y + fix(8));
    // The path ends and its last frame holds; the key leaves it.
    for (int t = 0; t < 20; ++t)
        step();
    EXPECT_EQ(Camera_GetMode(0), kCameraModeFinish);
    EXPECT_EQ(c.position.y, car(0)->position.y + fix(9));
    Camera_NextMode(0);
    EXPECT_EQ(Camera_GetMode(0), 6);
}

// The car's speed picks a band, and how far ahead of the car the camera is put. 140.0 is still
// band 6 while 141.0 is band 7, and 500.0 stays in 7. Standing still or going backwards puts the
// camera three slices behind the car.
TEST_F(Cameras, TheRailCameraIsPlacedByItsSpeedBand) {
    race("h", {0});
    const int32_t slice = car(0)->trackPos.slice;
    struct Case {
        double speed;
        int32_t band, ahead;
    };
    const Case cases[] = {{0, 0, -3},   {4.0, 0, 3},   {5.0, 0, 3},   {9.0, 0, 5},   {10.0, 0, 5},  {45.0, 3, 5},
                          {61.0, 4, 3}, {139.0, 6, 7}, {140.0, 6, 7}, {141.0, 7, 3}, {500.0, 7, 7}, {-20.0, 0, -3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.speed);
        car(0)->ai.trackSpeed = fix(c.speed);
        // A non-zero value, so that the check for 0 below proves that placing the camera restarts
        // its step.
        Camera_gTrackside[0].step = 9;
        Camera_PlaceTrackside(0);
        EXPECT_EQ(Camera_gTrackside[0].band, c.band);
        EXPECT_EQ(Camera_gTrackside[0].slice, BWorld_WrapSlice(slice + c.ahead));
        EXPECT_EQ(Camera_gTrackside[0].step, 0);
    }
    // Entering the rail mode places it; the rail steps along its slices.
    car(0)->ai.trackSpeed = fix(30.0);
    // The rail mode follows the post mode in the cycle even with no load keys held, so one press
    // enters it. The speed of 30.0 set above gives band 2.
    Camera_SetMode(0, kCameraModePost);
    Camera_NextMode(0);
    ASSERT_EQ(Camera_GetMode(0), kCameraModeRail);
    EXPECT_EQ(Camera_gTrackside[0].band, 2);
    Sim_gStarted = 1;
    const int32_t at = Camera_gTrackside[0].slice;
    // In band 2, sixteen updates carry the camera one slice further.
    for (int32_t t = 0; t < 16; ++t)
        Camera_Update();
    EXPECT_EQ(Camera_gTrackside[0].slice, BWorld_WrapSlice(at + 1));
    EXPECT_GT(metres(Camera_gViews[0].position.y - BWorld_SliceCentre(at + 1).y), 1.4);
}

// The car is put down every third slice, and the view is compared with its state before the
// update. Passing to a new post flips the zoom and the sign of the side factor; with the same post
// both must stay as they were.
TEST_F(Cameras, ThePostCameraZoomsOnEveryOtherPostAndNotWithinSixMetres) {
    race("h", {0});
    carObj *c = car(0);
    Render_MarkViewsChanged();
    Camera_SetMode(0, kCameraModePost);
    Camera_SetSideOffset(0, 0x547a);
    CameraView &v = Camera_gViews[0];
    int32_t posts = 0, zoomedPosts = 0;
    for (int32_t s = 0; s < 200; s += 3) {
        Newton_PlaceOnTrack(c, 0, s, {0, 0, 0});
        const int32_t lastPost = v.lastPost, zoom = v.zoom;
        const Fix16 side = v.sideFactor;
        Camera_Update();
        ASSERT_GE(v.lastPost, 0);
        const bool newPost = v.lastPost != lastPost;
        posts += newPost;
        EXPECT_EQ(v.zoom, newPost ? !zoom : zoom) << "slice " << s;
        EXPECT_EQ(v.sideFactor, newPost ? -side : side) << "slice " << s;
        // The projection narrows by the distance to the post when zoomed.
        const double d = metres(Fix_ApproxDistance3D(c->position, v.position));
        // This ratio is 1 for the unzoomed 90 degree view. Zoomed, it is the distance over 6.0, so
        // a car 12.0 away gives 2.0.
        const double scale = Proj_gState.scaleX / Proj_gState.halfWidth;
        if (v.zoom && d > 6.0) {
            ++zoomedPosts;
            EXPECT_NEAR(scale, d / 6.0, 0.01) << "slice " << s;
        }
    }
    EXPECT_GT(posts, 3);
    // Guards the check inside the loop, which would pass unseen if no zoomed post were ever far
    // enough away.
    EXPECT_GT(zoomedPosts, 0);
    // Within 6.0 of a zoomed post the projection stays unzoomed.
    if (!v.zoom) {
        // The lap may end on an unzoomed post. Going back to slice 0 changes the post, and that
        // flips the zoom on.
        Newton_PlaceOnTrack(c, 0, 0, {0, 0, 0});
        Camera_Update();
    }
    ASSERT_EQ(v.zoom, 1);
    // Sets up the player's own view rectangle at 90 degrees with no zoom and keeps its scale as
    // the value to compare with.
    const float unzoomed = [] {
        int32_t x, y, w, h;
        Render_GetPlayerViewRect(0, &x, &y, &w, &h);
        View_SetViewport(x, y, w, h, 90, 0, 0, 0);
        return Proj_gState.scaleX;
    }();
    const Vec3 away = c->position;
    // Only the position is written, not the track position, so the car is 3.0 below the eye. The
    // assert after the update makes sure that the zoom flag is still on, so the plain scale comes
    // from the distance.
    c->position = {v.position.x, v.position.y - fix(3.0), v.position.z};
    Camera_Update();
    ASSERT_EQ(v.zoom, 1);
    EXPECT_FLOAT_EQ(Proj_gState.scaleX, unzoomed);
    // The view's passes draw the sky unzoomed and put the zoom back after it.
    c->position = away;
    RaceViewRec view{};
    // Pass 0 comes before the update that sets the zoom, pass 1 takes the zoom off, and pass 2
    // puts it back.
    Camera_ViewPass(&view, 0);
    Camera_Update();
    const float zoomed = Proj_gState.scaleX;
    // Without a clear difference between the two scales, the checks after passes 1 and 2 could not
    // tell them apart.
    ASSERT_GT(zoomed, unzoomed * 1.2f);
    Camera_ViewPass(&view, 1);
    EXPECT_FLOAT_EQ(Proj_gState.scaleX, unzoomed);
    EXPECT_EQ(Camera_GetMode(0), kCameraModePost);
    Camera_ViewPass(&view, 2);
    EXPECT_FLOAT_EQ(Proj_gState.scaleX, zoomed);
}

TEST_F(Cameras, AChaseCameraTumblesForAHundredTicksAfterTheLastTiltedTick) {
    race("h", {0});
    Camera_SetMode(0, kCameraModeNearChase);
    // Lets the near chase settle, so that the height measured later comes from the tumble and not
    // from the first approach.
    for (int t = 0; t < 100; ++t)
        Camera_Update();
    const Mat3 upright = car(0)->orientation;
    // Rolled onto its side for three ticks.
    for (int k = 0; k < 3; ++k)
        car(0)->orientation[1][k] = k == 0 ? kFixOne : 0;
    for (int t = 0; t < 3; ++t)
        Camera_Update();
    car(0)->orientation = upright;
    const CameraView &c = Camera_gViews[0];
    // Each tilted tick starts the hold again and the same tick takes one off. Three tilted ticks
    // therefore leave 99, not 97, and the 99 upright ticks below bring it to 0.
    EXPECT_EQ(c.tumbleHold, 99);
    for (int t = 0; t < 99; ++t) {
        Camera_Update();
        ASSERT_EQ(c.aim, 1);
    }
    EXPECT_EQ(c.tumbleHold, 0);
    // Eased towards 3.0 above and 10.0 behind the car.
    EXPECT_GT(metres(c.offset.y), 1.6);
    EXPECT_EQ(c.transition, 50);
    // Back to the near chase, easing down to 1.05 + 0.25 above the car.
    for (int t = 0; t < 100; ++t)
        Camera_Update();
    EXPECT_NEAR(metres(c.offset.y), 1.3, 0.05);
}

// The ground under a point of the road, searched from where the eye was
// located: the plane of its slice through the road point found.
Fix16 groundUnder(const Vec3 &p, TrackPos at) {
    // The track position was passed by value, so the search moves this copy and leaves the view's
    // own position alone.
    BWorld_FindSlice(p, &at, 1);
    Vec3 up = Newton_SliceUp(at.slice);
    Fix_Normalize(up);
    return Newton_GroundHeight(p, up, Newton_TrackPosPoint(at));
}

// The car is placed by hand on every second slice, so the camera has to cope with jumps and no
// physics takes part. The asserts stop at the first bad slice, and the message gives the eye, the
// car and the ground there.
TEST_F(Cameras, TheEyeStaysAboveTheRoadAndOffTheWallsForAWholeLap) {
    race("h", {0});
    carObj *c = car(0);
    const int32_t n = BWorld_gSliceCount;
    ASSERT_GT(n, 100);
    int32_t walled = 0;
    for (int32_t mode :
         {kCameraModeFarChase, kCameraModeNearChase, kCameraModeOrbit, kCameraModeSideChase, kCameraModeBumper}) {
        SCOPED_TRACE(mode);
        Camera_SetMode(0, mode);
        for (int32_t s = 0; s < n; s += 2) {
            // The car weaves from edge to edge along the lap.
            const TrackSlice &slice = BWorld_gSlices[s];
            const double phase = (s % 40) / 40.0;
            // Half widths are in 1/256 metre. A half width of 1280 is 5.0 metres, and less the 1.2
            // margin the car goes at most 3.8 from the centre on that side.
            const Fix16 lateral = phase < 0.5 ? fix(-(slice.leftHalfWidth / 256.0 - 1.2) * (1 - 4 * phase))
                                              : fix((slice.rightHalfWidth / 256.0 - 1.2) * (4 * phase - 3));
            Newton_PlaceOnTrack(c, 0, s, {lateral, fix(0.6), 0});
            Camera_Update();
            CameraEye eye{};
            Camera_BuildEye(0, &eye, 0);
            const CameraView &v = Camera_gViews[0];
            if (mode != kCameraModeBumper) {
                ASSERT_GE(eye.position.y, groundUnder(eye.position, v.trackPos) + fix(0.9))
                    << "slice " << s << " eye " << metres(eye.position.x) << "," << metres(eye.position.y) << ","
                    << metres(eye.position.z) << " car " << metres(c->position.x) << "," << metres(c->position.y) << ","
                    << metres(c->position.z) << " eye slice " << v.trackPos.slice << " ground "
                    << metres(groundUnder(eye.position, v.trackPos));
            }
            // Off the walls: inside a walled edge of the slice the eye is on.
            const int32_t at = v.trackPos.slice;
            const TrackSlice &e = BWorld_gSlices[at];
            // Has to be of unit length, so that the dot product below is the eye's signed distance
            // from the slice's centre, positive to the right.
            Vec3 right = Newton_SliceRight(at);
            Fix_Normalize(right);
            const Vec3 d = Vec_Sub(eye.position, BWorld_SliceCentre(at));
            const Fix16 x = Vec_Dot(d, right);
            // The low four flag bits stand for a wall on the right, the high four for one on the
            // left. Multiplying by 256 turns a half width into fixed point. With an edge at 5.0,
            // an eye between 0 and 11.0 is checked and must be below 5.0; one further out is not
            // judged.
            if ((e.sideFlags & 0x0f) && x > 0 && x < e.rightHalfWidth * 256 + fix(6.0)) {
                ++walled;
                ASSERT_LT(x, e.rightHalfWidth * 256) << "slice " << s;
            }
            if ((e.sideFlags & 0xf0) && x < 0 && -x < e.leftHalfWidth * 256 + fix(6.0)) {
                ++walled;
                ASSERT_LT(-x, e.leftHalfWidth * 256) << "slice " << s;
            }
            // The eye looks at the car.
            if (v.aim) {
                Vec3 to = Vec_Sub(c->position, eye.position);
                Fix_Normalize(to);
                // Row 2 is the forward direction. A dot product above 0.9 means that the car is
                // within about 26 degrees of the centre of the view.
                ASSERT_GT(Vec_Dot(to, {eye.orientation[2][0], eye.orientation[2][1], eye.orientation[2][2]}), fix(0.9));
            }
        }
    }
    // Proves that the wall checks were reached at least once during the laps.
    EXPECT_GT(walled, 0);
}

TEST_F(Cameras, TheMirrorLooksBackFromTheEyeAndTheTranslationUndoesThePosition) {
    race("h", {0});
    Camera_SetMode(0, kCameraModeBumper);
    Camera_Update();
    CameraEye eye{}, mirror{};
    Camera_BuildEye(0, &eye, 0);
    Camera_BuildEye(0, &mirror, 1);
    EXPECT_EQ(mirror.position.x, eye.position.x);
    for (int k = 0; k < 3; ++k) {
        // The mirror turns the forward row round and keeps the up row, so the picture behind stays
        // upright.
        EXPECT_EQ(mirror.orientation[2][k], -car(0)->orientation[2][k]);
        EXPECT_EQ(mirror.orientation[1][k], car(0)->orientation[1][k]);
    }
    Vec3 back;
    // The translation is the negated eye position in view space, so adding the rotated position
    // must give zero. The tolerance of 4 fixed-point units is for rounding.
    mulvecmat3(eye.position, eye.inverse, back);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(back[k] + eye.translation[k], 0, 4);
}

TEST_F(Cameras, TheReplayAndTheEffectsReadTheCarTheCameraFollows) {
    race("hc", {0, 3});
    car(0)->wrongWayCount = 7;
    car(1)->wrongWayCount = 0;
    EXPECT_EQ(Replay_CameraServices().targetWrongWayCount(0), 7);
    // The view now follows car 1 while the player still drives car 0. The target readers must
    // change over, and playerCar(0) must still report 7.
    Camera_gViews[0].targetCar = car(1);
    EXPECT_EQ(Replay_CameraServices().targetWrongWayCount(0), 0);
    EXPECT_EQ(RaceView_gBuilders.targetCar(0), 1);
    const FxSources fx = Fx_DefaultSources();
    EXPECT_EQ(fx.playerCar(0).wrongWay, 7);
    EXPECT_EQ(fx.targetCar(0).slice, car(1)->trackPos.slice);
    EXPECT_EQ(fx.playerCar(1).slice, -1);  // no second player
    // The effects' view slice is where the camera's eye stands.
    Camera_gViews[0].targetCar = car(0);
    Camera_SetMode(0, kCameraModeNearChase);
    RaceView_gView.player = 0;
    for (int32_t slice : {40, 120}) {
        Newton_PlaceOnTrack(car(0), 0, slice, {0, 0, 0});
        // Each placing moves the car a long way at once, so the chase camera gets 60 ticks to
        // catch up before its slice is compared with the car's.
        for (int t = 0; t < 60; ++t)
            Camera_Update();
        CameraEye eye{};
        Camera_BuildEye(0, &eye, 0);
        EXPECT_EQ(fx.viewSlice(), Camera_gViews[0].trackPos.slice);
        EXPECT_NEAR(fx.viewSlice(), slice, 2);
    }
}

TEST_F(Cameras, LaneMasksSplitWhenTheirLanesDoNotFormOneRun) {
    // 0x000d has bits 0, 2 and 3 set, and the gap at bit 1 makes it split. 0x00f0 is one run of
    // four. 0x8001 shows that the first and last bits do not join round the end, and an empty mask
    // is not split.
    const std::pair<uint16_t, int32_t> cases[] = {{0, 0},      {1, 0},      {0x00f0, 0}, {0x3fff, 0},
                                                  {0x0101, 1}, {0x000d, 1}, {0x8001, 1}};
    for (const auto &[mask, split] : cases)
        EXPECT_EQ(Camera_LaneMaskSplit(mask), split) << mask;
}

}  // namespace
