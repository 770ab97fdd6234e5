// The front-end screen on the 3D device.
#include "fescreen.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "display/display.h"
#include "fefont.h"
#include "front.h"
#include "installtext.h"
#include "mainmenu.h"
#include "menu.h"
#include "mouse.h"
#include "unbuilt.h"

// Shows the 2D front end through textured quads on the 3D device. One path draws into the canvas:
// FeScreen_BeginFrame selects it, and FeScreen_Show sends it tile by tile through a single
// texture, adds the pointer and swaps. The other path keeps pictures in textures of their own
// (layers, strips, icons, glyph pages) that FeScreen_PreparePointer allocates, the load functions
// fill and the effects draw frame by frame. FeScreen_ResetTextures drops every texture at once, so
// after it the set must be prepared and loaded again. All drawing shares one quad record, and the
// icons and the pulse each keep an animation phase between calls.
WIND *FeScreen_gCanvas;
WIND *FeScreen_gTile;
int32_t FeScreen_gOpen;
Hw3dTexture *FeScreen_gTileTexture;
Hw3dTexture *FeScreen_gPointerTexture;
int32_t FeScreen_gAtlasReady;
int32_t FeScreen_gPointerOn;
Hw3dTexture *FeScreen_gLayers[kFeLayers][kFeTileColumns][kFeTileRows];
Hw3dTexture *FeScreen_gAtlas[kFeAtlasPages];
Hw3dTexture *FeScreen_gStrips[kFeStripSets][kFeStripColumns][kFeStripRows];
FeScreenIcon FeScreen_gIcons[kFeIcons];
Hw3dTexture *FeScreen_gPicture;
// A page of -1 marks a slot without a glyph, which is how FeScreen_BuildFontAtlases leaves a slot
// that no font fills.
FeScreenGlyph FeScreen_gGlyphs[kFeGlyphSlots];
float FeScreen_gGamma = kFeGammaDefault;
// A list ended by a null pointer; the list itself may be null too. FeScreen_LoadLayer uploads its
// pictures again on each call.
const ShapeHeader *const *FeScreen_gAnimatedPictures;

