// The render-operation handlers and the list run.
#include "renderops.h"

#include <cmath>
#include <cstring>

#include "builders.h"
#include "clip.h"
#include "core/core.h"
#include "hw3d.h"
#include "platform/platform.h"
#include "raceview.h"
#include "render.h"

// Runs a view's node list by looking up each op code in a handler table. The 2D handlers fill kept
// vertex records, moved by the current screen offset; the projected handlers write texture corners
// and colours into the vertices their nodes point to and pass them to the clipper, some after a
// back-face test. The table must be installed before the first list runs. Texture, palette and
// clip window carry over from node to node, so the order of the list matters, while a handler that
// changes blending sets it back before it returns.
RenderOpHandler RenderOpTable[kRenderOpCount];
Hw3dTexture *Render_gCurrentTexture = nullptr;
const uint8_t *Render_gLastPalette = nullptr;
uint8_t Render_gLayer = 0;

namespace {

constexpr int32_t kPaletteTableBytes = 1024;
constexpr int32_t kPaletteTables = 64;
constexpr uint8_t kOpaque = 255;

// Texture coordinates of corners 0..3.
constexpr float kCornerS[4] = {0.0f, 1.0f, 1.0f, 0.0f};
constexpr float kCornerT[4] = {0.0f, 0.0f, 1.0f, 1.0f};

// The vertex records of the 2D handlers, kept between calls: z 0, 1/w 1 and
// opaque white until a handler writes them.
struct StaticVertices {
    Hw3dVertex v[4];
    StaticVertices() {
        for (Hw3dVertex &x : v)
            x = {0.0f, 0.0f, 0.0f, 1.0f, kOpaque, kOpaque, kOpaque, kOpaque, 0, 0.0f, 0.0f};
    }
};
// One set per kind of shape keeps values from leaking between them. Screen and shaded quads write
// their own 1/w, while lines, flat quads and sprites never do and rely on the initial 1.
StaticVertices lineVertices, flatQuadVertices, spriteVertices, screenQuadVertices, shadedQuadVertices;

// Valid because every payload starts with its RenderNode. Nothing checks the type, so the op code
// must match the struct the builder filled.
template <class T>
T &payload(RenderNode *node) {
    return *reinterpret_cast<T *>(node);
}

const RastEntries &rast() { return *Platform_gRasteriser; }

void additiveStep() { rast().alphaBlendFunction(1, 4, 0, 0); }
void restoringStep() { rast().alphaBlendFunction(1, 5, 0, 0); }

void setColour(Hw3dVertex &v, uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue) {
    v.alpha = alpha;
    v.red = red;
    v.green = green;
    v.blue = blue;
}

void setArgb(Hw3dVertex &v, uint32_t argb) {
    setColour(v, static_cast<uint8_t>(argb >> 24), static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
              static_cast<uint8_t>(argb));
}

void setGrey(Hw3dVertex &v, int32_t level) {
    const auto grey = static_cast<uint8_t>(50 + 24 * level);
    setColour(v, kOpaque, grey, grey, grey);
}

// A screen point of a 2D operation, moved by the current screen offset.
void place(Hw3dVertex &v, int32_t x, int32_t y) {
    v.x = static_cast<float>(Render_gScreenX + x);
    v.y = static_cast<float>(Render_gScreenY + y);
}

void placeQuad(Hw3dVertex (&v)[4], const int32_t (&xy)[4][2]) {
    for (int k = 0; k < 4; ++k)
        place(v[k], xy[k][0], xy[k][1]);
}

Hw3dTexture *textureOf(const TextureRecord *record) { return record ? record->texture : nullptr; }

// The record maps each polygon vertex to a texture corner, which lets one texture be turned or
// flipped. With corners {1, 2, 3, 0}, vertex 0 gets corner 1, that is s 1 and t 0. Without a
// record, vertex k takes corner k.
void setCorner(Hw3dVertex &v, const TextureRecord *record, int k) {
    const int corner = record ? record->corners[k] & 3 : k;
    v.s = kCornerS[corner];
    v.t = kCornerT[corner];
}

// The sign of the cross product at b gives the winding, with y growing downwards. For (0,0),
// (10,0), (10,10) it is 10 * -10 - 0 = -100, so the triangle is kept normally and dropped when the
// winding is flipped. Zero area is kept either way. The negated comparisons also drop a triangle
// whose cross product is NaN.
bool facesAway(const Hw3dVertex &a, const Hw3dVertex &b, const Hw3dVertex &c) {
    const float cross = (c.y - b.y) * (a.x - b.x) - (a.y - b.y) * (c.x - b.x);
    return Render_gFlipWinding ? !(cross >= 0.0f) : !(cross <= 0.0f);
}

// Tests on which side of the diagonal a-c the points b and d lie; the quad is dropped only when
// both agree that it faces away. The square (0,0), (10,0), (10,10), (0,10) gives p = -100 and q =
// 100 and is kept; in reverse order the signs swap and it is dropped. A folded quad with b and d
// strictly on one side is kept, and so is one whose diagonal truncates to zero, as p and q are
// then both 0.
bool facesAway(const Hw3dVertex &a, const Hw3dVertex &b, const Hw3dVertex &c, const Hw3dVertex &d) {
    const float dx = std::trunc(a.x - c.x);
    const float dy = std::trunc(a.y - c.y);
    const float p = (b.x - c.x) * dy - (b.y - c.y) * dx;
    const float q = (d.x - c.x) * dy - (d.y - c.y) * dx;
    if (Render_gFlipWinding)
        return !(p > 0.0f || q <= 0.0f);
    return !(p <= 0.0f || q > 0.0f);
}

template <int N>
struct Projected {
    Hw3dVertex *v[N];
};

// These point at the projected vertices themselves, not at copies. Polygons that share a vertex
// see each other's writes, so coordinates and colours have to be set again right before each
// submit.
template <class Node, int N>
Projected<N> verticesOf(Node &n) {
    Projected<N> p;
    for (int k = 0; k < N; ++k)
        p.v[k] = &n.v[k]->vertex;
    return p;
}

bool culled(int16_t cull, const Projected<3> &p) {
    return cull == kRenderCullBack && facesAway(*p.v[0], *p.v[1], *p.v[2]);
}
bool culled(int16_t cull, const Projected<4> &p) {
    return cull == kRenderCullBack && facesAway(*p.v[0], *p.v[1], *p.v[2], *p.v[3]);
}

template <int N>
void cornersInto(const Projected<N> &p, const TextureRecord *record) {
    for (int k = 0; k < N; ++k)
        setCorner(*p.v[k], record, k);
}

void submit(const Projected<3> &p) { Clip_SubmitTriangle(p.v[0], p.v[1], p.v[2]); }
void submit(const Projected<4> &p) { Clip_SubmitQuad(p.v[0], p.v[1], p.v[2], p.v[3]); }

template <int N>
void shadeInto(const Projected<N> &p, uint32_t shade) {
    // Each vertex has a 3-bit level, the first in bits 4 to 6, and the low four bits are ignored.
    // A shade of 0x70 gives vertex 0 level 7, grey 50 + 24 * 7 = 218, and the others level 0, grey
    // 50.
    for (int k = 0; k < N; ++k)
        setGrey(*p.v[k], static_cast<int32_t>((shade >> (4 + 3 * k)) & 7));
}

template <int N>
void colourInto(const Projected<N> &p, uint32_t argb) {
    // Zero means no colour of its own: the vertices keep the colours they already hold.
    if (!argb)
        return;
    for (int k = 0; k < N; ++k)
        setArgb(*p.v[k], argb);
}

// A projected polygon with shade levels (ops 8, 9, 12 to 15).
template <class Node, int N>
void drawShaded(RenderNode *node) {
    Node &n = payload<Node>(node);
    const Projected<N> p = verticesOf<Node, N>(n);
    if (culled(n.cull, p))
        return;
    cornersInto(p, n.texture);
    shadeInto(p, n.shade);
    Render_SelectTexture(textureOf(n.texture));
    submit(p);
}

// A projected polygon drawn twice: its texture, then the shine texture
// added with the vertices' own lighting and shine coordinates.
template <class Node, int N>
void drawShine(RenderNode *node) {
    Node &n = payload<Node>(node);
    const Projected<N> p = verticesOf<Node, N>(n);
    if (culled(n.cull, p))
        return;
    // The vertices arrive with the shine pass's coordinates and alpha, but the first pass
    // overwrites both in place. They are saved here and put back before the second pass, which
    // also leaves them intact for neighbouring polygons that share them.
    Hw3dVertex saved[N];
    for (int k = 0; k < N; ++k) {
        saved[k] = *p.v[k];
        p.v[k]->alpha = kOpaque;
    }
    cornersInto(p, n.texture);
    Render_SelectTexture(textureOf(n.texture));
    submit(p);
    for (int k = 0; k < N; ++k) {
        p.v[k]->s = saved[k].s;
        p.v[k]->t = saved[k].t;
        setColour(*p.v[k], saved[k].alpha, saved[k].red, saved[k].green, saved[k].blue);
    }
    Render_SelectTexture(textureOf(RaceView_gBuilders.shineTexture()));
    additiveStep();
    rast().texClampMode(0, 0, 0);
    submit(p);
    // Clamping and blending are both put back, since the other handlers draw without setting the
    // clamp mode.
    rast().texClampMode(0, 1, 1);
    restoringStep();
}

void outcodesOf(Hw3dVertex (&v)[4]) {
    for (Hw3dVertex &x : v)
        x.outcode = Proj_Outcode(x.x, x.y, x.oow);
}

void screenQuad(RenderNode *node) {
    const auto &n = payload<RenderScreenQuadNode>(node);
    Hw3dVertex(&v)[4] = screenQuadVertices.v;
    placeQuad(v, n.xy);
    for (int k = 0; k < 4; ++k) {
        v[k].oow = n.oow;
        v[k].z = 0.0f;
        setColour(v[k], n.alpha, n.red, n.green, n.blue);
        setCorner(v[k], n.texture, k);
    }
    // The clipper works from outcodes, so they are computed only after position and 1/w are final.
    outcodesOf(v);
    Render_SelectTexture(textureOf(n.texture));
}

// Fills the vertices but leaves outcodes to the clipped variant; the direct one hands them
// straight to hw3ddrawquad.
void shadedQuad(RenderNode *node) {
    const auto &n = payload<RenderShadedQuadNode>(node);
    Hw3dVertex(&v)[4] = shadedQuadVertices.v;
    placeQuad(v, n.xy);
    for (int k = 0; k < 4; ++k) {
        v[k].oow = n.oow;
        setColour(v[k], n.colours[k][0], n.colours[k][1], n.colours[k][2], n.colours[k][3]);
    }
    Render_SelectTexture(nullptr);
}

void line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint32_t argb) {
    Hw3dVertex(&v)[4] = lineVertices.v;
    place(v[0], x0, y0);
    place(v[1], x1, y1);
    setArgb(v[0], argb);
    setArgb(v[1], argb);
    Render_SelectTexture(nullptr);
    hw3ddrawline(&v[0], &v[1]);
}

