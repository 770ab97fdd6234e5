// The library start-up: the screen, the timer, the keyboard and the
// projection the rest of the game starts from.
#pragma once

#include <cstdint>

// Runs on the main thread. Stops after the graphics start-up when the screen
// cannot be opened (Raster_gScreenOpen stays 0).
void initsystem();
// The keyboard-type query: 1 when a scan-code remap is needed. The platform
// reports no keyboard type, so the codes are never remapped.
int32_t checkkeyboardtype();
// Control+P opens the pause box, Control+X the exit box.
void sethotkeys();
