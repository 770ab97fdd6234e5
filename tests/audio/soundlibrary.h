// The sound library's test fixture on a real game window (Xvfb): one window
// and a running tick timer for a whole suite, the library started on an SDL
// audio driver, banks opened from images that live as long as the test, and
// what SDL's disk driver wrote.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>

#include <list>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "core/core.h"
#include "display/display.h"
#include "platform/platform.h"
#include "tools/testsupport/testsupport.h"
#include "tools/writers/soundbank.h"

// One game window and a running tick timer for the whole suite.
class SoundLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        cwd_ = new testsupport::ScopedCwd(dir_->path());
        mkdir(dir_->file("gamedata").c_str(), 0755);
        mkdir(dir_->file("fedata").c_str(), 0755);
        if (!SDL_WasInit(SDL_INIT_VIDEO))
            SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
        Config_gStartInFullScreen = 0;
        Config_gWindowWidth = 640;
        Config_gWindowHeight = 480;
        Config_gVSync = 0;
        Config_gLinearSoundInterpolation = 0;
        openwindow(640, 480, 1);
        // The timer gives up when its first tick is late (a loaded machine):
        // it is started again, a bounded number of times.
        starttimer(128);
        for (int i = 0; i < 20 && Timer_gRate.load() == 0; ++i)
            starttimer(128);
    }
    static void TearDownTestSuite() {
        stoptimer();
        hw3dshutdown();
        closewindow();
        delete cwd_;
        delete dir_;
    }
    void SetUp() override {
        ASSERT_NE(getwindowhandle(), nullptr);
        ASSERT_NE(Timer_gRate.load(), 0);
        mixselectpath(MixPath::Auto);
    }
    void TearDown() override {
        stop();
        mixselectpath(MixPath::Auto);
    }
    // Stops the library and SDL's audio (once: each start counts for SDL's
    // events too, which the window needs).
    void stop() {
        closebank(-1);
        stopsound();
        if (audioUp_)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioUp_ = false;
    }
    // Starts the library on an SDL audio driver: "dummy", "disk" (with the
    // file, writing a block every `diskDelay` ms), or one that does not exist
    // (the background task then pulls the blocks itself).
    void start(const char *driver, int32_t format = -1, const std::string &file = "", const char *diskDelay = "1") {
        testsupport::ScopedEnv env("SDL_AUDIODRIVER", driver);
        testsupport::ScopedEnv out("SDL_DISKAUDIOFILE", file.c_str());
        testsupport::ScopedEnv delay("SDL_DISKAUDIODELAY", diskDelay);
        if (!audioUp_)
            audioUp_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        ASSERT_EQ(startsound(format, 0), 0);
    }
    // Opens a copy of the image that lives as long as the test's library.
    int32_t openimage(const std::vector<uint8_t> &bytes) {
        const std::vector<uint8_t> &image = images_.emplace_back(bytes);
        int32_t slot = -1;
        const int32_t r = openbankinplace(&slot, image.data(), static_cast<int32_t>(image.size()));
        EXPECT_GE(r, 7);
        return slot;
    }
    static SndPlayParams request(int32_t bank, int32_t patch) {
        SndPlayParams p{};
        defaultplayparams(&p);
        p.bank = static_cast<uint8_t>(bank);
        p.patch = patch;
        return p;
    }
    // Runs the voice service by hand, the background task held off by the lock.
    static void service(int32_t ticks) {
        locksound();
        for (int32_t i = 0; i < ticks; ++i)
            soundservice();
        unlocksound();
    }

    static inline testsupport::TempDir *dir_ = nullptr;
    static inline testsupport::ScopedCwd *cwd_ = nullptr;
    bool audioUp_ = false;
    std::list<std::vector<uint8_t>> images_;
};

// What the disk driver wrote, from the first frame that is not silence:
// SDL writes silence while the device waits for its first service.
inline std::vector<int16_t> heard(const std::string &path, size_t frames) {
    const std::string raw = testsupport::readFile(path);
    size_t at = 0;
    while (at + 4 <= raw.size() && raw.compare(at, 4, std::string(4, '\0')) == 0)
        at += 4;
    std::vector<int16_t> out;
    for (size_t i = at; i + 2 <= raw.size() && out.size() < 2 * frames; i += 2)
        out.push_back(static_cast<int16_t>(static_cast<uint8_t>(raw[i]) | (static_cast<uint8_t>(raw[i + 1]) << 8)));
    return out;
}

// Samples that are never 0, so that a played sample shows.
inline std::vector<int16_t> waveform(int n) {
    std::vector<int16_t> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<int16_t>(1000 + (i * 1237) % 24000 - 12000 + (i % 7 == 0 ? 1 : 0));
    for (auto &s : v)
        if (s == 0)
            s = 1;
    return v;
}

// A one-region patch of 16-bit samples, looped over all of them or not.
inline writers::PatlPatch patl(const std::vector<int16_t> &samples, bool looped = false) {
    writers::PatlPatch p;
    writers::PatlRegion r;
    r.sample.data = writers::pcm16(samples);
    if (looped) {
        r.sample.loopStart = 0;
        r.sample.loopEnd = static_cast<int32_t>(samples.size()) - 1;
    }
    p.regions.push_back(r);
    return p;
}

inline std::vector<uint8_t> bankimage(std::vector<writers::BankPatch> patches, uint8_t version = 2) {
    writers::Bank b;
    b.version = version;
    b.patches = std::move(patches);
    return writers::bankBytes(b).image;
}

// A tagged region of 16-bit samples looped over all of them.
inline writers::PtRegion ptregion(const std::vector<int16_t> &samples, std::vector<writers::Tag> tags) {
    writers::PtRegion r;
    r.tags = std::move(tags);
    r.header = {{0x85, static_cast<int32_t>(samples.size()), 4},
                {0x86, 0, 1},
                {0x87, static_cast<int32_t>(samples.size()) - 1, 4}};
    r.data = writers::pcm16(samples);
    return r;
}
