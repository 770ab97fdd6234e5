// The in-race pause screen.
#include "pause.h"

#include <cstdio>
#include <utility>

#include "hw3d.h"
#include "net/net.h"
#include "race/race.h"
#include "raceview.h"
#include "renderops.h"
#include "texture.h"

namespace {

// Draws the pause screen at once, as 2D sprites cut from one texture and flat translucent quads,
// with nodes built on the stack and passed straight to their render ops. Pause_LoadArt must have
// filled that texture first. Pause_DrawOverlay then paints from back to front: backdrop and clip
// window, panel, bevelled frame, and on top either the confirmation or the menu rows. The menu
// state is only read here.
struct Colour {
    uint8_t alpha, red, green, blue;
};

constexpr Colour kWhite{255, 255, 255, 255};
constexpr Colour kHalfWhite{127, 255, 255, 255};
constexpr Colour kDim{127, 95, 95, 95};
constexpr Colour kFaint{47, 95, 95, 95};

TextureRecord gArt;
// Pause_DrawOverlay sets this before drawing; the confirmation title is what reads it.
Colour gSpriteColour = kHalfWhite;

// Packs alpha into the top byte: kDim becomes 0x7F5F5F5F.
uint32_t argb(Colour c) { return uint32_t{c.alpha} << 24 | uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue; }

// One sprite of the pause art: size w x h from (sx, sy) at (x, y).
void sprite(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, Colour colour) {
    RenderTintedSpriteNode n{};
    n.sprite.node.op = 30;
    n.sprite.x = x;
    n.sprite.y = y;
    n.sprite.width = w;
    n.sprite.height = h;
    n.sprite.sourceX = sx;
    n.sprite.sourceY = sy;
    n.sprite.texture = &gArt;
    n.colour = argb(colour);
    RenderOp_TintedSprite2D(&n.sprite.node);
}

// A flat quad over x0..x1, y0..y1.
void quad(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Colour c) {
    RenderFlatQuadNode n{};
    n.node.op = 29;
    const int32_t xy[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int32_t i = 0; i < 4; ++i) {
        n.xy[i][0] = xy[i][0];
        n.xy[i][1] = xy[i][1];
    }
    n.alpha = c.alpha;
    n.red = c.red;
    n.green = c.green;
    n.blue = c.blue;
    RenderOp_FlatQuad2D(&n.node);
}

bool linked() { return GameSetup_gData.commMode > kCommSplitScreen; }

// In a linked game the rows move up 36 and the sixth is dropped, so they end at 228 + 24 = 252,
// above the player boxes that start at 297.
int32_t rowBase() { return linked() ? 0 : 36; }

// Light strips on the left and top and dark ones on the right and bottom, each 3 wide, make a
// raised edge.
void drawFrame(int32_t top) {
    const Colour shade{32, 0, 0, 0}, light{16, 255, 255, 255};
    quad(64, 429, 576, 432, shade);  // bottom
    quad(573, top, 576, 432, shade);  // right
    quad(64, top, 67, 432, light);  // left
    quad(64, top, 576, top + 3, light);  // top
}

void drawConfirmation() {
    const MinFrontMenu &m = MinFront_gMenu;
    // The two titles lie one under the other in the art, each 27 high: 120 + 27 = 147.
    sprite(190, 128, 255, 27, 0, GameSetup_gData.raceKind == 2 ? 147 : 120, gSpriteColour);
    const Colour lit{176, 255, 255, 255};
    sprite(348, 230, 93, 39, 163, 39, m.item == 0 ? lit : kDim);
    sprite(195, 230, 93, 39, 163, 0, m.item == 0 ? kDim : lit);
}

void drawRows() {
    struct Row {
        int32_t y, sx, sy, w, h;
    };
    constexpr Row kRows[] = {{88, 0, 0, 155, 24},   {123, 0, 25, 155, 24}, {158, 0, 73, 155, 24},
                             {193, 0, 97, 255, 24}, {228, 0, 49, 155, 24}, {264, 0, 199, 255, 28}};
    const MinFrontMenu &m = MinFront_gMenu;
    const int32_t base = rowBase(), rows = linked() ? 5 : 6;
    for (int32_t i = 0; i < rows; ++i) {
        const Row &r = kRows[i];
        Colour c = i == m.item ? kHalfWhite : kDim;
        // Tested after the selection, so a row that is switched off stays faint even when it is
        // the current item.
        if ((i == 1 && m.restartOff) || (i == 2 && m.musicOff))
            c = kFaint;
        sprite(134, base + r.y, r.w, r.h, r.sx, r.sy, c);
    }
}

void drawPlayerFrame() {
    const Colour box{127, 143, 143, 143};
    // Eight rows 15 apart or two rows 60 apart, both starting at 307.
    const int32_t rows = Packet_gNetworked == 1 ? 8 : 2;
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t y = Packet_gNetworked == 1 ? 307 + 15 * i : 307 + 60 * i;
        for (const auto &[x0, x1] : {std::pair{129, 203}, std::pair{209, 515}}) {
            quad(x0, y - 10, x1, y - 9, kWhite);
            quad(x0, y - 9, x1, y + 2, box);
        }
    }
    Chat_Draw(1);
}

}  // namespace

