/*
 * Tests how the configuration file is read and how start-up finds, copies and applies it. The
 * settings are global variables, so a ConfigSnapshot taken when each fixture is built serves as
 * the defaults and is put back before each run and after each test. ConfigParser writes a text to
 * a temporary file, parses it and looks at the globals. StartPlatform runs the whole start-up with
 * a temporary AppData and working folder, then checks the folders, files, output and settings it
 * leaves behind. It must shut the platform down before the defaults go back.
 */
#include "platform/platform.h"
#include "platform/startup_internal.h"
#include "tools/testsupport/testsupport.h"
#include "tools/writers/conftemplate.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <sched.h>
#include <string>

#include <gtest/gtest.h>

namespace {

// Every configuration variable, so that each case starts from the defaults.
struct ConfigSnapshot {
    // The initialisers read the globals when a snapshot is built, so a fresh ConfigSnapshot()
    // holds the current settings. A new setting needs a member here and a line in restore(), or
    // its value leaks from one case into the next.
    int32_t useOnlyOneCpu = Config_gUseOnlyOneCPU, fullScreen = Config_gStartInFullScreen, vsync = Config_gVSync;
    uint32_t fullScreenFlags = Config_gFullScreenFlags;
    int32_t width = Config_gWindowWidth, height = Config_gWindowHeight, keepAspect = Config_gKeepAspectRatio;
    int32_t shift[2], axes[2][8], buttons[2][15];
    int32_t escButton = Config_gEscButton, spring = Config_gUseSpringEffect, ffDevice = Config_gForceFeedbackDevice,
            linearSound = Config_gLinearSoundInterpolation, beginEnd = Config_gUseGlBeginEnd;
    uint16_t port1 = Config_gPort1, port2 = Config_gPort2;
    uint32_t broadcast = Config_gBroadcastAddress;

    // Arrays can't be copied by an initialiser, so they are copied here.
    ConfigSnapshot() {
        std::memcpy(shift, Config_gAxisValueShift, sizeof shift);
        std::memcpy(axes, Config_gJoystickAxes, sizeof axes);
        std::memcpy(buttons, Config_gJoystickButtons, sizeof buttons);
    }
    void restore() const {
        Config_gUseOnlyOneCPU = useOnlyOneCpu, Config_gStartInFullScreen = fullScreen, Config_gVSync = vsync;
        Config_gFullScreenFlags = fullScreenFlags;
        Config_gWindowWidth = width, Config_gWindowHeight = height, Config_gKeepAspectRatio = keepAspect;
        std::memcpy(Config_gAxisValueShift, shift, sizeof shift);
        std::memcpy(Config_gJoystickAxes, axes, sizeof axes);
        std::memcpy(Config_gJoystickButtons, buttons, sizeof buttons);
        Config_gEscButton = escButton, Config_gUseSpringEffect = spring;
        Config_gForceFeedbackDevice = ffDevice, Config_gLinearSoundInterpolation = linearSound;
        Config_gUseGlBeginEnd = beginEnd;
        Config_gPort1 = port1, Config_gPort2 = port2, Config_gBroadcastAddress = broadcast;
    }
    // Compares member by member, arrays included, so a new member takes part without further work.
    bool operator==(const ConfigSnapshot &) const = default;
};

class ConfigParser : public ::testing::Test {
protected:
    void TearDown() override { defaults.restore(); }

    // Starts from the defaults, so what one text sets can't show up in the next. The result is the
    // sample count, which parseConfigFile returns and doesn't keep in one of the globals compared
    // here.
    int32_t parse(const std::string &text) {
        defaults.restore();
        std::string path = dir.file("tarvex.conf");
        testsupport::writeFile(path, text);
        std::FILE *file = std::fopen(path.c_str(), "r");
        // EXPECT, since an ASSERT can't be used in a function that returns a value.
        EXPECT_NE(file, nullptr);
        int32_t msaa = parseConfigFile(file);
        // The caller owns the file: parseConfigFile must leave it open.
        std::fclose(file);
        return msaa;
    }

