// The rendering buffer, the list algebra, the list build of a view and the
// race frame, with builders of the tests' own.
#include <algorithm>

#include "displayfixture.h"

namespace {

using Log = std::vector<std::string>;

// What the builders were asked, in order.
Log asked;

// A depth sort that collects in push order.
std::vector<RenderNode *> sorted;
// The second list build in the mirror test leans on this call: nothing in that test empties the
// vector between its two builds, so without it the first build's nodes would turn up again.
void clearSort() { sorted.clear(); }
// Logs the depth in whole units, 65536 being 1.0, so a depth of 262144 is logged as "bucket 4".
// The bucket returned is 0 for any depth and pushBucket ignores it, so the expected lists show
// push order, not depth order.
int32_t bucketOf(Fix16 depth) {
    asked.push_back("bucket " + std::to_string(depth / 65536));
    return 0;
}
void pushBucket(int32_t, RenderNode *node) { sorted.push_back(node); }
// Starts from a null head because joining to an empty list gives the other list back. Each further
// join links the next node behind the tail.
RenderList collectSort() {
    RenderList list = {nullptr, nullptr};
    for (RenderNode *n : sorted)
        list = RaceView_JoinLists(list, RaceView_SingleList(n));
    return list;
}

// A builder's node: op 23 carrying a tag.
RenderNode *tagged(uint8_t tag) {
    // The node comes out of the view's rendering buffer and is null once that is full. Callers may
    // pass the null straight to RaceView_SingleList, which turns it into an empty list.
    auto *n = RaceView_NewNode<RenderLayerNode>(23);
    if (!n)
        return nullptr;
    n->layer = tag;
    return &n->node;
}
// A node that did not fit is left out here, so collectSort can link whatever it finds without a
// null check.
void sortTagged(uint8_t tag) {
    if (RenderNode *n = tagged(tag))
        sorted.push_back(n);
}

// Logs kind, player and pass as single numbers, so "pass 1,0,1" is pass 1 of player 0's mirror.
// The views helper cuts its text out of this exact format.
void viewPass(RaceViewRec *view, int32_t pass) {
    asked.push_back("pass " + std::to_string(view->kind) + "," + std::to_string(view->player) + "," +
                    std::to_string(pass));
}

// Puts a recording sort and camera pass into the builder table, so a test can compare both the
// list that was built and the order in which the builders were asked.
class Frame : public RaceDisplay {
protected:
    void SetUp() override {
        // The base fixture sets up first, and the slots below are then put over whatever it left
        // in the builder table.
        RaceDisplay::SetUp();
        asked.clear();
        sorted.clear();
        RaceViewBuilders &b = RaceView_gBuilders;
        b.clearSort = clearSort;
        b.bucketOf = bucketOf;
        b.pushBucket = pushBucket;
        b.collectSort = collectSort;
        b.viewPass = viewPass;
    }
    // The tags and ops of a list: 23 nodes by tag, others by op.
    static Log describe(RenderList list) {
        Log out;
        // The cast holds only for op 23, whose nodes are RenderLayerNode with the common node as
        // first member. Other ops have other layouts, so only their number is read.
        for (RenderNode *n = list.head; n; n = n->next)
            out.push_back(n->op == 23 ? "tag " + std::to_string(reinterpret_cast<RenderLayerNode *>(n)->layer)
                                      : "op " + std::to_string(n->op));
        return out;
    }
    // The views drawn, by their first camera pass.
    static Log views() {
        Log out;
        // Keeping pass 0 alone counts a view once even when it has further passes. From "pass
        // 3,1,0" the three characters at position 5 give "3,1", which needs kind and player to be
        // one digit each.
        for (const std::string &s : asked)
            if (s.starts_with("pass ") && s.ends_with(",0"))
                out.push_back(s.substr(5, 3));
        return out;
    }
};

TEST_F(Frame, TheBufferStaysFullOnceANodeDidNotFit) {
    RenderBuffer &b = RaceView_gBuffer;
    EXPECT_EQ(b.size, 716800);
    EXPECT_EQ(b.limit, 716700);
    void *p = nullptr, *q = nullptr;
    // 13 bytes take up 16, which is why the peek below is offered base + 16. Peeking reserves
    // nothing, so the large allocation after it starts at that same place: 16 + 716,672 = 716,688.
    ASSERT_EQ(RaceView_AllocNode(&p, 13), 1);
    EXPECT_EQ(p, b.base);
    ASSERT_EQ(RaceView_PeekNode(&q, 100), 1);
    EXPECT_EQ(q, b.base + 16);  // rounded to 8 bytes
    // Up to 12 bytes before the limit (716,688 bytes used).
    ASSERT_EQ(RaceView_AllocNode(&q, b.limit - 16 - 12), 1);
    EXPECT_EQ(b.used, 716688);
    // Peeking checks the room it will really take.
    EXPECT_EQ(RaceView_PeekNode(&q, 16), 0);
    EXPECT_EQ(q, nullptr);
    ASSERT_EQ(RaceView_PeekNode(&q, 8), 1);
    ASSERT_EQ(RaceView_AllocNode(&q, 8), 1);  // ends 4 bytes before the limit
    // This refused allocation is what closes the buffer, as 716,696 + 8 passes the limit. The
    // requests for 0 bytes that follow would still lie within the limit, so their refusal shows
    // that the full state is remembered and not worked out from the size.
    EXPECT_EQ(RaceView_AllocNode(&q, 8), 0);
    EXPECT_EQ(q, nullptr);
    // Once full, even a small node is refused for the rest of the view.
    EXPECT_EQ(RaceView_AllocNode(&q, 0), 0);
    EXPECT_EQ(RaceView_PeekNode(&q, 0), 0);
    EXPECT_LE(b.used, b.size);
    // The next view starts with the whole buffer again.
    RaceView_DrawView(kViewDashboard, 0, 0, 0, 0);
    EXPECT_EQ(RaceView_AllocNode(&q, 8), 1);
    EXPECT_EQ(q, b.base);
}

TEST_F(Frame, ListsJoinThroughTheirTails) {
    RenderNode a{nullptr, 1}, b{nullptr, 2}, c{nullptr, 28};
    // The tail deliberately points at something that is not a node. An empty list is known by its
    // null head alone, and a join that went by the tail would write a link into the log vector.
    const RenderList empty = {nullptr, reinterpret_cast<RenderNode *>(&asked)};
    const RenderList la = RaceView_SingleList(&a), lb = RaceView_SingleList(&b);
    EXPECT_EQ(RaceView_JoinLists(empty, la).head, &a);
    EXPECT_EQ(RaceView_JoinLists(lb, empty).tail, &b);
    // Joining writes into the nodes themselves: a.next now leads to b, although la still names a
    // as its tail. The joined list is the one to go on with.
    const RenderList ab = RaceView_JoinLists(la, lb);
    EXPECT_EQ(ab.head, &a);
    EXPECT_EQ(ab.tail, &b);
    EXPECT_EQ(a.next, &b);
    const RenderList abc = RaceView_JoinLists(ab, RaceView_SingleList(&c));
    EXPECT_EQ(opsOf(abc), (std::vector<int32_t>{1, 2, 28}));
    EXPECT_EQ(RaceView_SingleList(nullptr).head, nullptr);
    RenderList init = la;
    RaceView_InitList(&init);
    EXPECT_EQ(init.head, nullptr);

    // The list under construction links only what was allocated.
    RaceView_ResetNodeList();
    void *p = nullptr;
    ASSERT_EQ(RaceView_AppendNode(&p, sizeof(RenderNode)), 1);
    static_cast<RenderNode *>(p)->op = 5;
    ASSERT_EQ(RaceView_AppendNode(&p, sizeof(RenderNode)), 1);
    static_cast<RenderNode *>(p)->op = 6;
    // A request for 716,800 bytes is over the limit of 716,700 and is refused. The list must still
    // end at op 6, with no link to a node that was not handed out.
    EXPECT_EQ(RaceView_AppendNode(&p, RaceView_gBuffer.size), 0);
    EXPECT_EQ(opsOf(RaceView_TakeNodeList()), (std::vector<int32_t>{5, 6}));
}

// One tagged node from each builder of a view.
void tagWorld(RaceViewRec *) { sortTagged(2); }
void tagObjects() { sortTagged(3); }
void tagSkidMarks(RaceViewRec *) { sortTagged(4); }
void tagCars(RaceViewRec *) { sortTagged(5); }
void tagParticles(RaceViewRec *) { sortTagged(6); }
// Weather and sky are returned as lists instead of going through the sort, because the list build
// places them itself: the sky ahead of everything sorted, the weather behind it.
RenderList tagWeather(RaceViewRec *) { return RaceView_SingleList(tagged(7)); }
RenderList tagSky(RaceViewRec *view) {
    asked.push_back("sky " + std::to_string(view->kind));
    return RaceView_SingleList(tagged(1));
}

TEST_F(Frame, TheMirrorListStartsWithItsInsetClearThenTheSky) {
    RaceViewBuilders &b = RaceView_gBuilders;
    b.drawWorld = tagWorld;
    b.flushObjects = tagObjects;
    b.drawSkidMarks = tagSkidMarks;
    b.drawCars = tagCars;
    b.drawParticles = tagParticles;
    b.drawWeather = tagWeather;
    b.drawHorizon = tagSky;
    // The kind is set in the view record as well as passed to the build, since viewPass and tagSky
    // log the kind they read from the record they are given.
    RaceView_gView.kind = kViewMirror;
    const RenderList mirror = RaceView_BuildList(kViewMirror);
    // Op 25 is the reset node. It comes before tag 2 because it is pushed into the sort before the
    // world is drawn; with this sort its depth shows only in the log.
    EXPECT_EQ(describe(mirror), (Log{"op 24", "tag 1", "op 25", "tag 2", "tag 3", "tag 4", "tag 5", "tag 6", "tag 7"}));
    // The cast relies on the head being the op 24 node, which the comparison above has just
    // checked. The inset runs from 486 to 636 and from 40 to 110, so it is 150 wide and 70 high.
    const auto &inset = *reinterpret_cast<RenderClipNode *>(mirror.head);
    EXPECT_EQ(inset.mode, 1);
    EXPECT_EQ(inset.x0, 486);
    EXPECT_EQ(inset.y0, 40);
    EXPECT_EQ(inset.x1, 636);
    EXPECT_EQ(inset.y1, 110);
    // The sky is drawn after the camera's pass 1; the reset node sits at
    // depth 4.0 in the mirror and 10.0 in the main view.
    EXPECT_EQ(asked, (Log{"bucket 4", "pass 1,0,1", "sky 1"}));
    asked.clear();
    // Rewinding the buffer by hand lets the next build reuse the memory of the mirror's nodes, so
    // neither mirror nor inset may be read after this.
    RaceView_gBuffer.used = 0;
    RaceView_gView.kind = kViewMain;
    EXPECT_EQ(describe(RaceView_BuildList(kViewMain)),
              (Log{"tag 1", "op 25", "tag 2", "tag 3", "tag 4", "tag 5", "tag 6", "tag 7"}));
    EXPECT_EQ(asked.front(), "bucket 10");
}

int32_t yes() { return 1; }
int32_t yesFor(int32_t) { return 1; }

TEST_F(Frame, TheViewsOfAFrame) {
    RaceView_gBuilders.mirrorOn = yes;
    RaceView_gBuilders.isPlayerView = yesFor;
    RaceView_DrawFrame(0);
    // Entries read kind,player, with kind 0 the main view, 1 the mirror and 3 the map.
    EXPECT_EQ(views(), (Log{"0,0", "1,0", "2,0", "3,0"}));
    // The alternative camera has no mirror.
    asked.clear();
    RaceView_gAltCamera = 1;
    RaceView_DrawFrame(0);
    EXPECT_EQ(views(), (Log{"0,0", "2,0", "3,0"}));
    // Split screen: two main views, no mirror, a map for each player.
    asked.clear();
    RaceView_gAltCamera = 0;
    GameSetup_gData.commMode = 1;
    RaceView_DrawFrame(0);
    EXPECT_EQ(views(), (Log{"0,0", "0,1", "2,0", "3,0", "3,1"}));
    // Changing commMode makes the frame leave the mirror out at once, but its rectangle keeps the
    // width of 150 until Render_SetupFrame works the rectangles out again and sets it to zero.
    EXPECT_EQ(Render_gViewRects[0][kViewMirror].width, 150);  // the rectangles are those of race load
    Render_SetupFrame();
    EXPECT_EQ(Render_gViewRects[0][kViewMirror].width, 0);
    EXPECT_EQ(Render_gViewRects[0][kViewMirror].height, 0);
}

int pauseArt = 0, hudPage = 0, menuOpened = 0, menuDrawn = 0;
int32_t menuHidden = 0;

TEST_F(Frame, APausedFrameSwapsAtItsEnd) {
    pauseArt = hudPage = menuOpened = menuDrawn = 0;
    menuHidden = 0;
    RaceViewBuilders &b = RaceView_gBuilders;
    b.showPauseArt = [] { ++pauseArt; };
    b.showHudPage = [] { ++hudPage; };
    b.openPauseMenu = [] { ++menuOpened; };
    b.drawPauseMenu = [] { ++menuDrawn; };
    b.pauseMenuHidden = [] { return menuHidden; };
    // Tells where the buffer swaps fell among the device calls since the last use, then empties
    // the recording so that the next use sees one frame only. A swap that is the last call counts
    // as "end" even in a short log; otherwise one among the first three calls is "start".
    auto swaps = [&] {
        std::vector<size_t> at;
        const Log log = rec.log();
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].starts_with("BufferSwap"))
                at.push_back(i);
        const size_t size = log.size();
        rec.clear();
        std::string where;
        for (size_t i : at)
            where += i + 1 == size ? "end " : (i < 3 ? "start " : "middle ");
        return where;
    };
    RaceView_DrawFrame(0);
    EXPECT_EQ(swaps(), "start ");
    // The first paused frame still shows the frame before, then itself.
    RaceView_DrawFrame(1);
    EXPECT_EQ(swaps(), "start end ");
    EXPECT_EQ(RaceView_gPauseDraw, 1);
    // Hiding the menu for the second paused frame keeps menuDrawn at 1. The art and the opening of
    // the menu also stay at 1 because they belong to the start of a pause, not to each paused
    // frame.
    menuHidden = 1;
    RaceView_DrawFrame(1);
    EXPECT_EQ(swaps(), "end ");
    EXPECT_EQ(pauseArt, 1);
    EXPECT_EQ(menuOpened, 1);
    EXPECT_EQ(menuDrawn, 1);
    // The frame after the pause: no swap at its start, the HUD page back.
    Render_gViewsChanged = 0;
    // The last paused frame was already shown by the swap at its own end, so there is no finished
    // picture waiting for a swap at the start of this one. Render_gViewsChanged was zeroed just
    // above, so the 1 found below was set by this frame.
    RaceView_DrawFrame(0);
    EXPECT_EQ(swaps(), "");
    EXPECT_EQ(RaceView_gPauseDraw, 0);
    EXPECT_EQ(hudPage, 1);
    EXPECT_EQ(Render_gViewsChanged, 1);
    RaceView_DrawFrame(0);
    EXPECT_EQ(swaps(), "start ");
    // Five frames were drawn in this test. The check is a lower bound because the test does not
    // set the counter to zero first.
    EXPECT_EQ(Render_gFrameCount >= 5, true);
}

