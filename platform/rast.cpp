// Rasteriser on OpenGL 2.0 with one GLSL 1.10 program. Triangles gather in
// client arrays and are drawn 1024 at a time; every entry that changes draw
// state draws the pending batch first. Textures share one atlas texture
// where they fit, each vertex carrying its texture's square in it, so that
// changing the texture between triangles seldom changes GL state.
#include "rast.h"
#include "rast_internal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_opengl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "gamewindow.h"
#include "startup.h"

int32_t Platform_gBatchCount = 0;
uint8_t Platform_gTextureMemory[kRastTextureMemorySize];
const uint32_t *Platform_gPalette = nullptr;

namespace {

constexpr int kLogicalWidth = 640;
constexpr int kLogicalHeight = 480;
constexpr int kBatchVertices = kRastBatchTriangles * 3;
constexpr int kBatchLines = 1024;
// Names 1..5 stay reserved for the device's pre-made expansion textures;
// downloads take names from 6 upward. The atlas is GL texture 1.
constexpr GLuint kFirstDownloadName = 6;
constexpr GLuint kAtlasName = 1;
// The atlas is carved into blocks of the largest texture's side; a block
// serves textures of one side, split into squares of that side.
constexpr int kAtlasSide = 2048;
constexpr int kAtlasBlockSide = 256;
constexpr int kAtlasBlocks = (kAtlasSide / kAtlasBlockSide) * (kAtlasSide / kAtlasBlockSide);
// Expanded palettised textures take names far above the downloads'.
constexpr GLuint kFirstExpandedName = 0x40000000;
// Bounds on what the expansion cache keeps; past them it starts afresh.
constexpr size_t kMaxExpandedTextures = 4096;
constexpr size_t kMaxPalettesSeen = 256;
constexpr int kPaletteEntries = 256;
// Free memory the C library keeps at the top of its heap before handing it
// back to the system.
constexpr int kHeapTrimThreshold = 64 << 20;
constexpr int32_t kMaxLod = 8;  // 256 >> 8 = 1 texel
constexpr size_t kLfbBytes = size_t(kRastLfbWidth) * kRastLfbHeight * 2;
constexpr int32_t kLfbStride = kLogicalWidth * 2;
constexpr int kFogLookupSize = 65536;

const char *const kVertexShader = "#version 110\n"
                                  "attribute vec4 aPosition;\n"
                                  "attribute vec4 aTexCoord;\n"
                                  "attribute vec4 aColor;\n"
                                  "attribute float aFog;\n"
                                  "attribute vec4 aTexRect;\n"
                                  "uniform mat4 uMatrix;\n"
                                  "varying vec4 vTexCoord;\n"
                                  "varying vec4 vColor;\n"
                                  "varying float vFog;\n"
                                  "varying vec4 vTexRect;\n"
                                  "void main() {\n"
                                  "    vTexCoord = aTexCoord;\n"
                                  "    vTexRect = aTexRect;\n"
                                  "    vColor = aColor;\n"
                                  "    vFog = aFog;\n"
                                  "    gl_Position = uMatrix * aPosition;\n"
                                  "}\n";

// Texels are stored blue first; the .bgra swizzle restores them. The
// texture's square lies at vTexRect.xy with side vTexRect.z in a GL texture
// of side vTexRect.w; coordinates clamp to its edge texels' centres as the
// edge clamp of a texture of its own would. The square is the same at every
// vertex of a triangle and w is 1 at every vertex, so it reaches each
// fragment exactly, and with powers of two for sides a texture of its own
// (square 0, 0, n, n) samples the very texels the edge clamp gave.
const char *const kFragmentShader = "#version 110\n"
                                    "uniform sampler2D uTextureSampler;\n"
                                    "uniform float uTextureEnabled;\n"
                                    "uniform float uFogEnabled;\n"
                                    "uniform vec4 uFogColor;\n"
                                    "uniform float uGamma;\n"
                                    "varying vec4 vTexCoord;\n"
                                    "varying vec4 vColor;\n"
                                    "varying float vFog;\n"
                                    "varying vec4 vTexRect;\n"
                                    "void main() {\n"
                                    "    vec2 st = (vTexCoord.st / 256.0) / vTexCoord.q;\n"
                                    "    vec2 at = clamp(st * vTexRect.z, 0.5, vTexRect.z - 0.5) + vTexRect.xy;\n"
                                    "    vec4 texel = uTextureEnabled * texture2D(uTextureSampler, at / vTexRect.w);\n"
                                    "    vec4 colour = vColor * ((1.0 - uTextureEnabled) + texel.bgra);\n"
                                    "    if (colour.a <= 16.0 / 255.0) discard;\n"
                                    "    colour = mix(uFogColor, colour, 1.0 - (1.0 - vFog) * uFogEnabled);\n"
                                    "    gl_FragColor = vec4(pow(colour.rgb, vec3(1.0 / uGamma)), colour.a);\n"
                                    "}\n";

// The entry points of OpenGL 2.0 that are not exported by every GL library.
struct GlProcs {
    PFNGLGETSHADERIVPROC GetShaderiv;
    PFNGLGETPROGRAMIVPROC GetProgramiv;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog;
    PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog;
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLSHADERSOURCEPROC ShaderSource;
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLLINKPROGRAMPROC LinkProgram;
    PFNGLGETATTRIBLOCATIONPROC GetAttribLocation;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLUNIFORM1IPROC Uniform1i;
    PFNGLUNIFORMMATRIX4FVPROC UniformMatrix4fv;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;
    PFNGLUNIFORM4FPROC Uniform4f;
    PFNGLUNIFORM1FPROC Uniform1f;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;
};

struct Locations {
    GLint aPosition, aTexCoord, aColor, aFog, aTexRect;
    GLint uMatrix, uTextureEnabled, uFogEnabled, uFogColor, uGamma, uTextureSampler;
};

struct ClipState {
    double scaleX, scaleY;
    int offsetX, offsetY;
    int pictureWidth, pictureHeight;
};

// A palette textures were expanded through: its entries as last seen and a
// version that moves whenever they change behind the same pointer.
struct PaletteSeen {
    const uint32_t *pointer;
    uint32_t version;
    uint32_t entries[kPaletteEntries];
};

// Where a texture's texels are in GL: a square of the atlas, or a texture of
// its own (at 0, 0); texture 0 with side 0 is nothing placed.
struct Placement {
    GLuint texture;
    int32_t x, y, side;
};

// The atlas's squares: the free ones by side (indexed by largeLod) and the
// blocks not yet split.
struct Atlas {
    bool made;  // its GL texture exists
    int blocksTaken;
    std::array<std::vector<std::pair<int32_t, int32_t>>, kMaxLod + 1> free;
};

// One palettised texture expanded through one palette into a placement of
// its own, so that sourcing it again costs a bind, not an expansion and upload.
struct ExpandedTexture {
    Placement placement;
    uint32_t paletteVersion;  // of the palette it was expanded through
    bool texelsChanged;  // its texels were written after the expansion
};

struct ExpansionCache {
    std::vector<PaletteSeen> palettes;
    // Keyed by address, largeLod and palette index (expansionKey), so that
    // the textures at and after an address are found together.
    std::map<uint64_t, ExpandedTexture> textures;
    GLuint nextName = kFirstExpandedName;
    size_t lastPalette = 0;  // index of the palette found last
};

// Lines queued in a row, drawn together; their texture coordinates, fog
// and texture squares are copies of the triangle batch's first two entries.
struct LineBatch {
    int count;
    float positions[kBatchLines * 2 * 3];
    uint8_t colours[kBatchLines * 2 * 4];
    float texCoords[kBatchLines * 2 * 4];
    uint8_t fog[kBatchLines * 2];
    float texRects[kBatchLines * 2 * 4];
};

struct RastState {
    SDL_GLContext context;
    SDL_Window *window;
    GlProcs gl;
    Locations loc;
    ClipState clip;
    GLuint nextName;
    ExpansionCache expanded;
    Atlas atlas;
    bool ownTexturesOnly;  // the atlas is not used (tests compare the two)
    // The placement of each download's texture, by name - kFirstDownloadName.
    std::vector<Placement> downloads;
    GLuint boundTexture;
    float sourceRect[4];  // the sourced texture's square, queued with each vertex
    int32_t blendDestination;  // 4 additive, 5 alpha
    RastDrawStats stats;
    // The texture last sourced: a download or a palette change puts its
    // binding back, as a card's texture unit keeps its source through them.
    bool sourced;
    uint32_t sourceAddress;
    RastTexInfo sourceInfo;
    void *lfbScratch;
    GLboolean depthWrites;