    ConfigSnapshot defaults;
    testsupport::TempDir dir;
};

TEST_F(ConfigParser, DefaultsAreTheBuiltInValues) {
    // Nothing is parsed here, so these are the values the globals hold before a file is read.
    EXPECT_EQ(Config_gUseOnlyOneCPU, 1);
    EXPECT_EQ(Config_gStartInFullScreen, 1);
    EXPECT_EQ(Config_gVSync, 1);
    EXPECT_EQ(Config_gFullScreenFlags, 0x1001u);
    EXPECT_EQ(Config_gWindowWidth, 640);
    EXPECT_EQ(Config_gWindowHeight, 480);
    EXPECT_EQ(Config_gKeepAspectRatio, 1);
    for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(Config_gAxisValueShift[j], 0);
        // Only the first four axes are mapped to themselves; the other four are 0.
        const int32_t axes[8] = {0, 1, 2, 3, 0, 0, 0, 0};
        EXPECT_EQ(std::memcmp(Config_gJoystickAxes[j], axes, sizeof axes), 0);
        for (int b = 0; b < 15; ++b)
            EXPECT_EQ(Config_gJoystickButtons[j][b], b);
    }
    EXPECT_EQ(Config_gEscButton, -1);
    EXPECT_EQ(Config_gUseSpringEffect, 0);
    EXPECT_EQ(Config_gForceFeedbackDevice, -1);
    EXPECT_EQ(Config_gLinearSoundInterpolation, 0);
    EXPECT_EQ(Config_gUseGlBeginEnd, 0);
    EXPECT_EQ(Config_gPort1, 1030);
    EXPECT_EQ(Config_gPort2, 1029);
    EXPECT_EQ(Config_gBroadcastAddress, 0xFFFFFFFFu);
}

