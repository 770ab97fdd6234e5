// The front-end screen on the 3D device. The front end draws with the 2D
// library into a 640 x 480 bitmap, the canvas, and the device has no 2D
// path: every frame the canvas is cut into 32 x 32 tiles that are
// downloaded as textures and drawn as quads. Here too: the mouse-pointer
// texture, the glyph atlases of text drawn straight onto the device, the
// texture set of the animated main-menu backgrounds with their fades, wipes
// and pulses, the display gamma and the screen preparation around movies.
//
// Everything runs on the main thread, which owns the device.
#pragma once

#include <cstdint>

struct Hw3dTexture;
struct ShapeFile;
struct ShapeHeader;
struct WIND;

inline constexpr int32_t kFeScreenWidth = 640;
inline constexpr int32_t kFeScreenHeight = 480;
inline constexpr int32_t kFeTile = 32;
inline constexpr int32_t kFeTileColumns = kFeScreenWidth / kFeTile;  // 20
inline constexpr int32_t kFeTileRows = kFeScreenHeight / kFeTile;  // 15
inline constexpr int32_t kFeLayers = 2;
inline constexpr int32_t kFeAtlasPages = 3;
inline constexpr int32_t kFeAtlasSide = 256;
inline constexpr int32_t kFeAtlasRow = 51;  // height of an atlas row and of a glyph quad
inline constexpr int32_t kFeGlyphSlots = 256;
inline constexpr int32_t kFeStripSets = 2;
inline constexpr int32_t kFeStripColumns = 10;
inline constexpr int32_t kFeStripRows = 5;
inline constexpr int32_t kFeIcons = 6;
inline constexpr int32_t kFeIconSide = 128;
inline constexpr int32_t kFePictureSide = 128;

inline constexpr float kFeGammaLowest = 1.0f;
inline constexpr float kFeGammaHighest = 2.3f;
inline constexpr float kFeGammaDefault = 1.5f;

// The canvas (640 x 480 x 16) and the tile bitmap (32 x 32 x 16), both
// null while the screen is closed; FeScreen_gOpen is set while they exist.
extern WIND *FeScreen_gCanvas;
extern WIND *FeScreen_gTile;
extern int32_t FeScreen_gOpen;

// The 32 x 32 RGB 5:6:5 texture each tile goes through, and the 32 x 32
// ARGB 4:4:4:4 pointer texture (null until built).
extern Hw3dTexture *FeScreen_gTileTexture;
extern Hw3dTexture *FeScreen_gPointerTexture;
// Set while the texture set and the glyph atlases stand; a texture reset
// clears it (the set's textures are gone then).
extern int32_t FeScreen_gAtlasReady;
// Nonzero while FeScreen_Show draws the mouse pointer.
extern int32_t FeScreen_gPointerOn;

// The two background layers, each 20 x 15 tiles of ARGB 1:5:5:5 covering
// the screen, by column and row.
extern Hw3dTexture *FeScreen_gLayers[kFeLayers][kFeTileColumns][kFeTileRows];
// The glyph atlas pages, 256 x 256 ARGB 4:4:4:4.
extern Hw3dTexture *FeScreen_gAtlas[kFeAtlasPages];
// The strip sets: [0] ARGB 4:4:4:4, [1] ARGB 1:5:5:5, by column and row.
extern Hw3dTexture *FeScreen_gStrips[kFeStripSets][kFeStripColumns][kFeStripRows];

struct FeScreenIcon {
    Hw3dTexture *texture;  // 128 x 128 ARGB 1:5:5:5
    int32_t y;  // 0: not shown
};
extern FeScreenIcon FeScreen_gIcons[kFeIcons];
// The picture texture, 128 x 128 ARGB 1:5:5:5, drawn by FeScreen_DrawPulse.
extern Hw3dTexture *FeScreen_gPicture;

// Where each atlas slot's glyph lies. Slots 0..223 hold the characters
// 0x20..0xFF of the 18 font; 224..249 the capitals A..Z of the large title
// font, 250 its space and 251 its character 0xD6.
struct FeScreenGlyph {
    int16_t page;  // -1: no glyph
    int16_t x, y;
    int16_t width;
};
extern FeScreenGlyph FeScreen_gGlyphs[kFeGlyphSlots];