TEST_F(Frame, ThePresentationOrder) {
    RaceView_gBuilders.cycleSkyColour = [] { asked.push_back("cycle"); };
    Render_PresentFrame(1);
    // The clear has to follow the swap: it then wipes the buffer about to be drawn, not the
    // finished picture that is being shown.
    EXPECT_EQ(rec.log(), (Log{"RenderBuffer(1)", "BufferSwap(1)", "RenderBuffer(1)", "BufferClear(0,0,65535)"}));
    EXPECT_EQ(asked, Log{"cycle"});
    rec.clear();
    Render_BeginFrame();
    EXPECT_EQ(rec.log(), (Log{"Idle", "RenderBuffer(1)"}));
}

TEST_F(Frame, TheFlipFlagIsTheMirrorXorTheMirroredTrack) {
    struct Case {
        int32_t kind, mirrored, flip;
    };
    // Mirror view and mirrored track each reverse the winding, so together they cancel: 1 xor 1
    // gives 0 in the last case.
    const Case cases[] = {{kViewMain, 0, 0}, {kViewMirror, 0, 1}, {kViewMain, 1, 1}, {kViewMirror, 1, 0}};
    for (const Case &c : cases) {
        GameSetup_gData.mirrored = c.mirrored;
        RaceViewRec view{};
        view.kind = c.kind;
        // An empty list will do, because the flag is set by starting a view and not by any node in
        // it.
        Render_DrawViewList(view, {nullptr, nullptr});
        EXPECT_EQ(Render_gFlipWinding, c.flip) << c.kind << " " << c.mirrored;
    }
}

