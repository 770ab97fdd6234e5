// The HUD's art, layouts, node rings and builders.
#include "hud.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "builders.h"
#include "cario.h"
#include "color.h"
#include "dashhud.h"
#include "frontend/frontend.h"
#include "hudrace.h"
#include "hw3d.h"
#include "race/race.h"
#include "render.h"
#include "renderops.h"

// Loads the art a race's HUD is drawn with, works out where its elements sit on screen, and turns
// values and text into lists of render nodes. The textures, glyphs and layouts come from the race
// art, and the panels from the HUD archive, so both must be held when Hud_LoadArt runs. The list
// builders take nodes from three shared rings, except the replay panel, which writes to the view's
// node buffer. Hud_DrawText and Hud_DrawStartLights draw at once and return no list. An element
// with a negative x in its layout is not built.
HudPoint Hud_gLayouts[kHudLayouts][kHudElements];
TextureRecord Hud_gTextures[kHudTextureRecords];
// Width of the widest glyph loaded, and 0 without race art. Hud_DrawText uses it as a fixed cell
// width, so it must be set by loadGlyphs before any text is drawn.
int32_t Hud_gGlyphWidth = 0;
uint32_t Hud_gCarColours[kHudCarColours];

const HudRect kHudSpeedDigits[10] = {
    {43, 47, 30, 24},  {72, 47, 29, 24},  {101, 47, 30, 24}, {130, 47, 30, 24}, {160, 47, 30, 24},
    {189, 47, 30, 24}, {218, 47, 29, 24}, {73, 71, 29, 24},  {102, 71, 30, 24}, {131, 71, 30, 24},
};
// Rectangles for gears 0 to 7 only; digitRect gives null for 8 and 9 rather than reading past the
// end.
const HudRect kHudGearDigits[8] = {
    {87, 95, 14, 24},  {73, 95, 14, 24},  {160, 71, 14, 24}, {174, 71, 14, 24},
    {188, 71, 14, 24}, {202, 71, 14, 24}, {216, 71, 14, 24}, {230, 71, 14, 24},
};
const HudRect kHudDigits[10] = {
    {48, 21, 12, 26},  {60, 21, 12, 26},  {72, 21, 12, 26},  {84, 21, 12, 26},  {96, 21, 12, 26},
    {108, 21, 12, 26}, {120, 21, 12, 26}, {132, 21, 12, 26}, {144, 21, 12, 26}, {156, 21, 12, 26},
};
// The screen y values are relative to the top of the player's half; Hud_BuildRevBar adds 0 or 241
// to them.
const HudPlacedSprite kHudRevBarSprites[4] = {
    {{0, 53, 43, 26}, 10, 32},
    {{0, 79, 73, 24}, 32, 8},
    {{0, 103, 71, 12}, 105, 7},
    {{0, 115, 32, 32}, 3, 2},
};
// s 0.6211..0.8164 and t 0.5078..0.7031 of the page.
const HudRect kHudLightSprite = {159, 130, 50, 50};
const HudRect kHudMarkerSprite = {0, 44, 9, 9};

namespace {

// Symbols 16x16 in two rows, camera numbers 12x12 along the page's top.
constexpr int16_t kSymbolRow0 = 148, kSymbolRow1 = 164, kSymbolX = 36, kSymbol = 16;
constexpr int16_t kNumber = 12;
constexpr int16_t kPanelY = 437;
// Slots 0 to 6 lie on the first row and the rest on the second. Slot 8, for example, has x = 36 +
// 16 * (8 % 7) = 52 on the row at 164. On screen the symbol sits 8 pixels below the panel's top.
constexpr HudPlacedSprite symbol(int slot, int16_t screenX) {
    return {{static_cast<int16_t>(kSymbolX + kSymbol * (slot % 7)), slot < 7 ? kSymbolRow0 : kSymbolRow1, kSymbol,
             kSymbol},
            screenX,
            static_cast<int16_t>(kPanelY + 8)};
}
// The eighteen numbers are two runs of nine: indices 0 to 8 are the unselected camera numbers and
// 9 to 17 the selected ones. All share one screen position, as only one is shown at a time.
constexpr HudPlacedSprite cameraNumber(int index) {
    return {{static_cast<int16_t>(kNumber * index), 0, kNumber, kNumber}, 360, static_cast<int16_t>(kPanelY + 10)};
}

}  // namespace

// The replay code addresses this table by position, so entries must not be reordered: 0 is the
// background, 1 and 2 the wide frame raised and pressed, 3 and 4 the small frame raised and
// pressed, 5 to 17 the symbols, 18 to 35 the camera numbers and 36 the progress marker.
const HudPlacedSprite kHudReplaySprite[kHudReplaySprites] = {
    {{0, 216, 210, 40}, 216, kPanelY},
    {{0, 184, 57, 32}, 338, kPanelY},
    {{57, 184, 57, 32}, 338, kPanelY},
    {{114, 184, 32, 32}, 277, kPanelY},
    {{146, 184, 32, 32}, 277, kPanelY},
    symbol(0, 254),  // 5 play
    symbol(1, 316),  // 6 the third control: leave the replay
    symbol(2, 254),  // 7 not drawn
    symbol(3, 254),  // 8 paused marker
    symbol(4, 254),  // 9 pause
    symbol(5, 285),
    symbol(6, 285),
    symbol(7, 285),
    symbol(8, 285),  // 10..13 speeds
    symbol(9, 285),
    symbol(10, 285),
    symbol(11, 285),
    symbol(12, 285),  // 14..17
    cameraNumber(0),
    cameraNumber(1),
    cameraNumber(2),
    cameraNumber(3),
    cameraNumber(4),
    cameraNumber(5),
    cameraNumber(6),
    cameraNumber(7),
    cameraNumber(8),
    cameraNumber(9),
    cameraNumber(10),
    cameraNumber(11),
    cameraNumber(12),
    cameraNumber(13),
    cameraNumber(14),
    cameraNumber(15),
    cameraNumber(16),
    cameraNumber(17),
    {{216, 0, 6, 4}, 251, 470},
};

// The order is an index scheme: 0 to 2 are the full-screen backs, 3 to 5 the top half and 6 to 8
// the bottom half, each group indexed by the wrong-way state 0 to 2. Hud_GetBackPanel and
// Hud_GetSplitPanels compute these indices.
const char *const kHudPanelNames[kHudPanels] = {"back0.rlf", "back1.rlf",   "back2.rlf",   "top0.rlf",    "top1.rlf",
                                                "top2.rlf",  "bottom0.rlf", "bottom1.rlf", "bottom2.rlf", "mapbkg.rlf"};

