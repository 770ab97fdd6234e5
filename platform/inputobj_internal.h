// Internals of the input objects that their tests reach: effect conversion and the mapping between window and 640x480
// positions.
#pragma once

#include "inputobj.h"

// Fills an SDL effect description from the parameters for an effect of the
// kind made as the SDL type; lastX is the device's last X value (the
// emulated spring follows it). Levels keep their sign.
void inputConvertEffect(uint16_t kind, uint16_t sdlType, const InputEffectParams &params, uint32_t lastX,
                        SDL_HapticEffect &effect);
// The 640x480 picture inside the window in drawable pixels, as the
// rasteriser lays it out (bars when the aspect ratio is kept).
struct InputPictureRect {
    double offsetX, offsetY, width, height;
};
InputPictureRect inputPictureRect();
// Window position (window units) to 640x480 and back; the picture's edges
// map to 0 and 639 (479), points in the bars to the nearest edge.
void inputWindowToGame(int windowX, int windowY, int32_t *gameX, int32_t *gameY);
void inputGameToWindow(int32_t gameX, int32_t gameY, int *windowX, int *windowY);