    float positions[kBatchVertices * 3];
    float texCoords[kBatchVertices * 4];
    float texRects[kBatchVertices * 4];
    uint8_t colours[kBatchVertices * 4];
    uint8_t fog[kBatchVertices];
    LineBatch lines;

    uint8_t fogTable[64];  // the fog by w, read through rastFogLookup
    bool fogTableSet;
    uint32_t texels[256 * 256];  // conversion buffer, one per-upload
};

RastState g;

bool loadProcs(GlProcs &gl) {
    struct Entry {
        const char *name;
        void **slot;
    };
    const Entry entries[] = {
        {"glGetShaderiv", reinterpret_cast<void **>(&gl.GetShaderiv)},
        {"glGetProgramiv", reinterpret_cast<void **>(&gl.GetProgramiv)},
        {"glGetShaderInfoLog", reinterpret_cast<void **>(&gl.GetShaderInfoLog)},
        {"glGetProgramInfoLog", reinterpret_cast<void **>(&gl.GetProgramInfoLog)},
        {"glCreateShader", reinterpret_cast<void **>(&gl.CreateShader)},
        {"glShaderSource", reinterpret_cast<void **>(&gl.ShaderSource)},
        {"glCompileShader", reinterpret_cast<void **>(&gl.CompileShader)},
        {"glCreateProgram", reinterpret_cast<void **>(&gl.CreateProgram)},
        {"glAttachShader", reinterpret_cast<void **>(&gl.AttachShader)},
        {"glLinkProgram", reinterpret_cast<void **>(&gl.LinkProgram)},
        {"glGetAttribLocation", reinterpret_cast<void **>(&gl.GetAttribLocation)},
        {"glGetUniformLocation", reinterpret_cast<void **>(&gl.GetUniformLocation)},
        {"glUseProgram", reinterpret_cast<void **>(&gl.UseProgram)},
        {"glUniform1i", reinterpret_cast<void **>(&gl.Uniform1i)},
        {"glUniformMatrix4fv", reinterpret_cast<void **>(&gl.UniformMatrix4fv)},
        {"glVertexAttribPointer", reinterpret_cast<void **>(&gl.VertexAttribPointer)},
        {"glUniform4f", reinterpret_cast<void **>(&gl.Uniform4f)},
        {"glUniform1f", reinterpret_cast<void **>(&gl.Uniform1f)},
        {"glEnableVertexAttribArray", reinterpret_cast<void **>(&gl.EnableVertexAttribArray)},
    };
    bool all = true;
    for (const Entry &e : entries) {
        *e.slot = SDL_GL_GetProcAddress(e.name);
        all = all && *e.slot != nullptr;
    }
    return all;
}

bool isOpen() { return g.context != nullptr; }

// Software OpenGL allocates the memory of a frame's drawing as the frame
// fills and frees it when the frame is shown; kept in the heap instead of
// going back to the system, it is reused without page faults every frame.
void keepFreedMemoryForTheNextFrame() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold);
#endif
}

// Colour and fog values become bytes; out-of-range and NaN values clamp.
uint8_t toByte(float v) {
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<uint8_t>(v);
}