// Left, top, width and height. On the full screen the clip's lower edge is 66 + 271 = 337. In
// split screen the top becomes 33 and the height 135, with the half dropped, so the edge is 168.
const int16_t kDashboard7[4] = {0, 66, 640, 271};
int32_t cockpit(int32_t) { return 0; }
int32_t mapOfPlayer1(int32_t player) { return player == 1; }

TEST_F(Frame, ScreenOffsetsAndViewClips) {
    RaceViewRec view{};
    view.kind = kViewMap;
    Render_DrawViewList(view, {nullptr, nullptr});
    EXPECT_EQ(Render_gScreenX, 532);
    EXPECT_EQ(Render_gScreenY, 318);
    view.kind = kViewMain;
    // The offset moves the clip window, to 5..645, but not Render_gScreenX, which stays 0. The
    // windscreen clip further down ignores the offset and starts at 0, while the dashboard view is
    // clipped with it again.
    view.offsetX = 5;
    Render_DrawViewList(view, {nullptr, nullptr});
    EXPECT_EQ(Render_gScreenX, 0);
    // The cockpit clips the main view to the dashboard's windscreen.
    RaceView_gBuilders.effectiveMode = cockpit;
    RaceView_gBuilders.windscreenRect = [] { return kDashboard7; };
    Render_DrawViewList(view, {nullptr, nullptr});
    view.kind = kViewDashboard;
    Render_DrawViewList(view, {nullptr, nullptr});
    EXPECT_EQ(rec.states(), (Log{"ClipWindow(532,318,640,453)", "CullMode(0)", "ClipWindow(5,0,645,480)", "CullMode(0)",
                                 "ClipWindow(0,66,640,337)", "CullMode(0)", "ClipWindow(5,0,645,480)", "CullMode(0)"}));
    // Split screen: the windscreen's height halves; a player's map window
    // moves only while it is shown.
    rec.clear();
    GameSetup_gData.commMode = 1;
    Render_SetupFrame();
    Render_ApplyScreenShift();
    view = {};
    view.kind = kViewMain;
    Render_DrawViewList(view, {nullptr, nullptr});
    RaceView_gBuilders.mapOn = mapOfPlayer1;
    view.kind = kViewMap;
    view.player = 1;
    Render_DrawViewList(view, {nullptr, nullptr});
    EXPECT_EQ(Render_gScreenY, 309);
    // The map is off for player 0, so this draw leaves the map window where player 1's draw put
    // it, and the same clip is logged twice.
    view.player = 0;
    Render_DrawViewList(view, {nullptr, nullptr});
    EXPECT_EQ(Render_gScreenY, 309);
    EXPECT_EQ(rec.states(), (Log{"ClipWindow(0,33,640,168)", "CullMode(0)", "ClipWindow(0,309,108,444)", "CullMode(0)",
                                 "ClipWindow(0,309,108,444)", "CullMode(0)"}));
}