namespace {

constexpr int32_t kStateTexture = 1;
constexpr int32_t kStateClearColour = 4;
constexpr int32_t kStateGamma = 101;
constexpr int32_t kBufferFront3d = 1;
constexpr int32_t kBufferBack3d = 2;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kOpaque = 0xFF000000;
// A phase counts from 0 to 1024: one full turn in four quarters of 256, with 1024 itself meaning
// finished.
constexpr int32_t kPhaseEnd = 1024;
constexpr uint32_t kPhaseDelayTicks = 40;
constexpr int32_t kIconCentreX = 574;
constexpr uint32_t kIconColour = 0xFF815412;
constexpr int32_t kTitleFontSize = 36;
constexpr int32_t kAtlasFontSize = 18;
// The 18-point font covers codes 0x20 to 0xFF in slots 0 to 223, so the title font starts right
// behind it: A to Z in 224 to 249, then the space and the O umlaut.
constexpr int32_t kSlotTitleCapitals = 224;
constexpr int32_t kSlotTitleSpace = 250;
constexpr int32_t kSlotTitleOUmlaut = 251;
constexpr uint8_t kOUmlaut = 0xD6;
constexpr int32_t kPictureAlphaThreshold = 128;
constexpr int32_t kStripWidth = 384;
constexpr int32_t kStripHeight = 160;
constexpr int32_t kScanS = 0x1F;
constexpr size_t kPathSize = 260;

// The floating-point control words: the one found at open and the same with
// single precision. x87 only; SSE arithmetic keeps its own precision.
uint16_t gSavedControlWord;
uint16_t gSingleControlWord;

// The shape last loaded into each layer.
const ShapeHeader *gLayerShape[kFeLayers];

// The animation phase of the icons and of the pulse.
struct Phase {
    int32_t value = kPhaseEnd;
    uint32_t lastTime = 0;
    uint32_t restartTime = 0;
    // The -1 values match no real mode or item; the first call restarts anyway because running is
    // false.
    int32_t gameMode = -1, raceType = -1, item = -1;
    bool running = false;
};
Phase gIconPhase, gPulsePhase;

// Gives 0 on processors other than x86, where loadControlWord does nothing with it.
uint16_t readControlWord() {
    uint16_t word = 0;
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("fnstcw %0" : "=m"(word));
#endif
    return word;
}

void loadControlWord(uint16_t word) {
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("fldcw %0" : : "m"(word));
#else
    (void)word;
#endif
}

// The one quad record every draw fills in.
Hw3dVertex gQuad[4] = {
    {0, 0, 1.0f, 1.0f, 255, 255, 255, 255, 0, 0.0f, 0.0f},
    {0, 0, 1.0f, 1.0f, 255, 255, 255, 255, 0, 1.0f, 0.0f},
    {0, 0, 1.0f, 1.0f, 255, 255, 255, 255, 0, 1.0f, 1.0f},
    {0, 0, 1.0f, 1.0f, 255, 255, 255, 255, 0, 0.0f, 1.0f},
};
constexpr int32_t kQuadIndices[4] = {0, 1, 2, 3};

void setColour(Hw3dVertex &v, uint32_t argb) {
    v.alpha = uint8_t(argb >> 24);
    v.red = uint8_t(argb >> 16);
    v.green = uint8_t(argb >> 8);
    v.blue = uint8_t(argb);
}

// drawQuad leaves the texture coordinates alone, so whoever changes them must put the full 0 to 1
// square back for the next draw.
void resetTexCoords() {
    gQuad[0].s = 0, gQuad[0].t = 0;
    gQuad[1].s = 1, gQuad[1].t = 0;
    gQuad[2].s = 1, gQuad[2].t = 1;
    gQuad[3].s = 0, gQuad[3].t = 1;
}

// One textured quad from (x0, y0) to (x1, y1); the left vertices (0 and 3)
// take the left colour, the right ones (1 and 2) the right colour.
void drawQuad(Hw3dTexture *texture, float x0, float y0, float x1, float y1, uint32_t left, uint32_t right) {
    // A texture that was never allocated, or was forgotten by a reset, is simply not drawn, so the
    // callers pass their handles unchecked.
    if (!texture)
        return;
    gQuad[0].x = x0, gQuad[0].y = y0;
    gQuad[1].x = x1, gQuad[1].y = y0;
    gQuad[2].x = x1, gQuad[2].y = y1;
    gQuad[3].x = x0, gQuad[3].y = y1;
    setColour(gQuad[0], left);
    setColour(gQuad[3], left);
    setColour(gQuad[1], right);
    setColour(gQuad[2], right);
    hw3dsetstate(kStateTexture, reinterpret_cast<intptr_t>(texture));
    hw3ddrawquadlist(1, gQuad, kQuadIndices);
}

// Draws into a bitmap and puts the previous drawing target back.
class DrawInto {
public:
    // The state is saved before the new target is selected; the destructor puts it back on every
    // way out of the block. Nested uses unwind in reverse order.
    explicit DrawInto(WIND *target) {
        savescreenstate(saved_);
        selectwindow(target);
    }
    ~DrawInto() { restorescreenstate(saved_); }
    DrawInto(const DrawInto &) = delete;
    DrawInto &operator=(const DrawInto &) = delete;

private:
    WIND saved_[2];
};

// A bitmap of the memory manager, freed when it goes.
class Bitmap {
public:
    Bitmap(int32_t width, int32_t height, int32_t depth) {
        DEBUG_SOURCE();
        wind_ = newwindow(width, height, depth, 0);
    }
    ~Bitmap() { freewindow(wind_); }
    // A copy would free the same bitmap twice.
    Bitmap(const Bitmap &) = delete;
    Bitmap &operator=(const Bitmap &) = delete;
    WIND *get() const { return wind_; }
    explicit operator bool() const { return wind_ != nullptr; }

private:
    WIND *wind_;
};

// A pixel of a 16-bit (RGB 5:6:5, black transparent) or 32-bit bitmap as
// 0xAARRGGBB.
uint32_t argbAt(const WIND *w, int32_t x, int32_t y) {
    // The row and column tables hold byte offsets into the pixels. The pixel is fetched with
    // memcpy, which needs no alignment.
    const uint8_t *p = w->pixels + w->rows[y] + w->columns[x];
    if (w->depth == 32) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v ? kOpaque | fields565(v) : 0;
}

// Keeps the top five bits of each colour and turns alpha into one bit. With a threshold of 128,
// 0x80FF8040 becomes 0xFE08: opaque, red 31, green 16, blue 8.
uint16_t to1555(uint32_t argb, int32_t threshold) {
    const uint16_t opaque = int32_t(argb >> 24) >= threshold ? 0x8000 : 0;
    return opaque | uint16_t(((argb >> 19) & 31) << 10 | ((argb >> 11) & 31) << 5 | ((argb >> 3) & 31));
}

// Keeps the top four bits of each channel: 0x80FF8040 becomes 0x8F84.
uint16_t to4444(uint32_t argb) {
    return uint16_t((argb >> 28) << 12 | ((argb >> 20) & 15) << 8 | ((argb >> 12) & 15) << 4 | ((argb >> 4) & 15));
}

// Text drawn over transparent black keeps premultiplied colours; the atlas
// keeps them whole, so that the vertex colour alone tints a glyph.
uint32_t unpremultiplied(uint32_t argb) {
    const uint32_t a = argb >> 24;
    // An alpha of 0 would divide by zero, and 255 needs no change. In between, 0x80400000 gives
    // red 64 * 255 / 128 = 127, so 0x807F0000.
    if (a == 0 || a == 255)
        return argb;
    auto channel = [a](uint32_t c) { return std::min<uint32_t>(255, c * 255 / a); };
    return a << 24 | channel((argb >> 16) & 255) << 16 | channel((argb >> 8) & 255) << 8 | channel(argb & 255);
}

// Texel forms of a download; glyph pages keep their colours whole.
enum class Texels { Argb1555, Argb4444, Glyphs4444 };

// Downloads the side x side block at (x, y) of a bitmap into a texture.
void downloadBlock(Hw3dTexture *texture, const WIND *from, int32_t x, int32_t y, int32_t side, Texels form,
                   int32_t threshold = 128) {
    if (!texture)
        return;
    // Shared by all downloads and packed side texels to a row, so side must not exceed
    // kFeAtlasSide. The block must also lie wholly inside the bitmap, since argbAt does not clip.
    static uint16_t texels[kFeAtlasSide * kFeAtlasSide];
    for (int32_t row = 0; row < side; ++row)
        for (int32_t col = 0; col < side; ++col) {
            const uint32_t argb = argbAt(from, x + col, y + row);
            texels[row * side + col] = form == Texels::Argb1555   ? to1555(argb, threshold)
                                       : form == Texels::Argb4444 ? to4444(argb)
                                                                  : to4444(unpremultiplied(argb));
        }
    hw3dtexdownload(texture, texels, nullptr);
}

Hw3dTexture *allocTexture(int32_t side, int32_t format) { return hw3dtexalloc(side, side, format, 0, 0); }

// Only clears the handles and frees nothing: the textures themselves must already be gone through
// hw3dtexfreeall. The icons keep their y positions.
void forgetTextureSet() {
    std::memset(FeScreen_gLayers, 0, sizeof FeScreen_gLayers);
    std::memset(FeScreen_gAtlas, 0, sizeof FeScreen_gAtlas);
    std::memset(FeScreen_gStrips, 0, sizeof FeScreen_gStrips);
    for (FeScreenIcon &icon : FeScreen_gIcons)
        icon.texture = nullptr;
    FeScreen_gPicture = nullptr;
    // Without this FeScreen_LoadLayer would take its shape as already loaded and leave the newly
    // allocated tiles unfilled.
    gLayerShape[0] = gLayerShape[1] = nullptr;
    gPulsePhase.running = false;
}

// The whole set in one pass after a reset: textures are never freed singly.
void allocTextureSet() {
    for (auto &layer : FeScreen_gLayers)
        for (auto &column : layer)
            for (Hw3dTexture *&tile : column)
                tile = allocTexture(kFeTile, kHw3dTexArgb1555);
    for (Hw3dTexture *&page : FeScreen_gAtlas)
        page = allocTexture(kFeAtlasSide, kHw3dTexArgb4444);
    // The formats here must agree with the texel forms of the loaders: the first strip set is
    // 4:4:4:4 and the second 1:5:5:5, as in FeScreen_LoadStrips.
    for (int32_t set = 0; set < kFeStripSets; ++set)
        for (auto &column : FeScreen_gStrips[set])
            for (Hw3dTexture *&tile : column)
                tile = allocTexture(kFeTile, set == 0 ? kHw3dTexArgb4444 : kHw3dTexArgb1555);
    for (FeScreenIcon &icon : FeScreen_gIcons)
        icon.texture = allocTexture(kFeIconSide, kHw3dTexArgb1555);
    FeScreen_gPicture = allocTexture(kFePictureSide, kHw3dTexArgb1555);
}

void fillBlack(WIND *w) {
    // Lets newBitmap pass on a failed allocation, and the movie functions a canvas that is not
    // open.
    if (!w)
        return;
    DrawInto into(w);
    fillclip(0);
}

WIND *newBitmap(int32_t width, int32_t height) {
    DEBUG_SOURCE();
    WIND *w = newwindow(width, height, 16, 0);
    fillBlack(w);
    return w;
}

// ---- glyph atlases ----

struct AtlasCursor {
    WIND *page;
    int32_t index = 0, x = 0, y = 0;
    bool full = false;
};

// Uploads the page as it stands and leaves the cursor alone. An index past the last page has no
// texture to go to.
void finishPage(AtlasCursor &c) {
    if (c.index < kFeAtlasPages)
        downloadBlock(FeScreen_gAtlas[c.index], c.page, 0, 0, kFeAtlasSide, Texels::Glyphs4444);
}

// Places glyphs left to right in rows of fixed height. The page must be the selected window and
// the font must be set, since both the measuring and the drawing use them.
void placeGlyph(AtlasCursor &c, int32_t slot, uint8_t character) {
    const char text[2] = {char(character), 0};
    const int32_t width = textwidth(text);
    if (c.x + width > kFeAtlasSide - 1) {
        // The present row ends at y + kFeAtlasRow and the next one at y + 2 * kFeAtlasRow; when
        // that does not fit, the page is done.
        if (c.y + 2 * kFeAtlasRow > kFeAtlasSide - 1) {
            // The upload goes by the old index, so it comes before the increment. All pages are
            // drawn in the same bitmap, which is why it is wiped afterwards.
            finishPage(c);
            ++c.index;
            c.y = 0;
            DrawInto into(c.page);
            fillclip(0);
        } else {
            c.y += kFeAtlasRow;
        }
        c.x = 0;
    }
    // A font too wide for the three pages leaves its last glyphs out.
    if (c.index >= kFeAtlasPages)
        return;
    FeScreen_gGlyphs[slot] = {int16_t(c.index), int16_t(c.x), int16_t(c.y), int16_t(width)};
    drawtextat(text, c.x, c.y);
    c.x += width;
}

// Places the glyphs of one font file of the font folder; false when the
// file is missing or no font.
bool placeFont(AtlasCursor &c, const char *file, int32_t first, int32_t last, int32_t firstSlot) {
    char path[kPathSize];
    std::snprintf(path, sizeof path, "%s%s", InstallText_Line(kInstallFontFolder), file);
    DEBUG_SOURCE();
    void *font = loadfile(path, 0);
    if (!font)
        return false;
    // A result of 0 means that the file was loaded but is no font; the memory is still freed
    // below.
    bool ok = setfont(font) != 0;
    if (ok) {
        // White on black, so that the vertex colour alone decides how a glyph looks on the screen.
        settextcolours(rgbtopixel(0xFFFFFF), rgbtopixel(0));
        if (firstSlot == kSlotTitleCapitals) {
            for (int32_t code = first; code <= last; ++code)
                placeGlyph(c, firstSlot + code - first, uint8_t(code));
            placeGlyph(c, kSlotTitleSpace, ' ');
            placeGlyph(c, kSlotTitleOUmlaut, kOUmlaut);
        } else {
            // The slot is the code less the first code: in the 18-point font 'A' (0x41) goes to
            // slot 33.
            for (int32_t code = first; code <= last; ++code)
                placeGlyph(c, firstSlot + code - first, uint8_t(code));
        }
    }
    // The font is taken out of use before its memory is freed, or the text state would go on
    // pointing at it.
    FontState blank{};
    restorefontstate(&blank);
    freemem(font);
    return ok;
}

// ---- effects ----

int32_t gradeOfPhase(int32_t phase) {
    const int32_t within = phase & 255;
    const int32_t quarter = (phase >> 8) & 3;
    int32_t grey = (quarter == 0 || quarter == 2) ? 255 - within : within;
    if (phase >= 256 && phase < 768)
        grey /= 4;
    return grey;
}

// The clamp keeps one channel from carrying into the next when the grey is multiplied out: 100
// becomes 0xFF646464.
uint32_t greyColour(int32_t grey) { return kOpaque + uint32_t(std::clamp(grey, 0, 255)) * 0x10101u; }

// Advances a phase: a restart when the time goes backwards or the game mode
// or race type changed; finished when the item changed; 40 ticks after a
// restart it grows by step per call.
void advancePhase(Phase &p, uint32_t time, int32_t item, int32_t step) {
    const int32_t gameMode = Front_gSettings.gameMode, raceType = Front_gSettings.raceType;
    // The restart is tested before the item, so a changed item does not cut short an animation
    // that begins in the same call. Clearing running is how other functions ask for a restart.
    if (!p.running || time < p.lastTime || gameMode != p.gameMode || raceType != p.raceType) {
        p.value = 0;
        p.restartTime = time;
        p.running = true;
    } else if (item != p.item) {
        p.value = kPhaseEnd;
    }
    p.lastTime = time;
    p.gameMode = gameMode;
    p.raceType = raceType;
    p.item = item;
    // The growth is per call, not per tick: with a step of 10 it takes 103 calls to reach 1024
    // once the delay is over. The minimum stops it exactly on the end.
    if (p.value < kPhaseEnd && time - p.restartTime >= kPhaseDelayTicks)
        p.value = std::min(kPhaseEnd, p.value + step);
}

// The half width of a pulse of the given full half width at a phase.
int32_t pulseHalfWidth(int32_t phase, int32_t full) {
    Fix16 s = 0, c = 0;
    fixsincos1024(phase & 1023, &s, &c);
    return int32_t((int64_t(full) * s) >> 16);
}

void clearBack() {
    hw3dsetbuffer(kBufferBack3d);
    hw3dclear();
}

// One step of an effect: clear, draw, swap.
template <class Draw>
void effectStep(Draw draw) {
    clearBack();
    draw();
    hw3dswap();
}

void drawHighlightIcons(int32_t highlight) {
    if (highlight)
        FeScreen_DrawIcons(Mainmenu_SelectedItem(), Timer_gTicks.load());
}

}  // namespace

