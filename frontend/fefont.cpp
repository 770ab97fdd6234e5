// The front end's fonts and text drawing.
#include "fefont.h"

#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "fescreen.h"
#include "installtext.h"
#include "texttable.h"

// Loads the five fonts once, then switches between them by restoring saved font states.
// Fe_DrawText and Fe_DrawSpacedText select the font, shift x for the justification, set the colour
// and pass the string to Fe_DrawString. Fe_gTextOn3D decides there, and in Fe_SetTextColour,
// whether text goes to the current drawing target or onto the device as glyphs from the atlases.
// Fe_LoadFonts has to run before text is drawn, and Fe_gFont records the last size asked for so
// that repeated requests cost nothing.
const uint32_t Fe_gColours[kFeColourCount] = {0x000008, 0x908080, 0xFFFFFF, 0x815412, 0xF4CC28,
                                              0x08F0F0, 0x484040, 0x800000, 0xD59C30};
int32_t Fe_gDisabledColour = 6;
int32_t Fe_gFont = -1;
int32_t Fe_gTextOn3D;

namespace {

// Must stay in the order of kFeFontSizes: fontIndex finds a position there, and the same position
// selects the font loaded from this list.
constexpr const char *kFontFiles[kFeFontCount] = {"swiss13.ffn", "fixed14.ffn", "swiss16.ffn", "swiss18.ffn",
                                                  "swiss36.ffn"};
constexpr size_t kPathSize = 260;
constexpr uint32_t kShadowColour = 0x000008;
constexpr int32_t kTitleFont = 36;
constexpr int32_t kTitleFontFirst = 97;  // its atlas starts at 'a'
constexpr int32_t kSlotTitleSpace = 250;
constexpr int32_t kSlotTitleOUmlaut = 251;
constexpr uint8_t kOUmlaut = 0xD6;

struct LoadedFont {
    void *image = nullptr;
    FontState state{};
};
// Owns the loaded font images; the saved state of each entry is usable only while its image is
// allocated.
LoadedFont gFonts[kFeFontCount];

// The colour of text drawn onto the device.
uint32_t gColour3D = 0xFFFFFF;

int32_t fontIndex(int32_t size) {
    for (int32_t i = 0; i < kFeFontCount; ++i)
        if (kFeFontSizes[i] == size)
            return i;
    return -1;
}

// The atlas slot of a character in the current font.
int32_t atlasSlot(uint8_t c) {
    // In the ordinary fonts slot 0 is the space, so A, code 65, has slot 33. Codes below 32 give a
    // negative slot, which drawString3D skips.
    if (Fe_gFont != kTitleFont)
        return c - 32;
    if (c == ' ')
        return kSlotTitleSpace;
    if (c == kOUmlaut)
        return kSlotTitleOUmlaut;
    // The title font counts from a, so c gives 99 - 97 = 2. The mask keeps smaller codes from
    // going negative.
    return (c - kTitleFontFirst) & 255;
}

void drawString3D(const char *text, int32_t x, int32_t y) {
    // The stored colour has no alpha, so full opacity is added here.
    const uint32_t argb = 0xFF000000 | gColour3D;
    for (const auto *p = reinterpret_cast<const uint8_t *>(text); *p; ++p) {
        const int32_t slot = atlasSlot(*p);
        // A character without a usable slot or page is skipped and does not advance x, so it
        // leaves no gap.
        if (slot < 0 || slot >= kFeGlyphSlots)
            continue;
        const FeScreenGlyph &g = FeScreen_gGlyphs[slot];
        if (g.page < 0 || g.page >= kFeAtlasPages)
            continue;
        x += FeScreen_DrawGlyph(FeScreen_gAtlas[g.page], g.x, g.y, x, y, g.width, kFeAtlasRow, argb, *p);
    }
}

// x moved by the justification for a text of that width.
int32_t justified(int32_t x, int32_t width, int32_t justify) {
    if (justify == kJustifyRight || justify == kJustifyRightShadow)
        return x - width;
    // The half width is rounded down: a text 101 wide moves left by 50.
    if (justify == kJustifyCentre || justify == kJustifyCentreShadow)
        return x - width / 2;
    return x;
}

// Relies on the shadowed codes being numbered after the three plain ones.
bool hasShadow(int32_t justify) { return justify > kJustifyCentre; }

}  // namespace

uint32_t Fe_ColourOf(int32_t colour) {
    return colour >= 0 && colour < kFeColourCount ? Fe_gColours[colour] : Fe_gColours[2];
}

