// View set-up, vertex projection, vertex lighting and the car part drawer.
#include "view.h"

#include <algorithm>

#include "builders.h"
#include "raceview.h"
#include "render.h"

// Sets up each view's projection, projects and lights vertices, and turns car parts into render
// nodes. View_SetLightWord and View_SetCarLighting leave their values in shared state that
// View_DrawPart reads later, so they must be called before the car's parts are drawn.
// View_DrawPart reserves one vertex array per part, lights it when the part qualifies, projects
// it, and makes polygon nodes that point into it. Those nodes are chained into the caller's
// bucket.
int32_t View_gDepthShift = 0;
uint32_t View_gShadeWord = 0;
// The grey of light level 0, so it matches what View_SetLightWord gives for the darkest word.
int32_t View_gGrey = 50;

namespace {

constexpr int32_t kMirrorX = 486;
constexpr int32_t kMirrorY = 40;
constexpr int32_t kMirrorWidth = 150;
constexpr int32_t kMirrorHeight = 70;
constexpr int32_t kCameraCockpit = 0;
constexpr int32_t kCameraTrackside = 5;

// The car drawing's switches.
int32_t carLighting = 0;
uint32_t shineWord = 0;

// The four 3-bit levels at bits 4-6, 7-9, 10-12 and 13-15.
int32_t shadeLevel(uint32_t word, int k) { return static_cast<int32_t>((word >> (4 + 3 * k)) & 7); }

void projectOne(const Vec3 &v, const Mat3 &matrix, const Vec3 &translation, ProjVertex &out) {
    Vec3 q;
    mulvecmat3(v, matrix, q);
    out.x = q.x + translation.x;
    out.y = q.y + translation.y;
    out.z = q.z + translation.z;
    out.depthShift = 0;
    Proj_ScreenPoint(out);
    // Taken from the outcode, so it has to follow Proj_ScreenPoint. Any nonzero value means the
    // vertex is behind the near bound.
    out.behind = static_cast<int16_t>(out.vertex.outcode & kOutNear);
}

// Scales 1/256 units to 16.16 fixed point: 384, which is 1.5, becomes 98304.
Vec3 unpacked(const PackedVertex &v) { return {v.x * 256, v.y * 256, v.z * 256}; }

void setupViewport(const RaceViewRec &view, int32_t field) {
    // Only the 90-degree set-up has a mirror case; its rectangle has a fixed size and moves with
    // the view's offsets.
    if (field == 90 && view.kind == kViewMirror) {
        const int32_t x = view.offsetX + kMirrorX, y = view.offsetY + kMirrorY;
        View_SetViewport(x, y, kMirrorWidth, kMirrorHeight, 90, x, y, 1);
        return;
    }
    int32_t x, y, w, h;
    if (Render_SplitScreen()) {
        Render_GetPlayerViewRect(view.player, &x, &y, &w, &h);
        // The half view shows the middle of a full-height picture.
        View_SetViewport(x, y - h / 2, w, 2 * h, field, x, y, 0);
        return;
    }
    // The camera mode matters only at 90 degrees. A trackside camera then returns with the
    // projection left as it was, so something else must have set it.
    const int32_t mode = field == 90 ? RaceView_gBuilders.effectiveMode(view.player) : kCameraModeNone;
    if (mode == kCameraTrackside)
        return;
    Render_GetPlayerViewRect(0, &x, &y, &w, &h);
    // A height of 480 moves the cockpit picture up 40 lines, clip bounds included.
    if (mode == kCameraCockpit)
        y -= h / 12;
    View_SetViewport(x, y, w, h, field, x, y, 0);
}

}  // namespace

void View_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, int32_t fov, int32_t clipX, int32_t clipY,
                      int32_t mirror) {
    // Integer halves: a field of 90 gives 45 and 36, a field of 120 gives 60 and 48.
    const int32_t a = fov / 2;
    const int32_t b = 13 * a / 16;
    // The core view and the Proj module each hold their own copy of the projection, so both are
    // set from the same values here.
    setviewcentre(x + width / 2, y + height / 2);
    setfieldofview(a, b, width, height);
    Proj_SetClipBounds(static_cast<float>(clipX), static_cast<float>(clipY), static_cast<float>(clipX + width),
                       static_cast<float>(clipY + height), 1.0f);
    Proj_SetProjection(static_cast<float>(x), static_cast<float>(y), static_cast<float>(a), static_cast<float>(b),
                       static_cast<float>(width), static_cast<float>(height), mirror);
}