// ---- opening, closing, frames ----

void FeScreen_Open(int32_t resetTextures, int32_t clear) {
    FeScreen_gOpen = 1;
    if (resetTextures)
        FeScreen_ResetTextures();
    // Both buffers are cleared, so that no old picture shows after the first swap. The front
    // buffer stays selected; FeScreen_BeginFrame goes back to the back buffer.
    hw3dsetbuffer(kBufferBack3d);
    if (clear)
        hw3dclear();
    hw3dsetbuffer(kBufferFront3d);
    if (clear)
        hw3dclear();
    // Opening an open screen makes it anew rather than losing the old one.
    freewindow(FeScreen_gCanvas);
    freewindow(FeScreen_gTile);
    FeScreen_gCanvas = newBitmap(kFeScreenWidth, kFeScreenHeight);
    FeScreen_gTile = newBitmap(kFeTile, kFeTile);
    if (!FeScreen_gCanvas || !FeScreen_gTile) {
        // No screen to draw into (a run without graphics): stay closed.
        freewindow(FeScreen_gCanvas);
        freewindow(FeScreen_gTile);
        FeScreen_gCanvas = FeScreen_gTile = nullptr;
        FeScreen_gOpen = 0;
        return;
    }
    gSavedControlWord = readControlWord();
    // Bits 8 and 9 are the x87 precision control; clearing them selects single precision, as when
    // 0x027F becomes 0x007F. FeScreen_Close loads the saved word again.
    gSingleControlWord = uint16_t(gSavedControlWord & ~0x0300);
    loadControlWord(gSingleControlWord);
}