void pointAt(const float *positions, const uint8_t *colours, const float *texCoords, const uint8_t *fog,
             const float *texRects) {
    g.gl.VertexAttribPointer(g.loc.aPosition, 3, GL_FLOAT, GL_FALSE, 0, positions);
    g.gl.VertexAttribPointer(g.loc.aColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colours);
    g.gl.VertexAttribPointer(g.loc.aTexCoord, 4, GL_FLOAT, GL_FALSE, 0, texCoords);
    g.gl.VertexAttribPointer(g.loc.aFog, 1, GL_UNSIGNED_BYTE, GL_TRUE, 0, fog);
    g.gl.VertexAttribPointer(g.loc.aTexRect, 4, GL_FLOAT, GL_FALSE, 0, texRects);
}

void pointAtBatch() { pointAt(g.positions, g.colours, g.texCoords, g.fog, g.texRects); }

void drawLines() {
    LineBatch &l = g.lines;
    if (l.count == 0)
        return;
    pointAt(l.positions, l.colours, l.texCoords, l.fog, l.texRects);
    glDrawArrays(GL_LINES, 0, 2 * l.count);
    ++g.stats.lineDraws;
    l.count = 0;
    pointAtBatch();
}

void drawTriangles() {
    if (Platform_gBatchCount == 0)
        return;
    glDrawArrays(GL_TRIANGLES, 0, 3 * Platform_gBatchCount);
    ++g.stats.batchDraws;
    g.stats.lastBatchTriangles = static_cast<uint32_t>(Platform_gBatchCount);
    Platform_gBatchCount = 0;
}

// Draws what is queued: lines or triangles, never both at once.
void drawBatch() {
    drawLines();
    drawTriangles();
}

void convertPositionAndColour(const RastVertex &v, float *position, uint8_t *colour) {
    position[0] = v.x - kRastSnapBias;
    position[1] = v.y - kRastSnapBias;
    position[2] = v.oow;
    colour[0] = toByte(v.r);
    colour[1] = toByte(v.g);
    colour[2] = toByte(v.b);
    colour[3] = toByte(v.a);
}

void queueVertex(int index, const RastVertex &v) {
    convertPositionAndColour(v, &g.positions[index * 3], &g.colours[index * 4]);
    g.fog[index] = static_cast<uint8_t>(255 - rastFogLookup(v.oow));
    float *tc = &g.texCoords[index * 4];
    tc[0] = v.tmu[0].sow;
    tc[1] = v.tmu[0].tow;
    tc[3] = v.oow;
    std::memcpy(&g.texRects[index * 4], g.sourceRect, sizeof g.sourceRect);
}

void setTextureParameters() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

int32_t textureSide(int32_t largeLod) { return 256 >> largeLod; }

int32_t lodOfSide(int32_t side) { return std::countr_zero(uint32_t(256)) - std::countr_zero(uint32_t(side)); }

// Binds the placement's GL texture and makes its square the one queued with
// the next vertices.
void bindPlacement(const Placement &p) {
    if (p.texture != g.boundTexture) {
        glBindTexture(GL_TEXTURE_2D, p.texture);
        g.boundTexture = p.texture;
    }
    const int32_t whole = p.texture == kAtlasName ? kAtlasSide : std::max(p.side, 1);
    g.sourceRect[0] = float(p.x);
    g.sourceRect[1] = float(p.y);
    g.sourceRect[2] = float(std::max(p.side, 1));
    g.sourceRect[3] = float(whole);
}

// Makes the placement the sourced texture: what is queued is drawn first
// when that changes the GL texture, not when only the square moves.
void bindSourcedPlacement(const Placement &p) {
    if (p.texture != g.boundTexture)
        drawBatch();
    bindPlacement(p);
}

// Binds the GL texture about to be changed, drawing first what is queued
// with another; the sourced one is bound again by the caller.
void bindForUpload(GLuint texture) {
    if (texture == g.boundTexture)
        return;
    drawBatch();
    glBindTexture(GL_TEXTURE_2D, texture);
    g.boundTexture = texture;
}

void makeAtlas() {
    bindForUpload(kAtlasName);
    setTextureParameters();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kAtlasSide, kAtlasSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    g.atlas.made = true;
}

// A free square of the atlas for a texture of this side, splitting a new
// block when none is left; false when the atlas is full.
bool takeAtlasSquare(int32_t side, int32_t &x, int32_t &y) {
    Atlas &a = g.atlas;
    auto &free = a.free[size_t(lodOfSide(side))];
    if (free.empty()) {
        if (a.blocksTaken == kAtlasBlocks)
            return false;
        constexpr int kBlocksAcross = kAtlasSide / kAtlasBlockSide;
        const int32_t bx = (a.blocksTaken % kBlocksAcross) * kAtlasBlockSide;
        const int32_t by = (a.blocksTaken / kBlocksAcross) * kAtlasBlockSide;
        ++a.blocksTaken;
        // Pushed last to first, so the block's squares are taken in order.
        for (int32_t sy = kAtlasBlockSide - side; sy >= 0; sy -= side)
            for (int32_t sx = kAtlasBlockSide - side; sx >= 0; sx -= side)
                free.emplace_back(bx + sx, by + sy);
    }
    std::tie(x, y) = free.back();
    free.pop_back();
    return true;
}

// A placement for a texture of this side: an atlas square while one is
// free, else a texture of its own named ownName.
Placement place(int32_t side, GLuint ownName) {
    Placement p{ownName, 0, 0, side};
    if (!g.ownTexturesOnly && takeAtlasSquare(side, p.x, p.y)) {
        if (!g.atlas.made)
            makeAtlas();
        p.texture = kAtlasName;
        return p;
    }
    bindForUpload(ownName);
    setTextureParameters();
    return p;
}

// Gives the placement's square back, or deletes its own texture.
void release(const Placement &p) {
    if (p.side == 0)
        return;
    if (p.texture == kAtlasName)
        g.atlas.free[size_t(lodOfSide(p.side))].emplace_back(p.x, p.y);
    else
        glDeleteTextures(1, &p.texture);
}

