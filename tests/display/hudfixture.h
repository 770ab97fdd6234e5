// A race display with the HUD's art loaded from the demo race art, a race of
// the test's own cars behind the HUD's accessors, and readers of what the
// recording rasteriser drew.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "displayfixture.h"
#include "frontend/frontend.h"
#include "shapefixture.h"
#include "tools/testsupport/testsupport.h"
#include "tools/writers/fontwriter.h"
#include "tools/writers/hudwriter.h"
#include "tools/writers/installwin.h"
#include "tools/writers/packwriter.h"

namespace hudfixture {

// The race the accessors answer from.
struct FakeRace {
    std::vector<HudCarFields> cars;
    int32_t watched[2] = {kHudNoCar, kHudNoCar};
    int32_t lookBack[2] = {0, 0};
    int32_t replayState = 0;
    HudReplayControls controls{};
    int32_t countdownStep = 0;
};
inline FakeRace race;

inline HudRaceSource fakeSource() {
    HudRaceSource s;
    s.watchedCar = [](int32_t view) { return race.watched[view & 1]; };
    s.carFields = [](int32_t car, HudCarFields *fields) {
        if (car < 0 || car >= static_cast<int32_t>(race.cars.size()))
            return 0;
        *fields = race.cars[size_t(car)];
        return 1;
    };
    s.racerCount = [] { return static_cast<int32_t>(race.cars.size()); };
    s.racer = [](int32_t i) { return i; };
    s.rankedCount = [] {
        return static_cast<int32_t>(
            std::count_if(race.cars.begin(), race.cars.end(), [](const HudCarFields &c) { return c.position > 0; }));
    };
    s.carAheadOf = [](int32_t position) {
        for (size_t i = 0; i < race.cars.size(); ++i)
            if (position > 1 && race.cars[i].position == position - 1)
                return static_cast<int32_t>(i);
        return kHudNoCar;
    };
    s.lookBackHeld = [](int32_t view) { return race.lookBack[view & 1]; };
    s.replayState = [] { return race.replayState; };
    s.replayControls = [](HudReplayControls *c) { *c = race.controls; };
    s.countdownStep = [] { return race.countdownStep; };
    return s;
}

// A car at a place on the track, racing in its first lap.
inline HudCarFields car(const char *name, int32_t position, int32_t colour = 0, int32_t kind = 0) {
    HudCarFields c{};
    c.position = position;
    c.colour = colour;
    c.kindFlags = kind;
    c.lapStartTick = kStartTick;
    c.rpmScale = 7000;
    std::snprintf(c.name, sizeof c.name, "%s", name);
    return c;
}

// The demo race art's bytes, made once.
inline const writers::Bytes &demoRaceArt() {
    static const writers::Bytes bytes = [] {
        std::vector<writers::ShapeEntrySpec> entries;
        std::string error;
        if (!writers::hudRaceArtEntries(writers::kDejaVuFolder, entries, error))
            ADD_FAILURE() << error;
        return writers::writeShapeFile(entries);
    }();
    return bytes;
}

// A drawn screen rectangle: the box of a quad's two triangles.
struct Box {
    float x, y, width, height;
    float red, green, blue, alpha;
    bool operator==(const Box &) const = default;
};

class HudTest : public RaceDisplay {
protected:
    void SetUp() override {
        RaceDisplay::SetUp();
        race = FakeRace{};
        Hud_gRace = fakeSource();
        DashHud_gState = DashHudState{};
        DashHud_gMirrorRequest = 0;
        hw3dtexfreeall();
        Texture_SetForcedSide(0);
        Texture_AllocSwapPages();
        setFolders(dir.path() + "/");
        Sim_gTick = 0;
    }
    void TearDown() override {
        DashHud_FreeArt();
        Hud_CloseArchive();
        Texture_FreeSwapPages();
        Texture_gRaceArt = nullptr;
        Hud_gRace = kHudRaceGame;
        InstallText_Free();
        Sim_gTick = 0;
        RaceDisplay::TearDown();
    }
    // The HUD and settings folders of "install.win".
    static void setFolders(const std::string &folder) {
        std::vector<std::string> lines = writers::demoInstallLines();
        lines[kInstallHudFolder] = folder;
        lines[kInstallSettingsFolder] = folder;
        const std::string text = writers::installWinText(lines);
        InstallText_Parse(text.data(), static_cast<int32_t>(text.size()));
    }
    // The demo art as the race load holds it, the HUD art and layouts loaded.
    void loadDemoArt() {
        Texture_gRaceArt = shapefixture::held(demoRaceArt());
        testsupport::writeFile(dir.file("huddata.viv"), writers::hudArchive());
        Hud_OpenArchive();
        Hud_LoadArt();
        Hud_InitLayout();
        Hud_CloseArchive();
        Hud_BeginRings();
        rec.clear();
    }
    // Cars 0 and 1 are the players'; the view watches car 0.
    void addPlayers(int32_t count = 2) {
        for (int32_t i = 0; i < count; ++i)
            race.cars.push_back(car(i ? "SECOND" : "FIRST", i + 1, 10 * i, kHudKindPlayer));
        race.watched[0] = 0;
        race.watched[1] = count > 1 ? 1 : 0;
    }

    // The boxes of the quads drawn so far, in order.
    std::vector<Box> boxes() const {
        std::vector<Box> out;
        const auto t = rec.triangles();
        for (size_t i = 0; i + 1 < t.size(); i += 2) {
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            for (const auto &tri : {t[i], t[i + 1]})
                for (const RastVertex &v : tri) {
                    x0 = std::min(x0, v.x - kRastSnapBias);
                    y0 = std::min(y0, v.y - kRastSnapBias);
                    x1 = std::max(x1, v.x - kRastSnapBias);
                    y1 = std::max(y1, v.y - kRastSnapBias);
                }
            const RastVertex &v = t[i][0];
            out.push_back({x0, y0, x1 - x0, y1 - y0, v.r, v.g, v.b, v.a});
        }
        return out;
    }
    // Runs a list through the handlers and gives what it drew.
    std::vector<Box> drawn(RenderList list) {
        rec.clear();
        RenderList_Execute(list.head);
        return boxes();
    }
    static std::vector<float> xsOf(const std::vector<Box> &b) {
        std::vector<float> xs;
        for (const Box &box : b)
            xs.push_back(box.x);
        return xs;
    }
    static int32_t count(RenderList list) {
        int32_t n = 0;
        for (RenderNode *node = list.head; node; node = node->next)
            ++n;
        return n;
    }

    testsupport::TempDir dir;
};

}  // namespace hudfixture