TEST_F(Frame, ViewRectanglesAndTheScreenShift) {
    // The lambda captures nothing, so what it is given has to go into storage that outlives the
    // call.
    static int32_t scale[3];
    RaceView_gBuilders.setParticleScale = [](int32_t x, int32_t y, int32_t size) {
        scale[0] = x;
        scale[1] = y;
        scale[2] = size;
    };
    GameSetup_gData.viewSize = 2;
    Render_SetupFrame();
    Render_ApplyScreenShift();
    EXPECT_EQ(Render_GetViewSize(), 2);
    int32_t x, y, w, h;
    Render_GetPlayerViewRect(0, &x, &y, &w, &h);
    EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{0, 0, 640, 480}));
    EXPECT_EQ(Render_gViewRects[0][kViewMirror].width, 150);
    EXPECT_EQ(Render_gViewRects[0][kViewMap].height, 135);
    GameSetup_gData.commMode = 1;
    Render_SetupFrame();
    Render_ApplyScreenShift();
    // Split screen reports view size 0 although the setup still holds 2, and the particle scale is
    // told the same: x 0, y 1, size 0.
    EXPECT_EQ(Render_GetViewSize(), 0);
    EXPECT_EQ(Render_GetScreenShift(), 0);
    Render_GetPlayerViewRect(1, &x, &y, &w, &h);
    EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{0, 240, 640, 240}));
    EXPECT_EQ((std::vector<int32_t>{scale[0], scale[1], scale[2]}), (std::vector<int32_t>{0, 1, 0}));
}