// Uploads side x side texels (blue, green, red, alpha) into the placement.
void upload(const Placement &p, const uint32_t *texels) {
    bindForUpload(p.texture);
    if (p.texture == kAtlasName)
        glTexSubImage2D(GL_TEXTURE_2D, 0, p.x, p.y, p.side, p.side, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, p.side, p.side, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
}

// Forgets every placement, downloads' and expansions' alike, with the
// context that held them.
void forgetPlacements() {
    g.atlas = Atlas{};
    g.downloads.clear();
    g.boundTexture = 0;
    bindPlacement(Placement{});
}

// Forgets every expanded texture; their squares are given back, or their
// textures deleted, while the context that made them lives (what is queued
// is drawn first, as their squares may be reused).
void forgetExpansions(bool contextLives) {
    ExpansionCache &c = g.expanded;
    if (contextLives) {
        drawBatch();
        for (const auto &[key, texture] : c.textures)
            release(texture.placement);
    }
    c.textures.clear();
    c.palettes.clear();
    c.nextName = kFirstExpandedName;
    c.lastPalette = 0;
}

void setUniformColour(GLint location, uint32_t colour) {
    g.gl.Uniform4f(location, ((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f,
                   (colour & 0xFF) / 255.0f, ((colour >> 24) & 0xFF) / 255.0f);
}

GLuint compileShader(GLenum kind, const char *source) {
    GLuint shader = g.gl.CreateShader(kind);
    g.gl.ShaderSource(shader, 1, &source, nullptr);
    g.gl.CompileShader(shader);
    GLint ok = GL_FALSE;
    g.gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        g.gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "%s\n", log);
    }
    return shader;
}

void buildProgram() {
    GLuint program = g.gl.CreateProgram();
    g.gl.AttachShader(program, compileShader(GL_VERTEX_SHADER, kVertexShader));
    g.gl.AttachShader(program, compileShader(GL_FRAGMENT_SHADER, kFragmentShader));
    g.gl.LinkProgram(program);
    GLint ok = GL_FALSE;
    g.gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        g.gl.GetProgramInfoLog(program, sizeof log, nullptr, log);
        std::fprintf(stderr, "%s\n", log);
        std::raise(SIGABRT);
    }
    Locations &l = g.loc;
    l.aPosition = g.gl.GetAttribLocation(program, "aPosition");
    l.aTexCoord = g.gl.GetAttribLocation(program, "aTexCoord");
    l.aColor = g.gl.GetAttribLocation(program, "aColor");
    l.aFog = g.gl.GetAttribLocation(program, "aFog");
    l.aTexRect = g.gl.GetAttribLocation(program, "aTexRect");
    l.uMatrix = g.gl.GetUniformLocation(program, "uMatrix");
    l.uTextureEnabled = g.gl.GetUniformLocation(program, "uTextureEnabled");
    l.uFogEnabled = g.gl.GetUniformLocation(program, "uFogEnabled");
    l.uFogColor = g.gl.GetUniformLocation(program, "uFogColor");
    l.uGamma = g.gl.GetUniformLocation(program, "uGamma");
    l.uTextureSampler = g.gl.GetUniformLocation(program, "uTextureSampler");
    g.gl.UseProgram(program);
    g.gl.Uniform1i(l.uTextureSampler, 0);
    g.gl.Uniform1f(l.uGamma, 1.0f);
    g.gl.Uniform1f(l.uTextureEnabled, 0.0f);
    g.gl.Uniform1f(l.uFogEnabled, 0.0f);
    g.gl.Uniform4f(l.uFogColor, 0.0f, 0.0f, 0.0f, 0.0f);
}

void enableArrays() {
    const GLint attributes[] = {g.loc.aPosition, g.loc.aTexCoord, g.loc.aColor, g.loc.aFog, g.loc.aTexRect};
    for (GLint a : attributes) {
        if (a >= 0)
            g.gl.EnableVertexAttribArray(a);
    }
    pointAtBatch();
}

// The window size in pixels the picture is laid out in; the window thread
// writes it on a resize.
void windowPixels(int &w, int &h) {
    w = std::max<int32_t>(std::atomic_ref<int32_t>(Config_gWindowWidth).load(), 1);
    h = std::max<int32_t>(std::atomic_ref<int32_t>(Config_gWindowHeight).load(), 1);
}

void computeClipState(int w, int h) {
    ClipState &c = g.clip;
    c.scaleX = w / double(kLogicalWidth);
    c.scaleY = h / double(kLogicalHeight);
    if (Config_gKeepAspectRatio)
        c.scaleX = c.scaleY = std::min(c.scaleX, c.scaleY);
    const RastPictureRect picture = rastPictureRect(w, h);
    c.offsetX = picture.x;
    c.offsetY = picture.y;
    c.pictureWidth = picture.width;
    c.pictureHeight = picture.height;
}

// Game pixels min..max fill the viewport, min y at the top; far points (small
// 1/w) lie deeper: z' = 1 - 2 oow.
void setMatrix(float minX, float minY, float maxX, float maxY) {
    const float spanX = maxX > minX ? maxX - minX : 1.0f;
    const float spanY = maxY > minY ? maxY - minY : 1.0f;
    const float m[16] = {
        2.0f / spanX,
        0,
        0,
        0,
        0,
        -2.0f / spanY,
        0,
        0,
        0,
        0,
        -2.0f,
        0,
        -1.0f - 2.0f * minX / spanX,
        1.0f + 2.0f * minY / spanY,
        1.0f,
        1.0f,
    };
    g.gl.UniformMatrix4fv(g.loc.uMatrix, 1, GL_FALSE, m);
}

// A clear reaches the depth buffer also while depth writes are off.
void clearColourAndDepth() {
    if (!g.depthWrites)
        glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!g.depthWrites)
        glDepthMask(GL_FALSE);
}

