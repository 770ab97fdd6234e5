// The prompt box drawn on a screen whose front buffer is a memory bitmap.
#include "core/core.h"
#include "core/promptdraw.h"
#include "textfixture.h"
#include "tools/writers/fontwriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "waituntil.h"

namespace {

constexpr int32_t kScreenW = 64, kScreenH = 40;
constexpr uint16_t kRed = 0xA800;  // 0xAA0000 at 5-6-5

class PromptDraw : public ::testing::Test {
protected:
    void SetUp() override {
        starttextlayer(kScreenW, kScreenH, 16);
        screen = newwindow(kScreenW, kScreenH, 16, 0);
        other = newwindow(8, 8, 16, 0);
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(other, nullptr);
        // A pattern no part of the box has: every pixel its own value.
        for (int32_t y = 0; y < kScreenH; ++y)
            for (int32_t x = 0; x < kScreenW; ++x)
                put(x, y, uint16_t(0x0100 + y * kScreenW + x));
        savedFront = Raster_gFrontWindow;
        Raster_gFrontWindow = *screen;
        flushkeys();
        installpromptdrawing();
    }
    void TearDown() override {
        setpromptdrawing({nullptr, nullptr});
        Raster_gFrontWindow = savedFront;
        stoptextlayer();
    }
    uint16_t at(int32_t x, int32_t y) const {
        uint16_t v;
        std::memcpy(&v, screen->pixels + 16 + y * screen->pitch + 2 * x, 2);
        return v;
    }
    void put(int32_t x, int32_t y, uint16_t v) { std::memcpy(screen->pixels + 16 + y * screen->pitch + 2 * x, &v, 2); }
    std::vector<uint16_t> pixels() const {
        std::vector<uint16_t> all;
        for (int32_t y = 0; y < kScreenH; ++y)
            for (int32_t x = 0; x < kScreenW; ++x)
                all.push_back(at(x, y));
        return all;
    }
    // The text as the built-in font draws it in white on a black bitmap.
    static std::vector<uint16_t> reference(const char *text, int32_t x, int32_t y) {
        WIND *w = newwindow(kScreenW, kScreenH, 16, 0);
        std::memset(w->pixels + 16, 0, size_t(w->pitch) * kScreenH);
        WIND keep[2];
        savescreenstate(keep);
        FontState font;
        savefontstate(&font);
        selectwindow(w);
        setfont(Font_gBuiltin.data());
        settextcolours(0xFFFF, 0);
        drawtextat(text, x, y);
        std::vector<uint16_t> all;
        for (int32_t row = 0; row < kScreenH; ++row)
            for (int32_t col = 0; col < kScreenW; ++col) {
                uint16_t v;
                std::memcpy(&v, w->pixels + 16 + row * w->pitch + 2 * col, 2);
                all.push_back(v);
            }
        restorefontstate(&font);
        restorescreenstate(keep);
        freewindow(w);
        return all;
    }

