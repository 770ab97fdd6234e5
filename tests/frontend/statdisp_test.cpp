// The post-race screens after a real headless race: every page drawn
// through the recording rasteriser with what it must show, the
// bookkeeping each page does once, the tie-break of the standings, the
// speech cues, and a replay that returns at once.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/statdisp_internal.h"
#include "tests/frontend/menufixture.h"
#include "tools/testsupport/demorace.h"
#include "tools/writers/bytebuffer.h"
#include "tools/writers/shapewriter.h"

namespace {

using menuscript::kGap;

// The race ends a little after the start: the cars are placed as they ran
// and given finishing times from their pace.
void endRaceEarly() {
    if (Sim_gTick < 900)
        return;
    Standings_FinalResults(kResultsFinished);
    testsupport::quitRace();
}
const SimClockSource kRaceClock = {testsupport::advanceRaceClock, testsupport::sampleRaceInput, endRaceEarly, nullptr};

carObj *passtats() { return static_cast<carObj *>(Trvx_gPassStats); }

class PostRace : public ScriptedFrontEnd {
protected:
    void SetUp() override {
        {
            testsupport::DemoRace race{TARVEX_DATABUILD};
            ASSERT_TRUE(race.ready());
            ASSERT_TRUE(race.play(kRaceClock, 0)) << race.refusal();
        }
        ASSERT_NE(Trvx_gPassStats, nullptr);
        // The front end starts on a memory of its own: the race's results
        // move into it.
        std::vector<carObj> results(kStattoolResultCars);
        std::memcpy(static_cast<void *>(results.data()), Trvx_gPassStats, results.size() * sizeof(carObj));
        ScriptedFrontEnd::SetUp();
        Trvx_gPassStats = allocmem("passtats", int32_t(results.size() * sizeof(carObj)), 0);
        ASSERT_NE(Trvx_gPassStats, nullptr);
        std::memcpy(Trvx_gPassStats, static_cast<const void *>(results.data()), results.size() * sizeof(carObj));
        n = Stattool_RacerCount();
        // The demo race runs no laps of its own; the player finished where
        // it was placed.
        if (GameSetup_gData.laps == 0)
            GameSetup_gData.laps = 2;
        passtats()[0].finishState = 2;
        ASSERT_GE(n, 3);
        Statdisp_ResetOnce();
        Statdisp_gTournamentSpeech = 1;
        GameSetup_gData.gameMode = 0;
        for (FeMenu *menu : {&Menu_gRaceResults, &Menu_gLapResults, &Menu_gStandings, &Menu_gTournamentEnd,
                             &Menu_gKnockoutResults, &Menu_gKnockoutFinal})
            menu->selection = 0;
    }
    void TearDown() override {
        Stattool_ClearTournament();
        Stattool_gKnockout = nullptr;
        ScriptedFrontEnd::TearDown();
    }
    // The car index at a finishing position.
    int32_t carAt(int32_t position) const {
        for (int32_t i = 0; i < n; ++i)
            if (passtats()[i].racePosition == position)
                return i;
        return -1;
    }
    // The player finishes first, ahead of the computer cars.
    void playerWins() {
        carObj *cars = passtats();
        const int32_t first = carAt(1);
        ASSERT_GE(first, 0);
        std::swap(cars[0].racePosition, cars[first].racePosition);
        cars[0].finishState = 2;
        cars[0].lapStart = cars[first].lapStart - 64;
    }