const TextureRecord *Pause_Art() { return &gArt; }

void Pause_LoadArt() {
    char name[8];
    const int32_t language = GameSetup_gData.language;
    std::snprintf(name, sizeof name, "paz%d", language >= 0 && language <= 5 ? language : 0);
    // The forced side is set for this load alone; without the reset to 0 it would remain set for
    // later loads.
    Texture_SetForcedSide(256);
    Texture_Load(Texture_gRaceArt, name, &gArt);
    Texture_SetForcedSide(0);
}

void Pause_DrawBackdrop() {
    // The clip window must be set before the rest of the screen is drawn, and it remains set on
    // return.
    hw3dclipwindow(64, 48, 576, 432);
    quad(64, 48, 576, 432, Colour{63, 16, 6, 63});
}

void Pause_DrawMainPanel() {
    const MinFrontMenu &m = MinFront_gMenu;
    const int32_t base = rowBase();
    Pause_DrawBackdrop();
    // The strip is 14 * 38 = 532 wide, more than the panel's 512; the clip window cuts the last
    // tile at 576.
    for (int32_t i = 0; i < 14; ++i)
        sprite(64 + 38 * i, 48, 38, 29, 209, 227, kHalfWhite);
    sprite(255, 48, 130, 29, 0, 229, kWhite);
    sprite(334, base + 158, 170, 28, 0, 172, kHalfWhite);
    sprite(334, base + 194, 170, 28, 0, 172, kHalfWhite);
    // A bar runs from 355 to 485, one pixel per volume step, so volumes are expected in 0 to 130.
    // Volume 50 is yellow up to 405 and blue beyond.
    const int32_t x0 = 334 + 21;
    const struct { int32_t top, volume; } bars[] = {{base + 166, m.musicShown}, {base + 202, m.effectsShown}};
    for (const auto &bar : bars) {
        quad(x0 + bar.volume, bar.top, 485, bar.top + 12, Colour{127, 0, 0, 255});
        quad(x0, bar.top, x0 + bar.volume, bar.top + 12, Colour{127, 255, 255, 0});
    }
}

void Pause_DrawOverlay() {
    const MinFrontMenu &m = MinFront_gMenu;
    gSpriteColour = kHalfWhite;
    const bool mainPage = m.page == 0;
    if (mainPage)
        Pause_DrawMainPanel();
    else
        Pause_DrawBackdrop();
    // On the main page the frame starts under the header strip, at 48 + 29 = 77.
    drawFrame(mainPage ? 77 : 48);
    if (!mainPage) {
        drawConfirmation();
        return;
    }
    drawRows();
    if (linked() && GameSetup_gData.gameMode <= 1)
        drawPlayerFrame();
}
