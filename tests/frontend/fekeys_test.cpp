// Reading keys in the front end: clicks and joysticks as keys, the gamma
// keys, the typed codes and screenshots.
#include "tests/frontend/frontfixture.h"
#include "tests/frontend/menuscript.h"

#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "tools/testsupport/joysticks.h"

namespace {

// The tests share global state: the key queue, the table of held keys, the cheat flags and the
// progress through typed codes. The fixture clears it around each test so that a half-typed code
// or a held key does not leak into the next one.
class FeKeys : public FrontEnd {
protected:
    void SetUp() override {
        FrontEnd::SetUp();
        keyqueueinit();
        std::memset(Keys_gDown, 0, sizeof Keys_gDown);
        std::memset(Front_gCheatFlag, 0, sizeof Front_gCheatFlag);
        Front_gCheatCar1 = Front_gCheatCar2 = 0;
        std::memset(Fe_gCodeProgress, 0, sizeof Fe_gCodeProgress);
        Fe_gCarCodeState = {};
        Mouse_gClicks = 0;
        // No joystick is read unless a test says so.
        Fe_gJoyDeadline = Timer_gTicks.load() + 1000000;
    }
    void TearDown() override {
        // Keys still queued and keys marked as held would otherwise be seen by the next suite that
        // polls.
        flushkeys();
        std::memset(Keys_gDown, 0, sizeof Keys_gDown);
        FrontEnd::TearDown();
    }
    // Goes through the key queue, so a test sees what the readers do with waiting keys. The cast
    // keeps characters above 127 from turning negative when they are widened.
    static void queue(const std::string &typed) {
        for (char c : typed)
            keyqueueput(uint8_t(c), 0, 0);
    }
    // Feeds the code recogniser directly, past the queue and its readers, so a whole word is
    // recognised without a frame being read.
    static void type(const std::string &typed) {
        for (char c : typed)
            Fe_TypedCodeKey(uint8_t(c));
    }
};

TEST_F(FeKeys, ACountedClickReadsAsEnterOnce) {
    Mouse_CountClick(1);
    EXPECT_EQ(Fe_PollKey(), kKeyEnter);
    EXPECT_EQ(Fe_PollKey(), 0);
    // Two clicks before one read still give a single Enter, and the read leaves the count at 0:
    // clicks do not pile up into later Enters.
    Mouse_CountClick(1);
    Mouse_CountClick(1);
    EXPECT_EQ(Fe_ReadKey(), kKeyEnter);
    EXPECT_EQ(Mouse_gClicks, 0);
}

TEST_F(FeKeys, F10StepsTheGammaUpAndWithShiftDownAndReachesNoScreen) {
    FeScreen_gGamma = 1.5f;
    keyqueueput(0x4400, 0x44, 0);
    // The letter waits behind F10. Had the first read left it in the queue, the second would
    // return 'x' and not 0.
    queue("x");
    EXPECT_EQ(Fe_ReadKey(), 0);
    EXPECT_FLOAT_EQ(FeScreen_gGamma, 1.6f);
    EXPECT_EQ(Fe_ReadKey(), 0);  // the queue was emptied
    // 0x2A is the scan code of the left Shift. The readers look at the table of held keys, so
    // setting the entry is enough to hold it.
    Keys_gDown[0x2A] = 1;
    keyqueueput(0x4400, 0x44, 0);
    EXPECT_EQ(Fe_ReadKey(), 0);
    EXPECT_FLOAT_EQ(FeScreen_gGamma, 1.5f);
}

TEST_F(FeKeys, TheFirstKeyOfAFrameIsReturnedAndTheRestAreOnlyTyped) {
    // One read takes all seven letters off the queue: 'G' is returned, yet the recogniser sees the
    // whole word, as the bonus cars show. The second read finds nothing.
    queue("GOLDCUP");
    EXPECT_EQ(Fe_ReadKey(), 'G');
    EXPECT_EQ(Fe_ReadKey(), 0);
    EXPECT_EQ(Front_gSettings.bonusCars, 3);
    // A dialog's poll takes keys without the recogniser.
    Front_gSettings.bonusCars = 0;
    queue("GOLDCUP");
    // Seven polls for seven letters, since a poll hands out one key at a time and leaves the rest
    // queued.
    for (int i = 0; i < 7; ++i)
        EXPECT_NE(Fe_PollKey(), 0);
    EXPECT_EQ(Front_gSettings.bonusCars, 0);
}

// One row per stored code: what typing it does to the settings and the
// typed-code state.
struct CodeCase {
    const char *typed;
    // Runs after the settings are zeroed and before the word is typed, to give a code a starting
    // state other than zero.
    std::function<void()> prepare;
    std::function<void()> check;
};

// Compares all eight flags, not just the listed ones, so a code that also sets a flag it should
// not fails. With {0, 4}, flags 0 and 4 must be 1 and the other six 0.
void flags(std::initializer_list<int> set) {
    for (int f = 0; f < 8; ++f) {
        bool expected = false;
        for (int s : set)
            expected = expected || s == f;
        EXPECT_EQ(Front_gCheatFlag[f], expected ? 1 : 0) << "flag " << f;
    }
}

TEST_F(FeKeys, EveryTypedCodeHasItsEffect) {
    FeSettings &s = Front_gSettings;
    const CodeCase cases[] = {
        {"GOLDCUP", [] {},
         [&] {
             EXPECT_EQ(s.bonusCars, 3);
             EXPECT_EQ(s.p1Car, 14);
             flags({});
         }},
        {"goldcup", [&] { s.bonusCars = 3, s.p1Car = 2; },
         [&] {
             EXPECT_EQ(s.bonusCars, 3);
             // Lower case is recognised as well. With 3 bonus cars already there, typing the code
             // again leaves the chosen car at 2 and does not move it to 14.
             EXPECT_EQ(s.p1Car, 2);
         }},
        {"SILVERCUP", [&] { s.bonusCars = 1; },
         [&] {
             EXPECT_EQ(s.bonusCars, 2);
             EXPECT_EQ(s.p1Car, 13);
         }},
        {"BRONZECUP", [] {},
         [&] {
             EXPECT_EQ(s.bonusCars, 1);
             EXPECT_EQ(s.p1Car, 12);
         }},
        {"BRONZECUP", [&] { s.bonusCars = 2, s.p1Car = 4; },
         [&] {
             // A lesser cup does not take cars away: 2 stays 2, and the chosen car stays too.
             EXPECT_EQ(s.bonusCars, 2);
             EXPECT_EQ(s.p1Car, 4);
         }},
        {"HIDDENROAD", [] {},
         [&] {
             EXPECT_EQ(s.bonusTracks, 1);
             EXPECT_EQ(s.trackSlot, 7);
         }},
        {"NIGHTOWL", [] {}, [] { flags({4}); }},
        {"FEATHER", [] {}, [] { flags({7}); }},
        {"TINKERER", [] {},
         [&] {
             EXPECT_EQ(s.hiddenOptions, 1);
             EXPECT_EQ(Mainmenu_gShowHiddenItem, 1);
         }},
        {"RUBBERBAND", [] {}, [] { flags({5}); }},
        {"DEADEND", [] {},
         [&] {
             flags({});
             EXPECT_EQ(s.bonusCars, 0);
             EXPECT_EQ(Front_gCheatCar1, 0);
         }},
        {"MAGNETIC", [] {}, [] { flags({2}); }},
        {"TOYTOWN", [] {}, [] { flags({3}); }},
        {"RUSHHOUR", [] {}, [] { flags({0}); }},
        {"BIGRIG", [] {},
         [] {
             flags({0});
             // This code gives both players the same car, so both globals are checked.
             EXPECT_EQ(Front_gCheatCar1, 43);
             EXPECT_EQ(Front_gCheatCar2, 43);
         }},
        {"SCHOOLRUN", [] {},
         [] {
             flags({0, 4});
             EXPECT_EQ(Front_gCheatCar1, 42);
         }},
        {"TAXIRANK", [] {},
         [] {
             flags({0, 4});
             EXPECT_EQ(Front_gCheatCar1, 20);
         }},
        {"BLUELIGHTS", [] {},
         [] {
             flags({0, 4});
             EXPECT_EQ(Front_gCheatCar2, 35);
         }},
        {"PHANTOM", [] {}, [] { flags({1}); }},
    };
    // The message of code 4 waits out its time on a clock that moves.
    menuscript::Script clock(nullptr, true);
    clock.start();
    for (const CodeCase &c : cases) {
        SCOPED_TRACE(c.typed);
        // The reset has to come before prepare(), or it would wipe what the case has just set up.
        // It also keeps one code's effect from passing as the next one's.
        std::memset(&s, 0, sizeof s);
        std::memset(Front_gCheatFlag, 0, sizeof Front_gCheatFlag);
        Front_gCheatCar1 = Front_gCheatCar2 = 0;
        Mainmenu_gShowHiddenItem = 0;
        std::memset(Fe_gCodeProgress, 0, sizeof Fe_gCodeProgress);
        c.prepare();
        type(c.typed);
        c.check();
    }
}

TEST_F(FeKeys, UnknownTextIsIgnoredAndAMistakeStartsTheCodeAgain) {
    // "GOLDCAP" departs from GOLDCUP at its sixth letter and "RUSHOUR" lacks an H, so neither
    // counts. A code needs no word boundary around it.
    type("GOLDCAPRUSHOUR FEATHERWEIGHT!");
    flags({7});  // "FEATHER" stands inside the last word
    std::memset(Front_gCheatFlag, 0, sizeof Front_gCheatFlag);
    // The doubled X breaks TAXIRANK, and the letters after it do not resume the code where it
    // stopped.
    type("TAXXIRANK");
    flags({});
    EXPECT_EQ(Front_gSettings.bonusCars, 0);
    EXPECT_EQ(Front_gCheatCar1, 0);
    // Arrows and other keys without a character break a code too.
    type("PHAN");
    // Without the arrow the letters would join up to PHANTOM and set flag 1.
    Fe_TypedCodeKey(kKeyLeft);
    type("TOM");
    flags({});
}

TEST_F(FeKeys, TheCarCodeTakesTwoDigitsAndStandsInForTheCarsItMayNotGive) {
    struct {
        const char *typed;
        // The car expected in both players' globals; 0 means that the code was refused.
        int32_t car;
    } cases[] = {{"CX40", 40}, {"cx25", 20}, {"CX18", 20}, {"CX51", 51},
                 {"CX52", 0},  {"CX17", 0},  {"CXA5", 0},  {"XC40", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        Front_gCheatCar1 = Front_gCheatCar2 = 0;
        Fe_gCarCodeState = {};
        type(c.typed);
        EXPECT_EQ(Front_gCheatCar1, c.car);
        EXPECT_EQ(Front_gCheatCar2, c.car);
        // The recogniser must be back at its start after a refused code as well as an accepted
        // one, or the next code would be read from the middle.
        EXPECT_EQ(Fe_gCarCodeState.state, 0);
    }
}

TEST_F(FeKeys, TypedCodesDoNothingInATournamentOrALinkedGame) {
    Front_gSettings.raceType = 1;
    type("GOLDCUP");
    type("CX40");
    // Race type goes back to 0 first, so the refusal that follows can only come from the game
    // mode.
    Front_gSettings.raceType = 0;
    Front_gSettings.gameMode = 4;
    type("RUSHHOUR");
    EXPECT_EQ(Front_gSettings.bonusCars, 0);
    EXPECT_EQ(Front_gCheatCar1, 0);
    flags({});
    Front_gSettings.gameMode = 1;  // two players on one machine may
    type("RUSHHOUR");
    flags({0});
}

TEST_F(FeKeys, AltPWritesAScreenshotOfTheFrontBufferForEveryPoll) {
    testsupport::TempDir dir;
    // Screenshots land in the current directory, so the test works in a temporary one. Declared
    // after dir, cwd is destroyed before it.
    testsupport::ScopedCwd cwd(dir.path());
    makescreenwindow(kBufferFront, nullptr, &Raster_gFrontWindow);
    // 0x38 is the scan code of Alt and 0x19 that of P. Alt alone must not write a file.
    Keys_gDown[0x38] = 1;
    Fe_PollKey();
    EXPECT_FALSE(testsupport::fileExists(dir.file("scn0001.tga")));  // P is not held
    Keys_gDown[0x19] = 1;
    // The fixture does not reset the shot counter, so the names are worked out from its present
    // value: from 0, the two shots are scn0001.tga and scn0002.tga.
    const int32_t before = Fe_gShotCount;
    Fe_PollKey();
    // The keys stay held, so this second read takes a second shot; holding them does not count as
    // one press.
    Fe_ReadKey();
    EXPECT_EQ(Fe_gShotCount, before + 2);
    char first[24], second[24];
    std::snprintf(first, sizeof first, "scn%04d.tga", before + 1);
    std::snprintf(second, sizeof second, "scn%04d.tga", before + 2);
    const std::string image = testsupport::readFile(dir.file(first));
    // An 18-byte TGA header and two bytes for each of the 640 x 480 pixels, 614418 bytes in all.
    EXPECT_EQ(image.size(), 18u + 640 * 480 * 2);
    EXPECT_TRUE(testsupport::fileExists(dir.file(second)));
}

// Adds a virtual joystick with two axes and four buttons to the key fixture. Tests move it through
// stick and read it with joystickKey().
class FeJoystickKeys : public FeKeys {
protected:
    void SetUp() override {
        FeKeys::SetUp();
        // The input code asks for a window handle, and the address of a static byte serves as one
        // that is not null. The lambda captures nothing, so it can be stored as a plain function
        // pointer.
        zqInput_gWindowQuery = [] { return reinterpret_cast<WindowHandle>(&windowStandIn); };
        Platform_gExcludedJoystick = -1;
        // The joystick must exist before the enumeration on the next line, which has to find
        // exactly one.
        stick = std::make_unique<testsupport::VirtualJoystick>("Pad", 2, 4);
        ASSERT_EQ(zqInput_EnumJoysticks(), 1);
        uint32_t buttons = 0, axes = 0;
        zqInput_GetJoystickInfo(0, &buttons, &axes);
        // The poll skips a joystick whose buttons entry in the settings is 0, so what the device
        // reports has to be copied there.
        Front_gSettings.joyButtons[0] = uint16_t(buttons);
        Front_gSettings.joyAxes[0] = uint16_t(axes);
        centre();
    }
    void TearDown() override {
        // The input code is shut down while the joystick still exists, and only then is the device
        // removed.
        zqInput_Shutdown();
        stick.reset();
        zqInput_gWindowQuery = getwindowhandle;
        FeKeys::TearDown();
    }
    void centre() {
        stick->axis(0, 0);
        stick->axis(1, 0);
        for (int b = 0; b < 4; ++b)
            stick->button(b, false);
    }
    // The joystick as a key, with the deadline passed.
    static int32_t joystickKey() {
        // Puts the deadline one tick in the past, so the poll reads the joystick at once. SDL must
        // be updated in between, since new positions of a virtual joystick show only after an
        // update.
        Fe_gJoyDeadline = Timer_gTicks.load() - 1;
        SDL_JoystickUpdate();
        return Fe_PollKey();
    }
    static inline char windowStandIn;
    // Declared before stick, so it is constructed first and destroyed last.
    testsupport::InputSdl sdl;
    std::unique_ptr<testsupport::VirtualJoystick> stick;
};

TEST_F(FeJoystickKeys, ButtonsAndAxesAreEnterAndTheArrows) {
    EXPECT_EQ(joystickKey(), 0);
    stick->axis(0, 32767);
    EXPECT_EQ(joystickKey(), kKeyRight);
    stick->axis(0, -32768);
    EXPECT_EQ(joystickKey(), kKeyLeft);
    stick->axis(1, 32767);  // the Y axis is tested after X and wins
    EXPECT_EQ(joystickKey(), kKeyDown);
    centre();
    stick->button(2, true);
    EXPECT_EQ(joystickKey(), kKeyEnter);
    // Button 2 is still held from the step above, so this also shows that an axis wins over a
    // button.
    stick->axis(1, -32768);
    EXPECT_EQ(joystickKey(), kKeyUp);
    // Tab silences the joysticks; before the deadline they are not read.
    Keys_gDown[0x0F] = 1;
    EXPECT_EQ(joystickKey(), 0);
    Keys_gDown[0x0F] = 0;
    EXPECT_EQ(joystickKey(), kKeyUp);
    // The axis is still pushed and Tab is up, so the 0 comes from the deadline, which the read
    // just before has moved on.
    EXPECT_EQ(Fe_PollKey(), 0);
    // A joystick the settings found no buttons on is not read.
    Front_gSettings.joyButtons[0] = 0;
    EXPECT_EQ(joystickKey(), 0);
}

}  // namespace