void FeScreen_Close() {
    // A second close does nothing, so the control word is not loaded again and the bitmaps are not
    // freed twice. The textures are left for the next reset.
    if (!FeScreen_gOpen)
        return;
    loadControlWord(gSavedControlWord);
    FeScreen_gOpen = 0;
    freewindow(FeScreen_gCanvas);
    freewindow(FeScreen_gTile);
    FeScreen_gCanvas = FeScreen_gTile = nullptr;
}

void FeScreen_ResetTextures() {
    // After this call every handle held here is dead, so they are forgotten at once. Only the tile
    // texture is allocated again; the cleared pointer and atlas flag make FeScreen_PreparePointer
    // rebuild the rest.
    hw3dtexfreeall();
    forgetTextureSet();
    FeScreen_gTileTexture = allocTexture(kFeTile, kHw3dTexRgb565);
    FeScreen_gPointerTexture = nullptr;
    FeScreen_gAtlasReady = 0;
}

void FeScreen_BeginFrame() {
    if (FeScreen_gCanvas)
        selectwindow(FeScreen_gCanvas);
    hw3dquery(0);
    hw3dsetbuffer(kBufferBack3d);
    hw3dclear();
}

void FeScreen_BeginIfOpen() {
    if (FeScreen_gOpen)
        FeScreen_BeginFrame();
}