void Fe_LoadFonts() {
    FeScreen_gAtlasReady = 0;
    // Frees the images of an earlier load, so the function can be called again without leaking
    // them.
    Fe_FreeFonts();
    for (int32_t i = 0; i < kFeFontCount; ++i) {
        char path[kPathSize];
        std::snprintf(path, sizeof path, "%s%s", InstallText_Line(kInstallFontFolder), kFontFiles[i]);
        DEBUG_SOURCE();
        gFonts[i].image = loadfile(path, 0);
        if (!gFonts[i].image || !setfont(gFonts[i].image))
            FATALERROR("Fe_LoadFonts: CANNOT LOAD THE FONT %s", path);
        // The state is saved while this font is still the current one; Fe_SelectFont later
        // restores it without reading the file again.
        savefontstate(&gFonts[i].state);
    }
    // The last font loaded is current at this point. -1 matches no size, so the next Fe_SelectFont
    // really switches.
    Fe_gFont = -1;
}

void Fe_FreeFonts() {
    bool any = false;
    for (LoadedFont &f : gFonts) {
        if (f.image) {
            freemem(f.image);
            any = true;
        }
        // Clearing the entry drops the freed pointer, so a second call does not free it again.
        f = {};
    }
    // The current font must not keep pointing into a freed image.
    if (any) {
        FontState blank{};
        restorefontstate(&blank);
    }
    Fe_gFont = -1;
}

void Fe_SelectFont(int32_t size) {
    if (size == Fe_gFont)
        return;
    Fe_gFont = size;
    const int32_t i = fontIndex(size);
    if (i < 0 || !gFonts[i].image)
        return;
    WIND saved[2];
    const bool onCanvas = Fe_gTextOn3D && FeScreen_gCanvas;
    if (onCanvas) {
        savescreenstate(saved);
        selectwindow(FeScreen_gCanvas);
    }
    restorefontstate(&gFonts[i].state);
    if (onCanvas)
        restorescreenstate(saved);
}

void Fe_SetDisabledColour(int32_t colour) { Fe_gDisabledColour = colour; }

// The two modes keep separate colours, so a colour set before Fe_gTextOn3D changes does not carry
// over to the other mode.
void Fe_SetTextColour(uint32_t rgb) {
    if (Fe_gTextOn3D) {
        gColour3D = rgb & 0xFFFFFF;
        return;
    }
    settextcolours(rgbtopixel(rgb), rgbtopixel(0));
}

void Fe_DrawString(const char *text, int32_t x, int32_t y) {
    if (!text)
        return;
    if (Fe_gTextOn3D)
        drawString3D(text, x, y);
    else
        drawtextat(text, x, y);
}

void Fe_DrawText(const char *text, int32_t x, int32_t y, int32_t size, int32_t justify, int32_t colour) {
    if (!text)
        return;
    // The font comes first because textwidth measures in the current one; the other order would
    // justify by the wrong width.
    Fe_SelectFont(size);
    x = justified(x, textwidth(text), justify);
    // The shadow is drawn first, one pixel right and down, so that the text covers it.
    if (hasShadow(justify)) {
        Fe_SetTextColour(kShadowColour);
        Fe_DrawString(text, x + 1, y + 1);
    }
    Fe_SetTextColour(Fe_ColourOf(colour));
    Fe_DrawString(text, x, y);
}

void Fe_DrawItemText(int32_t id, int32_t x, int32_t y, int32_t state) {
    // Any state other than 0 or 1 gives the disabled colour.
    const int32_t colour = state == 0 ? Text_GetColour(id) : state == 1 ? Text_GetHighlight(id) : Fe_gDisabledColour;
    Fe_DrawText(Text_Get(id), x, y, Text_GetFont(id), Text_GetJustify(id), colour);
}

void Fe_DrawSpacedText(const char *text, int32_t x, int32_t y, int32_t size, int32_t justify, int32_t colour) {
    if (!text)
        return;
    Fe_SelectFont(size);
    x = justified(x, textwidth(text), justify);
    // Multiplying before dividing keeps the integer result: a line height of 18 gives 108 / 10 =
    // 10, while 6 / 10 alone would be 0.
    const int32_t pitch = fontlineheight() * 6 / 10;
    // Pass 0 draws the shadow of the whole label and pass 1 the letters, so one letter's shadow
    // does not fall on its neighbour. Without a shadow the loop starts at pass 1.
    for (int32_t pass = hasShadow(justify) ? 0 : 1; pass < 2; ++pass) {
        Fe_SetTextColour(pass == 0 ? kShadowColour : Fe_ColourOf(colour));
        const int32_t offset = pass == 0 ? 1 : 0;
        for (size_t i = 0; text[i]; ++i) {
            const char one[2] = {text[i], 0};
            Fe_DrawString(one, x + offset, y + int32_t(i) * pitch + offset);
        }
    }
}
