// A race display with its rendering buffer, no builders and the recording
// rasteriser, for the display tests that build and run render lists.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "display/display.h"
#include "race/race.h"
#include "tools/testsupport/rastrecorder.h"

// The race view record reset to an eye at the origin looking along +z.
inline void resetViewAlongZ() {
    RaceViewRec &v = RaceView_gView;
    v = RaceViewRec{};
    Fix_MatIdentity(v.eye.orientation);
    Fix_MatIdentity(v.eye.inverse);
}

class RaceDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        releasememory();
        ASSERT_GT(initmemory(256, 8 << 20), 0);
        std::memset(&GameSetup_gData, 0, sizeof GameSetup_gData);
        Sim_gPaused = 0;
        RaceView_gBuilders = kRaceViewNoBuilders;
        RaceView_gAltCamera = 0;
        Proj_BuildRecipTable();
        RaceView_InstallOps();
        RaceView_Open();
        ASSERT_NE(RaceView_gBuffer.base, nullptr);
        Render_SetupFrame();
        Render_ApplyScreenShift();
        View_SetViewport(0, 0, 640, 480, 90, 0, 0, 0);
        Render_gScreenX = Render_gScreenY = 0;
        Render_gFlipWinding = 0;
        Render_SelectTexture(nullptr);
        hw3dtexselect(nullptr);
        hw3dsetbuffer(2);
        rec.clear();
    }
    void TearDown() override {
        RaceView_Close();
        RaceView_gBuilders = kRaceViewNoBuilders;
        std::memset(&GameSetup_gData, 0, sizeof GameSetup_gData);
    }

    // The ops of a list in order.
    static std::vector<int32_t> opsOf(RenderList list) {
        std::vector<int32_t> ops;
        for (RenderNode *n = list.head; n; n = n->next)
            ops.push_back(n->op);
        return ops;
    }

    testsupport::RastRecorder rec;
};