void View_SetupViewport90(const RaceViewRec &view) { setupViewport(view, 90); }
void View_SetupViewport120(const RaceViewRec &view) { setupViewport(view, 120); }

void View_ProjectPacked(const Mat3 &matrix, const Vec3 &translation, int32_t n, const PackedVertex *vertices,
                        ProjVertex *out) {
    for (int32_t i = 0; i < n; ++i)
        projectOne(unpacked(vertices[i]), matrix, translation, out[i]);
}

void View_Project(const Mat3 &matrix, const Vec3 &translation, int32_t n, const Vec3 *vertices, ProjVertex *out) {
    for (int32_t i = 0; i < n; ++i)
        projectOne(vertices[i], matrix, translation, out[i]);
}

void View_TransformPoint(const Vec3 &vector, const Mat3 &matrix, Vec3 &out) { mulvecmat3(vector, matrix, out); }

void View_ResetDepthShift() { View_gDepthShift = 0; }
void View_ResetDepthShiftAlt() { View_gDepthShift = 0; }

int32_t View_SetLightWord(uint32_t word) {
    // Levels 7, 5, 3 and 2 sum to 17 and average to 4, rounding down. Multiplying by 0x2490 copies
    // the level into all four 3-bit fields, here 0x9240; a level never exceeds 7, so no field
    // carries into the next. The low four bits of the word are kept, and the grey becomes 50 + 96
    // = 146.
    const int32_t level = (shadeLevel(word, 0) + shadeLevel(word, 1) + shadeLevel(word, 2) + shadeLevel(word, 3)) / 4;
    View_gShadeWord = (word & 15) | static_cast<uint32_t>(level) * 0x2490;
    View_gGrey = 50 + 24 * level;
    return View_gGrey;
}

void View_SetCarLighting(int32_t on, uint32_t word) {
    carLighting = on;
    shineWord = word;
}

void View_LightVertices(const Mat3 &world, const Vec3 &eyeRel, int32_t n, const Vec3 *normals,
                        const PackedVertex *vertices, ProjVertex *out, int32_t secondKind) {
    const int32_t g = View_gGrey;
    const int32_t shine = static_cast<int32_t>(shineWord >> 24);
    // Dim ground weakens the shine but bright ground never raises it: grey 146 with shine 200
    // gives 173, while grey 218 with shine 200 stays at 200.
    const auto alpha = static_cast<uint8_t>(std::min(shine, (g + shine) / 2));
    const auto grey = static_cast<uint8_t>(std::clamp(g, 0, 255));
    for (int32_t i = 0; i < n; ++i) {
        Hw3dVertex &v = out[i].vertex;
        v.alpha = alpha;
        const Vec3 &normal = normals[i];
        // A zero normal has no direction to light by, so the vertex takes the plain grey and a
        // fixed shine coordinate.
        if (normal.x == 0 && normal.y == 0 && normal.z == 0) {
            v.red = v.green = v.blue = grey;
            v.s = v.t = 0.0f;
            continue;
        }
        Vec3 rotated;
        mulvecmat3(normal, world, rotated);
        const Vec3 p = unpacked(vertices[i]);
        Vec3 d = {eyeRel.x + p.x, eyeRel.y + p.y, eyeRel.z + p.z};
        // A zero vector cannot be normalised, so a vertex exactly at the eye gets a fixed unit
        // direction.
        if (d.x == 0 && d.y == 0 && d.z == 0) {
            d = {0, kFixOne, 0};
        } else {
            Fix_Normalize(d);
            // Rounding may leave a component just beyond one, and fixacos below needs an argument
            // within -1 to 1.
            Fix_ClampUnit(d);
        }
        // The view direction and the normal both enter s, so the shine slides over the body as
        // either changes.
        v.s = static_cast<float>(fixacos(d.x) + fixacos(-rotated.x)) * 512.0f / 65536.0f;
        Fix16 t = 0;
        if (secondKind)
            t = rotated.y > 0 ? rotated.y : 0;
        else if (rotated.y > kFixOne / 2)
            t = 2 * rotated.y - kFixOne;
        v.t = static_cast<float>(t) / 65536.0f;
        // Light falls from above: a normal pointing up gets the full grey, a level one half of it,
        // and one pointing down gets 0.
        const int64_t h = int64_t{g} * (int64_t{rotated.y} + kFixOne) / (2 * kFixOne);
        v.red = v.green = v.blue = static_cast<uint8_t>(std::clamp<int64_t>(h, 0, 255));
    }
}

