// The front end headless with a scripted player on the fake clock: the
// recording rasteriser counts the presented frames (and is emptied every
// tick, so that long scripts keep no texel copies).
#pragma once

#include <string>
#include <vector>

#include "tests/frontend/frontfixture.h"
#include "tests/frontend/menuscript.h"

// The front end with its data and settings folders, a clean settings
// record with the defaults, and an open screen.
class ScriptedFrontEnd : public FrontEnd {
protected:
    void SetUp() override {
        FrontEnd::SetUp();
        frontfixture::useDataFolder(settings.path() + "/");
        keyqueueinit();
        flushkeys();
        std::memset(Keys_gDown, 0, sizeof Keys_gDown);
        Mouse_gClicks = 0;
        Fe_gJoyDeadline = Timer_gTicks.load() + 100000000;
        zqInput_SetMouseBounds(0, 0, 640, 480);
        Mouse_SetPos(0, 0);
        Text_Load(kLanguageEnglish);
        Front_DefaultSettings();
        Dialog_InitTimeout();
        openScreen();
    }
    void TearDown() override {
        script.stop();
        flushkeys();
        FrontEnd::TearDown();
    }
    // A 16-bit canvas copy, to compare what a box leaves behind.
    static std::vector<uint16_t> canvasPixels() {
        std::vector<uint16_t> out;
        for (int32_t y = 0; y < FeScreen_gCanvas->height; ++y)
            for (int32_t x = 0; x < FeScreen_gCanvas->width; ++x)
                out.push_back(pixel(FeScreen_gCanvas, x, y));
        return out;
    }
    // A pattern that no box draws, so that what a box leaves shows.
    static void paintCanvas() {
        WIND saved[2];
        savescreenstate(saved);
        selectwindow(FeScreen_gCanvas);
        for (int32_t y = 0; y < 480; y += 16)
            for (int32_t x = 0; x < 640; x += 16)
                fillrect(x, y, 16, 16, rgbtopixel(uint32_t((x * 7 + y * 3) & 0xFF) << 16 | uint32_t(y & 0xFF)));
        restorescreenstate(saved);
    }

    // The menus from the start screen with the script playing; the script
    // must have played whole.
    int32_t run(FeMenu *start) {
        script.start();
        const int32_t result = Menu_Run(start);
        EXPECT_TRUE(script.done()) << script.played() << " steps played";
        script.clear();
        return result;
    }

    // Frames presented so far.
    uint64_t frames() {
        for (const testsupport::RastCall &call : rec.calls)
            if (call.text.rfind("BufferSwap", 0) == 0)
                ++frames_;
        rec.clear();
        return frames_;
    }

    testsupport::TempDir settings;
    testsupport::ScopedCwd cwd{frontfixture::dataFolder()};
    uint64_t frames_ = 0;
    menuscript::Script script{[this] { return frames(); }, true};
};