TEST_F(ConfigParser, ReadsEachLineAsItsKeySays) {
    // Line length limit: 126 characters before the newline are read, 127 are not. In the overlong
    // line Port2=9 starts after exactly 127 characters, so a reader that took the rest of a cut
    // line for a new one would set Port2 to 9.
    const std::string overlong = "Port1=7" + std::string(120, 'a') + "Port2=9" + std::string(66, 'a') + "\n";
    const std::string fits126 = "VSync=3" + std::string(119, 'a') + "\n";
    const std::string too127 = "VSync=3" + std::string(120, 'a') + "\n";
    // ForceFeedbackDevice wins over WindowsForceFeedbackDevice in either order: 2 then 1 gives 2,
    // and 1, 0, 4 with the middle one from ForceFeedbackDevice gives 0. The Windows key counts
    // only when the other is absent.
    struct Case {
        std::string text;
        // The expected sample count. 1, 4 and 16 come back as given, while 3 and 32 give 0. The
        // last line decides even when it is bad: 8 followed by 3 gives 0.
        int32_t msaa;
        // Runs after the parse and looks at the globals; cases that only concern the sample count
        // leave it empty.
        std::function<void()> check;
    } cases[] = {
        {"usesprINGforcefeedbackeffect=1\n", 0, [] { EXPECT_EQ(Config_gUseSpringEffect, 1); }},
        {" UseSpringForceFeedbackEffect=1\nVSync = 0\nVSync =0\n", 0,
         [] {
             // Upper and lower case don't matter in a key, but spaces do: one before the key or
             // before the equals sign makes the line unknown, and it is skipped.
             EXPECT_EQ(Config_gUseSpringEffect, 0);
             EXPECT_EQ(Config_gVSync, 1);
         }},
        {"#VSync=0\n\n\tVSync=0\nPort1\nNoSuchKey=1\n", 0, [] { EXPECT_EQ(Config_gVSync, 1); }},
        {"VSync=-1\r\n", 0, [] { EXPECT_EQ(Config_gVSync, -1); }},
        {"MSAA=4\n", 4, [] {}},
        {"MSAA=1\n", 1, [] {}},
        {"MSAA=16\n", 16, [] {}},
        {"MSAA=3\n", 0, [] {}},
        {"MSAA=32\n", 0, [] {}},
        {"MSAA=0\n", 0, [] {}},
        {"MSAA=8\nMSAA=3\n", 0, [] {}},
        {"UseOnlyOneCPU=0\nStartInFullScreen=7\nLinearSoundInterpolation=-2\nUseGlBleginGlEnd=x\n", 0,
         [] {
             // These are switches: 7 and -2 are both stored as 1, and text that is no number
             // leaves 0. VSync is different and keeps its number, as the -1 case shows.
             EXPECT_EQ(Config_gUseOnlyOneCPU, 0);
             EXPECT_EQ(Config_gStartInFullScreen, 1);
             EXPECT_EQ(Config_gLinearSoundInterpolation, 1);
             EXPECT_EQ(Config_gUseGlBeginEnd, 0);
         }},
        {"UseWindowSizeForFullScreen=0\n", 0, [] { EXPECT_EQ(Config_gFullScreenFlags, 0x1001u); }},
        {"UseWindowSizeForFullScreen=2\n", 0, [] { EXPECT_EQ(Config_gFullScreenFlags, 1u); }},
        {"WindowSize=800\n", 0,
         [] {
             // Without an x and a second number only the width changes.
             EXPECT_EQ(Config_gWindowWidth, 800);
             EXPECT_EQ(Config_gWindowHeight, 480);
         }},
        {"windowsize=1024x768\nKeepAspectRatio=none\n", 0,
         [] {
             // A word in place of the number leaves this setting at 1; only the case below, with a
             // real 0, turns it off.
             EXPECT_EQ(Config_gWindowWidth, 1024);
             EXPECT_EQ(Config_gWindowHeight, 768);
             EXPECT_EQ(Config_gKeepAspectRatio, 1);
         }},
        {"KeepAspectRatio=0\nJoystick0EscButton=7\n", 0,
         [] {
             EXPECT_EQ(Config_gKeepAspectRatio, 0);
             EXPECT_EQ(Config_gEscButton, 7);
         }},
        {"Joystick0AxisValueShift=40000\nJoystick1AxisValueShift=-5\n", 0,
         [] {
             // 40000 and -5 lie outside 0 to 32767 and leave the default 0. The value isn't
             // clamped, or the first would be 32767, which the next case shows to be allowed.
             EXPECT_EQ(Config_gAxisValueShift[0], 0);
             EXPECT_EQ(Config_gAxisValueShift[1], 0);
         }},
        {"Joystick1AxisValueShift=32767\n", 0, [] { EXPECT_EQ(Config_gAxisValueShift[1], 0x7FFF); }},
        {"Joystick0Axes=5,4,3\nJoystick1Axes=3,2,1,0:1,1,0,1\n", 0,
         [] {
             // A short list changes only the entries it names: after 5,4,3 the fourth axis keeps
             // its default 3. A colon splits the second list as a comma does.
             const int32_t first[8] = {5, 4, 3, 3, 0, 0, 0, 0}, second[8] = {3, 2, 1, 0, 1, 1, 0, 1};
             EXPECT_EQ(std::memcmp(Config_gJoystickAxes[0], first, sizeof first), 0);
             EXPECT_EQ(std::memcmp(Config_gJoystickAxes[1], second, sizeof second), 0);
         }},
        {"Joystick1Buttons=14,13\nJoystick0Buttons=1,1,1,1,1,1,1,1,1,1,1,1,1,1,9\n", 0,
         [] {
             // Two numbers replace buttons 0 and 1, and button 2 keeps its default. The other
             // joystick gets the full list of 15, so its last entry must be read too.
             EXPECT_EQ(Config_gJoystickButtons[1][0], 14);
             EXPECT_EQ(Config_gJoystickButtons[1][1], 13);
             EXPECT_EQ(Config_gJoystickButtons[1][2], 2);
             EXPECT_EQ(Config_gJoystickButtons[0][13], 1);
             EXPECT_EQ(Config_gJoystickButtons[0][14], 9);
         }},
        {"ForceFeedbackDevice=2\nWindowsForceFeedbackDevice=1\n", 0, [] { EXPECT_EQ(Config_gForceFeedbackDevice, 2); }},
        {"WindowsForceFeedbackDevice=1\n", 0, [] { EXPECT_EQ(Config_gForceFeedbackDevice, 1); }},
        {"WindowsForceFeedbackDevice=1\nForceFeedbackDevice=0\nWindowsForceFeedbackDevice=4\n", 0,
         [] { EXPECT_EQ(Config_gForceFeedbackDevice, 0); }},
        {"Port1=5000\nPort2=70000\n", 0,
         [] {
             EXPECT_EQ(Config_gPort1, 5000);
             // The port is cut to 16 bits, not refused: 70000 - 65536 = 4464.
             EXPECT_EQ(Config_gPort2, 70000 & 0xFFFF);
         }},
        {"Bcast=192.168.1.255\n", 0,
         [] {
             const uint8_t bytes[4] = {0xC0, 0xA8, 0x01, 0xFF};
             EXPECT_EQ(std::memcmp(&Config_gBroadcastAddress, bytes, 4), 0);
         }},
        {"Bcast=10.0.0.1\nBcast=192.168.1.256\nBcast=10.0.0\nBcast=-1.0.0.0\n", 0,
         [] { EXPECT_EQ(Config_gBroadcastAddress, 0x0100000Au); }},
        {overlong + "VSync=0\n", 0,
         [] {
             // The long line is dropped as a whole, including the part that looks like a second
             // setting, and reading goes on at the next real line.
             EXPECT_EQ(Config_gPort1, 1030);
             EXPECT_EQ(Config_gPort2, 1029);
             EXPECT_EQ(Config_gVSync, 0);
         }},
        {fits126, 0, [] { EXPECT_EQ(Config_gVSync, 3); }},
        {too127 + "Port2=2\n", 0,
         [] {
             // One character over the limit: VSync keeps its default, and the line after it still
             // counts.
             EXPECT_EQ(Config_gVSync, 1);
             EXPECT_EQ(Config_gPort2, 2);
         }},
        {"VSync=0\nPort1=5000", 0,
         [] {
             // A last line without a newline is ignored, so Port1 keeps its default.
             EXPECT_EQ(Config_gVSync, 0);
             EXPECT_EQ(Config_gPort1, 1030);
         }},
        {"VSync=99999999999\n", 0, [] { EXPECT_EQ(Config_gVSync, INT32_MAX); }},
    };
    for (const Case &c : cases) {
        // Names the failing case by the start of its text, cut because some lines run to about 200
        // characters.
        SCOPED_TRACE(c.text.substr(0, 60));
        EXPECT_EQ(parse(c.text), c.msaa);
        c.check();
    }
}