void FeScreen_Show() {
    if (FeScreen_gCanvas)
        FeScreen_DrawShape(windowshape(FeScreen_gCanvas));
    // Drawn after the canvas so that it lies on top. The hotspot offset applies to x alone.
    if (FeScreen_gPointerOn)
        FeScreen_DrawPointer(Mouse_gX - kPointerHotspotX, Mouse_gY);
    hw3dswap();
}

// ---- gamma ----

void FeScreen_SendGamma() { hw3dsetstate(kStateGamma, static_cast<int32_t>(std::bit_cast<uint32_t>(FeScreen_gGamma))); }

void FeScreen_StepGamma(int32_t direction) {
    // Whole tenths, so that repeated steps land on the ends exactly.
    const double tenths = std::round(double(FeScreen_gGamma) * 10.0) + (direction ? -1.0 : 1.0);
    // Wraps round at the ends. The limits themselves are allowed, so the step after the highest
    // value gives the lowest, and the other way about. Without the rounding to tenths, error could
    // build up and skip an end value.
    float gamma = float(tenths / 10.0);
    if (direction && gamma < kFeGammaLowest)
        gamma = kFeGammaHighest;
    else if (!direction && gamma > kFeGammaHighest)
        gamma = kFeGammaLowest;
    FeScreen_gGamma = gamma;
    FeScreen_SendGamma();
}

void FeScreen_ClampGamma() {
    // Written as a negated comparison so that a NaN is caught as well: it is not above the highest
    // value either, and so becomes the default.
    if (!(FeScreen_gGamma <= kFeGammaHighest))
        FeScreen_gGamma = FeScreen_gGamma > kFeGammaHighest ? kFeGammaHighest : kFeGammaDefault;
    if (FeScreen_gGamma < kFeGammaLowest)
        FeScreen_gGamma = kFeGammaLowest;
    FeScreen_SendGamma();
}

// ---- presenting ----

void FeScreen_DrawShape(const ShapeHeader *shape) {
    if (!shape)
        return;
    if (shape->width == kFeScreenWidth && shape->height == kFeScreenHeight)
        FeScreen_DrawCanvasTiles(shape);
    else
        FeScreen_DrawSmallShape(shape, shapeposx(shape), shapeposy(shape));
}

// The shape passed in is not used: drawcopy fills the tile bitmap for each position instead.
void FeScreen_DrawCanvasTiles(const ShapeHeader *) {
    ShapeHeader *tile = windowshape(FeScreen_gTile);
    if (!tile || !FeScreen_gTileTexture)
        return;
    const auto *texels = reinterpret_cast<const uint8_t *>(tile + 1);
    for (int32_t x = 0; x < kFeScreenWidth; x += kFeTile)
        for (int32_t y = 0; y < kFeScreenHeight; y += kFeTile) {
            drawcopy(tile, x, y);
            // One texture serves all tiles, so each must be drawn before the next download
            // overwrites it.
            hw3dtexdownload(FeScreen_gTileTexture, texels, nullptr);
            drawQuad(FeScreen_gTileTexture, float(x), float(y), float(x + kFeTile), float(y + kFeTile), kWhite, kWhite);
        }
}

void FeScreen_DrawSmallShape(const ShapeHeader *shape, int32_t x, int32_t y) {
    if (!shape || !FeScreen_gTileTexture)
        return;
    Bitmap scaled(kFeTile, kFeTile, 16);
    if (!scaled)
        return;
    {
        DrawInto into(scaled.get());
        fillclip(0);
        // The shape is scaled to one square tile, whatever its size, and the quad below stretches
        // it back to its own width and height.
        drawscaled(shape, 0, 0, kFeTile, kFeTile);
    }
    // The tile texture serves: a texture of its own could not be freed
    // before the next reset.
    const auto *texels = reinterpret_cast<const uint8_t *>(windowshape(scaled.get()) + 1);
    hw3dtexdownload(FeScreen_gTileTexture, texels, nullptr);
    drawQuad(FeScreen_gTileTexture, float(x), float(y), float(x + shape->width), float(y + shape->height), kWhite,
             kWhite);
}

void FeScreen_DrawPointer(int32_t x, int32_t y) {
    drawQuad(FeScreen_gPointerTexture, float(x), float(y), float(x + kFeTile), float(y + kFeTile), kWhite, kWhite);
}

void FeScreen_PreparePointer(const ShapeHeader *pointer) {
    // Once everything is prepared the call returns at once, even for a different pointer shape; a
    // new one is taken after the next reset.
    if (FeScreen_gAtlasReady && FeScreen_gPointerTexture)
        return;
    FeScreen_ResetTextures();
    // Set after the reset, which clears it. The set must be allocated before the atlases are
    // built, because the glyph pages are uploaded into it.
    FeScreen_gAtlasReady = 1;
    allocTextureSet();
    FeScreen_BuildFontAtlases();
    FeScreen_gPointerTexture = allocTexture(kFeTile, kHw3dTexArgb4444);
    Bitmap bitmap(kFeTile, kFeTile, 32);
    if (!bitmap || !pointer)
        return;
    {
        DrawInto into(bitmap.get());
        fillclip(Raster_gScreenDepth == 8 ? 255 : 0);
        drawopaque(pointer, 0, 0);
    }
    downloadBlock(FeScreen_gPointerTexture, bitmap.get(), 0, 0, kFeTile, Texels::Argb4444);
}