    WIND *screen = nullptr, *other = nullptr;
    WIND savedFront{};
};

TEST_F(PromptDraw, BoxOutlineAndCentredTextThenTheAreaComesBack) {
    const std::vector<uint16_t> before = pixels();
    const std::vector<uint16_t> text = reference("Hi", (kScreenW - 16) / 2, 6 + 9);
    const int32_t bx = 8, by = 6, bw = 48, bh = 24;
    void *saved = promptdrawbox("Hi", bx, by, bw, bh);
    ASSERT_NE(saved, nullptr);
    for (int32_t y = 0; y < kScreenH; ++y)
        for (int32_t x = 0; x < kScreenW; ++x) {
            const bool inBox = x >= bx && x < bx + bw && y >= by && y < by + bh;
            const bool frameRow = (y == by + 4 || y == by + bh - 4) && x >= bx + 4 && x <= bx + bw - 5;
            const bool frameCol = (x == bx + 4 || x == bx + bw - 5) && y >= by + 4 && y <= by + bh - 4;
            uint16_t want = before[y * kScreenW + x];
            if (inBox)
                want = text[y * kScreenW + x] ? text[y * kScreenW + x] : frameRow || frameCol ? kRed : 0;
            ASSERT_EQ(at(x, y), want) << x << "," << y;
        }
    // The text has pixels, all inside its 16x8 cells.
    int lit = 0;
    for (int32_t i = 0; i < kScreenW * kScreenH; ++i)
        lit += text[i] == 0xFFFF;
    EXPECT_GT(lit, 10);
    promptrestorebox(saved);
    EXPECT_EQ(pixels(), before);
}

TEST_F(PromptDraw, TargetAndFontStateAreRestored) {
    // A current target with its own clip and a current 1-bit font of our own.
    selectwindow(other);
    setclip(1, 2, 5, 6);
    writers::FontSpec spec;
    spec.bits = 1;
    spec.lineheight2 = 3;
    writers::FontGlyph bang;
    bang.code = '!';
    bang.width = bang.height = 1;
    bang.advance = 2;
    bang.coverage = {15};
    spec.glyphs.push_back(bang);
    const std::vector<uint8_t> font = writers::fontImage(spec);
    ASSERT_EQ(setfont(font.data()), 1);
    settextcolours(0x1234, 0x0042);
    settextposition(3, 4);

    void *saved = promptdrawbox("Exit (Y/N)", 2, 2, 40, 20);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(Raster_gWindow.width, 0);  // the target is released while the box waits
    promptrestorebox(saved);

    EXPECT_EQ(Raster_gWindow.pixels, other->pixels);
    EXPECT_EQ(Raster_gWindow.x0, 1);
    EXPECT_EQ(Raster_gWindow.y1, 6);
    EXPECT_EQ(Font_gState.font, reinterpret_cast<const FontHeader *>(font.data()));
    EXPECT_EQ(Font_gState.foreground, 0x1234u);
    EXPECT_EQ(Font_gState.background, 0x0042u);
    EXPECT_EQ(Font_gState.textx, 3);
    EXPECT_EQ(fontlineheight(), 3);
    EXPECT_EQ(Raster_gFrontWindow.pixels, screen->pixels);
}

TEST_F(PromptDraw, BoxPartlyOffTheScreen) {
    const std::vector<uint16_t> before = pixels();
    void *saved = promptdrawbox("X", -10, 30, 40, 24);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(at(0, 30), 0);
    EXPECT_EQ(at(20, kScreenH - 1), 0);
    EXPECT_EQ(at(25, 34), kRed);  // the outline's right column; its top row is cut
    EXPECT_EQ(at(30, 30), before[30 * kScreenW + 30]);
    EXPECT_EQ(at(0, 29), before[29 * kScreenW]);
    promptrestorebox(saved);
    EXPECT_EQ(pixels(), before);
    promptrestorebox(nullptr);  // nothing saved, nothing done
    EXPECT_EQ(pixels(), before);
}

// The whole flow: the key that ends the wait gives the answer, and the
// screen is as it was afterwards.
TEST_F(PromptDraw, PromptBoxWaitsForTheKeyAndRestores) {
    const std::vector<uint16_t> before = pixels();
    struct Case {
        int32_t key;
        int32_t answer;
    };
    for (const Case &c : {Case{'y', 1}, Case{'Y', 1}, Case{'n', 0}, Case{0x1B, 0}}) {
        keyqueueput(c.key, 0x15, 0);
        EXPECT_EQ(promptbox("Exit (Y/N)", kScreenW / 2 - 30, kScreenH / 2 - 8, 60, 24, 7), c.answer) << c.key;
        EXPECT_EQ(pixels(), before) << c.key;
    }
    keyqueueput('q', 0x10, 0);
    pauseprompt();  // 288 wide: more than this screen, clipped to it
    EXPECT_EQ(pixels(), before);
    EXPECT_EQ(getkey(), 0);
}

// The box stays up, drawn, until a key comes.
std::atomic<bool> gBoxDrawn{false};

// The box is drawn by the prompt's thread; the test reads the screen only
// after the drawing has finished.
void *drawAndTell(const char *text, int32_t x, int32_t y, int32_t width, int32_t height) {
    void *saved = promptdrawbox(text, x, y, width, height);
    gBoxDrawn = true;
    return saved;
}

TEST_F(PromptDraw, TheBoxIsShownWhileItWaits) {
    const std::vector<uint16_t> before = pixels();
    std::atomic<int32_t> answer{-1};
    gBoxDrawn = false;
    setpromptdrawing({drawAndTell, promptrestorebox});
    std::thread box([&] { answer = promptbox("Exit (Y/N)", 2, 8, 60, 24, 7); });
    ASSERT_TRUE(waitUntil([] { return gBoxDrawn.load(); }));
    platformDelay(20);
    EXPECT_EQ(at(2 + 4, 8 + 4), kRed);
    EXPECT_EQ(answer.load(), -1);
    EXPECT_EQ(at(2, 8), 0);
    keyqueueput('y', 0x15, 0);
    box.join();
    EXPECT_EQ(answer.load(), 1);
    EXPECT_EQ(pixels(), before);
}

}  // namespace
