// The car showroom: the history page's steps over shared histories, picture
// names and counts, narration clip names, the information pages' texts, the
// history text's line break, and the screens played with keys (the car
// stored back, the narration once after its wait).
#include <cstring>
#include <string>

#include "audio/audio.h"
#include "tests/frontend/menufixture.h"

namespace {

using menuscript::kGap;

// A step leaves the whole group and lands on the near end of the next one: 1 and 2 share a
// history, so 1 forward gives 3 and 5 back gives 2. Slot 4 lies between 3 and 5, which pass over
// it, yet steps to either of them itself. The ends wrap, 11 forward to 0.
TEST(Showroom, HistoryStepsPassOverCarsThatShareAHistory) {
    struct Case {
        int32_t slot, direction, next;
    };
    static constexpr Case kCases[] = {
        {0, -1, 11}, {11, 1, 0}, {1, 1, 3}, {2, 1, 3},  {2, -1, 0}, {1, -1, 0},  {3, 1, 6},  {4, 1, 5},
        {5, -1, 2},  {4, -1, 3}, {7, 1, 9}, {8, -1, 6}, {9, 1, 11}, {10, -1, 8}, {6, -1, 5}, {0, 1, 1},
    };
    for (const Case &c : kCases)
        EXPECT_EQ(Showroom_HistoryStep(c.slot, c.direction), c.next) << c.slot << " by " << c.direction;
}

TEST(Showroom, PicturesAndClipsAreNamedBySlot) {
    char name[16];
    Showroom_PictureName(0, 0, name, sizeof name);
    EXPECT_STREQ(name, Showroom_PictureStem(0));
    // Picture 0 has the bare stem; later ones append their index plus one, so index 6 ends in 7.
    Showroom_PictureName(3, 6, name, sizeof name);
    EXPECT_EQ(std::string(name), std::string(Showroom_PictureStem(3)) + "7");
    for (int32_t slot = 0; slot < kShowroomCars; ++slot)
        EXPECT_EQ(Showroom_PictureCount(slot), slot == 3 || slot == 5 ? 7 : 8) << slot;
    EXPECT_EQ(Showroom_PictureOffset(12), Showroom_PictureOffset(0));
    EXPECT_EQ(Showroom_PictureOffset(11), 71);

    // Three digits and the terminator. The number is the slot times ten, 7 giving 070 and 11
    // giving 110, except that slot 7 in English with a third argument of 1 takes 120.
    char clip[4];
    Showroom_InfoClip(7, kLanguageEnglish, 1, clip);
    EXPECT_STREQ(clip, "120");
    Showroom_InfoClip(7, kLanguageEnglish, 0, clip);
    EXPECT_STREQ(clip, "070");
    Showroom_InfoClip(7, kLanguageGerman, 1, clip);
    EXPECT_STREQ(clip, "070");
    Showroom_InfoClip(11, kLanguageEnglish, 1, clip);
    EXPECT_STREQ(clip, "110");
    // History clips do not count by slot: 10 gives h60.
    Showroom_HistoryClip(10, clip);
    EXPECT_STREQ(clip, "h60");
    EXPECT_STREQ(Showroom_MovieName(11), "") << "the last car has no movie";
}

TEST(Showroom, APageSetsItsLabelsAndTheCarsValues) {
    Showroom_SetPage(&Menu_gCarInfo, 2, 1);
    static constexpr int16_t kPerformance[15] = {569, 570, 571, 572, 573, 574, 575, 346,
                                                 581, 582, 583, 584, 585, 346, 346};
    // The page fills items 6 to 20, and label 346 may stand in several of them.
    for (int32_t i = 0; i < 15; ++i)
        EXPECT_EQ(Menu_Item(&Menu_gCarInfo, 6 + i)->label, kPerformance[i]) << i;
    Showroom_SetPage(&Menu_gCarInfo, 3, 11);
    EXPECT_EQ(Menu_Item(&Menu_gCarInfo, 6)->label, 477);
    EXPECT_EQ(Menu_Item(&Menu_gCarInfo, 14)->label, 534);
    EXPECT_EQ(Menu_Item(&Menu_gCarInfo, 20)->label, 540);
}

class ShowroomScreens : public ScriptedFrontEnd {
protected:
    void SetUp() override {
        ScriptedFrontEnd::SetUp();
        Fe_LoadFonts();
        Mouse_PrepareMenu(nullptr);
        Menu_gMainMenu.selection = 0;
        // Clip names are compared later, so one left by an earlier test must not remain.
        std::memset(&Feaudio_gClip, 0, sizeof Feaudio_gClip);
    }
    void TearDown() override {
        Menu_gMainMenu.selection = 0;
        Menu_gBackgroundName = nullptr;
        ScriptedFrontEnd::TearDown();
    }
    // The screen runs until a scripted key leaves it, so the steps must be queued before this call
    // and end with one that does. Clearing afterwards lets a test play a second screen.
    intptr_t play(intptr_t (*screen)(FeMenu *), FeMenu *menu) {
        script.start();
        const intptr_t result = screen(menu);
        EXPECT_TRUE(script.done()) << script.played() << " steps played";
        script.clear();
        return result;
    }
};

TEST_F(ShowroomScreens, TheLineBreaksAtItsLastBlankThatFits) {
    Fe_SelectFont(16);
    const char *text = "one two three four";
    EXPECT_EQ(Showroom_SplitLine(text, textwidth(text)), 18);
    // One unit too narrow for all 18 characters, the line falls back to "one two three", 13 long.
    EXPECT_EQ(Showroom_SplitLine(text, textwidth(text) - 1), 13);
    EXPECT_EQ(Showroom_SplitLine(text, textwidthn(text, 7)), 7);
    // With no blank to break at, the whole length comes back even though it is wider than the
    // limit.
    EXPECT_EQ(Showroom_SplitLine("unbroken", 5), 8);
    char joined[32];
    Showroom_JoinWords(joined, sizeof joined, "one", "two");
    EXPECT_STREQ(joined, "one two");
}

// The keys go from car 7 to 8, 9 and then 11. Only the stops of 200 let a clip start, so car 8
// leaves 120 in place and car 9 brings 090.
TEST_F(ShowroomScreens, TheInformationPageNarratesOnceAndStoresTheCar) {
    Front_gSettings.p1Car = 7;
    Front_gSettings.units = 1;
    Menu_gCarInfo.selection = 0;
    script.then([] {}, 200)
        .onFrame([] { EXPECT_STREQ(Feaudio_gClip.name, "120"); })
        .key(kKeyRight)
        .onFrame([] {
            EXPECT_STREQ(Feaudio_gClip.name, "120") << "a new car waits again";
            EXPECT_FALSE(Menu_gCarInfo.items[4]->flags & kMenuItemDisabled);
        })
        .key(kKeyRight)
        .then([] {}, 200)
        .onFrame([] {
            EXPECT_STREQ(Feaudio_gClip.name, "090");
            EXPECT_FALSE(Menu_gCarInfo.items[4]->flags & kMenuItemDisabled);
        })
        .repeat(kKeyRight, 2)
        .onFrame([] { EXPECT_TRUE(Menu_gCarInfo.items[4]->flags & kMenuItemDisabled) << "no movie"; })
        .key(kKeyEscape);
    EXPECT_EQ(play(Showroom_CarInfo, &Menu_gCarInfo), kMenuBack);
    EXPECT_EQ(Front_gSettings.p1Car, 11);
}

TEST_F(ShowroomScreens, TheHistoryAndPicturesStoreTheCarOfTheMenuTheyCameFrom) {
    Menu_gMainMenu.selection = kMainPlayer2Car;
    Front_gSettings.p1Car = 0;
    Front_gSettings.p2Car = 1;
    Menu_gCarHistory.selection = 0;
    script.then([] {}, 200).onFrame([] { EXPECT_STREQ(Feaudio_gClip.name, "h10"); }).key(kKeyRight).key(kKeyEscape);
    EXPECT_EQ(play(Showroom_CarHistory, &Menu_gCarHistory), kMenuBack);
    EXPECT_EQ(Front_gSettings.p2Car, 3);
    EXPECT_EQ(Front_gSettings.p1Car, 0);

    // Pictures move one slot at a time, 3 to 2 to 1, where a history step from 2 would pass over 1
    // to 0.
    Menu_gCarPictures.selection = 1;
    script.key(kKeyLeft).key(kKeyLeft).key(kKeyEscape);
    EXPECT_EQ(play(Showroom_CarPictures, &Menu_gCarPictures), kMenuBack);
    EXPECT_EQ(Front_gSettings.p2Car, 1);
}

}  // namespace