void FeScreen_BuildFontAtlases() {
    for (FeScreenGlyph &g : FeScreen_gGlyphs)
        g = {-1, 0, 0, 0};
    Bitmap page(kFeAtlasSide, kFeAtlasSide, 32);
    if (!page)
        return;
    // placeFont leaves a blank font behind, so the caller's font has to be kept and put back here.
    FontState saved;
    savefontstate(&saved);
    {
        DrawInto into(page.get());
        fillclip(0);
        AtlasCursor cursor{page.get()};
        placeFont(cursor, "swiss36a.ffn", 'A', 'Z', kSlotTitleCapitals);
        placeFont(cursor, "swiss18.ffn", 0x20, 0xFF, 0);
        // Full pages were uploaded as they filled up; this sends the last, partly filled one. An
        // index past the end means that all pages have gone already.
        if (cursor.index < kFeAtlasPages)
            finishPage(cursor);
    }
    restorefontstate(&saved);
}

int32_t FeScreen_DrawGlyph(Hw3dTexture *page, int32_t atlasX, int32_t atlasY, int32_t x, int32_t y, int32_t width,
                           int32_t height, uint32_t argb, int32_t character) {
    // The current font sets the size on the screen, while width and height measure the glyph in
    // the atlas. Sizes 13 and 16 are shrunk: a glyph 20 wide is drawn 15 wide in size 13 and 10 in
    // size 16.
    const int32_t font = Fe_gFont;
    float cornerX = float(atlasX + 1), cornerY = float(atlasY);
    if (font == 13)
        cornerX = float(atlasX);
    else if (font == 36)
        cornerY = float(atlasY + 3);
    else if (font == 16)
        cornerY = float(atlasY + 4);
    // The inset of half a texel starts sampling at a texel's centre. In the 18-point font it is
    // dropped at the top of the capitals, and for E at the left as well.
    float halfX = 0.5f, halfY = 0.5f;
    if (font == kAtlasFontSize && character == 'E')
        halfX = 0;
    if (font == kAtlasFontSize && character >= 'A' && character <= 'Z')
        halfY = 0;
    const float s0 = (cornerX + halfX) / kFeAtlasSide, t0 = (cornerY + halfY) / kFeAtlasSide;
    const float s1 = (cornerX + float(width)) / kFeAtlasSide, t1 = (cornerY + float(height)) / kFeAtlasSide;
    gQuad[0].s = s0, gQuad[0].t = t0;
    gQuad[1].s = s1, gQuad[1].t = t0;
    gQuad[2].s = s1, gQuad[2].t = t1;
    gQuad[3].s = s0, gQuad[3].t = t1;
    int32_t quadWidth = width, quadHeight = height, top = y, advance = 0;
    if (font == kTitleFontSize) {
        top += 4;
        quadWidth = width - 1;
        quadHeight = 50;
        advance = 1;
    } else if (font == 16) {
        top += 3;
        quadWidth = width / 2;
        quadHeight = 25;
    } else if (font == 13) {
        quadWidth = width / 2 + width / 4;
        quadHeight = 37;
    }
    drawQuad(page, float(x), float(top), float(x + quadWidth), float(top + quadHeight), argb, argb);
    resetTexCoords();
    // The distance to the next glyph. The title font draws one pixel less than the glyph's width
    // and adds it back here, so a width of 20 advances by 20.
    return quadWidth + advance;
}

// ---- layers ----

void FeScreen_LoadLayer(int32_t layer, const ShapeHeader *shape) {
    if (layer < 0 || layer >= kFeLayers || !shape)
        return;
    bool animated = false;
    for (const ShapeHeader *const *p = FeScreen_gAnimatedPictures; p && *p; ++p)
        animated = animated || *p == shape;
    // Shapes are told apart by address. Animated ones are uploaded every time, since their pixels
    // can change behind the same address; for others FeScreen_ForgetLayer forces a new upload.
    if (shape == gLayerShape[layer] && !animated)
        return;
    gLayerShape[layer] = shape;
    // In a 16-bit bitmap black counts as transparent, so the black parts of a layer let through
    // what was drawn before it.
    Bitmap picture(kFeScreenWidth, kFeScreenHeight, 16);
    if (!picture)
        return;
    {
        DrawInto into(picture.get());
        fillclip(0);
        drawopaqueatpos(shape);
    }
    for (int32_t c = 0; c < kFeTileColumns; ++c)
        for (int32_t r = 0; r < kFeTileRows; ++r)
            downloadBlock(FeScreen_gLayers[layer][c][r], picture.get(), c * kFeTile, r * kFeTile, kFeTile,
                          Texels::Argb1555);
}

void FeScreen_ForgetLayer(int32_t layer) {
    if (layer >= 0 && layer < kFeLayers)
        gLayerShape[layer] = nullptr;
}

// The tile width also sets the spacing of the columns, so a smaller one squeezes the whole layer
// towards x. The height does not change.
void FeScreen_DrawLayerAt(int32_t layer, int32_t x, int32_t tileWidth, int32_t y, uint32_t argb) {
    if (layer < 0 || layer >= kFeLayers)
        return;
    for (int32_t c = 0; c < kFeTileColumns; ++c) {
        const int32_t left = x + c * tileWidth;
        for (int32_t r = 0; r < kFeTileRows; ++r) {
            const int32_t top = y + r * kFeTile;
            drawQuad(FeScreen_gLayers[layer][c][r], float(left), float(top), float(left + tileWidth),
                     float(top + kFeTile), argb, argb);
        }
    }
}

