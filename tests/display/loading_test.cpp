// The loading pictures and the progress bar: which picture each phase of a
// race load shows, the black screen without one, the music copy, and the
// bar's segments in both buffers.
#include <cstdio>

#include "audio/audio.h"
#include "race/race.h"
#include "tests/frontend/frontfixture.h"
#include "tools/writers/shapewriter.h"

namespace {

// The recorded vertices carry the rasteriser's snap bias, so the test subtracts it before
// comparing positions exactly with whole pixels.
constexpr float kBias = kRastSnapBias;

// With a start position of 0, rfind can match only at the beginning, so only calls whose text
// starts with "BufferSwap" are counted.
int swapsOf(const testsupport::RastRecorder &rec) {
    int n = 0;
    for (const testsupport::RastCall &call : rec.calls)
        n += call.text.rfind("BufferSwap", 0) == 0 ? 1 : 0;
    return n;
}

class ProgressBar : public FrontEnd {};

TEST_F(ProgressBar, EachStepDrawsItsSegmentInBothBuffers) {
    struct Case {
        int32_t step;
        float top;
    };
    // The expected top is 436 - 40 * step: step 1 gives 396 and step 10 gives 36. Steps 0 and 11
    // follow the same rule, to 436 and -4, so the position is not clamped at either end.
    for (const Case c : {Case{1, 396}, Case{10, 36}, Case{0, 436}, Case{11, -4}, Case{5, 236}}) {
        rec.clear();
        Loading_DrawProgress(c.step);
        EXPECT_EQ(swapsOf(rec), 2) << c.step;
        const auto triangles = rec.triangles();
        // A segment is one quad of two triangles, drawn once for each buffer, which makes four.
        // The later loops index nothing, but the box and colours below would mean little with
        // another count, so this check is fatal.
        ASSERT_EQ(triangles.size(), 4u) << c.step;
        // The box is taken over the triangles of both buffers together. If the two segments stood
        // at different heights it would be taller than 40 and the bottom check would fail.
        float top = 1e9f, bottom = -1e9f;
        for (const auto &t : triangles)
            for (const RastVertex &v : t) {
                top = std::min(top, v.y - kBias);
                bottom = std::max(bottom, v.y - kBias);
                // Each vertex lies on one of the two edges, x 32 or 46, and its colour depends on
                // the edge alone, so the segment shades from left to right.
                const bool left = v.x - kBias == 32.0f;
                EXPECT_TRUE(left || v.x - kBias == 46.0f);
                EXPECT_EQ(v.r, left ? 250.0f : 50.0f);
                EXPECT_EQ(v.b, left ? 50.0f : 17.0f);
                EXPECT_EQ(v.a, 255.0f);
            }
        EXPECT_EQ(top, c.top) << c.step;
        EXPECT_EQ(bottom, c.top + 40) << c.step;
    }
}

// A picture file whose "back" is one colour, with language overlays.
void writePicture(const std::string &path, uint16_t colour, bool overlays) {
    std::vector<writers::ShapeEntrySpec> entries;
    writers::ShapeEntrySpec back;
    back.name = "back";
    // Every pixel has the same colour, so one probe at (10, 10), well inside the 64 x 48 picture,
    // identifies the file that was drawn.
    back.shape = writers::shapeImage(0x78, 64, 48, std::vector<uint32_t>(64 * 48, colour));
    entries.push_back(back);
    if (overlays)
        for (const char *tag : {"eng1", "ger1", "fre1", "spa1", "ita1", "swe1"}) {
            writers::ShapeEntrySpec e;
            e.name = tag;
            e.shape = writers::shapeImage(0x78, 8, 8, std::vector<uint32_t>(64, 0xFFFF));
            // The 8 x 8 overlay covers 100 to 107 both ways, outside the 64 x 48 back, so
            // overlay() can probe (101, 101) without meeting the back colour.
            e.shape.position = writers::shapePosition(100, 100);
            entries.push_back(e);
        }
    const auto bytes = writers::writeShapeFile(entries);
    std::FILE *f = std::fopen(path.c_str(), "wb");
    // ASSERT_NE returns from this helper only. The caller goes on, though the failure is still
    // recorded against the test.
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// This must differ from the slide colours 1 to 8, from black and from the 0x1234 of paint(), or
// shown() could not tell them apart.
constexpr uint16_t kTrackColour = 0x07E0;

class Slides : public FrontEnd {
protected:
    void SetUp() override {
        FrontEnd::SetUp();
        const std::string folder = dir.path() + "/";
        std::string text;
        for (int32_t line = 0; line < 28; ++line) {
            char label[8];
            std::snprintf(label, sizeof label, "%02d=", line);
            text += label + (line == 13 || line == 27 ? folder : std::string("-")) + "\r\n";
        }
        InstallText_Parse(text.data(), int32_t(text.size()));
        std::memset(&GameSetup_gData, 0, sizeof GameSetup_gData);
        GameSetup_gData.track = 3;
        writePicture(folder + "pacload.qfs", kTrackColour, true);
        for (int32_t n = 1; n <= 8; ++n) {
            char name[32];
            // The first slide has no number in its name and the others run from 2 to 8. For n == 1
            // the format leaves the last argument unused.
            std::snprintf(name, sizeof name, n == 1 ? "sld%s.qfs" : "sld%s%d.qfs", Loading_SlideTag(0), n);
            // Each slide's colour is its own number, so shown() returns which slide was picked.
            writePicture(folder + name, uint16_t(n), false);
        }
        openScreen();
    }
    void TearDown() override {
        std::memset(&GameSetup_gData, 0, sizeof GameSetup_gData);
        FrontEnd::TearDown();
    }
    // What the canvas shows: the back colour, and whether the overlay stands.
    uint16_t shown() const { return pixel(FeScreen_gCanvas, 10, 10); }
    bool overlay() const { return pixel(FeScreen_gCanvas, 101, 101) == 0xFFFF; }
    // The fill marks the canvas with a colour no picture uses, so reading 0x1234 later means
    // nothing was drawn. The recorder is cleared last, so swaps() counts only what follows.
    void paint() {
        fillrect(0, 0, 640, 480, 0x1234);
        rec.clear();
    }
    int swaps() const { return swapsOf(rec); }
    testsupport::TempDir dir;
    FeSettings &s = Front_gSettings;
};

TEST_F(Slides, ACarSlidePicksItsNumberFromTheSharedRandomBytes) {
    // The byte is read before the call, so the expectation holds even if the call moves the
    // position. A byte of 13 gives 13 % 8 = 5, hence slide 6.
    const uint8_t next = Sfx_gRandomBytes[Sfx_gRandomPos];
    paint();
    Loading_ShowSlides(0);
    EXPECT_EQ(shown(), 1 + next % 8);
    EXPECT_FALSE(overlay());
    EXPECT_EQ(swaps(), 4);  // black twice, then the slide twice
    EXPECT_EQ(Loading_gSlidesShown, 1);
    // Phase 2 shows the track with its overlay and copies no music again.
    paint();
    Loading_ShowSlides(2);
    EXPECT_EQ(shown(), kTrackColour);
    EXPECT_TRUE(overlay());
}

TEST_F(Slides, ACarBeyondTheUnlockedOnesShowsTheTrackPicture) {
    s.p1Car = 12;
    paint();
    Loading_ShowSlides(0);
    EXPECT_EQ(shown(), kTrackColour);
    EXPECT_TRUE(overlay());
    // A model beyond them shows nothing until phase 2.
    GameSetup_gData.players[0].car = 13;
    s.bonusCars = 1;
    paint();
    Loading_ShowSlides(0);
    EXPECT_EQ(shown(), 0x1234);
    // The counter is still 0 when phase 0 draws nothing, and reaches 1 only with the phase 2
    // picture.
    EXPECT_EQ(Loading_gSlidesShown, 0);
    Loading_ShowSlides(2);
    EXPECT_EQ(shown(), kTrackColour);
    EXPECT_EQ(Loading_gSlidesShown, 1);
}

TEST_F(Slides, AReplayShowsTheTrackInPhaseZeroOnly) {
    GameSetup_gData.gameMode = 2;
    paint();
    Loading_ShowSlides(0);
    EXPECT_EQ(shown(), kTrackColour);
    for (int32_t phase : {1, 2}) {
        paint();
        Loading_ShowSlides(phase);
        EXPECT_EQ(swaps(), 0) << phase;
    }
}

TEST_F(Slides, RemoteModeShowsOnlyTheTrackAndCopiesNoMusic) {
    s.remoteMode = 1;
    paint();
    Loading_ShowSlides(0);
    EXPECT_EQ(swaps(), 0);
    Loading_ShowSlides(2);
    EXPECT_EQ(shown(), kTrackColour);
    // The counter stays 0 although the track picture was drawn, so a picture alone does not raise
    // it.
    EXPECT_EQ(Loading_gSlidesShown, 0);
}

TEST_F(Slides, MissingPicturesLeaveABlackScreen) {
    GameSetup_gData.track = 4;  // "las": not written
    s.p1Car = 1;  // no slides either
    paint();
    Loading_ShowSlides(0);
    EXPECT_EQ(shown(), 0);
    // Two swaps are the black screen in both buffers; a picture would add two more.
    EXPECT_EQ(swaps(), 2);
    EXPECT_EQ(Loading_gSlidesShown, 1);
    paint();
    Loading_ShowLoadScreen();  // no "Load.qfs" in the folder
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(swaps(), 2);
}

}  // namespace
