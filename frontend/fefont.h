// The front end's five bitmap fonts and its text drawing: justification,
// shadow and the nine text colours, into the current drawing target or, for
// the screens that draw over the 3D car view, onto the device as glyph quads
// from the atlases of the front-end screen.
#pragma once

#include <cstdint>

inline constexpr int32_t kFeFontCount = 5;
// The font size ids, in the order of the font files.
inline constexpr int32_t kFeFontSizes[kFeFontCount] = {13, 14, 16, 18, 36};

// Justification codes; 3..5 are 0..2 with a shadow.
inline constexpr int32_t kJustifyLeft = 0;
inline constexpr int32_t kJustifyRight = 1;
inline constexpr int32_t kJustifyCentre = 2;
inline constexpr int32_t kJustifyLeftShadow = 3;
inline constexpr int32_t kJustifyRightShadow = 4;
inline constexpr int32_t kJustifyCentreShadow = 5;

inline constexpr int32_t kFeColourCount = 9;
// The text colours by colour index (0x00RRGGBB); colour 0 is also the
// shadow's.
extern const uint32_t Fe_gColours[kFeColourCount];
// The colour index of disabled items (6).
extern int32_t Fe_gDisabledColour;
// The current font size id, -1 after loading.
extern int32_t Fe_gFont;
// While set, text goes onto the device as glyph quads.
extern int32_t Fe_gTextOn3D;

// Loads "swiss13.ffn", "fixed14.ffn", "swiss16.ffn", "swiss18.ffn" and
// "swiss36.ffn" from the font folder (a missing one is a fatal error) and
// clears the atlas-ready flag, so that the atlases are built again.
void Fe_LoadFonts();
void Fe_FreeFonts();
// Another size id than the five keeps the current font.
void Fe_SelectFont(int32_t size);
void Fe_SetDisabledColour(int32_t colour);

void Fe_DrawText(const char *text, int32_t x, int32_t y, int32_t size, int32_t justify, int32_t colour);
// A text id with its entry's font and justification in its normal colour
// (state 0), highlight colour (1) or the disabled colour (2).
void Fe_DrawItemText(int32_t id, int32_t x, int32_t y, int32_t state);
// A vertical label: character i at (x, y + i x pitch), the pitch being 0.6
// of the line height.
void Fe_DrawSpacedText(const char *text, int32_t x, int32_t y, int32_t size, int32_t justify, int32_t colour);
void Fe_DrawString(const char *text, int32_t x, int32_t y);
void Fe_SetTextColour(uint32_t rgb);

// The colour of a colour index; an index outside the nine gives white.
uint32_t Fe_ColourOf(int32_t colour);
