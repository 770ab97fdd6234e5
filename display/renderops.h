// The render-operation handlers: each render node is drawn by the handler
// its operation code selects in the 34-slot table.
#pragma once

#include <cstdint>

struct Hw3dTexture;
struct RenderNode;

using RenderOpHandler = void (*)(RenderNode *node);
inline constexpr int32_t kRenderOpCount = 34;

// Filled by RaceView_InstallOps; slots 8 to 11 may be replaced while a list
// runs and are put back at the start of every run and by op 25.
extern RenderOpHandler RenderOpTable[kRenderOpCount];

// The texture handlers selected last (0 untextured); selections of the
// texture already current are skipped.
extern Hw3dTexture *Render_gCurrentTexture;
// The palette table op 26 downloaded last.
extern const uint8_t *Render_gLastPalette;
// The byte of the last op 23.
extern uint8_t Render_gLayer;

// Selects a texture for drawing (0: untextured) unless it is current.
void Render_SelectTexture(Hw3dTexture *texture);

void RenderOp_InstallSlots();
void RenderOp_ResetSlots();
// Cull mode off, slots 8 to 11 put back, then every node's handler in order.
void RenderList_Execute(RenderNode *head);

void RenderOp_Nop(RenderNode *node);
void RenderOp_Skip(RenderNode *node);
void RenderOp_TexturedQuad(RenderNode *node);
void RenderOp_TexturedQuadBlend(RenderNode *node);
void RenderOp_ShadedQuadClip(RenderNode *node);
void RenderOp_Quad(RenderNode *node);
void RenderOp_QuadColour(RenderNode *node);
void RenderOp_QuadAdditive(RenderNode *node);
void RenderOp_Triangle(RenderNode *node);
void RenderOp_PaletteLine(RenderNode *node);
void RenderOp_Line2D(RenderNode *node);
void RenderOp_PaletteQuad(RenderNode *node);
void RenderOp_Sprite2D(RenderNode *node);
void RenderOp_SetLayer(RenderNode *node);
void RenderOp_ClipWindow(RenderNode *node);
void RenderOp_ResetBlendOps(RenderNode *node);
void RenderOp_SelectPalette(RenderNode *node);
void RenderOp_SetState(RenderNode *node);
void RenderOp_Marker(RenderNode *node);
void RenderOp_FlatQuad2D(RenderNode *node);
void RenderOp_TintedSprite2D(RenderNode *node);
void RenderOp_TriangleShine(RenderNode *node);
void RenderOp_QuadShine(RenderNode *node);
void RenderOp_ShadedQuadDirect(RenderNode *node);