// The display gamma, 1.0..2.3; saved in the gamma file.
extern float FeScreen_gGamma;

// Opening and closing: game main and the race loop.
void FeScreen_Open(int32_t resetTextures, int32_t clear);
void FeScreen_Close();

// Gamma: up (direction 0) adds 0.1, wrapping to 1.0 above 2.3; down
// (nonzero) subtracts 0.1, wrapping to 2.3 below 1.0; the result is sent to
// the device. FeScreen_ClampGamma brings a stored value into range.
void FeScreen_StepGamma(int32_t direction);
void FeScreen_ClampGamma();
void FeScreen_SendGamma();

// A frame: the canvas becomes the drawing target and the back buffer is
// cleared; FeScreen_Show presents the canvas (and the pointer) and swaps.
void FeScreen_BeginFrame();
void FeScreen_BeginIfOpen();
void FeScreen_Show();
// Frees every texture and allocates the tile texture again; the pointer,
// the texture set and the atlases must be rebuilt.
void FeScreen_ResetTextures();

// A 640 x 480 shape is taken to be the current drawing target and drawn by
// tiles; any other is scaled into a 32 x 32 texture and drawn as one quad
// over its own rectangle.
void FeScreen_DrawShape(const ShapeHeader *shape);
void FeScreen_DrawCanvasTiles(const ShapeHeader *shape);
void FeScreen_DrawSmallShape(const ShapeHeader *shape, int32_t x, int32_t y);
void FeScreen_DrawPointer(int32_t x, int32_t y);
// On the first call after a texture reset: reset, build the texture set,
// the atlases and the pointer texture from the pointer shape.
void FeScreen_PreparePointer(const ShapeHeader *pointer);
void FeScreen_BuildFontAtlases();
// One glyph quad from an atlas page in the current font's size; the
// advance.
int32_t FeScreen_DrawGlyph(Hw3dTexture *page, int32_t atlasX, int32_t atlasY, int32_t x, int32_t y, int32_t width,
                           int32_t height, uint32_t argb, int32_t character);

// Background layers and their effects.
void FeScreen_LoadLayer(int32_t layer, const ShapeHeader *shape);
// The next load of the layer draws its shape again, even the same one (a
// bitmap drawn anew).
void FeScreen_ForgetLayer(int32_t layer);
void FeScreen_DrawLayerAt(int32_t layer, int32_t x, int32_t tileWidth, int32_t y, uint32_t argb);
void FeScreen_DrawLayerRamp(int32_t layer, int32_t x, int32_t tileWidth, int32_t low, int32_t high, int32_t mode,
                            int32_t level);
void FeScreen_CrossWipe();
void FeScreen_FadeLayerOut(int32_t start, int32_t low, int32_t mode, int32_t highlight);
void FeScreen_FadeLayerIn(int32_t start, int32_t high, int32_t mode, int32_t highlight);
void FeScreen_LayerLeave(int32_t layer);
void FeScreen_LayerEnter(int32_t layer);
// The shapes that LoadLayer always loads again (the animated pictures of
// the main-menu background); null-ended, or null for none.
extern const ShapeHeader *const *FeScreen_gAnimatedPictures;

// Strips: the first 10 columns of 5 tiles of two 384 x 160 bitmaps.
void FeScreen_LoadStrips(WIND *first, WIND *second);
void FeScreen_DrawStrip(int32_t x, int32_t y, int32_t column);

// Icons of the main menu and the pulsing picture.
void FeScreen_LoadIcon(int32_t index, const char *tag, int32_t y);
int32_t FeScreen_DrawIcons(int32_t selectedItem, uint32_t time);
// The shape colour-keyed at (x, y) into the picture texture.
void FeScreen_LoadPicture(const ShapeHeader *shape, int32_t x, int32_t y);
// The same for a shape of a file found by its tag (nothing when missing).
void FeScreen_LoadPictureTag(const ShapeFile *file, const char *tag, int32_t x, int32_t y);
int32_t FeScreen_DrawPulse(int32_t step, uint32_t time, int32_t x, int32_t y);
// Stops the pulse from drawing until the next picture is loaded.
void FeScreen_StopPulse();

// Around a movie.
void FeScreen_MovieBegin();
void FeScreen_MovieEnd();