void clearRect(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0)
        return;
    glScissor(x, y, w, h);
    clearColourAndDepth();
}

void clearLetterboxBars() {
    const ClipState &c = g.clip;
    if (!Config_gKeepAspectRatio || (c.offsetX <= 0 && c.offsetY <= 0))
        return;
    int w, h;
    windowPixels(w, h);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    if (c.offsetX > 0) {
        clearRect(0, 0, c.offsetX, h);
        clearRect(c.offsetX + c.pictureWidth, 0, w - c.offsetX - c.pictureWidth, h);
    }
    if (c.offsetY > 0) {
        clearRect(0, 0, w, c.offsetY);
        clearRect(0, c.offsetY + c.pictureHeight, w, h - c.offsetY - c.pictureHeight);
    }
    glScissor(box[0], box[1], box[2], box[3]);
}

bool validLod(int32_t largeLod) { return largeLod >= 0 && largeLod <= kMaxLod; }

// A download or source fits when its texture, or the texture name kept in
// its place, lies wholly inside the memory.
bool fitsTextureMemory(uint32_t address, const RastTexInfo *info) {
    if (!info || !validLod(info->largeLod))
        return false;
    uint32_t bytes = rastTexMemRequired(info->smallLod, info->largeLod, info->aspectRatio, info->format);
    if (info->format != kRastTexPalettised8)
        bytes = std::max<uint32_t>(bytes, sizeof(GLuint));
    return address <= kRastTextureMemorySize && bytes <= kRastTextureMemorySize - address;
}

GLuint storedName(uint32_t address) {
    uint32_t name;
    std::memcpy(&name, &Platform_gTextureMemory[address], sizeof name);
    return name;
}

bool handedOut(GLuint name) { return name >= kFirstDownloadName && name < g.nextName; }

uint8_t bgraByte(uint32_t field, int bits) { return static_cast<uint8_t>(field << (8 - bits)); }

uint32_t packBgra(uint8_t b, uint8_t gr, uint8_t r, uint8_t a) {
    // Byte order in memory: blue, green, red, alpha.
    return uint32_t(b) | uint32_t(gr) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}

uint32_t convertTexel(int32_t format, const uint8_t *data, int i) {
    uint16_t t;
    switch (format) {
    case kRastTexRgb565:
        std::memcpy(&t, data + 2 * i, 2);
        return packBgra(bgraByte(t & 0x1F, 5), bgraByte((t >> 5) & 0x3F, 6), bgraByte(t >> 11, 5), 255);
    case kRastTexArgb1555:
        std::memcpy(&t, data + 2 * i, 2);
        return packBgra(bgraByte(t & 0x1F, 5), bgraByte((t >> 5) & 0x1F, 5), bgraByte((t >> 10) & 0x1F, 5),
                        (t & 0x8000) ? 255 : 0);
    case kRastTexArgb4444:
        std::memcpy(&t, data + 2 * i, 2);
        return packBgra(bgraByte(t & 0xF, 4), bgraByte((t >> 4) & 0xF, 4), bgraByte((t >> 8) & 0xF, 4),
                        bgraByte(t >> 12, 4));
    case kRastTexAlphaIntensity44: {
        const uint8_t v = data[i];
        const uint8_t intensity = static_cast<uint8_t>((v & 0xF) * 17);
        return packBgra(intensity, intensity, intensity, static_cast<uint8_t>((v >> 4) * 17));
    }
    case kRastTexAlphaPalette88: {
        std::memcpy(&t, data + 2 * i, 2);
        const uint8_t index = t & 0xFF;
        const uint32_t rgb = Platform_gPalette ? Platform_gPalette[index] & 0xFFFFFF : packBgra(index, index, index, 0);
        return rgb | uint32_t(t >> 8) << 24;
    }
    default: return 0;
    }
}

bool convertibleFormat(int32_t format) {
    return format == kRastTexRgb565 || format == kRastTexArgb1555 || format == kRastTexArgb4444 ||
           format == kRastTexAlphaIntensity44 || format == kRastTexAlphaPalette88;
}

uint64_t expansionKey(uint32_t address, int32_t largeLod, size_t palette) {
    return uint64_t(address) << 32 | uint64_t(uint32_t(largeLod)) << 16 | uint64_t(palette);
}

uint32_t expansionAddress(uint64_t key) { return uint32_t(key >> 32); }

int32_t expansionLod(uint64_t key) { return int32_t((key >> 16) & 0xFFFF); }

// The palette's index among those seen; its version moves when its entries
// differ from what was seen last, so textures expanded through the old
// entries are expanded again.
size_t seenPalette(const uint32_t *palette) {
    ExpansionCache &c = g.expanded;
    if (c.lastPalette >= c.palettes.size() || c.palettes[c.lastPalette].pointer != palette) {
        auto seen = std::find_if(c.palettes.begin(), c.palettes.end(),
                                 [palette](const PaletteSeen &p) { return p.pointer == palette; });
        if (seen == c.palettes.end()) {
            if (c.palettes.size() >= kMaxPalettesSeen)
                forgetExpansions(true);
            seen = c.palettes.insert(c.palettes.end(), PaletteSeen{palette, 0, {}});
            std::memcpy(seen->entries, palette, sizeof seen->entries);
        }
        c.lastPalette = size_t(seen - c.palettes.begin());
    }
    PaletteSeen &p = c.palettes[c.lastPalette];
    if (std::memcmp(p.entries, palette, sizeof p.entries) != 0) {
        std::memcpy(p.entries, palette, sizeof p.entries);
        ++p.version;
    }
    return c.lastPalette;
}

// Texels written at address .. address + bytes - 1 change the expansions of
// every palettised texture lying over them.
void texelsWritten(uint32_t address, uint32_t bytes) {
    constexpr uint32_t kLargestTexture = 256 * 256;
    auto &textures = g.expanded.textures;
    const uint32_t from = address > kLargestTexture ? address - kLargestTexture : 0;
    for (auto it = textures.lower_bound(expansionKey(from, 0, 0)); it != textures.end(); ++it) {
        const uint32_t start = expansionAddress(it->first);
        if (start >= address + bytes)
            break;
        const auto side = uint32_t(textureSide(expansionLod(it->first)));
        if (start + side * side > address)
            it->second.texelsChanged = true;
    }
}