void FeScreen_DrawLayerRamp(int32_t layer, int32_t x, int32_t tileWidth, int32_t low, int32_t high, int32_t mode,
                            int32_t level) {
    if (layer < 0 || layer >= kFeLayers)
        return;
    if (level == -1) {
        FeScreen_DrawLayerAt(layer, x, tileWidth, 0, kWhite);
        return;
    }
    // The ramp changes by 12 per column, and each column's right value is the next one's left, so
    // no seams show. In mode 1 at level 120 the base is -7: the first column runs from 233 to 221,
    // the second from 221 to 209.
    const int32_t base = 2 * level - 247;
    for (int32_t c = 0; c < kFeTileColumns; ++c) {
        int32_t left = mode == 1 ? base + 240 - 12 * c : base + 12 * c;
        int32_t right = mode == 1 ? base + 228 - 12 * c : base + 12 + 12 * c;
        // std::clamp needs its lower bound not to exceed the upper one; the maximum ensures that,
        // and a high below low gives low throughout.
        left = std::clamp(left, low, std::max(low, high));
        right = std::clamp(right, low, std::max(low, high));
        const int32_t x0 = x + c * tileWidth;
        for (int32_t r = 0; r < kFeTileRows; ++r)
            drawQuad(FeScreen_gLayers[layer][c][r], float(x0), float(r * kFeTile), float(x0 + tileWidth),
                     float((r + 1) * kFeTile), greyColour(left), greyColour(right));
    }
}

// Darkens both layers together from right to left in 24 frames, levels 250 to 20.
void FeScreen_CrossWipe() {
    for (int32_t level = 250; level >= 20; level -= 10)
        effectStep([level] {
            FeScreen_DrawLayerRamp(1, 0, kFeTile, 0, 255, 1, level);
            FeScreen_DrawLayerRamp(0, 0, kFeTile, 0, 255, 1, level);
        });
}

void FeScreen_FadeLayerOut(int32_t start, int32_t low, int32_t mode, int32_t highlight) {
    // The start also serves as the brightest grey. The level counts double in the ramp, hence the
    // end at half of low: from 255 with a low of 0 it runs down to 5 in 26 frames.
    for (int32_t level = start; level >= low / 2; level -= 10)
        effectStep([=] {
            FeScreen_DrawLayerRamp(1, 0, kFeTile, low, start, mode, level);
            FeScreen_DrawLayerAt(0, 0, kFeTile, 0, kWhite);
            drawHighlightIcons(highlight);
        });
}

void FeScreen_FadeLayerIn(int32_t start, int32_t high, int32_t mode, int32_t highlight) {
    // Here the start is the darkest grey as well as the first level. From 0 the last level is 250,
    // after 26 frames. Layer 0 is drawn over the fading layer at full brightness.
    for (int32_t level = start; level <= 255; level += 10)
        effectStep([=] {
            FeScreen_DrawLayerRamp(1, 0, kFeTile, start, high, mode, level);
            FeScreen_DrawLayerAt(0, 0, kFeTile, 0, kWhite);
            drawHighlightIcons(highlight);
        });
}

void FeScreen_LayerLeave(int32_t layer) {
    // S is looked at once, at the start. Held, the layer slides out to the left by 12 pixels a
    // frame, 28 frames in all; otherwise its columns shrink by one pixel a frame down to nothing.
    if (keydown(kScanS)) {
        for (int32_t x = 0; x > -325; x -= 12)
            effectStep([=] { FeScreen_DrawLayerAt(layer, x, kFeTile, 0, kWhite); });
        return;
    }
    for (int32_t width = kFeTile; width >= 0; --width)
        effectStep([=] { FeScreen_DrawLayerAt(layer, 0, width, 0, kWhite); });
}

void FeScreen_LayerEnter(int32_t layer) {
    hw3dsetstate(kStateClearColour, 0);
    if (keydown(kScanS)) {
        // The counterpart of the slide in FeScreen_LayerLeave: 27 frames from -312 to exactly 0,
        // where the layer stays.
        for (int32_t x = -312; x <= 0; x += 12)
            effectStep([=] { FeScreen_DrawLayerAt(layer, x, kFeTile, 0, kWhite); });
        return;
    }
    for (int32_t width = 0; width <= kFeTile; ++width)
        effectStep([=] { FeScreen_DrawLayerAt(layer, 0, width, 0, kWhite); });
}

// ---- strips, icons, picture ----

void FeScreen_LoadStrips(WIND *first, WIND *second) {
    WIND *pictures[kFeStripSets] = {first, second};
    for (int32_t set = 0; set < kFeStripSets; ++set) {
        const WIND *picture = pictures[set];
        // The size must be checked here, because downloadBlock would read past a smaller picture.
        // A skipped set keeps the texels it had.
        if (!picture || picture->width < kStripWidth || picture->height < kStripHeight)
            continue;
        for (int32_t c = 0; c < kFeStripColumns; ++c)
            for (int32_t r = 0; r < kFeStripRows; ++r)
                downloadBlock(FeScreen_gStrips[set][c][r], picture, c * kFeTile, r * kFeTile, kFeTile,
                              set == 0 ? Texels::Argb4444 : Texels::Argb1555);
    }
}