TEST_F(Frame, StartLightsOnlyOverARunningMainView) {
    static int lights = 0;
    // Set to zero on each run, since a static keeps its count when the test is repeated in one
    // process.
    lights = 0;
    RaceView_gBuilders.drawStartLights = [](int32_t) { ++lights; };
    // A value-initialised view has kind 0, the main view. Of the three draws only this first one
    // may count: the second is the mirror and the third is a main view while paused.
    RaceViewRec view{};
    Render_DrawViewList(view, {nullptr, nullptr});
    view.kind = kViewMirror;
    Render_DrawViewList(view, {nullptr, nullptr});
    Sim_gPaused = 1;
    view.kind = kViewMain;
    Render_DrawViewList(view, {nullptr, nullptr});
    EXPECT_EQ(lights, 1);
}

TEST_F(Frame, Toggles) {
    static int32_t edge = 0;
    // Answers only for bit 0 with e equal to 1, so a toggle that asked for any other button or
    // edge would read 0 and leave the camera alone.
    RaceView_gBuilders.auxButton = [](int32_t bit, int32_t e) { return bit == 0 && e == 1 ? edge : 0; };
    RaceView_ToggleAltCamera();
    EXPECT_EQ(RaceView_gAltCamera, 0);
    edge = 1;
    RaceView_ToggleAltCamera();
    EXPECT_EQ(RaceView_gAltCamera, 1);
    RaceView_ToggleAltCamera();
    EXPECT_EQ(RaceView_gAltCamera, 0);
    // The toggle returns the new setting, the same value it stores in the game setup.
    EXPECT_EQ(Render_ToggleCarDetail(), 1);
    EXPECT_EQ(GameSetup_gData.carDetail, 1);
    EXPECT_EQ(Render_ToggleCarDetail(), 0);
}