// Binds the texture at address expanded through the palette, expanding and
// uploading it only when it is new or its texels or palette changed.
void bindExpanded(uint32_t address, int32_t largeLod, const uint32_t *palette) {
    if (g.expanded.textures.size() >= kMaxExpandedTextures)
        forgetExpansions(true);
    const size_t index = seenPalette(palette);
    const uint32_t version = g.expanded.palettes[index].version;
    auto [it, made] = g.expanded.textures.try_emplace(expansionKey(address, largeLod, index));
    ExpandedTexture &texture = it->second;
    const int32_t n = textureSide(largeLod);
    if (made) {
        texture.placement = place(n, g.expanded.nextName++);
        texture.texelsChanged = true;
    }
    if (texture.texelsChanged || texture.paletteVersion != version) {
        // Queued triangles may show the old texels; a new square they cannot.
        if (!made)
            drawBatch();
        // Each texel's palette word is stored unchanged: blue, green, red, alpha.
        const uint8_t *texels = &Platform_gTextureMemory[address];
        for (int i = 0; i < n * n; ++i)
            g.texels[i] = palette[texels[i]];
        upload(texture.placement, g.texels);
        texture.texelsChanged = false;
        texture.paletteVersion = version;
    }
    bindSourcedPlacement(texture.placement);
}

// Without a palette nothing is bound.
void sourcePalettised(uint32_t address, const RastTexInfo *info) {
    if (Platform_gPalette)
        bindExpanded(address, info->largeLod, Platform_gPalette);
}

// Binds the texture last sourced (nothing before the first source).
void bindSource() {
    if (!g.sourced)
        return bindSourcedPlacement(Placement{});
    if (g.sourceInfo.format == kRastTexPalettised8) {
        sourcePalettised(g.sourceAddress, &g.sourceInfo);
        return;
    }
    const GLuint name = storedName(g.sourceAddress);
    bindSourcedPlacement(handedOut(name) ? g.downloads[name - kFirstDownloadName] : Placement{});
}

}  // namespace

RastPictureRect rastPictureRect(int w, int h) {
    if (!Config_gKeepAspectRatio)
        return {0, 0, w, h};
    const double s = std::min(w / double(kLogicalWidth), h / double(kLogicalHeight));
    return {static_cast<int>(w / 2.0 - 320.0 * s), static_cast<int>(h / 2.0 - 240.0 * s),
            static_cast<int>(640.0 * s + 0.5), static_cast<int>(480.0 * s + 0.5)};
}

int32_t rastWinOpen(SDL_Window *window, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
    if (!window)
        return 0;
    if (isOpen())
        rastShutdown();
    g.context = SDL_GL_CreateContext(window);
    if (!g.context)
        return 0;
    g.window = window;
    int dw = 0, dh = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    SDL_GetWindowSize(window, &ww, &wh);
    if (ww > 0 && wh > 0)
        Platform_gPixelScale = (double(dw) / ww + double(dh) / wh) / 2.0;
    std::atomic_ref<int32_t>(Config_gWindowWidth).store(dw);
    std::atomic_ref<int32_t>(Config_gWindowHeight).store(dh);
    if (!loadProcs(g.gl)) {
        rastShutdown();
        return 0;
    }
    if (Config_gVSync >= 0)
        SDL_GL_SetSwapInterval(Config_gVSync);
    keepFreedMemoryForTheNextFrame();
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glDisable(GL_DITHER);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    g.depthWrites = GL_TRUE;
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    g.blendDestination = 5;
    forgetExpansions(false);
    g.nextName = kFirstDownloadName;
    g.sourced = false;
    buildProgram();
    forgetPlacements();
    enableArrays();
    Platform_gBatchCount = 0;
    g.lines.count = 0;
    g.stats = {};
    rastClipWindow(0, 0, kLogicalWidth, kLogicalHeight);
    return 1;
}

void rastWinClose() {}

void rastInit() {}

void rastShutdown() {
    if (g.context)
        SDL_GL_DeleteContext(g.context);
    g.context = nullptr;
    g.window = nullptr;
    Platform_gPalette = nullptr;
    Platform_gBatchCount = 0;
    g.lines.count = 0;
    // Texture names stored in the memory died with the context, and so did
    // the expanded textures.
    std::memset(Platform_gTextureMemory, 0, sizeof Platform_gTextureMemory);
    forgetExpansions(false);
    forgetPlacements();
    std::free(g.lfbScratch);
    g.lfbScratch = nullptr;
}

int32_t rastQueryHardware(void *) { return 1; }
void rastSelectBoard(int32_t) {}
void rastRenderBuffer(int32_t) {}
void rastIdle() {}
int32_t rastBufferNumPending() { return 0; }
uint32_t rastStatus() { return 0x0FFFF03F; }

void rastClipWindow(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) {
    if (!isOpen())
        return;
    int w, h;
    windowPixels(w, h);
    computeClipState(w, h);
    const ClipState &c = g.clip;
    const int left = static_cast<int>(minX * c.scaleX);
    const int top = static_cast<int>(minY * c.scaleY);
    const int right = static_cast<int>(maxX * c.scaleX + 0.5);
    const int bottom = static_cast<int>(maxY * c.scaleY + 0.5);
    drawBatch();
    const int x = c.offsetX + left;
    const int y = h - bottom - c.offsetY;
    const int width = std::max(right - left, 0);
    const int height = std::max(bottom - top, 0);
    glViewport(x, y, width, height);
    glScissor(x, y, width, height);
    setMatrix(float(minX), float(minY), float(maxX), float(maxY));
    glLineWidth(static_cast<float>(c.scaleX + c.scaleY));
}