void FeScreen_DrawStrip(int32_t x, int32_t y, int32_t column) {
    if (column < 0 || column >= kFeStripColumns)
        return;
    // The second set is drawn over the first at the same place, so the first shows where the
    // second is transparent.
    for (int32_t set = 0; set < kFeStripSets; ++set)
        for (int32_t r = 0; r < kFeStripRows; ++r)
            drawQuad(FeScreen_gStrips[set][column][r], float(x), float(y + kFeTile * r), float(x + kFeTile),
                     float(y + kFeTile * (r + 1)), kWhite, kWhite);
}

void FeScreen_LoadIcon(int32_t index, const char *tag, int32_t y) {
    if (index < 0 || index >= kFeIcons)
        return;
    // The position is stored even when no shape follows, so a y of 0 is the way to switch an icon
    // off in FeScreen_DrawIcons.
    FeScreen_gIcons[index].y = y;
    const ShapeHeader *shape = Menu_gBackground && tag ? lookupshape(Menu_gBackground, tag) : nullptr;
    if (!y || !shape)
        return;
    Bitmap icon(kFeIconSide, kFeIconSide, 16);
    if (!icon)
        return;
    {
        DrawInto into(icon.get());
        fillclip(0);
        drawopaque(shape, 0, 0);
    }
    downloadBlock(FeScreen_gIcons[index].texture, icon.get(), 0, 0, kFeIconSide, Texels::Argb1555);
}

int32_t FeScreen_DrawIcons(int32_t selectedItem, uint32_t time) {
    // Every call moves the phase on, also those made from within the layer fades, so draw the
    // icons once per frame.
    advancePhase(gIconPhase, time, selectedItem, 10);
    const int32_t phase = gIconPhase.value;
    // Item 0 has icon 0 and any later item the icon one further on: item 1 pulses icon 2, and icon
    // 1 never pulses.
    const int32_t pulsing = selectedItem == 0 ? 0 : selectedItem + 1;
    for (int32_t i = 0; i < kFeIcons; ++i) {
        const FeScreenIcon &icon = FeScreen_gIcons[i];
        if (!icon.y || (i == 4 && Front_gSettings.gameMode != 1))
            continue;
        int32_t s = 64;
        uint32_t colour = kIconColour;
        // Once finished, all icons are white at full width. Before that the chosen one turns and
        // changes its brightness while the others keep one fixed colour.
        if (phase >= kPhaseEnd) {
            colour = kWhite;
        } else if (i == pulsing) {
            s = pulseHalfWidth(phase, 64);
            colour = greyColour(gradeOfPhase(phase));
        }
        drawQuad(icon.texture, float(kIconCentreX - s), float(icon.y), float(kIconCentreX + s),
                 float(icon.y + kFeIconSide), colour, colour);
    }
    return phase < kPhaseEnd ? 1 : 0;
}

void FeScreen_LoadPicture(const ShapeHeader *shape, int32_t x, int32_t y) {
    if (!shape)
        return;
    Bitmap picture(kFePictureSide, kFePictureSide, 32);
    if (!picture)
        return;
    {
        DrawInto into(picture.get());
        fillclip(0);
        drawtransparent(shape, x, y);
    }
    downloadBlock(FeScreen_gPicture, picture.get(), 0, 0, kFePictureSide, Texels::Argb1555, kPictureAlphaThreshold);
    // Makes the next FeScreen_DrawPulse start the new picture from phase 0, even if the previous
    // one was still turning.
    gPulsePhase.running = false;
    gPulsePhase.item = 0;
}

void FeScreen_LoadPictureTag(const ShapeFile *file, const char *tag, int32_t x, int32_t y) {
    if (file && tag)
        FeScreen_LoadPicture(lookupshape(file, tag), x, y);
}

int32_t FeScreen_DrawPulse(int32_t step, uint32_t time, int32_t x, int32_t y) {
    advancePhase(gPulsePhase, time, 0, step);
    const int32_t phase = gPulsePhase.value;
    const bool finished = phase >= kPhaseEnd;
    // The half width of 128 is measured from a centre at x + 134, so the finished picture spans x
    // + 6 to x + 262 and is 256 high.
    const int32_t s = finished ? 128 : pulseHalfWidth(phase, 128);
    const uint32_t colour = finished ? kWhite : greyColour(gradeOfPhase(phase));
    drawQuad(FeScreen_gPicture, float(x + 134 - s), float(y), float(x + 134 + s), float(y + 256), colour, colour);
    return finished ? 0 : 1;
}

void FeScreen_StopPulse() { gPulsePhase.running = false; }

// ---- movies ----

void FeScreen_MovieBegin() {
    // Two frames with a swap between them, so that both buffers are cleared before the movie. It
    // works without an open screen too, as the canvas is checked for null.
    FeScreen_BeginFrame();
    hw3dswap();
    FeScreen_BeginFrame();
    fillBlack(FeScreen_gCanvas);
}

void FeScreen_MovieEnd() {
    FeScreen_BeginFrame();
    fillBlack(FeScreen_gCanvas);
    hw3dswap();
    // Everything loaded into textures is lost here, layers and glyph pages included; the screen
    // that follows must prepare and load them again.
    FeScreen_ResetTextures();
    // Loads single precision again in case playing the movie changed the control word. With the
    // screen closed it is left alone.
    if (FeScreen_gOpen)
        loadControlWord(gSingleControlWord);
    FeScreen_BeginFrame();
    fillBlack(FeScreen_gCanvas);
    FeScreen_SendGamma();
}