TEST_F(Frame, LoadResetAndCloseCallTheirStepsInOrder) {
    RaceViewBuilders &b = RaceView_gBuilders;
    b.setDetailLevel = [](int32_t level) { asked.push_back("detail " + std::to_string(level)); };
    b.loadTrackTextures = [] { asked.push_back("textures"); };
    b.resetParticles = [] { asked.push_back("particles"); };
    b.initSkidMarks = [] { asked.push_back("skid init"); };
    b.resetSkidMarks = [] { asked.push_back("skid reset"); };
    b.freeSkidMarks = [] { asked.push_back("skid free"); };
    b.resetCarFx = [] { asked.push_back("car fx"); };
    b.loadHudConfig = [] { asked.push_back("hud config"); };
    b.freeHudArt = [] { asked.push_back("hud art"); };
    b.drawProgress = [](int32_t step) { asked.push_back("progress " + std::to_string(step)); };
    b.loadPauseArt = [] { asked.push_back("pause art"); };
    b.syncSkyCycle = [] { asked.push_back("sky sync"); };
    b.setupWeather = [] { asked.push_back("weather"); };
    b.initSort = [] { asked.push_back("sort init"); };
    b.freeSort = [] { asked.push_back("sort free"); };
    b.freeSwapPages = [] { asked.push_back("swap pages"); };
    GameSetup_gData.drawDistance = 2;
    RaceView_LoadRace();
    EXPECT_EQ(asked, (Log{"detail 2", "textures", "particles", "skid init", "car fx", "hud config", "progress 3",
                          "pause art", "sky sync", "weather", "sort init"}));
    asked.clear();
    RaceView_ResetRace();
    // A reset clears the state of the running race only. Textures, HUD configuration, pause art
    // and the sort stay loaded, and the skid marks are reset instead of being set up again.
    EXPECT_EQ(asked, (Log{"skid reset", "particles", "car fx", "sky sync", "weather"}));
    asked.clear();
    RaceView_Close();
    EXPECT_EQ(asked, (Log{"swap pages", "skid free", "hud art", "sort free"}));
    EXPECT_EQ(RaceView_gBuffer.base, nullptr);
    void *p = nullptr;
    // With the buffer gone an allocation is refused like one that does not fit, so a builder that
    // checks the result writes nothing through the null base.
    EXPECT_EQ(RaceView_AllocNode(&p, 8), 0);
    // Opened again so that the buffer exists for whatever runs after this test.
    RaceView_Open();
}