void rastBufferClear(uint32_t colour, uint8_t, uint16_t depth) {
    if (!isOpen())
        return;
    drawBatch();
    glClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                 ((colour >> 24) & 0xFF) / 255.0f);
    glClearDepth(depth / 65535.0);
    clearColourAndDepth();
}

void rastBufferSwap(int32_t) {
    if (!isOpen())
        return;
    drawBatch();
    if (Platform_gViewportDirty) {
        rastClipWindow(0, 0, kLogicalWidth, kLogicalHeight);
        Platform_gViewportDirty = 0;
    }
    clearLetterboxBars();
    SDL_GL_SwapWindow(g.window);
}

void rastDrawTriangle(const RastVertex *a, const RastVertex *b, const RastVertex *c) {
    if (!isOpen())
        return;
    drawLines();
    const int first = Platform_gBatchCount * 3;
    queueVertex(first, *a);
    queueVertex(first + 1, *b);
    queueVertex(first + 2, *c);
    if (++Platform_gBatchCount == kRastBatchTriangles)
        drawTriangles();
}

// Texture coordinates and fog of a line come from the batch's first entries.
// Lines in a row are drawn together.
void rastDrawLine(const RastVertex *a, const RastVertex *b) {
    if (!isOpen())
        return;
    drawTriangles();
    LineBatch &l = g.lines;
    const int first = 2 * l.count;
    convertPositionAndColour(*a, &l.positions[first * 3], &l.colours[first * 4]);
    convertPositionAndColour(*b, &l.positions[(first + 1) * 3], &l.colours[(first + 1) * 4]);
    std::memcpy(&l.texCoords[first * 4], g.texCoords, 2 * 4 * sizeof(float));
    std::memcpy(&l.fog[first], g.fog, 2);
    std::memcpy(&l.texRects[first * 4], g.texRects, 2 * 4 * sizeof(float));
    if (++l.count == kBatchLines)
        drawLines();
}

