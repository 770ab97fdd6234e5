// The pause and exit prompts: a box over the screen that waits for a key.
#pragma once

#include <cstdint>

// The prompt box's drawing, done with the 2D library and the fonts: draw
// saves what lies under the box, draws the box with its text and returns
// what it saved; restore puts that back. Without them the box waits for
// its key unseen.
struct PromptDrawing {
    void *(*draw)(const char *text, int32_t x, int32_t y, int32_t width, int32_t height);
    void (*restore)(void *saved);
};
void setpromptdrawing(const PromptDrawing &drawing);

// Shows the box and waits for a key: 1 when it is "y" or "Y", else 0. The
// button mask is not read (no mouse button ends the wait).
int32_t promptbox(const char *text, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t buttonMask);
// "Exit (Y/N)": a yes ends the process with code 0.
void exitprompt();
// Holds the game until any key.
void pauseprompt();