TEST_F(Frame, OpeningPutsTheTextureCacheInStepWithTheDevice) {
    // The front end left a texture selected behind the handlers' back.
    Hw3dTexture *t = hw3dtexalloc(32, 32, 3, 0, 0);
    ASSERT_NE(t, nullptr);
    hw3dtexselect(t);
    // Drops the calls made by allocating and selecting the texture, so the log compared below
    // holds only what follows.
    rec.clear();
    RaceView_Close();
    RaceView_Open();
    // Op 29 is a flat quad without a texture. Its null link makes it a whole list of one node, and
    // it is drawn as two triangles.
    RenderFlatQuadNode flat{{nullptr, 29}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 255, 1, 2, 3};
    RenderList_Execute(&flat.node);
    // The untextured quad is drawn with the device switched to untextured.
    EXPECT_EQ(rec.log(), (Log{"AlphaCombine(1,0,0,2,0)", "ColorCombine(1,0,0,2,0)", "CullMode(0)", "DrawTriangle",
                              "DrawTriangle"}));
    EXPECT_EQ(Render_gCurrentTexture, nullptr);
    hw3dtexfreeall();
}

// ---- the buffer-full path ----

// Every node the builders got, with the size they asked for.
std::vector<std::pair<uint8_t *, int32_t>> granted;

// A world that asks for 100,000 nodes of 24 bytes, writes each whole and
// puts it into the sort.
void greedyWorld(RaceViewRec *) {
    // At 24 bytes each this asks for 2,400,000 bytes, over three times the buffer. The loop goes
    // on after a refusal, so a node wrongly granted later would be counted too.
    for (int i = 0; i < 100000; ++i) {
        void *p = nullptr;
        if (!RaceView_AllocNode(&p, sizeof(RenderLayerNode)))
            continue;
        // The fill touches every byte granted, and the node is then built over it, since the list
        // needs a proper link and op.
        std::memset(p, 0xA5, sizeof(RenderLayerNode));
        auto *n = new (p) RenderLayerNode{{nullptr, 23}, 9};
        granted.push_back({static_cast<uint8_t *>(p), sizeof(RenderLayerNode)});
        sorted.push_back(&n->node);
    }
}

// Cars built in place: peek, fill, commit.
void peekingCars(RaceViewRec *) {
    for (int i = 0; i < 10; ++i) {
        void *p = nullptr;
        if (!RaceView_PeekNode(&p, sizeof(RenderQuadNode)))
            return;
        std::memset(p, 0x5A, sizeof(RenderQuadNode));
        granted.push_back({static_cast<uint8_t *>(p), sizeof(RenderQuadNode)});
        // Commits the space just filled. With the same size and no allocation in between, it is
        // the place that the peek returned.
        RaceView_AllocNode(&p, sizeof(RenderQuadNode));
    }
}

int layersDrawn = 0;

TEST_F(Frame, AViewThatAsksForMoreThanTheBufferDrawsWhatFits) {
    granted.clear();
    layersDrawn = 0;
    // Counts the op 23 nodes as the list is executed, in place of drawing them.
    // RenderOp_InstallSlots puts the real handlers back further down.
    RenderOpTable[23] = [](RenderNode *) { ++layersDrawn; };
    RaceView_gBuilders.drawWorld = greedyWorld;
    RaceView_gBuilders.drawCars = peekingCars;
    RaceView_gBuilders.drawWeather = tagWeather;
    RaceView_DrawView(kViewMain, 0, 0, 0, 0);
    const RenderBuffer &b = RaceView_gBuffer;
    ASSERT_FALSE(granted.empty());
    for (const auto &[p, size] : granted) {
        ASSERT_GE(p, b.base);
        ASSERT_LE(p + size, b.base + b.limit);
    }
    // All that fitted is in the list; the weather after it did not fit.
    const size_t fitted = granted.size();
    // The 16 bytes are the reset node, pushed ahead of the world. That leaves 716,684 bytes, or
    // 29,861 nodes of 24, ending at 716,680; one more would end at 716,704, past the limit. The
    // cars must have been granted nothing for this to hold.
    EXPECT_EQ(fitted, size_t(b.limit - 16) / sizeof(RenderLayerNode));
    // The weather node is op 23 as well, so had it fitted the count would be one higher.
    EXPECT_EQ(layersDrawn, static_cast<int>(fitted));
    RenderOp_InstallSlots();
    // The next view starts with the whole buffer.
    granted.clear();
    RaceView_gBuilders.drawWorld = tagWorld;
    RaceView_DrawView(kViewMain, 0, 0, 0, 0);
    // tagWorld does not record its node in granted, so these ten are the cars, which the full
    // buffer had refused in the view before.
    EXPECT_EQ(granted.size(), 10u);
}

}  // namespace