void flatQuad(const int32_t (&xy)[4][2], uint32_t argb) {
    Hw3dVertex(&v)[4] = flatQuadVertices.v;
    placeQuad(v, xy);
    for (Hw3dVertex &x : v)
        setArgb(x, argb);
    Render_SelectTexture(nullptr);
    hw3ddrawquad(&v[0], &v[1], &v[2], &v[3]);
}

uint32_t argbOf(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue) {
    // Each byte is widened before its shift, so an alpha of 128 or more cannot overflow a signed
    // int. 255, 16, 32, 48 gives 0xFF102030.
    return uint32_t{alpha} << 24 | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
}

void sprite(const RenderSpriteNode &n, uint32_t argb) {
    const ShapeHeader *shape = n.texture ? n.texture->shape : nullptr;
    // A record without a shape has no texel scale: one texel per unit.
    const float w = shape && shape->width ? static_cast<float>(shape->width) : 1.0f;
    const float h = shape && shape->height ? static_cast<float>(shape->height) : 1.0f;
    const int32_t x0 = Render_gScreenX + n.x, y0 = Render_gScreenY + n.y;
    const int32_t x1 = x0 + n.width, y1 = y0 + n.height;
    // The start is moved half a texel inwards while the end lies on the texel edge. For a 64-wide
    // shape with sourceX 16 and width 32, s runs from 16.5 / 64 to 48 / 64 = 0.75.
    const float s0 = (static_cast<float>(n.sourceX) + 0.5f) / w, t0 = (static_cast<float>(n.sourceY) + 0.5f) / h;
    const float s1 = static_cast<float>(n.sourceX + n.width) / w, t1 = static_cast<float>(n.sourceY + n.height) / h;
    Hw3dVertex(&v)[4] = spriteVertices.v;
    const int32_t corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const float st[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
    for (int k = 0; k < 4; ++k) {
        v[k].x = static_cast<float>(corners[k][0]);
        v[k].y = static_cast<float>(corners[k][1]);
        v[k].s = st[k][0];
        v[k].t = st[k][1];
        setArgb(v[k], argb);
    }
    Render_SelectTexture(textureOf(n.texture));
    hw3ddrawquad(&v[0], &v[1], &v[2], &v[3]);
}

}  // namespace