TEST_F(ConfigParser, TheTemplateNamesEveryKeyAtItsDefault) {
    const std::string &text = writers::configTemplateText();
    // Each key is searched with a newline before it, so it must start a line and not be commented
    // out. This also keeps ForceFeedbackDevice= from being found inside
    // WindowsForceFeedbackDevice=.
    for (const char *key : {"UseOnlyOneCPU=",
                            "StartInFullScreen=",
                            "VSync=",
                            "MSAA=",
                            "UseWindowSizeForFullScreen=",
                            "WindowSize=",
                            "KeepAspectRatio=",
                            "Joystick0AxisValueShift=",
                            "Joystick1AxisValueShift=",
                            "Joystick0Axes=",
                            "Joystick1Axes=",
                            "Joystick0Buttons=",
                            "Joystick1Buttons=",
                            "Joystick0EscButton=",
                            "UseSpringForceFeedbackEffect=",
                            "ForceFeedbackDevice=",
                            "WindowsForceFeedbackDevice=",
                            "LinearSoundInterpolation=",
                            "UseGlBleginGlEnd=",
                            "Port1=",
                            "Port2=",
                            "Bcast="})
        EXPECT_NE(text.find(std::string("\n") + key), std::string::npos) << key;
    EXPECT_EQ(parse(text), 0);
    // The fresh snapshot holds what the template just set. A template value that differs from the
    // built-in default fails here.
    EXPECT_TRUE(ConfigSnapshot() == defaults);
}