// Setting the blend already in force leaves the batch going.
void rastAlphaBlendFunction(int32_t, int32_t rgbDestination, int32_t, int32_t) {
    if (!isOpen() || (rgbDestination != 4 && rgbDestination != 5) || rgbDestination == g.blendDestination)
        return;
    drawBatch();
    g.blendDestination = rgbDestination;
    if (rgbDestination == 4)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void rastColorCombine(int32_t, int32_t, int32_t, int32_t other, int32_t) {
    if (!isOpen())
        return;
    drawBatch();
    g.gl.Uniform1f(g.loc.uTextureEnabled, other == 1 ? 1.0f : 0.0f);
}

void rastAlphaCombine(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void rastAlphaTestFunction(int32_t) {}
void rastAlphaTestReference(uint8_t) {}
void rastChromakeyMode(int32_t) {}
void rastChromakeyValue(uint32_t) {}
void rastCullMode(int32_t) {}
void rastDitherMode(int32_t) {}
void rastDepthBiasLevel(int16_t) {}
void rastDepthBufferFunction(int32_t) {}
void rastDepthBufferMode(int32_t) {}

void rastDepthMask(int32_t enable) {
    if (!isOpen())
        return;
    drawBatch();
    g.depthWrites = enable ? GL_TRUE : GL_FALSE;
    glDepthMask(g.depthWrites);
}

void rastFogColor(uint32_t colour) {
    if (!isOpen())
        return;
    drawBatch();
    setUniformColour(g.loc.uFogColor, colour);
}

void rastFogMode(int32_t mode) {
    if (!isOpen())
        return;
    if (mode == 0)
        g.gl.Uniform1f(g.loc.uFogEnabled, 0.0f);
    if (mode == kRastFogModeTable)
        g.gl.Uniform1f(g.loc.uFogEnabled, 1.0f);
}

// Entry i covers w from b(i) = floor(2^(i/4)) up to b(i + 1) - 1, rising
// linearly towards entry i + 1 (a 65th entry of 255 closes the table).
// The table is kept as given and read per vertex: views switch tables
// several times a frame, far more often than a whole lookup of every w
// would pay for.
void rastFogTable(const RastFogTable table) {
    std::memcpy(g.fogTable, table, sizeof g.fogTable);
    g.fogTableSet = true;
}

void rastFogGenerateExp(RastFogTable table, float density) {
    const double farthest = 1.0 - SDL_pow(std::numbers::e, -double(density) * 52428.8);
    for (int i = 0; i < 64; ++i) {
        const double w = i == 0 ? 1.0 : std::ldexp(1.0, 3 + (i >> 2)) / (8 - (i & 3));
        const double amount = 255.0 * (1.0 - SDL_pow(std::numbers::e, -double(density) * w)) / farthest;
        table[i] = amount > 0.0 ? static_cast<uint8_t>(std::min(amount, 255.0)) : 0;
    }
}

namespace {

// Entry i covers w from b(i) = floor(2^(i/4)) up to b(i + 1) - 1, rising
// linearly towards entry i + 1 (a 65th entry of 255 closes the table);
// entry 0 and w 0 give no fog.
uint8_t fogAt(int32_t w) {
    static const auto bound = [] {
        std::array<int32_t, 65> b{};
        for (int i = 0; i < 64; ++i)
            b[i] = static_cast<int32_t>(std::floor(std::pow(2.0, i / 4.0)));
        b[64] = kFogLookupSize;
        return b;
    }();
    if (!g.fogTableSet || w < bound[1])
        return 0;
    // The last entry starting at or before w: its range holds w.
    const int32_t i = static_cast<int32_t>(std::upper_bound(bound.begin() + 1, bound.end(), w) - bound.begin()) - 1;
    const int32_t from = bound[i], to = bound[i + 1];
    const int32_t f0 = g.fogTable[i];
    const int32_t f1 = i + 1 < 64 ? g.fogTable[i + 1] : 255;
    return static_cast<uint8_t>(f0 + (w - from) * (f1 - f0) / (to - from));
}

}  // namespace

uint8_t rastFogLookup(float oow) {
    const float w = 1.0f / oow;
    if (!(w > 0.0f))
        return fogAt(0);
    if (w >= float(kFogLookupSize - 1))
        return fogAt(kFogLookupSize - 1);
    return fogAt(static_cast<int32_t>(w));
}

void rastGamma(float gamma) {
    if (!isOpen())
        return;
    g.gl.Uniform1f(g.loc.uGamma, gamma);
}

int32_t rastLfbLock(int32_t type, int32_t, int32_t, int32_t, int32_t, RastLfbInfo *info) {
    if (!info)
        return 0;
    *info = RastLfbInfo{};
    if (type != kRastLfbWrite)
        return 0;
    std::free(g.lfbScratch);
    g.lfbScratch = std::calloc(1, kLfbBytes);
    if (!g.lfbScratch)
        return 0;
    info->pointer = g.lfbScratch;
    info->strideInBytes = kLfbStride;
    return 1;
}

int32_t rastLfbUnlock(int32_t, int32_t) {
    std::free(g.lfbScratch);
    g.lfbScratch = nullptr;
    return 1;
}

uint32_t rastTexMinAddress(int32_t) { return 0; }
uint32_t rastTexMaxAddress(int32_t) { return kRastTextureMemorySize; }

uint32_t rastTexMemRequired(int32_t, int32_t largeLod, int32_t, int32_t format) {
    if (!validLod(largeLod))
        return 0;
    const uint32_t side = uint32_t(textureSide(largeLod));
    const bool wide = format == kRastTexRgb565 || format == kRastTexArgb1555 || format == kRastTexArgb4444;
    return side * side * (wide ? 2 : 1);
}

void rastTexDownload(int32_t, uint32_t address, uint32_t, const RastTexInfo *info) {
    if (!fitsTextureMemory(address, info) || !info->data)
        return;
    const int32_t n = textureSide(info->largeLod);
    if (info->format == kRastTexPalettised8) {
        // New texels under the sourced texture show from the next triangle on.
        if (isOpen() && g.sourced && g.sourceAddress == address)
            drawBatch();
        std::memcpy(&Platform_gTextureMemory[address], info->data, size_t(n) * n);
        texelsWritten(address, uint32_t(n) * uint32_t(n));
        if (isOpen() && g.sourced && g.sourceAddress == address)
            bindSource();
        return;
    }
    if (!isOpen() || !convertibleFormat(info->format))
        return;
    drawBatch();
    GLuint name = storedName(address);
    if (!handedOut(name)) {
        name = g.nextName++;
        std::memcpy(&Platform_gTextureMemory[address], &name, sizeof name);
        texelsWritten(address, sizeof name);
        g.downloads.push_back(Placement{});
    }
    Placement &placement = g.downloads[name - kFirstDownloadName];
    if (placement.side != n) {
        release(placement);
        placement = place(n, name);
    }
    const auto *data = static_cast<const uint8_t *>(info->data);
    for (int i = 0; i < n * n; ++i)
        g.texels[i] = convertTexel(info->format, data, i);
    upload(placement, g.texels);
    bindSource();
}

void rastTexDownloadTable(int32_t, int32_t type, const void *data) {
    if (type != kRastTableTypePalette)
        return;
    const bool palettisedSource = isOpen() && g.sourced && g.sourceInfo.format == kRastTexPalettised8;
    if (palettisedSource && data != Platform_gPalette)
        drawBatch();
    const bool changed = data != Platform_gPalette;
    Platform_gPalette = static_cast<const uint32_t *>(data);
    // The sourced palettised texture takes the new palette at once.
    if (palettisedSource && changed)
        bindSource();
}

// A texture in the atlas beside the one sourced before keeps the batch going.
void rastTexSource(int32_t, uint32_t address, uint32_t, const RastTexInfo *info) {
    if (!isOpen() || !fitsTextureMemory(address, info))
        return;
    g.sourced = true;
    g.sourceAddress = address;
    g.sourceInfo = *info;
    bindSource();
}

void rastTexClampMode(int32_t, int32_t, int32_t) {}
void rastTexFilterMode(int32_t, int32_t, int32_t) {}
void rastTexCombine(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void rastTexCombineFunction(int32_t, int32_t) {}
void rastTexMipMapMode(int32_t, int32_t, int32_t) {}

RastDrawStats rastDrawStats() { return g.stats; }

void rastGatherTexturesInAtlas(bool gather) { g.ownTexturesOnly = !gather; }

const RastEntries kRastOpenGL = {
    rastWinOpen,
    rastWinClose,
    rastInit,
    rastShutdown,
    rastQueryHardware,
    rastSelectBoard,
    rastRenderBuffer,
    rastIdle,
    rastBufferNumPending,
    rastStatus,
    rastClipWindow,
    rastBufferClear,
    rastBufferSwap,
    rastDrawTriangle,
    rastDrawLine,
    rastAlphaBlendFunction,
    rastColorCombine,
    rastAlphaCombine,
    rastAlphaTestFunction,
    rastAlphaTestReference,
    rastChromakeyMode,
    rastChromakeyValue,
    rastCullMode,
    rastDitherMode,
    rastDepthBiasLevel,
    rastDepthBufferFunction,
    rastDepthBufferMode,
    rastDepthMask,
    rastFogColor,
    rastFogMode,
    rastFogTable,
    rastFogGenerateExp,
    rastGamma,
    rastLfbLock,
    rastLfbUnlock,
    rastTexMinAddress,
    rastTexMaxAddress,
    rastTexMemRequired,
    rastTexDownload,
    rastTexDownloadTable,
    rastTexSource,
    rastTexClampMode,
    rastTexFilterMode,
    rastTexCombine,
    rastTexCombineFunction,
    rastTexMipMapMode,
};

const RastEntries *Platform_gRasteriser = &kRastOpenGL;