// Skips the state call when the texture is already selected. The cached pointer is right only as
// long as texture changes go through here.
void Render_SelectTexture(Hw3dTexture *texture) {
    if (texture == Render_gCurrentTexture)
        return;
    hw3dsetstate(1, reinterpret_cast<intptr_t>(texture));
    Render_gCurrentTexture = texture;
}

void RenderOp_Nop(RenderNode *) {}
void RenderOp_Skip(RenderNode *) {}
void RenderOp_Marker(RenderNode *) {}
void RenderOp_SetLayer(RenderNode *node) { Render_gLayer = payload<RenderLayerNode>(node).layer; }

void RenderOp_TexturedQuad(RenderNode *node) {
    screenQuad(node);
    Hw3dVertex(&v)[4] = screenQuadVertices.v;
    Clip_SubmitQuad(&v[0], &v[1], &v[2], &v[3]);
}

void RenderOp_TexturedQuadBlend(RenderNode *node) {
    screenQuad(node);
    Hw3dVertex(&v)[4] = screenQuadVertices.v;
    additiveStep();
    Clip_SubmitQuad(&v[0], &v[1], &v[2], &v[3]);
    restoringStep();
}

void RenderOp_ShadedQuadClip(RenderNode *node) {
    shadedQuad(node);
    Hw3dVertex(&v)[4] = shadedQuadVertices.v;
    outcodesOf(v);
    Clip_SubmitQuadShaded(&v[0], &v[1], &v[2], &v[3]);
}

