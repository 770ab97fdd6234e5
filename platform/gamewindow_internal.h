// Internals of the game window that its tests reach: key translation and the icon decoder.
#pragma once

#include <SDL.h>
#include <cstddef>
#include <cstdint>

// Key translation: the PC scan code for an SDL scancode (0 from 100 on),
// the virtual key for an SDL key code, and the key message lParam.
uint8_t winScanCode(SDL_Scancode scancode);
uint32_t winVirtualKey(SDL_Keycode key);
inline int32_t winKeyLParam(uint8_t scanCode) { return static_cast<int32_t>(scanCode) << 16 | 1; }

// The window icon, 32 x 32 pixels of 32 bits (red in the low byte).
constexpr int kWinIconSide = 32;
constexpr int kWinIconPixels = kWinIconSide * kWinIconSide;
// Decodes a run-length icon stream into kWinIconPixels pixels; returns the
// number of pixels the stream filled (never more than kWinIconPixels).
int winDecodeIcon(const uint8_t *stream, size_t length, uint32_t *pixels);
// The game's own icon stream.
extern const uint8_t kWinIconStream[];
extern const size_t kWinIconStreamLength;