TEST(MsaaAttributes, RequestOpenGl2WithTheSampleCount) {
    using Attributes = std::vector<std::pair<SDL_GLattr, int>>;
    // Vectors compare in order, so the order of the attributes is checked as well as their values.
    EXPECT_EQ(msaaAttributes(4), (Attributes{{SDL_GL_CONTEXT_MAJOR_VERSION, 2},
                                             {SDL_GL_CONTEXT_MINOR_VERSION, 0},
                                             {SDL_GL_MULTISAMPLEBUFFERS, 1},
                                             {SDL_GL_MULTISAMPLESAMPLES, 4}}));
    // One sample still asks for OpenGL 2.0 but switches the multisample buffer off; only a count
    // of 0 asks for nothing.
    EXPECT_EQ(msaaAttributes(1), (Attributes{{SDL_GL_CONTEXT_MAJOR_VERSION, 2},
                                             {SDL_GL_CONTEXT_MINOR_VERSION, 0},
                                             {SDL_GL_MULTISAMPLEBUFFERS, 0},
                                             {SDL_GL_MULTISAMPLESAMPLES, 1}}));
    EXPECT_TRUE(msaaAttributes(0).empty());
}

}  // namespace

namespace {

TEST(AppDataFolder, AppDataThenXdgDataHomeThenLocalShare) {
    // The folders are tried in the order of the columns: with /a, /x and /h all given, /a is used
    // as it is. HOME comes last and is the only one extended, so /h becomes /h/.local/share.
    struct Case {
        const char *appData, *xdg, *home, *expected;
    } cases[] = {
        {"/a", "/x", "/h", "/a"},
        {"", "/x", "/h", "/x"},
        {nullptr, nullptr, "/h", "/h/.local/share"},
        {nullptr, "", "/h", "/h/.local/share"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case &c : cases) {
        testsupport::ScopedEnv appData("AppData", c.appData), xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(appDataFolder(), c.expected);
    }
}

class StartPlatform : public ::testing::Test {
protected:
    // Also runs after a test that has already shut the platform down, so shutdownPlatform must
    // stand being called twice.
    void TearDown() override {
        shutdownPlatform();
        defaults.restore();
    }

    // Runs the start-up in the working folder with AppData set; returns what
    // it wrote to standard output.
    std::string start(const char *appData) {
        defaults.restore();
        // The variable and the working folder are changed only while start() runs. The settings
        // and Platform_gUserFolder outlive it, which is what the tests then look at.
        testsupport::ScopedEnv env("AppData", appData);
        testsupport::ScopedCwd cwd(work.path());
        ::testing::internal::CaptureStdout();
        startPlatform();
        return ::testing::internal::GetCapturedStdout();
    }

    // Where the user's own file belongs when start() is given app as AppData.
    std::string userFile() const { return app.path() + "/.tarvex/tarvex.conf"; }

    ConfigSnapshot defaults;
    testsupport::TempDir app, work;
};

TEST_F(StartPlatform, FirstRunMakesTheUserFolderAndCopiesTheTemplate) {
    // A multiple of the copy block, with the key the game must read last.
    std::string templateText = "# own template\n" + std::string(2048 - 15 - 9, '#') + "\nVSync=0\n";
    // 15 + 2024 + 9 = 2048 bytes. VSync=0 stands at the very end, so a copy that loses its last
    // full block loses the setting too.
    ASSERT_EQ(templateText.size(), 2048u);
    testsupport::writeFile(work.file("tarvex.conf.template"), templateText);
    // A rival file in the working folder: if it were read in place of the user's, VSync would be 7
    // below.
    testsupport::writeFile(work.file("tarvex.conf"), "VSync=7\n");

    EXPECT_EQ(start(app.path().c_str()), "Tarvex\n  Wrapper v1.3.0\n  Game    v1.1.2\n  OpenGL  2\n");
    for (const char *sub : {"config", "save", "stats", "stats/prh", "tmptrk"})
        EXPECT_TRUE(testsupport::dirExists(app.path() + "/.tarvex/" + sub)) << sub;
    EXPECT_EQ(testsupport::readFile(userFile()), templateText);
    // ASSERT, because building a string from a null pointer on the next line would crash the test.
    ASSERT_NE(Platform_gUserFolder, nullptr);
    EXPECT_EQ(std::string(Platform_gUserFolder), app.path() + "/.tarvex/");
    EXPECT_EQ(Config_gVSync, 0);
    // Shutting down must reset the folder pointer to null as well.
    shutdownPlatform();
    EXPECT_EQ(Platform_gUserFolder, nullptr);

    // A second run keeps the user's edits.
    testsupport::writeFile(userFile(), "VSync=5\n");
    // The template still lies in the working folder, so this run shows that it is copied only when
    // the user has no file yet.
    start(app.path().c_str());
    EXPECT_EQ(testsupport::readFile(userFile()), "VSync=5\n");
    EXPECT_EQ(Config_gVSync, 5);
}

TEST_F(StartPlatform, WithoutAUserFileTheWorkingFolderFileIsRead) {
    testsupport::writeFile(work.file("tarvex.conf"), "VSync=0\n");
    start(app.path().c_str());
    EXPECT_EQ(Config_gVSync, 0);
    // The pointer stays null although the folders exist: with no user file, start-up reads the one
    // in the working folder.
    EXPECT_EQ(Platform_gUserFolder, nullptr);
    EXPECT_FALSE(testsupport::fileExists(userFile()));
    EXPECT_TRUE(testsupport::dirExists(app.path() + "/.tarvex/tmptrk"));

    // A user folder that cannot be made: the template is not copied either.
    testsupport::writeFile(work.file("tarvex.conf.template"), "VSync=4\n");
    // A plain file used as AppData: no folder can be made below it, whatever rights the test runs
    // with.
    testsupport::writeFile(app.file("plain"), "");
    start(app.file("plain").c_str());
    // The 0 comes from tarvex.conf in the working folder. A 4 would mean that the template had
    // been used.
    EXPECT_EQ(Config_gVSync, 0);
    EXPECT_EQ(Platform_gUserFolder, nullptr);
}

TEST_F(StartPlatform, WithNoFileAtAllDefaultsStandAndTheThreadIsPinned) {
    ::testing::internal::CaptureStderr();
    // Both folders are empty here: no user file, no template and no file in the working folder.
    start(app.path().c_str());
    std::string err = ::testing::internal::GetCapturedStderr();
    const std::string message = "Cannot open configuration file \"tarvex.conf\"\n";
    ASSERT_NE(err.find(message), std::string::npos) << err;
    // Searches again from one character past the first match, so the message must appear exactly
    // once even though more than one place was tried.
    EXPECT_EQ(err.find(message, err.find(message) + 1), std::string::npos);
    EXPECT_TRUE(ConfigSnapshot() == defaults);
    EXPECT_EQ(Platform_gUserFolder, nullptr);
    cpu_set_t set;
    // Process id 0 means the calling thread. With no file read, UseOnlyOneCPU keeps its default 1,
    // and start-up must have bound this thread to CPU 0 alone.
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    EXPECT_EQ(CPU_COUNT(&set), 1);
    EXPECT_TRUE(CPU_ISSET(0, &set));
}

}  // namespace