namespace {

const TextureRecord *partTexture(int32_t index) {
    const TextureRecord *record = RaceView_gBuilders.carTexture(index);
    // A record without a shape is one whose load failed, so the shadow texture stands in for it.
    if (record && record->shape)
        return record;
    return RaceView_gBuilders.shadowTexture();
}

// A node of N vertices in the given order, or null when it does not fit or
// names a vertex the part does not have.
template <class Node, int N>
RenderNode *polygonNode(const CarGeoPoly &poly, const int (&order)[N], int32_t op, ProjVertex *out, int32_t vertexCount,
                        int32_t textureBase) {
    // Every index is checked before a node is reserved, so a rejected polygon takes no room in the
    // render buffer.
    for (int k = 0; k < N; ++k)
        if (poly.v[k] >= vertexCount)
            return nullptr;
    auto *n = RaceView_NewNode<Node>(op);
    if (!n)
        return nullptr;
    for (int k = 0; k < N; ++k)
        n->v[k] = &out[poly.v[order[k]]];
    n->cull = (poly.flags & kCarPolyTwoSided) ? kRenderTwoSided : kRenderCullBack;
    n->texture = partTexture(textureBase + poly.texture + poly.frame);
    n->shade = View_gShadeWord;
    return &n->node;
}

RenderNode *polygonNode(const CarGeoPoly &poly, ProjVertex *out, int32_t vertexCount, bool lit, int32_t textureBase) {
    // The reversed orders flip the winding, which decides the side that back-face culling removes.
    static constexpr int kTriangle[2][3] = {{0, 1, 2}, {2, 1, 0}};
    static constexpr int kQuad[2][4] = {{0, 1, 2, 3}, {0, 3, 2, 1}};
    const bool reversed = poly.flags & kCarPolyReversed;
    // The lit operations, 31 and 32, go with vertices coloured by View_LightVertices; 12 and 8 go
    // with parts drawn by the uniform shade word.
    if (poly.flags & kCarPolyTriangle)
        return polygonNode<RenderTriangleNode>(poly, kTriangle[reversed], lit ? 31 : 12, out, vertexCount, textureBase);
    return polygonNode<RenderQuadNode>(poly, kQuad[reversed], lit ? 32 : 8, out, vertexCount, textureBase);
}

}  // namespace

void View_DrawPart(const CarGeoPart &part, const Mat3 &viewMatrix, const Mat3 &worldMatrix, const Vec3 &eyeRel,
                   const Vec3 &viewPos, RenderList &bucket, int32_t textureBase) {
    // Emptied first so that an early return leaves no old nodes behind. Because the bucket is
    // replaced, not extended, parts shown together need different bucket numbers.
    bucket = {nullptr, nullptr};
    const int32_t n = part.vertexCount;
    const bool lit = carLighting && part.light != 0 && part.normals;
    ProjVertex *out = RaceView_NewArray<ProjVertex>(n);
    if (!out)
        return;
    if (lit)
        View_LightVertices(worldMatrix, eyeRel, n, part.normals, part.vertices, out, part.light == 2);
    View_ProjectPacked(viewMatrix, viewPos, n, part.vertices, out);
    RenderList list = {nullptr, nullptr};
    for (int32_t i = 0; i < part.polyCount; ++i) {
        RenderNode *node = polygonNode(part.polys[i], out, n, lit, textureBase);
        if (node)
            list = RaceView_JoinLists(list, RaceView_SingleList(node));
        else if (RaceView_gBuffer.used > RaceView_gBuffer.limit)
            break;
    }
    bucket = list;
}
