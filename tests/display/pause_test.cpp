// The pause screen through the recording rasteriser: the panel, rows and
// bars of the main page, the confirmation page and a linked game's rows
// and player-list frame.
#include <algorithm>

#include "net/net.h"
#include "tests/display/displayfixture.h"

namespace {

// One quad as drawn: its box and the colour of its first vertex.
struct DrawnQuad {
    float x0, y0, x1, y1;
    float a, r, g, b;
};

class PauseScreen : public RaceDisplay {
protected:
    void SetUp() override {
        RaceDisplay::SetUp();
        MinFront_gMenu = MinFrontMenu{};
        MinFront_gMenu.musicShown = 100;
        MinFront_gMenu.effectsShown = 30;
        Packet_gNetworked = 0;
    }
    void TearDown() override {
        Packet_gNetworked = 0;
        RaceDisplay::TearDown();
    }
    std::vector<DrawnQuad> draw() {
        rec.clear();
        Pause_DrawOverlay();
        std::vector<DrawnQuad> quads;
        const auto triangles = rec.triangles();
        for (size_t i = 0; i + 1 < triangles.size(); i += 2) {
            DrawnQuad
                q{1e9f, 1e9f, -1e9f, -1e9f, triangles[i][0].a, triangles[i][0].r, triangles[i][0].g, triangles[i][0].b};
            for (size_t t = i; t < i + 2; ++t)
                for (const RastVertex &v : triangles[t]) {
                    q.x0 = std::min(q.x0, v.x - kRastSnapBias);
                    q.y0 = std::min(q.y0, v.y - kRastSnapBias);
                    q.x1 = std::max(q.x1, v.x - kRastSnapBias);
                    q.y1 = std::max(q.y1, v.y - kRastSnapBias);
                }
            quads.push_back(q);
        }
        return quads;
    }
    static const DrawnQuad *at(const std::vector<DrawnQuad> &quads, float x, float y, float w, float h) {
        for (const DrawnQuad &q : quads)
            if (q.x0 == x && q.y0 == y && q.x1 == x + w && q.y1 == y + h)
                return &q;
        return nullptr;
    }
};

TEST_F(PauseScreen, TheMainPageDrawsPanelRowsAndBarsWithTheSelectionLit) {
    MinFront_gMenu.item = 3;
    MinFront_gMenu.restartOff = 1;
    const auto quads = draw();
    // Backdrop, 14 header tiles and the title, two slider frames, four bar
    // parts, four frame edges and six rows.
    ASSERT_EQ(quads.size(), 32u);
    EXPECT_EQ(rec.count("ClipWindow(64,48,576,432)"), 1);
    const DrawnQuad *backdrop = at(quads, 64, 48, 512, 384);
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->a, 63.0f);
    EXPECT_EQ(backdrop->r, 16.0f);
    struct Row {
        float y, w, h, alpha, grey;
    };
    const Row rows[] = {{124, 155, 24, 127, 95},  {159, 155, 24, 47, 95},  {194, 155, 24, 127, 95},
                        {229, 255, 24, 127, 255}, {264, 155, 24, 127, 95}, {300, 255, 28, 127, 95}};
    for (const Row &r : rows) {
        const DrawnQuad *q = at(quads, 134, r.y, r.w, r.h);
        ASSERT_NE(q, nullptr) << r.y;
        EXPECT_EQ(q->a, r.alpha) << r.y;
        EXPECT_EQ(q->r, r.grey) << r.y;
    }
    // Music at 100 and effects at 30 of the 130 shown.
    const DrawnQuad *musicFilled = at(quads, 355, 202, 100, 12);
    const DrawnQuad *effectsEmpty = at(quads, 385, 238, 100, 12);
    ASSERT_NE(musicFilled, nullptr);
    ASSERT_NE(effectsEmpty, nullptr);
    EXPECT_EQ(musicFilled->b, 0.0f);
    EXPECT_EQ(effectsEmpty->b, 255.0f);
    EXPECT_NE(at(quads, 64, 77, 512, 3), nullptr);  // the frame's top edge
}

TEST_F(PauseScreen, AConfirmationPageLightsTheChosenButton) {
    MinFront_gMenu.page = 1;
    MinFront_gMenu.item = 0;
    GameSetup_gData.raceKind = 2;
    auto quads = draw();
    ASSERT_EQ(quads.size(), 8u);
    EXPECT_NE(at(quads, 190, 128, 255, 27), nullptr);
    EXPECT_EQ(at(quads, 348, 230, 93, 39)->a, 176.0f);
    EXPECT_EQ(at(quads, 195, 230, 93, 39)->a, 127.0f);
    EXPECT_NE(at(quads, 64, 48, 512, 3), nullptr);
    MinFront_gMenu.item = 1;
    quads = draw();
    EXPECT_EQ(at(quads, 348, 230, 93, 39)->a, 127.0f);
    EXPECT_EQ(at(quads, 195, 230, 93, 39)->a, 176.0f);
}

TEST_F(PauseScreen, ALinkedGameShowsFiveRowsHigherAndThePlayerListFrame) {
    GameSetup_gData.commMode = kCommNetwork;
    Packet_gNetworked = 1;
    auto quads = draw();
    ASSERT_EQ(quads.size(), 32u - 1 + 32);
    EXPECT_NE(at(quads, 134, 88, 155, 24), nullptr);
    EXPECT_EQ(at(quads, 134, 264, 255, 28), nullptr);
    EXPECT_NE(at(quads, 129, 297, 74, 1), nullptr);  // the first row's line
    EXPECT_NE(at(quads, 209, 403, 306, 11), nullptr);  // the last row's box
    // Over a cable: two rows of the list; a replay shows none.
    GameSetup_gData.commMode = kCommSerial;
    Packet_gNetworked = 0;
    EXPECT_EQ(draw().size(), 31u + 8);
    GameSetup_gData.gameMode = 2;
    EXPECT_EQ(draw().size(), 31u);
}

}  // namespace