    // True when every pixel of the text drawn alone in its full colour (the
    // glyphs' edges blend with what lies below) is on the canvas.
    static bool shows(const char *text, int32_t x, int32_t y, int32_t colour, int32_t justify = kJustifyLeftShadow) {
        WIND saved[2];
        savescreenstate(saved);
        WIND *alone = newwindow(640, 480, 16, 0);
        selectwindow(alone);
        fillclip(0);
        Fe_DrawText(text, x, y, 18, justify, colour);
        const auto full = uint16_t(rgbtopixel(Fe_ColourOf(colour)));
        int32_t lit = 0, missing = 0;
        for (int32_t py = 0; py < 480; ++py)
            for (int32_t px = 0; px < 640; ++px) {
                const uint16_t want = pixel(alone, px, py);
                if (want != full)
                    continue;
                ++lit;
                missing += pixel(FeScreen_gCanvas, px, py) != want ? 1 : 0;
            }
        restorescreenstate(saved);
        freewindow(alone);
        return lit > 0 && missing == 0;
    }
    // True when the page's shape is on the canvas: every pixel it draws
    // whatever lies below it (drawn alone on black and on white) is there.
    static bool showsShape(const char *tag) {
        const ShapeHeader *shape = Menu_gBackground ? lookupshape(Menu_gBackground, tag) : nullptr;
        if (!shape)
            return false;
        WIND saved[2];
        savescreenstate(saved);
        WIND *onBlack = newwindow(640, 480, 16, 0), *onWhite = newwindow(640, 480, 16, 0);
        for (auto [window, ground] : {std::pair{onBlack, 0x0000u}, std::pair{onWhite, 0xFFFFu}}) {
            selectwindow(window);
            fillclip(ground);
            Fe_DrawShapeMode(shape, kDrawKeyedAtPos, 0, 0);
        }
        int32_t drawn = 0, missing = 0;
        for (int32_t py = 0; py < 480; ++py)
            for (int32_t px = 0; px < 640; ++px) {
                const uint16_t want = pixel(onBlack, px, py);
                if (want != pixel(onWhite, px, py))
                    continue;
                ++drawn;
                missing += pixel(FeScreen_gCanvas, px, py) != want ? 1 : 0;
            }
        restorescreenstate(saved);
        freewindow(onBlack);
        freewindow(onWhite);
        return drawn > 100 && missing == 0;
    }
    // The lit texels of the last picture-texture download (128 x 128).
    int32_t pictureTexels() const {
        int32_t lit = 0;
        const auto downloads = rec.downloads();
        for (auto d = downloads.rbegin(); d != downloads.rend(); ++d)
            if (d->size() == 128u * 128 * 2) {
                for (size_t i = 0; i + 1 < d->size(); i += 2)
                    lit += ((*d)[i] | (*d)[i + 1]) ? 1 : 0;
                break;
            }
        return lit;
    }
    static std::string text(int32_t id) { return Text_Get(id); }
    int32_t swaps() const {
        int32_t count = 0;
        for (const testsupport::RastCall &call : rec.calls)
            count += call.text.rfind("BufferSwap", 0) == 0 ? 1 : 0;
        return count;
    }

