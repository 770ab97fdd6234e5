// The prompt boxes' drawing: what lies under the box is saved into a bitmap,
// the box is drawn on the front buffer in black with a dark red outline and
// its text in the built-in font, and afterwards the bitmap goes back.
#pragma once

#include <cstdint>

// Draws the box and returns what restoring it needs, or null when no bitmap
// for the area can be had (the box then stays unseen).
void *promptdrawbox(const char *text, int32_t x, int32_t y, int32_t width, int32_t height);
// Puts back the area under the box, the drawing target and the font state
// that were current before it, and frees the saved area. Null does nothing.
void promptrestorebox(void *saved);
// Hands both to the prompt boxes.
void installpromptdrawing();
