// The HUD's drawing: the art of the HUD archive and the race art (texture
// records, the glyph font, the background panels), the element layouts, and
// the 2D render nodes of numbers, labels, the rev bar, the mirror frame, the
// replay panel and the start lights. The nodes of a frame come from fixed
// rings, so drawing the HUD allocates nothing.
#pragma once

#include <cstdint>

#include "raceview.h"
#include "texture.h"

// HUD elements, by index into a layout.
enum : int32_t {
    kHudLapTime = 0,
    kHudLapCounter = 1,
    kHudPosition = 2,
    kHudGear = 3,
    kHudSpeed = 4,
    kHudMapWindow = 5,
    kHudTimeLabel = 7,
    kHudLapLabel = 8,
    kHudNeighbourName = 9,
    kHudBestLap = 11,
    kHudBestLabel = 12,
    kHudElements = 14,
};

// Layout tables: one screen, split screen player 0 and player 1.
enum : int32_t {
    kHudLayoutSingle = 0,
    kHudLayoutTop = 1,
    kHudLayoutBottom = 2,
    kHudLayouts = 3,
};

struct HudPoint {
    int32_t x, y;  // x below 0: the element is absent
};
extern HudPoint Hud_gLayouts[kHudLayouts][kHudElements];

inline constexpr int32_t kHudTextureRecords = 8;
// The HUD page: digits, the rev bar's pieces, lights, map markers and the
// replay panel; swapped with the pause art while the pause screen shows.
inline constexpr int32_t kHudPageRecord = 6;
inline constexpr int32_t kHudPageSide = 256;
inline constexpr int32_t kHudGlyphRecords = 100;
inline constexpr int32_t kHudRingNodes = 120;
inline constexpr int32_t kHudCarColours = 89;
inline constexpr int32_t kHudPanels = 10;

extern TextureRecord Hud_gTextures[kHudTextureRecords];
// The widest glyph: the cell of the immediate text.
extern int32_t Hud_gGlyphWidth;
// Opaque ARGB of each car colour, for the map markers.
extern uint32_t Hud_gCarColours[kHudCarColours];

// A rectangle of the HUD page.
struct HudRect {
    int16_t x, y, width, height;
};
// Digit sprites: speed (element 4), gear (element 3, gear codes 0..7), others.
extern const HudRect kHudSpeedDigits[10];
extern const HudRect kHudGearDigits[8];
extern const HudRect kHudDigits[10];
// The rev bar's four sprites, in drawing order, and where they go.
struct HudPlacedSprite {
    HudRect source;
    int16_t screenX, screenY;
};
extern const HudPlacedSprite kHudRevBarSprites[4];
// The start light and the map marker.
extern const HudRect kHudLightSprite;
extern const HudRect kHudMarkerSprite;
// The replay panel: 0 background, 1 and 2 the camera control's selection and
// pressed frames, 3 and 4 the other controls', 5 play, 6 leave (the third control),
// 8 the paused marker, 9 pause, 10..17 speeds, 18..26 cameras 1..9
// unselected and 27..35 selected, 36 the progress marker.
inline constexpr int32_t kHudReplaySprites = 37;
extern const HudPlacedSprite kHudReplaySprite[kHudReplaySprites];
// The panel members of the HUD archive: back0..2, top0..2, bottom0..2, mapbkg.
extern const char *const kHudPanelNames[kHudPanels];
inline constexpr int32_t kHudPanelMap = 9;

// A fixed ring of nodes with a wrapping index. A list being built takes at
// most the ring's size, so no node still linked into it is taken again.
template <class Node>
struct HudRing {
    Node nodes[kHudRingNodes];
    int32_t next = 0;
    int32_t taken = 0;
    // A cleared node with its op, or null when the ring is used up.
    Node *take(int32_t op) {
        if (taken >= kHudRingNodes)
            return nullptr;
        ++taken;
        Node *node = &nodes[next];
        next = next == kHudRingNodes - 1 ? 0 : next + 1;
        *node = Node{};
        reinterpret_cast<RenderNode *>(node)->op = op;
        return node;
    }
    void begin() { taken = 0; }
};

// Appends a node to a run.
void Hud_Append(RenderList &run, RenderNode *node);
// Ends a list: its tail's next becomes 0.
RenderList Hud_Terminated(RenderList list);

// Load and unload.
void Hud_OpenArchive();
void Hud_CloseArchive();
void Hud_LoadArt();
RenderList Hud_LoadPanel(const char *member);
// A panel from its member's bytes: our own nodes in a "facetlst" block,
// stopping at the member's end, at an op that panels do not hold and at a
// texture index outside the HUD's records. Empty when no node was read.
RenderList Hud_ParsePanel(const uint8_t *bytes, uint32_t size);
void Hud_FreeArt();
void Hud_InitLayout();
// The seven pairs of "hud0" into a table, y moved by yOffset; pairs the
// shape's rectangle does not hold leave their elements absent.
void Hud_ReadLayout(HudPoint (&table)[kHudElements], int32_t yOffset);
void Hud_ResetElements();
void Hud_RequestRefresh();
// The glyph record of a character code, null when it has none.
const TextureRecord *Hud_Glyph(uint8_t code);
// The panel lists as loaded (empty when missing).
RenderList Hud_Panel(int32_t index);

// Node rings. Hud_BeginRings starts the lists of a new HUD view.
void Hud_BeginRings();
RenderSpriteNode *Hud_AddSprite(int32_t op, const TextureRecord *texture, int32_t x, int32_t y, int32_t sourceX,
                                int32_t sourceY, int32_t width, int32_t height);
RenderFlatQuadNode *Hud_AddFlatQuad(const int32_t (&xy)[4][2], uint32_t argb);
RenderShadedQuadNode *Hud_AddShadedQuad(const int32_t (&xy)[4][2], const uint32_t (&argb)[4]);

// Characters.
// Whether a character of a value has a glyph, and its advance.
bool Hud_ValueGlyph(uint8_t c, int32_t element, int32_t player, int32_t *advance);
uint8_t Hud_LabelChar(uint8_t c);
bool Hud_IsBlank(const char *text);

// Builders.
RenderList Hud_BuildPanels();
RenderList Hud_GetBackPanel();
RenderList Hud_GetSplitPanels();
RenderList Hud_BuildValue(const char *text, int32_t player, int32_t element);
RenderList Hud_BuildLabel(const char *text, int32_t player, int32_t element);
RenderList Hud_BuildRevBar(int32_t player, int32_t rpm, int32_t rpmScale);
RenderList Hud_BuildMirrorFrame();
RenderList Hud_BuildReplayBase();
RenderList Hud_BuildReplayPanel();

// Immediate drawing.
void Hud_DrawText(const char *text, int32_t x, int32_t y);
void Hud_DrawGlyph(const TextureRecord *glyph, int32_t x, int32_t y);
void Hud_DrawStartLights(int32_t player);
void Hud_DrawLight(int32_t x, int32_t y, int32_t colour, int32_t half);
