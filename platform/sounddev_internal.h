// Internals of the sound device that its tests drive without a device.
#pragma once

#include <cstdint>

// SDL's audio callbacks, at 22050 Hz and at 44100 Hz.
void audioCallbackDirect(void *userdata, uint8_t *stream, int len);
void audioCallbackInterpolated(void *userdata, uint8_t *stream, int len);

// Size in bytes of the carry buffer for a device granted `grantedFrames`
// frames per callback (0 = no device).
int32_t soundCarryBytes(int32_t grantedFrames, bool interpolated);

// Sets the device state up as if SDL had granted `grantedFrames` without
// opening a device, so the callbacks can be driven directly (tests).
void soundAttachForTest(int32_t grantedFrames, bool interpolated);