void RenderOp_ShadedQuadDirect(RenderNode *node) {
    shadedQuad(node);
    Hw3dVertex(&v)[4] = shadedQuadVertices.v;
    hw3ddrawquad(&v[0], &v[1], &v[2], &v[3]);
}

void RenderOp_Quad(RenderNode *node) { drawShaded<RenderQuadNode, 4>(node); }
void RenderOp_Triangle(RenderNode *node) { drawShaded<RenderTriangleNode, 3>(node); }

void RenderOp_QuadColour(RenderNode *node) {
    auto &n = payload<RenderQuadNode>(node);
    const Projected<4> p = verticesOf<RenderQuadNode, 4>(n);
    if (culled(n.cull, p))
        return;
    cornersInto(p, n.texture);
    colourInto(p, n.shade);
    Render_SelectTexture(textureOf(n.texture));
    submit(p);
}

// There is no back-face test here: the node's cull kind is ignored and both sides are drawn.
void RenderOp_QuadAdditive(RenderNode *node) {
    auto &n = payload<RenderQuadNode>(node);
    const Projected<4> p = verticesOf<RenderQuadNode, 4>(n);
    cornersInto(p, n.texture);
    colourInto(p, n.shade);
    Render_SelectTexture(textureOf(n.texture));
    additiveStep();
    submit(p);
    restoringStep();
}

void RenderOp_TriangleShine(RenderNode *node) { drawShine<RenderTriangleNode, 3>(node); }
void RenderOp_QuadShine(RenderNode *node) { drawShine<RenderQuadNode, 4>(node); }

void RenderOp_Line2D(RenderNode *node) {
    const auto &n = payload<RenderLineNode>(node);
    line(n.x0, n.y0, n.x1, n.y1, argbOf(n.alpha, n.red, n.green, n.blue));
}

void RenderOp_PaletteLine(RenderNode *node) {
    const auto &n = payload<RenderPaletteLineNode>(node);
    line(n.x0, n.y0, n.x1, n.y1, pixeltorgb(n.colour));
}

void RenderOp_FlatQuad2D(RenderNode *node) {
    const auto &n = payload<RenderFlatQuadNode>(node);
    flatQuad(n.xy, argbOf(n.alpha, n.red, n.green, n.blue));
}

void RenderOp_PaletteQuad(RenderNode *node) {
    const auto &n = payload<RenderPaletteQuadNode>(node);
    flatQuad(n.xy, pixeltorgb(n.colour));
}

void RenderOp_Sprite2D(RenderNode *node) { sprite(payload<RenderSpriteNode>(node), 0xFFFFFFFF); }

void RenderOp_TintedSprite2D(RenderNode *node) {
    const auto &n = payload<RenderTintedSpriteNode>(node);
    sprite(n.sprite, n.colour);
}

