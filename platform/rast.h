// Screen-space triangle rasteriser on OpenGL 2.0: the entry points the 3D
// device layer draws through (triangles and lines already projected to a
// 640x480 screen, Gouraud colour, perspective-correct textures, table fog,
// two blend modes, a 2 MB texture memory addressed by byte offsets,
// palettised textures, a write-only frame-buffer lock and buffer swaps).
// Every entry runs on the main thread, which owns the OpenGL context.
#pragma once

#include <cstdint>

struct SDL_Window;

// Added to screen x and y by the caller; the rasteriser subtracts it.
inline constexpr float kRastSnapBias = 786432.0f;

struct RastTmuVertex {
    float sow;  // s / w, s running 0..256 across the texture
    float tow;  // t / w
    float oow;  // not read
};

struct RastVertex {
    float x, y;  // screen pixels plus kRastSnapBias
    float z;  // not read
    float r, g, b;  // 0..255
    float ooz;  // not read
    float a;  // 0..255
    float oow;  // 1 / w: selects the fog amount and is the depth
    RastTmuVertex tmu[2];  // unit 0 is read; unit 1 is not
};
static_assert(sizeof(RastVertex) == 60);

// Texture formats.
enum : int32_t {
    kRastTexAlphaIntensity44 = 4,
    kRastTexPalettised8 = 5,
    kRastTexRgb565 = 10,
    kRastTexArgb1555 = 11,
    kRastTexArgb4444 = 12,
    kRastTexAlphaPalette88 = 14,
};

struct RastTexInfo {
    int32_t smallLod;
    int32_t largeLod;  // the texture is 256 >> largeLod texels square
    int32_t aspectRatio;  // not used
    int32_t format;
    const void *data;
};

using RastFogTable = uint8_t[64];

struct RastLfbInfo {
    int32_t size;
    void *pointer;
    int32_t strideInBytes;
    int32_t writeMode;
    int32_t origin;
};

inline constexpr uint32_t kRastTextureMemorySize = 0x200000;
inline constexpr int32_t kRastBatchTriangles = 1024;
inline constexpr int32_t kRastLfbWrite = 1;
// The frame-buffer lock hands out one 640x480 picture of 16-bit pixels.
inline constexpr int32_t kRastLfbWidth = 640;
inline constexpr int32_t kRastLfbHeight = 480;
inline constexpr int32_t kRastTableTypePalette = 2;
inline constexpr int32_t kRastFogModeTable = 2;

// The rasteriser's state lives on the main thread, which owns the OpenGL
// context; nothing below is shared with other threads.
// Triangles queued and not yet drawn (0..1023).
extern int32_t Platform_gBatchCount;
// Stands for the texture memory: a 16-bit texture keeps its OpenGL texture
// name in the first 4 bytes at its address, a palettised one its texels.
// Written only by rastTexDownload (and cleared by rastShutdown): the
// rasteriser keeps each palettised texture expanded through each palette it
// was sourced with, and expands it again when a download writes its texels.
extern uint8_t Platform_gTextureMemory[kRastTextureMemorySize];
// 256 palette words (alpha in the top byte, then red, green, blue) of the
// palettised textures; kept by pointer, null until a palette is downloaded.
// Entries changed behind the pointer show from the next texture source on.
extern const uint32_t *Platform_gPalette;

// Where the 640x480 picture lies in a window of w x h pixels: the whole
// window, or centred between bars while the aspect ratio is kept.
struct RastPictureRect {
    int x, y, width, height;
};
RastPictureRect rastPictureRect(int w, int h);

int32_t rastWinOpen(SDL_Window *window, int32_t resolution, int32_t refresh, int32_t colourFormat, int32_t origin,
                    int32_t colourBuffers, int32_t auxBuffers);
void rastWinClose();
void rastInit();
void rastShutdown();
int32_t rastQueryHardware(void *record);
void rastSelectBoard(int32_t board);
void rastRenderBuffer(int32_t buffer);
void rastIdle();
int32_t rastBufferNumPending();
uint32_t rastStatus();

void rastClipWindow(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY);
void rastBufferClear(uint32_t colour, uint8_t alpha, uint16_t depth);
void rastBufferSwap(int32_t interval);

void rastDrawTriangle(const RastVertex *a, const RastVertex *b, const RastVertex *c);
void rastDrawLine(const RastVertex *a, const RastVertex *b);

void rastAlphaBlendFunction(int32_t rgbSource, int32_t rgbDestination, int32_t alphaSource, int32_t alphaDestination);
void rastColorCombine(int32_t function, int32_t factor, int32_t local, int32_t other, int32_t invert);
void rastAlphaCombine(int32_t function, int32_t factor, int32_t local, int32_t other, int32_t invert);
void rastAlphaTestFunction(int32_t compare);
void rastAlphaTestReference(uint8_t value);
void rastChromakeyMode(int32_t mode);
void rastChromakeyValue(uint32_t colour);
void rastCullMode(int32_t mode);
void rastDitherMode(int32_t mode);
void rastDepthBiasLevel(int16_t level);
void rastDepthBufferFunction(int32_t compare);
void rastDepthBufferMode(int32_t mode);
void rastDepthMask(int32_t enable);

void rastFogColor(uint32_t colour);
void rastFogMode(int32_t mode);
void rastFogTable(const RastFogTable table);
void rastFogGenerateExp(RastFogTable table, float density);
void rastGamma(float gamma);

int32_t rastLfbLock(int32_t type, int32_t buffer, int32_t writeMode, int32_t origin, int32_t pixelPipeline,
                    RastLfbInfo *info);