namespace {

// These op numbers serve twice: they are the codes read from a panel member and the ops stored in
// the nodes built here.
constexpr int32_t kOpLine = 18;
constexpr int32_t kOpSprite = 20;
constexpr int32_t kOpSpriteTop = 21;
constexpr int32_t kOpFlatQuad = 29;
constexpr int32_t kOpTintedSprite = 30;
constexpr int32_t kOpShadedQuad = 33;
constexpr int32_t kOnceByte = 0;
constexpr int32_t kPlayer1Offset = 241;
constexpr int32_t kSplitBestOffset = -240;
constexpr int32_t kNoGlyphAdvance = 10;
constexpr int32_t kNameLimit = 98;
constexpr int32_t kLabelLimit = 640;
constexpr int32_t kTextLineStep = 15;
constexpr uint32_t kTextColour = 0xFFFFF7F7;
constexpr int32_t kLanguages = 6;
// Both ends are exclusive: the lights show from tick 289 to tick 543.
constexpr int32_t kLightFirstTick = 288;
constexpr int32_t kLightLastTick = 544;
constexpr int32_t kLightHalf = 32;
constexpr int32_t kLightY = 120;
constexpr int32_t kLightYBottom = 360;
constexpr int32_t kLightX[3] = {250, 320, 390};
constexpr uint32_t kLightColours[4] = {0xFFA42626, 0xFFE30000, 0xFFFFFF30, 0xFF00F70D};
constexpr int32_t kRevLevels = 15;
// Pixels the replay's progress marker travels, from its table position 251 up to 387.
constexpr int32_t kProgressSpan = 136;

// The element layout of the first two HUD-layout shapes and where their
// rectangle's pairs go.
constexpr int32_t kHud0Elements[7] = {kHudGear,     kHudSpeed,     kHudLapTime,   kHudLapLabel,
                                      kHudPosition, kHudTimeLabel, kHudLapCounter};

// The HUD archive while it is held.
struct Archive {
    // The base pointer is owned here and given back by Hud_CloseArchive; null means that no
    // archive is held.
    const uint8_t *base = nullptr;
    size_t size = 0;
};
Archive archive;

// The glyph font. The records point at header copies of their own, which
// stay valid whatever the texture module's header ring loads later.
struct GlyphFont {
    // Record number for each character code, or -1 for a code without a glyph. Before the first
    // load the table is all zeros rather than -1, which is why Hud_Glyph looks at count first.
    int16_t index[256];
    TextureRecord records[kHudGlyphRecords];
    ShapeHeader headers[kHudGlyphRecords];
    int32_t count = 0;
};
GlyphFont font;
ShapeHeader textureHeaders[kHudTextureRecords];

// Each list owns one memory block that holds all its nodes, and the head is the start of that
// block.
RenderList panels[kHudPanels];

HudRing<RenderSpriteNode> sprites;
HudRing<RenderFlatQuadNode> flatQuads;
HudRing<RenderShadedQuadNode> shadedQuads;

// The replay background is joined once after each reset of the elements.
bool replayBaseShown = false;

constexpr TextureRecord kEmptyRecord = {nullptr, {0, 1, 2, 3}, nullptr, 0};

bool splitScreen() { return Render_SplitScreen(); }

// In split screen the low bit of the player picks the half, which relies on the bottom layout's
// index following the top one's directly.
const HudPoint *layoutOf(int32_t player) {
    return Hud_gLayouts[splitScreen() ? kHudLayoutTop + (player & 1) : kHudLayoutSingle];
}

// Only wrong-way state 1 hides elements, and the range includes both ends. Values and labels pass
// different ranges, so the two builders hide different elements.
bool hiddenByWrongWay(int32_t player, int32_t element, int32_t first, int32_t last) {
    return DashHud_gState.wrongWay[player & 1] == 1 && element >= first && element <= last;
}

int32_t language() { return std::clamp(GameSetup_gData.language, 0, kLanguages - 1); }

// Where a rectangle attachment's values start in its header.
constexpr size_t kRectValues = 8;

// The race art while the race load holds it, when every chain of it lies
// inside it; the load takes the file as it is.
const ShapeFile *raceArt() {
    const ShapeFile *file = Texture_gRaceArt;
    return file && shapefilecheck(file, shapefilelength(file)) ? file : nullptr;
}

// A shape of the race art into a HUD record with the texture side forced.
void loadRecord(const char *name, int32_t side, TextureRecord *record, ShapeHeader *header) {
    *record = kEmptyRecord;
    // The record has already been emptied, so leaving early or failing to load gives a record
    // without a shape instead of a stale one.
    const ShapeFile *art = raceArt();
    if (!art)
        return;
    // The forced side is state of the texture module, not an argument of the load. It is put back
    // to 0 straight afterwards, or later loads of other textures would take this side too.
    Texture_SetForcedSide(side);
    Texture_Load(art, name, record);
    Texture_SetForcedSide(0);
    if (record->shape) {
        *header = *record->shape;
        record->shape = header;
    }
}

// Fills three records: 5, the page record and 7. The page comes in one variant per language;
// language() clamps its number to 0..5, which also keeps the name within its eight bytes.
void loadTextures() {
    char name[8];
    std::snprintf(name, sizeof name, "hd%da", 5);
    loadRecord(name, 64, &Hud_gTextures[5], &textureHeaders[5]);
    std::snprintf(name, sizeof name, "tpg%d", language());
    loadRecord(name, kHudPageSide, &Hud_gTextures[kHudPageRecord], &textureHeaders[kHudPageRecord]);
    std::snprintf(name, sizeof name, "hud%d", 7);
    loadRecord(name, 0, &Hud_gTextures[7], &textureHeaders[7]);
}

void buildCarColours() {
    for (int32_t i = 0; i < kHudCarColours; ++i) {
        int32_t h, s, v, threshold, r, g, b;
        Color_GetCarColour(i, &h, &s, &v, &threshold);
        // The brightness is capped at 180 before the conversion, so very bright car colours come
        // out darker here than their own value says.
        Color_HsvToRgb(h, s, std::min(v, 180), &r, &g, &b);
        // Clamping matters before packing: a component above 255 would spill into its neighbour,
        // and a negative one would set all the higher bits. Red 255, green 128 and blue 0 pack to
        // 0xFFFF8000.
        auto byte = [](int32_t c) { return static_cast<uint32_t>(std::clamp(c, 0, 255)); };
        Hud_gCarColours[i] = 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
    }
}

// The side a glyph's texture takes: the smallest that holds it, so the
// glyph keeps its pixels.
int32_t glyphSide(const ShapeHeader *shape) {
    // Doubles from 16 until both dimensions fit, stopping at the page side: a glyph of 12 x 26
    // gets 32.
    int32_t side = 16;
    while (side < kHudPageSide && (shape->width > side || shape->height > side))
        side *= 2;
    return side;
}

// Looks for shapes "f032" to "f255" and numbers those found in code order. All old entries are
// cleared first, so without race art the font is empty and Hud_Glyph gives null for every code.
void loadGlyphs() {
    std::fill(std::begin(font.index), std::end(font.index), int16_t{-1});
    font.count = 0;
    Hud_gGlyphWidth = 0;
    const ShapeFile *art = raceArt();
    if (!art)
        return;
    // The second condition stops the scan when the record table is full; higher codes then stay at
    // -1.
    for (int32_t code = 32; code < 256 && font.count < kHudGlyphRecords; ++code) {
        char name[8];
        std::snprintf(name, sizeof name, "f%03d", code);
        const ShapeHeader *shape = getshape(art, name);
        if (!shape)
            continue;
        const int32_t n = font.count++;
        loadRecord(name, glyphSide(shape), &font.records[n], &font.headers[n]);
        font.index[code] = static_cast<int16_t>(n);
        Hud_gGlyphWidth = std::max<int32_t>(Hud_gGlyphWidth, shape->width);
    }
}

// Freeing the head releases the whole panel, because Hud_ParsePanel puts all nodes in one block
// with the first at its start. The list is then emptied, so a second call does nothing.
void freePanel(RenderList &panel) {
    if (panel.head)
        freemem(panel.head);
    panel = {nullptr, nullptr};
}

// Panel nodes as the file holds them: their size there and ours in memory.
struct PanelOp {
    // The sizes on file follow from the fields. A sprite is an 8-byte header, six 32-bit numbers
    // and a texture index: 8 + 24 + 4 = 36, and a tinted one adds a colour for 40. A flat quad is
    // 8 + 32 + 4 = 44. The sizes in memory differ, so the two must never be mixed when stepping.
    int32_t op;
    uint32_t fileBytes;
    size_t nodeBytes;
};
constexpr PanelOp kPanelOps[] = {
    {kOpLine, 20, sizeof(RenderLineNode)},
    {kOpSprite, 36, sizeof(RenderSpriteNode)},
    {kOpFlatQuad, 44, sizeof(RenderFlatQuadNode)},
    {kOpTintedSprite, 40, sizeof(RenderTintedSpriteNode)},
    {kOpShadedQuad, 64, sizeof(RenderShadedQuadNode)},
};
constexpr size_t kNodeAlign = alignof(RenderSpriteNode);
// The first four of these eight bytes are not read; the op is in the second four.
constexpr uint32_t kPanelNodeHeader = 8;
// Offset of a sprite's texture, stored on file as an index into Hud_gTextures.
constexpr uint32_t kPanelTextureField = 32;

const PanelOp *panelOp(int32_t op) {
    for (const PanelOp &p : kPanelOps)
        if (p.op == op)
            return &p;
    return nullptr;
}

// Rounds up to a multiple of the node alignment, so nodes of different sizes can follow one
// another in one block. With an alignment of 8, 44 becomes 48.
size_t aligned(size_t n) { return (n + kNodeAlign - 1) / kNodeAlign * kNodeAlign; }

// The node at p, when it is one a panel holds and lies inside the member.
const PanelOp *panelNodeAt(const uint8_t *bytes, uint32_t size, uint32_t p) {
    // The subtraction cannot wrap: p starts at 0 and grows only by node sizes that were checked
    // here to fit, so it never passes size. Testing the remainder also avoids an overflow in p
    // plus a length.
    if (size - p < kPanelNodeHeader)
        return nullptr;
    const PanelOp *op = panelOp(loadles32(bytes + p + 4));
    if (!op || size - p < op->fileBytes)
        return nullptr;
    if (op->op == kOpSprite || op->op == kOpTintedSprite) {
        // Checked after the length, so the field is known to be inside the member, and before
        // readSprite turns the index into a pointer.
        const int32_t texture = loadles32(bytes + p + kPanelTextureField);
        if (texture < 0 || texture >= kHudTextureRecords)
            return nullptr;
    }
    return op;
}

void readXy(const uint8_t *at, int32_t (&xy)[4][2]) {
    for (int k = 0; k < 4; ++k) {
        xy[k][0] = loadles32(at + 8 * k);
        xy[k][1] = loadles32(at + 8 * k + 4);
    }
}

void readSprite(const uint8_t *at, RenderSpriteNode &n) {
    n.x = loadles32(at + 8);
    n.y = loadles32(at + 12);
    n.width = loadles32(at + 16);
    n.height = loadles32(at + 20);
    n.sourceX = loadles32(at + 24);
    n.sourceY = loadles32(at + 28);
    // The node keeps the address of the table entry, not a copy, so a panel draws with whatever
    // that record holds at the time.
    n.texture = &Hud_gTextures[loadles32(at + kPanelTextureField)];
}

// Builds the node in memory the caller supplies, with room for that op's node size and suitably
// aligned. The bytes must have passed panelNodeAt, since nothing is checked again here. The op
// field is left for the caller to set.
RenderNode *readPanelNode(const uint8_t *at, int32_t op, void *place) {
    switch (op) {
    case kOpLine: {
        auto *n = new (place) RenderLineNode{};
        n->x0 = loadles16(at + 8);
        n->y0 = loadles16(at + 10);
        n->x1 = loadles16(at + 12);
        n->y1 = loadles16(at + 14);
        n->alpha = at[16], n->red = at[17], n->green = at[18], n->blue = at[19];
        return &n->node;
    }
    case kOpSprite: {
        auto *n = new (place) RenderSpriteNode{};
        readSprite(at, *n);
        return &n->node;
    }
    case kOpFlatQuad: {
        auto *n = new (place) RenderFlatQuadNode{};
        readXy(at + 8, n->xy);
        n->alpha = at[40], n->red = at[41], n->green = at[42], n->blue = at[43];
        return &n->node;
    }
    case kOpTintedSprite: {
        auto *n = new (place) RenderTintedSpriteNode{};
        readSprite(at, n->sprite);
        n->colour = loadle32(at + 36);
        return &n->sprite.node;
    }
    // Only the shaded quad can arrive here, because panelNodeAt rejects any op outside kPanelOps.
    // An op added to that table needs a case of its own.
    default: {
        auto *n = new (place) RenderShadedQuadNode{};
        readXy(at + 8, n->xy);
        std::memcpy(n->colours, at + 40, sizeof n->colours);
        // The number is read as a little-endian integer first and its bits then copied into the
        // float, which keeps the value exact and avoids reading a float at an unaligned address.
        const uint32_t oow = loadle32(at + 56);
        std::memcpy(&n->oow, &oow, sizeof n->oow);
        return &n->node;
    }
    }
}

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The character must be a digit, as it indexes the tables directly; Hud_BuildValue tests that
// before calling.
const HudRect *digitRect(uint8_t c, int32_t element) {
    const int32_t d = c - '0';
    if (element == kHudSpeed)
        return &kHudSpeedDigits[d];
    if (element == kHudGear)
        return d < 8 ? &kHudGearDigits[d] : nullptr;
    return &kHudDigits[d];
}

// A glyph's metrics from its header copy.
struct GlyphMetrics {
    int32_t width, height, centreX, xPos, yPos;
};
// The record must carry a shape, because its header is read without a test.
GlyphMetrics metricsOf(const TextureRecord *g) {
    const ShapeHeader *h = g->shape;
    return {h->width, h->height, h->xcentre, shapeposx(h), shapeposy(h)};
}

// The width a character takes in a label. It has to match what Hud_BuildLabel moves by when it
// draws, centreX before the sprite and xPos after it, or centred names would sit off their middle.
int32_t labelAdvance(uint8_t c) {
    const TextureRecord *g = Hud_Glyph(Hud_LabelChar(c));
    if (!g)
        return kNoGlyphAdvance;
    const GlyphMetrics m = metricsOf(g);
    return m.centreX + m.xPos;
}

// The accented lower-case letters the glyph font has in upper case only.
uint8_t accentUpper(uint8_t c, bool ringedA) {
    // These letters lie 0x20 above their capitals, so 0xE1 becomes 0xC1. The ringed a is converted
    // only for immediate text; labels pass it through unchanged.
    switch (c) {
    case 0xE1:
    case 0xE4:
    case 0xE7:
    case 0xE9:
    case 0xED:
    case 0xF1:
    case 0xF3:
    case 0xF6:
    case 0xFA:
    case 0xFC: return static_cast<uint8_t>(c - 0x20);
    case 0xE5: return ringedA ? 0xC5 : c;
    default: return c;
    }
}

uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// The immediate text's character and its vertical nudge.
uint8_t textChar(uint8_t c, int32_t *nudge) {
    *nudge = 0;
    // The nudge is added to y, so a positive one lowers the character. Substitutes that return
    // directly skip the upper-case step below.
    switch (c) {
    // The apostrophe is the comma's glyph raised by four pixels.
    case '\'': *nudge = -4; return ',';
    case ',':
    case '.':
    case '1':
    case 'I':
    case 'i': *nudge = 1; break;
    case '-': *nudge = 2; break;
    case '=': *nudge = 3; break;
    case '_': *nudge = 6; break;
    case '|': *nudge = 1; return 'I';
    case '{':
    case '[': return '(';
    case '}':
    case ']': return ')';
    case '^':
    case '`': return 145;
    case 0xA1: return 0xAD;
    case 0xBF: return 0xA8;
    default: break;
    }
    return upper(accentUpper(c, true));
}

// Rev bar art: the base strokes, the lower run's step length, the rising
// run's pieces and their colours.
constexpr int32_t kLowerRun[kRevLevels] = {0, 1, 2, 3, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
// Only the amount above 5 matters in this table, and in the next one the amount above 14;
// risingSteps turns both into a number of steps.
constexpr int32_t kUpperRun[kRevLevels] = {6, 6, 6, 6, 7, 8, 9, 10, 11, 12, 13, 13, 13, 13, 13};
constexpr int32_t kTopRun[kRevLevels] = {14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 15, 16, 17, 18, 19};
constexpr uint32_t kRevGrey = 0xFF525552;
constexpr uint32_t kRevLower = 0xFFDEAE00;
constexpr uint32_t kRevSteps[9] = {0xFFDEAE00, 0xFFD1A200, 0xFFC59600, 0xFFC19104, 0xFFBD8C08,
                                   0xFFB9870C, 0xFFB58210, 0xFFC53D3A, 0xFF941010};
constexpr int32_t kRevBase = 30;  // the bar's lower edge below y0
constexpr int32_t kRevLeft = 36;
// Five steps of 12 from 36 end at 96, exactly where the rising pieces start.
constexpr int32_t kRevLowerStep = 12;
constexpr int32_t kRevLowerTop = 22;
constexpr int32_t kRevPieceLeft = 96;
constexpr int32_t kRevPieceWidth = 6;
constexpr int32_t kRevPieceTop = 21;  // the first piece's top; each next one rises a pixel
// The colours of the rising run's 13 pieces, left and right edge.
constexpr int kPieceColours[13][2] = {{0, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6},
                                      {6, 6}, {6, 7}, {7, 7}, {7, 8}, {8, 8}, {8, 8}};
// The pieces each step adds: step 1 the flat quad, steps 7 and 10 two.
constexpr int32_t kStepPieces[11] = {1, 1, 1, 1, 1, 1, 2, 1, 1, 2, 1};

// Corners run from the top left to the top right, bottom right and bottom left. Colours given per
// corner must follow the same order.
void rect(int32_t (&xy)[4][2], int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    std::memcpy(xy, corners, sizeof xy);
}

void addFlat(RenderList &run, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb) {
    int32_t xy[4][2];
    rect(xy, x0, y0, x1, y1);
    if (RenderFlatQuadNode *n = Hud_AddFlatQuad(xy, argb))
        Hud_Append(run, &n->node);
}

// How many of the rising run's steps hold at a level.
int32_t risingSteps(int32_t level) {
    // Counts seven steps from the first table and up to four from the second, which only counts
    // once all seven hold. Level 3 gives 0, level 4 gives 1, level 10 gives 7 and level 14 gives
    // 11.
    int32_t steps = 0;
    for (int32_t k = 1; k <= 7 && kUpperRun[level] > 5 + k; ++k)
        steps = k;
    for (int32_t k = 8; steps == k - 1 && k <= 11 && kTopRun[level] > 7 + k; ++k)
        steps = k;
    return steps;
}

// Piece 0 covers x 96 to 102 with its top at y0 + 21; piece 12 covers 168 to 174 with its top at
// y0 + 9. All end at the same lower edge, which forms the staircase under the slanted grey line.
void addPiece(RenderList &flat, RenderList &shaded, int32_t piece, int32_t y0) {
    const int32_t x0 = kRevPieceLeft + kRevPieceWidth * piece, x1 = x0 + kRevPieceWidth;
    const int32_t top = y0 + kRevPieceTop - piece, bottom = y0 + kRevBase;
    const uint32_t left = kRevSteps[kPieceColours[piece][0]], right = kRevSteps[kPieceColours[piece][1]];
    if (piece == 0) {
        addFlat(flat, x0, top, x1, bottom, left);
        return;
    }
    int32_t xy[4][2];
    rect(xy, x0, top, x1, bottom);
    // Left colour on the two left corners and right colour on the two right ones, in the corner
    // order of rect.
    const uint32_t colours[4] = {left, right, right, left};
    if (RenderShadedQuadNode *n = Hud_AddShadedQuad(xy, colours))
        Hud_Append(shaded, &n->node);
}

void addPageSprite(RenderList &run, int32_t op, const HudRect &source, int32_t x, int32_t y) {
    if (RenderSpriteNode *n =
            Hud_AddSprite(op, &Hud_gTextures[kHudPageRecord], x, y, source.x, source.y, source.width, source.height))
        Hud_Append(run, &n->node);
}

// A replay sprite from the frame's render buffer; dropped when it is full.
void addReplaySprite(int32_t sprite, int32_t dx, int32_t dy, int32_t op) {
    void *p = nullptr;
    if (!RaceView_AppendNode(&p, static_cast<int32_t>(sizeof(RenderSpriteNode))))
        return;
    // The buffer hands over a node that is already linked. Constructing the sprite clears that
    // link, so it is saved here and put back below; without this the list would break at this
    // node.
    RenderNode *next = static_cast<RenderNode *>(p)->next;
    auto *n = new (p) RenderSpriteNode{};
    n->node.next = next;
    n->node.op = op;
    const HudPlacedSprite &s = kHudReplaySprite[sprite];
    n->x = s.screenX + dx;
    n->y = s.screenY + dy;
    n->width = s.source.width;
    n->height = s.source.height;
    n->sourceX = s.source.x;
    n->sourceY = s.source.y;
    n->texture = &Hud_gTextures[kHudPageRecord];
}

// Speed symbols selected and unselected for speeds 0..3.
constexpr int32_t kSpeedSelected[4] = {13, 11, 15, 17};
constexpr int32_t kSpeedUnselected[4] = {12, 10, 14, 16};
// Offsets of the first three controls' frames from the middle one. Frames are 32 wide and symbols
// 16, so a frame at 277 - 31 = 246 centres the symbol at 254.
constexpr int32_t kControlOffset[3] = {-31, 0, 31};
constexpr int32_t kCameraUnselected = 18;
constexpr int32_t kCameraSelected = 27;

// Controls 0 to 3 are pause, speed, leave and camera. One that is not selected shows at most a
// plain symbol: the first only while paused, the third not at all. The selected one gets a frame
// and then its symbol.
void replayControl(int32_t c, const HudReplayControls &r) {
    const int32_t speed = std::clamp(r.speed, 0, 3), camera = std::clamp(r.camera, 0, 8);
    if (c != r.selected) {
        if (c == 0 && r.paused)
            addReplaySprite(8, 0, 0, kOpSprite);
        else if (c == 1)
            addReplaySprite(kSpeedUnselected[speed], 0, 0, kOpSprite);
        else if (c == 3)
            addReplaySprite(kCameraUnselected + camera, 0, 0, kOpSprite);
        return;
    }
    const int32_t frame = c == 3 ? (r.pressed ? 2 : 1) : (r.pressed ? 4 : 3);
    // The offset table has three entries, so the camera control must take the 0 branch; its wide
    // frame is already placed in the sprite table.
    addReplaySprite(frame, c < 3 ? kControlOffset[c] : 0, 0, kOpSprite);
    const int32_t symbolSprite = c == 0   ? (r.paused ? 9 : 5)
                                 : c == 1 ? kSpeedSelected[speed]
                                 : c == 2 ? 6
                                          : kCameraSelected + camera;
    // A pressed control's symbol moves one pixel right and down along with the pressed frame.
    const int32_t nudge = r.pressed ? 1 : 0;
    addReplaySprite(symbolSprite, nudge, nudge, kOpSprite);
}

}  // namespace

void Hud_Append(RenderList &run, RenderNode *node) { run = RaceView_JoinLists(run, RaceView_SingleList(node)); }

// An empty list has no tail to write to, hence the test on the head.
RenderList Hud_Terminated(RenderList list) {
    if (list.head)
        list.tail->next = nullptr;
    return list;
}

void Hud_OpenArchive() {
    // Releases an archive still held, so opening twice does not lose the first block.
    Hud_CloseArchive();
    char path[260];
    std::snprintf(path, sizeof path, "%shuddata.viv", InstallText_Line(kInstallHudFolder));
    DEBUG_SOURCE();
    MemBlock *block = loadfileblock(path, 0);
    // Without the file the archive stays empty, and Hud_LoadPanel then returns empty panels.
    if (!block)
        return;
    archive.base = static_cast<const uint8_t *>(block->data);
    archive.size = static_cast<size_t>(block->requested);
}

// Panels loaded earlier stay usable afterwards, because their nodes were built in blocks of their
// own and do not point into the archive.
void Hud_CloseArchive() {
    if (archive.base)
        freemem(const_cast<uint8_t *>(archive.base));
    archive = {};
}

// The textures are loaded before the panels, though panel nodes only refer to records by address.
// Old panels are freed on the way, so repeated calls do not pile up blocks.
void Hud_LoadArt() {
    Hud_ResetElements();
    loadTextures();
    buildCarColours();
    loadGlyphs();
    for (int32_t i = 0; i < kHudPanels; ++i) {
        freePanel(panels[i]);
        panels[i] = Hud_LoadPanel(kHudPanelNames[i]);
    }
}

RenderList Hud_LoadPanel(const char *member) {
    if (!archive.base)
        return {nullptr, nullptr};
    uint32_t size = 0;
    const uint8_t *data = archivememberat(archive.base, archive.size, member, &size);
    if (!data)
        return {nullptr, nullptr};
    return Hud_ParsePanel(data, size);
}

// Works in two passes over the same bytes: the first adds up the memory needed, the second builds
// the nodes. Both stop at the first node panelNodeAt refuses, so they agree on the count, and
// whatever follows such a node is ignored.
RenderList Hud_ParsePanel(const uint8_t *bytes, uint32_t size) {
    RenderList list = {nullptr, nullptr};
    if (!bytes)
        return list;
    size_t total = 0;
    for (uint32_t p = 0; const PanelOp *op = panelNodeAt(bytes, size, p); p += op->fileBytes)
        total += aligned(op->nodeBytes);
    // The allocator takes a signed 32-bit size, so a larger total must be turned away before the
    // cast.
    if (total == 0 || total > INT32_MAX)
        return list;
    Debug_gSourceFile = "hud";
    Debug_gSourceLine = __LINE__;
    auto *block = static_cast<uint8_t *>(allocmem("facetlst", static_cast<int32_t>(total), 0));
    if (!block)
        return list;
    size_t at = 0;
    for (uint32_t p = 0; const PanelOp *op = panelNodeAt(bytes, size, p); p += op->fileBytes) {
        RenderNode *node = readPanelNode(bytes + p, op->op, block + at);
        // Set here for all node types, since construction left it cleared.
        node->op = op->op;
        Hud_Append(list, node);
        at += aligned(op->nodeBytes);
    }
    return Hud_Terminated(list);
}

// Frees only the panel blocks; the glyph and texture records are left as they are.
void Hud_FreeArt() {
    for (RenderList &panel : panels)
        freePanel(panel);
}

RenderList Hud_Panel(int32_t index) {
    if (index < 0 || index >= kHudPanels)
        return {nullptr, nullptr};
    return panels[index];
}

const TextureRecord *Hud_Glyph(uint8_t code) {
    // An empty font is caught before the index table is trusted, as the table starts out as zeros
    // and would name record 0.
    const int32_t n = font.count ? font.index[code] : -1;
    return n >= 0 ? &font.records[n] : nullptr;
}

namespace {

// Where the bytes that follow a header at offset from end: at the next
// header of any chain, else at the file's end.
size_t bytesEnd(const ShapeFile *file, size_t from, size_t length) {
    // Walks the chain of every shape and keeps the smallest header offset beyond from. With
    // headers at 60, 100 and 180 in a file of 400 bytes, from = 100 gives 180 and from = 180 gives
    // 400.
    const auto *base = reinterpret_cast<const uint8_t *>(file);
    size_t end = length;
    for (int32_t i = 0; i < shapecount(file); ++i)
        for (const ShapeHeader *h = shapebyindex(file, i); h;
             h = shapenext(h)
                     ? reinterpret_cast<const ShapeHeader *>(reinterpret_cast<const uint8_t *>(h) + shapenext(h))
                     : nullptr) {
            const auto at = static_cast<size_t>(reinterpret_cast<const uint8_t *>(h) - base);
            if (at > from && at < end)
                end = at;
        }
    return end;
}

// The 32-bit values of a layout shape's rectangle, as many as its bytes
// hold up to max; the shape's packed position with them.
int32_t layoutValues(const char *name, int32_t *values, int32_t max, int32_t *px, int32_t *py) {
    const ShapeFile *file = raceArt();
    const ShapeHeader *shape = file ? getshape(file, name) : nullptr;
    const uint8_t *rect = shape ? findshaperect(shape) : nullptr;
    // On a return of 0 the position outputs are not written, so callers must test the count or set
    // them beforehand.
    if (!rect)
        return 0;
    *px = shapeposx(shape);
    *py = shapeposy(shape);
    const auto *base = reinterpret_cast<const uint8_t *>(file);
    const auto at = static_cast<size_t>(rect - base);
    // The search starts at the attachment's own header, 8 bytes before its values. Only offsets
    // strictly beyond it count, so that header is not taken for the end.
    const size_t end = bytesEnd(file, at - kRectValues, shapefilelength(file));
    // Incomplete trailing bytes are dropped: 30 bytes give 7 values.
    const auto count = static_cast<int32_t>(std::min<size_t>((end - at) / 4, static_cast<size_t>(max)));
    for (int32_t i = 0; i < count; ++i)
        values[i] = loadles32(rect + 4 * i);
    return count;
}

}  // namespace

void Hud_ReadLayout(HudPoint (&table)[kHudElements], int32_t yOffset) {
    int32_t v[14], px = 0, py = 0;
    const int32_t count = layoutValues("hud0", v, 14, &px, &py);
    for (int32_t j = 0; j < 7; ++j) {
        const int32_t e = kHud0Elements[j];
        // A pair is used only when both its numbers were read; the rest of v is uninitialised.
        // With 7 values, pairs 0 to 2 are placed and pair 3, which needs value 7, becomes {-1, 0}:
        // not shown.
        table[e] = 2 * j + 1 < count ? HudPoint{v[2 * j] + px, v[2 * j + 1] + py + yOffset} : HudPoint{-1, 0};
    }
}

// Marks all elements as not placed first, so whatever the art does not supply stays hidden. The
// race art must be held at this point.
void Hud_InitLayout() {
    for (auto &table : Hud_gLayouts)
        std::fill(std::begin(table), std::end(table), HudPoint{-1, 0});
    HudPoint(&single)[kHudElements] = Hud_gLayouts[kHudLayoutSingle];
    HudPoint(&top)[kHudElements] = Hud_gLayouts[kHudLayoutTop];
    HudPoint(&bottom)[kHudElements] = Hud_gLayouts[kHudLayoutBottom];
    Hud_ReadLayout(single, 0);
    Hud_ReadLayout(top, 0);
    Hud_ReadLayout(bottom, kPlayer1Offset);
    single[kHudMapWindow] = {532, 318};
    top[kHudMapWindow] = {0, 69};
    bottom[kHudMapWindow] = {0, 309};
    int32_t v[4], px = 0, py = 0;
    if (layoutValues("hud2", v, 4, &px, &py) == 4) {
        const HudPoint label = {v[0] + px, v[1] + py}, best = {v[2] + px, v[3] + py};
        // Both points are the shape's own position plus an offset. The bottom half shares the
        // full-screen place, and the top half takes it 240 pixels higher.
        single[kHudBestLabel] = bottom[kHudBestLabel] = label;
        single[kHudBestLap] = bottom[kHudBestLap] = best;
        top[kHudBestLabel] = {label.x, label.y + kSplitBestOffset};
        top[kHudBestLap] = {best.x, best.y + kSplitBestOffset};
    }
    // Only the full-screen layout gets this element; in split screen it stays at x = -1 and is not
    // built.
    if (layoutValues("hud3", v, 2, &px, &py) == 2)
        single[kHudNeighbourName] = {v[0] + px, v[1] + py};
    replayBaseShown = false;
}

void Hud_ResetElements() { replayBaseShown = false; }

void Hud_RequestRefresh() { Render_MarkViewsChanged(); }

// The three rings are started together because one element can draw on all of them, as the rev bar
// does.
void Hud_BeginRings() {
    sprites.begin();
    flatQuads.begin();
    shadedQuads.begin();
}

// Fills in a node but links it nowhere; the caller appends it. Null means that the ring had none
// to give, and callers then leave the sprite out.
RenderSpriteNode *Hud_AddSprite(int32_t op, const TextureRecord *texture, int32_t x, int32_t y, int32_t sourceX,
                                int32_t sourceY, int32_t width, int32_t height) {
    RenderSpriteNode *n = sprites.take(op);
    if (!n)
        return nullptr;
    n->x = x;
    n->y = y;
    n->width = width;
    n->height = height;
    n->sourceX = sourceX;
    n->sourceY = sourceY;
    n->texture = texture;
    return n;
}

RenderFlatQuadNode *Hud_AddFlatQuad(const int32_t (&xy)[4][2], uint32_t argb) {
    RenderFlatQuadNode *n = flatQuads.take(kOpFlatQuad);
    if (!n)
        return nullptr;
    std::memcpy(n->xy, xy, sizeof n->xy);
    // The colour is packed with alpha highest: 0xFFDEAE00 gives alpha 0xFF, red 0xDE, green 0xAE
    // and blue 0.
    n->alpha = static_cast<uint8_t>(argb >> 24);
    n->red = static_cast<uint8_t>(argb >> 16);
    n->green = static_cast<uint8_t>(argb >> 8);
    n->blue = static_cast<uint8_t>(argb);
    return n;
}

RenderShadedQuadNode *Hud_AddShadedQuad(const int32_t (&xy)[4][2], const uint32_t (&argb)[4]) {
    RenderShadedQuadNode *n = shadedQuads.take(kOpShadedQuad);
    if (!n)
        return nullptr;
    std::memcpy(n->xy, xy, sizeof n->xy);
    for (int k = 0; k < 4; ++k) {
        n->colours[k][0] = static_cast<uint8_t>(argb[k] >> 24);
        n->colours[k][1] = static_cast<uint8_t>(argb[k] >> 16);
        n->colours[k][2] = static_cast<uint8_t>(argb[k] >> 8);
        n->colours[k][3] = static_cast<uint8_t>(argb[k]);
    }
    n->oow = 1.0f;
    return n;
}

// Returns whether the character is to be drawn and, separately, how far to move for it. Separators
// make room without being drawn.
bool Hud_ValueGlyph(uint8_t c, int32_t element, int32_t, int32_t *advance) {
    *advance = 0;
    // These three characters lie below '-' in the character set, so they must be replaced before
    // the range test or they would take no room at all. A space thus becomes as wide as a digit,
    // 12.
    if (c == ' ')
        c = '-';
    else if (c == ',')
        c = '.';
    else if (c == '\'')
        c = ';';
    if (c < '-' || c > ';')
        return false;
    // Speed and gear digits are large and all advance by 29, whatever the character.
    if (element == kHudSpeed || element == kHudGear) {
        *advance = 29;
        return element == kHudGear || isDigit(c);
    }
    switch (c) {
    case '-': *advance = 12; break;
    case '/': *advance = 9; break;
    case '.':
    case ':':
    case ';': *advance = 5; break;
    default: *advance = 12; break;
    }
    return isDigit(c);
}

uint8_t Hud_LabelChar(uint8_t c) {
    switch (c) {
    case '`':
    case '^': return 145;
    case '[':
    case '{': return '(';
    case ']':
    case '}': return ')';
    case '|': return 'I';
    default: return upper(accentUpper(c, false));
    }
}

// Null and empty text count as blank too, so Hud_BuildLabel can call strlen after this test.
bool Hud_IsBlank(const char *text) {
    if (!text)
        return true;
    for (; *text; ++text)
        if (*text != ' ')
            return false;
    return true;
}

RenderList Hud_BuildValue(const char *text, int32_t player, int32_t element) {
    RenderList run = {nullptr, nullptr};
    // The best lap is drawn with the font's glyphs rather than the page's digits, so it takes the
    // label path.
    if (element == kHudBestLap)
        return Hud_BuildLabel(text, player, element);
    if (!text || element < 0 || element >= kHudElements || hiddenByWrongWay(player, element, 0, 2))
        return run;
    const HudPoint at = layoutOf(player)[element];
    if (at.x < 0)
        return run;
    // The layout's x is the left edge of the last character, and the text grows leftwards from it.
    // A lap time "1:23" at x = 100 puts 3 at 100, 2 at 88 and, after 12 for the 2 and 5 for the
    // colon, 1 at 71.
    int32_t x = at.x;
    for (auto i = static_cast<int32_t>(std::strlen(text)) - 1; i >= 0; --i) {
        const auto c = static_cast<uint8_t>(text[i]);
        // Two apostrophes in a row count as one separator: the index skips the first, so only one
        // advance of 5 is taken.
        if (c == '\'' && i > 0 && text[i - 1] == '\'')
            --i;
        int32_t advance = 0;
        const bool glyph = Hud_ValueGlyph(c, element, player, &advance);
        const HudRect *digit = glyph && isDigit(c) ? digitRect(c, element) : nullptr;
        if (digit)
            addPageSprite(run, kOpSprite, *digit, x, at.y);
        x -= advance;
    }
    return run;
}

RenderList Hud_BuildLabel(const char *text, int32_t player, int32_t element) {
    RenderList run = {nullptr, nullptr};
    if (element < 0 || element >= kHudElements || hiddenByWrongWay(player, element, kHudTimeLabel, kHudLapLabel) ||
        Hud_IsBlank(text))
        return run;
    const HudPoint at = layoutOf(player)[element];
    if (at.x < 0)
        return run;
    auto count = static_cast<int32_t>(std::strlen(text));
    int32_t x = at.x;
    // Elements from the neighbour's name on are centred on x; the others end at x. The text is cut
    // before the character that would reach the limit. With advances of 10 and a limit of 98, nine
    // characters fit, the width is 90 and drawing starts at x + 45.
    if (element >= kHudNeighbourName) {
        const int32_t limit = element == kHudNeighbourName ? kNameLimit : kLabelLimit;
        int32_t width = 0, counted = 0;
        for (; counted < count; ++counted) {
            const int32_t advance = labelAdvance(static_cast<uint8_t>(text[counted]));
            width += advance;
            if (width >= limit) {
                width -= advance;
                break;
            }
        }
        count = counted;
        x = at.x + width / 2;
    }
    // Goes from the last character to the first, as x is the right end of the text in both cases.
    // Characters without a glyph, such as a space the font lacks, just move 10 pixels.
    for (int32_t i = count - 1; i >= 0; --i) {
        const TextureRecord *g = Hud_Glyph(Hud_LabelChar(static_cast<uint8_t>(text[i])));
        if (!g) {
            x -= kNoGlyphAdvance;
            continue;
        }
        const GlyphMetrics m = metricsOf(g);
        x -= m.centreX;
        if (RenderSpriteNode *n = Hud_AddSprite(kOpSpriteTop, g, x, at.y + m.yPos, 0, 0, m.width, m.height))
            Hud_Append(run, &n->node);
        x -= m.xPos;
    }
    return run;
}

// The scale runs from 0 to 14, worked out in 64 bits and clamped at both ends. At 6000 of 8000 the
// level is 14 * 6000 / 8000 = 10: the lower run is full and seven rising steps add eight pieces.
RenderList Hud_BuildRevBar(int32_t player, int32_t rpm, int32_t rpmScale) {
    const int32_t y0 = splitScreen() && (player & 1) ? kPlayer1Offset : 0;
    // A car without a rev range shows an empty bar.
    const int32_t level =
        rpmScale > 0 ? static_cast<int32_t>(std::clamp<int64_t>(int64_t{14} * rpm / rpmScale, 0, kRevLevels - 1)) : 0;
    RenderList shaded = {nullptr, nullptr}, flat = {nullptr, nullptr}, top = {nullptr, nullptr};
    addFlat(flat, kRevLeft - 2, y0 + kRevBase, kRevPieceLeft + 13 * kRevPieceWidth, y0 + kRevBase + 2, kRevGrey);
    addFlat(flat, kRevLeft - 2, y0 + kRevLowerTop - 2, kRevLeft, y0 + kRevBase, kRevGrey);
    {
        // The rising edge over the pieces, two pixels thick.
        const int32_t x1 = kRevPieceLeft + 13 * kRevPieceWidth, rise = y0 + kRevPieceTop - 13;
        // A slanted quad: its lower side falls from y0 + 8 on the right to y0 + 21 on the left,
        // following the tops of the 13 pieces.
        const int32_t edge[4][2] = {{kRevPieceLeft, y0 + kRevPieceTop - 2},
                                    {x1, rise - 2},
                                    {x1, rise},
                                    {kRevPieceLeft, y0 + kRevPieceTop}};
        if (RenderFlatQuadNode *n = Hud_AddFlatQuad(edge, kRevGrey))
            Hud_Append(flat, &n->node);
    }
    // Level 0 has no lower run, and skipping it avoids taking a node for a quad of no width.
    if (kLowerRun[level])
        addFlat(flat, kRevLeft, y0 + kRevLowerTop, kRevLeft + kRevLowerStep * kLowerRun[level], y0 + kRevBase,
                kRevLower);
    int32_t piece = 0;
    // The piece number runs on across the steps, so the step with two pieces places them side by
    // side.
    for (int32_t step = 1; step <= risingSteps(level); ++step)
        for (int32_t k = 0; k < kStepPieces[step - 1]; ++k)
            addPiece(flat, shaded, piece++, y0);
    for (const HudPlacedSprite &s : kHudRevBarSprites)
        addPageSprite(top, kOpSprite, s.source, s.screenX, y0 + s.screenY);
    // The runs are collected apart and joined here, so nodes of the same op follow one another,
    // with the page's sprites last.
    return RaceView_JoinLists(RaceView_JoinLists(shaded, flat), top);
}

RenderList Hud_BuildMirrorFrame() {
    // The inset fills 486..636 x 40..110; the frame's outer edges end at
    // 640 and 114, its inner bevel lies over the picture's border.
    constexpr uint32_t kOuter = 0xFF101010, kDark = 0xFF2F2F2F, kLight = 0xFF707070;
    RenderList run = {nullptr, nullptr};
    addFlat(run, 486, 40, 640, 42, kOuter);  // top
    addFlat(run, 638, 40, 640, 114, kOuter);  // right
    addFlat(run, 486, 112, 640, 114, kOuter);  // bottom
    addFlat(run, 486, 40, 488, 114, kOuter);  // left
    addFlat(run, 488, 42, 638, 44, kDark);  // inner top
    addFlat(run, 636, 42, 638, 112, kDark);  // inner right
    addFlat(run, 488, 110, 638, 112, kLight);  // inner bottom
    addFlat(run, 488, 42, 490, 112, kLight);  // inner left
    return run;
}

RenderList Hud_BuildReplayBase() {
    RenderList run = {nullptr, nullptr};
    const HudPlacedSprite &s = kHudReplaySprite[0];
    addPageSprite(run, kOpSpriteTop, s.source, s.screenX, s.screenY);
    return run;
}

RenderList Hud_BuildReplayPanel() {
    HudReplayControls r{};
    Hud_gRace.replayControls(&r);
    // The sprites go into the view's shared node buffer, so it is reset before the first one and
    // the finished list taken after the last. Nothing else may use the buffer in between.
    RaceView_ResetNodeList();
    addReplaySprite(0, 0, 0, kOpSpriteTop);
    for (int32_t c = 0; c < 4; ++c)
        replayControl(c, r);
    // The test also guards the division. At tick 500 of 1000 the marker moves 500 * 136 / 1000 =
    // 68 pixels, to x = 319. The product is taken in 64 bits, and the result stops at 136 past the
    // end.
    if (r.length > 0) {
        const int64_t along =
            std::min<int64_t>(int64_t{std::max(Sim_gTick, 0)} * kProgressSpan / r.length, kProgressSpan);
        addReplaySprite(36, static_cast<int32_t>(along), 0, kOpSprite);
    }
    return RaceView_TakeNodeList();
}

RenderList Hud_GetBackPanel() { return panels[std::clamp(DashHud_gState.wrongWay[0], 0, 2)]; }

// Each player's panel is chosen by that player's own wrong-way state: state 1 for the second
// player gives index 7, "bottom1.rlf". A player whose panel is off adds nothing.
RenderList Hud_GetSplitPanels() {
    const DashHudState &s = DashHud_gState;
    RenderList list = {nullptr, nullptr};
    if (s.panelOn[0])
        list = panels[3 + std::clamp(s.wrongWay[0], 0, 2)];
    if (s.panelOn[1])
        list = RaceView_JoinLists(list, panels[6 + std::clamp(s.wrongWay[1], 0, 2)]);
    return list;
}

RenderList Hud_BuildPanels() {
    const DashHudState &s = DashHud_gState;
    // Must come before the tests below. The reference s is to the live state, so they see what
    // this update leaves there.
    DashHud_Update(0);
    RenderList list = CarIO_OnceNode(kOnceByte);
    // The flag is set in the same step, so the background is added once and then not again until
    // Hud_ResetElements or Hud_InitLayout clears it.
    if (!replayBaseShown && Hud_gRace.replayState() >= 2) {
        replayBaseShown = true;
        list = RaceView_JoinLists(list, Hud_BuildReplayBase());
    }
    if (s.mirrorOn && RaceView_gBuilders.isPlayerView(0))
        list = RaceView_JoinLists(list, Hud_BuildMirrorFrame());
    if (s.panelOn[0] || s.panelOn[1]) {
        list = RaceView_JoinLists(list, splitScreen() ? Hud_GetSplitPanels() : Hud_GetBackPanel());
        list = RaceView_JoinLists(list, DashHud_BuildPanelText());
    }
    return list;
}

void Hud_DrawGlyph(const TextureRecord *glyph, int32_t x, int32_t y) {
    const GlyphMetrics m = metricsOf(glyph);
    // The node is a local one handed directly to the draw routine, so immediate text takes nothing
    // from the rings. Source x and y stay 0, as a glyph has a texture to itself.
    RenderTintedSpriteNode n{};
    n.sprite.node.op = kOpTintedSprite;
    n.sprite.x = x;
    n.sprite.y = y;
    n.sprite.width = m.width;
    n.sprite.height = m.height;
    n.sprite.texture = glyph;
    n.colour = kTextColour;
    RenderOp_TintedSprite2D(&n.sprite.node);
}

// Gives each character the same cell, the widest glyph's width, and centres it there. A line feed
// returns x to the start and moves down 15 pixels.
void Hud_DrawText(const char *text, int32_t x, int32_t y) {
    if (!text)
        return;
    const int32_t cell = Hud_gGlyphWidth, startX = x;
    int32_t line = 0;
    for (; *text; ++text) {
        auto c = static_cast<uint8_t>(*text);
        if (c == '\n') {
            x = startX;
            line += kTextLineStep;
            c = ' ';
        }
        int32_t nudge = 0;
        const TextureRecord *g = Hud_Glyph(textChar(c, &nudge));
        if (!g) {
            x += cell;
            continue;
        }
        const GlyphMetrics m = metricsOf(g);
        // The spare width is split in two, with the odd pixel on the right, so the moves add up to
        // exactly one cell: for a cell of 15 and a glyph of 10, 2 + 10 + 3.
        x += (cell - m.width) / 2;
        Hud_DrawGlyph(g, x, y + line + nudge + m.yPos);
        x += m.width + (cell - m.width + 1) / 2;
    }
}

void Hud_DrawLight(int32_t x, int32_t y, int32_t colour, int32_t half) {
    // The light's rectangle on a page of 256: 159 / 256 = 0.6211 and 209 / 256 = 0.8164 across,
    // 130 / 256 = 0.5078 and 180 / 256 = 0.7031 down. They must change along with kHudLightSprite.
    const float s0 = 0.6211f, s1 = 0.8164f, t0 = 0.5078f, t1 = 0.7031f;
    const uint32_t argb = kLightColours[std::clamp(colour, 0, 3)];
    const auto alpha = static_cast<uint8_t>(argb >> 24), red = static_cast<uint8_t>(argb >> 16),
               green = static_cast<uint8_t>(argb >> 8), blue = static_cast<uint8_t>(argb);
    auto vertex = [&](int32_t vx, int32_t vy, float s, float t) {
        return Hw3dVertex{
            static_cast<float>(vx), static_cast<float>(vy), 0.0f, 0.99998f, blue, green, red, alpha, 0, s, t};
    };
    const Hw3dVertex a = vertex(x - half, y - half, s0, t0), b = vertex(x + half, y - half, s1, t0),
                     c = vertex(x + half, y + half, s1, t1), d = vertex(x - half, y + half, s0, t1);
    // The quad itself names no texture, so the page has to be selected before it is drawn.
    Render_SelectTexture(Hud_gTextures[kHudPageRecord].texture);
    hw3ddrawquad(&a, &b, &c, &d);
}

void Hud_DrawStartLights(int32_t player) {
    const int32_t t = Sim_gTick;
    const int32_t colour = Hud_gRace.countdownStep();
    // A negative step means that there is no light to show, and it must be caught here because
    // Hud_DrawLight would clamp it to colour 0.
    if (t <= kLightFirstTick || t >= kLightLastTick || colour < 0)
        return;
    const int32_t y = splitScreen() && (player & 1) ? kLightYBottom : kLightY;
    // All three lights show the same colour. Each is 64 pixels wide and they stand 70 apart, which
    // leaves gaps of 6.
    for (int32_t x : kLightX)
        Hud_DrawLight(x, y, colour, kLightHalf);
}