    int32_t n = 0;
};

TEST_F(PostRace, ASingleRaceShowsTheRaceAndLapResultsAndComparesTheBestComputerCar) {
    const int32_t winner = carAt(1);
    ASSERT_GT(winner, 0);
    const std::string winnerName = Stattool_DriverName(passtats()[winner]);
    bool racePage = false, comparedStepped = false, lapPage = false;
    script
        .onFrame([&] {
            // The player's car beside the winner, the best computer car.
            racePage = showsShape("emeg") && shows(Stattool_CarName(Stattool_CarId(passtats()[0])), 60, 140, 2) &&
                       shows(winnerName.c_str(), 340, 110, 2) && shows(text(649).c_str(), 340, 170, 4);
        })
        // The pointer onto the right arrow; Right steps the compared car.
        .then([] { Mouse_SetPos(612, 116); })
        .then([] {}, kGap)
        .key(kKeyRight)
        .onFrame([&] { comparedStepped = !shows(winnerName.c_str(), 340, 110, 2); })
        .key(kKeyUp)
        .key(kKeyEnter)
        .onFrame([&] { lapPage = shows("1.", 50, Stattool_LapTableTop() + 60 + 26, 2, kJustifyRightShadow); })
        .key(kKeyEnter);
    EXPECT_EQ(run(&Menu_gRaceResults), 0);
    EXPECT_TRUE(racePage);
    EXPECT_TRUE(comparedStepped);
    EXPECT_TRUE(lapPage);
    // The single race's way out set the once-per-race flags back.
    EXPECT_EQ(Statdisp_gWinnerShow, 1);
    EXPECT_EQ(Statdisp_gBestLapCheck, 1);
    // Race again is offered after a single race of one player.
    EXPECT_FALSE(Menu_Item(&Menu_gRaceResults, 1)->flags & kMenuItemDisabled);
}

TEST_F(PostRace, WatchingTheReplayRacesAgainInPlaybackAndEveryPageThenReturnsAtOnce) {
    script.key(kKeyDown).key(kKeyDown).key(kKeyEnter);
    EXPECT_EQ(run(&Menu_gRaceResults), 1);
    EXPECT_EQ(GameSetup_gData.gameMode, 2);
    EXPECT_EQ(Statdisp_gWinnerShow, 0);

    // After the playback no page shows anything or does any bookkeeping.
    Front_gSettings.raceType = 1;
    Stattool_InitTournament();
    Stattool_StartTournament();
    frames();
    Statdisp_ResetOnce();
    for (FeScreenHandler handler : {Statdisp_RaceResults, Statdisp_LapResults, Statdisp_TournamentStandings,
                                    Statdisp_TournamentEnd, Statdisp_KnockoutResults, Statdisp_KnockoutFinal})
        EXPECT_EQ(handler(&Menu_gRaceResults), kMenuRace);
    EXPECT_EQ(swaps(), 0);
    EXPECT_EQ(Statdisp_gPointsDue, 1);
    for (int16_t points : Stattool_gCurTournament->points)
        EXPECT_EQ(points, 0);
}

TEST_F(PostRace, TheWinnerPresentationPlaysBeforeTheResults) {
    playerWins();
    const int32_t id = Stattool_CarId(passtats()[0]);
    ASSERT_GE(id, 0);
    ASSERT_LT(id, 12);
    // The winner's car picture: the showroom's first picture of the car,
    // its side view in "car6".
    char stem[32];
    Showroom_PictureName(id, 0, stem, sizeof stem);
    writers::Canvas side(112, 64);
    side.fill(4, 20, 104, 30, 0xFFD02828);
    const std::string picture = frontfixture::dataFolder() + "/fedata/pc/screens/" + stem + ".qfs";
    ASSERT_TRUE(
        writers::saveBytes(picture, writers::writeShapeFilePacked({{"car6", writers::shape8888(side), {}}}, 0x10)));
    char plate[8];
    std::snprintf(plate, sizeof plate, "vc%02d", int(id));
    bool victory = false, drawn = false;
    int32_t carTexels = 0;
    script
        .until([&] { return victory = Menu_gBackgroundName && std::strcmp(Menu_gBackgroundName, "victory") == 0; })
        // The winner's plate and the congratulations come on the page.
        .until([&] { return drawn = showsShape(plate) && showsShape("econ") && !showsShape("vc13"); })
        .key(kKeyEnter)
        .until([] { return Menu_gBackgroundName && std::strcmp(Menu_gBackgroundName, "post") == 0; })
        .onFrame([] {})
        .key(kKeyEnter)
        .key(kKeyEnter);
    EXPECT_EQ(run(&Menu_gRaceResults), 0);
    EXPECT_TRUE(victory);
    // The picture texture the page pulses is the car's side view.
    rec.clear();
    Statdisp_LoadPicture(passtats(), 1);
    carTexels = pictureTexels();
    std::filesystem::remove(picture);
    EXPECT_TRUE(drawn);
    EXPECT_GT(carTexels, 1000);
    EXPECT_STREQ(Statdisp_WinnerCue(passtats(), n), "c00");
}

TEST_F(PostRace, TheTournamentStandingsListThePointsAndTheFinalEndsTheTournament) {
    FeSettings &s = Front_gSettings;
    s.raceType = 1;
    Stattool_InitTournament();
    Stattool_StartTournament();
    playerWins();
    std::strcpy(s.racerNames[0], "Ada");
    bool standingsPage = false;
    script
        .key(kKeyEnter)  // the winner presentation
        .key(kKeyEnter)  // race results: on to the lap results
        .key(kKeyEnter)  // lap results: on to the standings
        .onFrame([&] {
            const int16_t *points = Stattool_gCurTournament->points;
            standingsPage =
                points[0] == 30 && shows("30", 420, 110, 4, kJustifyRightShadow) && shows(s.racerNames[0], 110, 110, 5);
        })
        .key(kKeyEnter);
    EXPECT_EQ(run(&Menu_gRaceResults), 0);
    EXPECT_TRUE(standingsPage);
    // Leaving the standings wrote the order into the results: the most
    // points get position 7.
    EXPECT_EQ(passtats()[0].racePosition, 7);

    // The last track: the final, whose leaving ends the tournament and
    // unlocks the bonus cars for the overall winner.
    for (int32_t k = 0; k < 7; ++k)
        Stattool_gCurTournament->trackBits |= uint8_t(1 << k);
    Stattool_gCurTournament->tracksDone = 7;
    passtats()[0].racePosition = 1;
    Statdisp_ResetOnce();
    bool finalPage = false;
    script.keys({kKeyEnter, kKeyEnter, kKeyEnter})
        .onFrame([&] { finalPage = shows("Ada", 110, 110, 5); })
        .key(kKeyEnter);
    EXPECT_EQ(run(&Menu_gRaceResults), 0);
    EXPECT_TRUE(finalPage);
    EXPECT_EQ(Stattool_gCurTournament, nullptr);
    EXPECT_EQ(s.bonusCars, 3);
    EXPECT_EQ(s.raceType, 0);
}

TEST(PostRaceChoices, ATieInPointsRanksAHumanAboveAComputerCarAndTwoHumansByTheirLastPlace) {
    carObj cars[4] = {};
    for (int32_t i = 0; i < 4; ++i)
        cars[i].racePosition = 4 - i;
    cars[0].kindFlags = kCarPlayer;  // placed 4th
    cars[1].kindFlags = kCarOpponent;  // 3rd
    cars[2].kindFlags = kCarPlayer;  // 2nd
    cars[3].kindFlags = kCarOpponent;  // 1st
    struct Case {
        const char *what;
        int16_t points[4];
        int32_t order[4];  // ascending, as the index sort leaves it
        int32_t expected[4];
    } const cases[] = {
        {"human level with a computer car", {10, 10, 0, 30}, {2, 0, 1, 3}, {2, 1, 0, 3}},
        {"two humans level: the better last place ranks higher", {10, 0, 10, 30}, {1, 2, 0, 3}, {1, 0, 2, 3}},
        {"two computer cars keep their order", {10, 10, 10, 10}, {1, 3, 0, 2}, {1, 3, 0, 2}},
        {"unequal points are left alone", {5, 10, 0, 30}, {2, 0, 1, 3}, {2, 0, 1, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int32_t order[4];
        std::copy(std::begin(c.order), std::end(c.order), order);
        Statdisp_TieBreak(cars, c.points, order, 4);
        EXPECT_TRUE(std::equal(order, order + 4, c.expected))
            << order[0] << " " << order[1] << " " << order[2] << " " << order[3];
    }
}

TEST_F(PostRace, TheKnockoutResultsListWhoIsThroughAndTheFinalResetsTheTrackWhenLost) {
    FeSettings &s = Front_gSettings;
    s.raceType = 2;
    s.trackSlot = 1;
    Stattool_ResetKnockout();
    playerWins();
    const int32_t last = carAt(n);
    ASSERT_GE(last, 0);
    bool resultsPage = false;
    script.keys({kKeyEnter, kKeyEnter, kKeyEnter})
        .onFrame([&] {
            // The winner is through; the last car is knocked out.
            resultsPage = shows(text(739).c_str(), 420, 84 + 26, 4) && shows(text(740).c_str(), 420, 84 + 26 * n, 4);
        })
        .key(kKeyEnter);
    EXPECT_EQ(run(&Menu_gRaceResults), 0);
    EXPECT_TRUE(resultsPage);
    // The knockout dropped the last car's racer.
    ASSERT_NE(Stattool_gKnockout, nullptr);
    int32_t in = 0;
    for (int32_t r = 0; r < n; ++r)
        in += Stattool_gKnockout[r];
    EXPECT_EQ(in, n - 1);
    EXPECT_EQ(Statdisp_EliminatedCar(passtats(), n), last);

    // The final on the last stage, lost: the track choice starts over.
    s.trackSlot = 7;
    passtats()[0].finishState = 1;
    Statdisp_ResetOnce();
    bool finalPage = false;
    script.key(kKeyEnter)
        .key(kKeyEnter)
        .onFrame([&] { finalPage = shows(text(677).c_str(), 420, 84 + 26 * n, 4); })
        .key(kKeyEnter);
    run(&Menu_gRaceResults);
    EXPECT_TRUE(finalPage);
    EXPECT_EQ(s.trackSlot, 0);
    EXPECT_EQ(s.raceType, 0);
    EXPECT_EQ(s.bonusTracks & 1, 0);
}

TEST(PostRaceChoices, SpeechCuesFollowWhoWonAndWhoWasKnockedOut) {
    std::memset(&Front_gSettings, 0, sizeof Front_gSettings);
    carObj cars[3] = {};
    for (carObj &car : cars)
        car.finishState = 2;
    cars[0].kindFlags = cars[1].kindFlags = kCarPlayer;
    cars[2].kindFlags = kCarOpponent;
    // Two players on one machine, player 2 wins.
    Front_gSettings.gameMode = 1;
    GameSetup_gData.playerCount = 2;
    cars[1].racePosition = 1;
    cars[0].racePosition = 2;
    cars[2].racePosition = 3;
    EXPECT_STREQ(Statdisp_WinnerCue(cars, 3), "c02");
    EXPECT_STREQ(Statdisp_KnockoutWinnerCue(cars, 3), "c26");
    EXPECT_EQ(Statdisp_EliminatedCue(cars, 3), nullptr);  // a computer car went out
    EXPECT_STREQ(Statdisp_SurvivorCue(cars, 3), "c33");
    // Player 1 last: knocked out, player 2 survives.
    cars[0].racePosition = 3;
    cars[2].racePosition = 2;
    EXPECT_STREQ(Statdisp_EliminatedCue(cars, 3), "c28");
    EXPECT_STREQ(Statdisp_SurvivorCue(cars, 3), "c32");
    // One racer: no winner presentation.
    Front_gSettings.gameMode = 0;
    GameSetup_gData.playerCount = 1;
    cars[0].racePosition = 1;
    cars[1].racePosition = 2;
    EXPECT_EQ(Statdisp_WinnerShown(cars, 1), 0);
    EXPECT_STREQ(Statdisp_WinnerCue(cars, 2), "c00");
}

}  // namespace