void RenderOp_ClipWindow(RenderNode *node) {
    const auto &n = payload<RenderClipNode>(node);
    // Mode 1 takes the window as absolute pixels and adds no screen offset. In other modes a
    // negative x0 means back to the view's own clip, and the rest is relative to the screen
    // offset. The window stays in force for the following nodes.
    if (n.mode == 1) {
        hw3dclipwindow(n.x0, n.y0, n.x1, n.y1);
        hw3dclear();
    } else if (n.x0 < 0) {
        const ClipRect &c = Render_gViewClip;
        hw3dclipwindow(c.left, c.top, c.right, c.bottom);
    } else {
        hw3dclipwindow(Render_gScreenX + n.x0, Render_gScreenY + n.y0, Render_gScreenX + n.x1, Render_gScreenY + n.y1);
    }
}

void RenderOp_ResetBlendOps(RenderNode *) { RenderOp_ResetSlots(); }

void RenderOp_SelectPalette(RenderNode *node) {
    const uint8_t *bank = RaceView_gBuilders.carPalettes();
    const int32_t n = payload<RenderPaletteNode>(node).palette;
    if (!bank || n >= kPaletteTables)
        return;
    const uint8_t *table = bank + n * kPaletteTableBytes;
    // Compares the table's address, not its contents. A table rewritten in place is not downloaded
    // again until another one was selected or Render_gLastPalette is changed.
    if (table == Render_gLastPalette)
        return;
    Render_gLastPalette = table;
    hw3dtexdownload(nullptr, nullptr, table);
}

void RenderOp_SetState(RenderNode *node) {
    const auto &n = payload<RenderStateNode>(node);
    // Here b picks the case and a carries the value, the reverse of the plain state call below. A
    // state therefore cannot be given the value 8 or 11 through this node.
    if (n.b == 8)
        rast().chromakeyMode(n.a == 1 ? 1 : 0);
    else if (n.b == 11)
        rast().chromakeyValue(static_cast<uint32_t>(n.a));
    else
        hw3dsetstate(n.a, n.b);
}

// These four slots return to their defaults at the start of every list and at op 25, so a
// replacement put in them lasts no longer than that.
void RenderOp_ResetSlots() {
    RenderOpTable[8] = RenderOp_Quad;
    RenderOpTable[9] = RenderOp_Quad;
    RenderOpTable[10] = RenderOp_QuadColour;
    RenderOpTable[11] = RenderOp_QuadAdditive;
}

void RenderOp_InstallSlots() {
    // The position in this array is the op code, so entries must not be moved or left out. Slot 16
    // stays null, and the run passes over it.
    static constexpr RenderOpHandler kSlots[kRenderOpCount] = {
        RenderOp_Nop,
        RenderOp_Skip,
        RenderOp_Skip,
        RenderOp_TexturedQuad,
        RenderOp_TexturedQuad,
        RenderOp_TexturedQuad,
        RenderOp_TexturedQuadBlend,
        RenderOp_ShadedQuadClip,
        RenderOp_Quad,
        RenderOp_Quad,
        RenderOp_QuadColour,
        RenderOp_QuadAdditive,
        RenderOp_Triangle,
        RenderOp_Triangle,
        RenderOp_Triangle,
        RenderOp_Triangle,
        nullptr,
        RenderOp_PaletteLine,
        RenderOp_Line2D,
        RenderOp_PaletteQuad,
        RenderOp_Sprite2D,
        RenderOp_Sprite2D,
        RenderOp_TexturedQuad,
        RenderOp_SetLayer,
        RenderOp_ClipWindow,
        RenderOp_ResetBlendOps,
        RenderOp_SelectPalette,
        RenderOp_SetState,
        RenderOp_Marker,
        RenderOp_FlatQuad2D,
        RenderOp_TintedSprite2D,
        RenderOp_TriangleShine,
        RenderOp_QuadShine,
        RenderOp_ShadedQuadDirect,
    };
    std::memcpy(RenderOpTable, kSlots, sizeof kSlots);
}

// An empty list still resets the state and the slots. The next pointer is read after the handler
// returns, so a handler must leave its node's link intact.
void RenderList_Execute(RenderNode *head) {
    hw3dsetstate(2, 0);
    RenderOp_ResetSlots();
    for (RenderNode *node = head; node; node = node->next) {
        // Op 16 and codes outside the table have no handler.
        if (node->op < 0 || node->op >= kRenderOpCount)
            continue;
        if (RenderOpHandler handler = RenderOpTable[node->op])
            handler(node);
    }
}