int32_t rastLfbUnlock(int32_t type, int32_t buffer);

uint32_t rastTexMinAddress(int32_t unit);
uint32_t rastTexMaxAddress(int32_t unit);
uint32_t rastTexMemRequired(int32_t smallLod, int32_t largeLod, int32_t aspect, int32_t format);
void rastTexDownload(int32_t unit, uint32_t address, uint32_t evenOdd, const RastTexInfo *info);
void rastTexDownloadTable(int32_t unit, int32_t type, const void *data);
void rastTexSource(int32_t unit, uint32_t address, uint32_t evenOdd, const RastTexInfo *info);
void rastTexClampMode(int32_t unit, int32_t sMode, int32_t tMode);
void rastTexFilterMode(int32_t unit, int32_t minFilter, int32_t magFilter);
void rastTexCombine(int32_t unit, int32_t rgbFunction, int32_t rgbFactor, int32_t alphaFunction, int32_t alphaFactor,
                    int32_t rgbInvert, int32_t alphaInvert);
void rastTexCombineFunction(int32_t unit, int32_t function);
void rastTexMipMapMode(int32_t unit, int32_t mode, int32_t blend);

// The rasteriser's entries as one table. The game reaches the rasteriser
// only through `Platform_gRasteriser`, so a test can put a recording table in
// its place and compare exact state and vertex sequences without OpenGL.
struct RastEntries {
    int32_t (*winOpen)(SDL_Window *window, int32_t resolution, int32_t refresh, int32_t colourFormat, int32_t origin,
                       int32_t colourBuffers, int32_t auxBuffers);
    void (*winClose)();
    void (*init)();
    void (*shutdown)();
    int32_t (*queryHardware)(void *record);
    void (*selectBoard)(int32_t board);
    void (*renderBuffer)(int32_t buffer);
    void (*idle)();
    int32_t (*bufferNumPending)();
    uint32_t (*status)();
    void (*clipWindow)(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY);
    void (*bufferClear)(uint32_t colour, uint8_t alpha, uint16_t depth);
    void (*bufferSwap)(int32_t interval);
    void (*drawTriangle)(const RastVertex *a, const RastVertex *b, const RastVertex *c);
    void (*drawLine)(const RastVertex *a, const RastVertex *b);
    void (*alphaBlendFunction)(int32_t rgbSource, int32_t rgbDestination, int32_t alphaSource,
                               int32_t alphaDestination);
    void (*colorCombine)(int32_t function, int32_t factor, int32_t local, int32_t other, int32_t invert);
    void (*alphaCombine)(int32_t function, int32_t factor, int32_t local, int32_t other, int32_t invert);
    void (*alphaTestFunction)(int32_t compare);
    void (*alphaTestReference)(uint8_t value);
    void (*chromakeyMode)(int32_t mode);
    void (*chromakeyValue)(uint32_t colour);
    void (*cullMode)(int32_t mode);
    void (*ditherMode)(int32_t mode);
    void (*depthBiasLevel)(int16_t level);
    void (*depthBufferFunction)(int32_t compare);
    void (*depthBufferMode)(int32_t mode);
    void (*depthMask)(int32_t enable);
    void (*fogColor)(uint32_t colour);
    void (*fogMode)(int32_t mode);
    void (*fogTable)(const RastFogTable table);
    void (*fogGenerateExp)(RastFogTable table, float density);
    void (*gamma)(float gamma);
    int32_t (*lfbLock)(int32_t type, int32_t buffer, int32_t writeMode, int32_t origin, int32_t pixelPipeline,
                       RastLfbInfo *info);
    int32_t (*lfbUnlock)(int32_t type, int32_t buffer);
    uint32_t (*texMinAddress)(int32_t unit);
    uint32_t (*texMaxAddress)(int32_t unit);
    uint32_t (*texMemRequired)(int32_t smallLod, int32_t largeLod, int32_t aspect, int32_t format);
    void (*texDownload)(int32_t unit, uint32_t address, uint32_t evenOdd, const RastTexInfo *info);
    void (*texDownloadTable)(int32_t unit, int32_t type, const void *data);
    void (*texSource)(int32_t unit, uint32_t address, uint32_t evenOdd, const RastTexInfo *info);
    void (*texClampMode)(int32_t unit, int32_t sMode, int32_t tMode);
    void (*texFilterMode)(int32_t unit, int32_t minFilter, int32_t magFilter);
    void (*texCombine)(int32_t unit, int32_t rgbFunction, int32_t rgbFactor, int32_t alphaFunction, int32_t alphaFactor,
                       int32_t rgbInvert, int32_t alphaInvert);
    void (*texCombineFunction)(int32_t unit, int32_t function);
    void (*texMipMapMode)(int32_t unit, int32_t mode, int32_t blend);
};

// The OpenGL entries above.
extern const RastEntries kRastOpenGL;
// The table the game draws through: kRastOpenGL unless a test swapped it.
// Set on the main thread before the window opens; read by the window thread
// only inside the window start-up, while the main thread waits.
extern const RastEntries *Platform_gRasteriser;

// Counts of the draw calls made since the context was opened; for tests and
// benchmarks.
struct RastDrawStats {
    uint32_t batchDraws;  // glDrawArrays of queued triangles
    uint32_t lastBatchTriangles;
    uint32_t lineDraws;  // glDrawArrays of queued lines
};
RastDrawStats rastDrawStats();

// The fog amount (0..255) queued with a vertex of this 1/w.
uint8_t rastFogLookup(float oow);
