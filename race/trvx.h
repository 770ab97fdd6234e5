// Game main: start-up of every subsystem, the front end and race loop, and
// the shutdown.
#pragma once

#include <cstdint>

struct DisplayObject;

// The game's main routine, run by the process entry after the platform
// start-up. Never returns: the shutdown ends the process.
[[noreturn]] void Trvx_Main();

// Brings every subsystem up in order; ends the process with code 0 when the
// screen cannot be opened.
void Platform_GameStartup();
// Brings the subsystems down in order, then ends the process with code 0.
[[noreturn]] void Platform_GameShutdown();

// Handler of the power-broadcast message 0x218: claims every such message,
// refusing the suspend and standby queries (event codes 0 and 1).
int32_t Platform_DenySuspend(DisplayObject *display, void *window, uint32_t message, uint32_t wParam, int32_t lParam,
                             int32_t *result);
constexpr int32_t kDenySuspendAnswer = 0x424D5144;

// The gamma file: exactly 4 bytes, the display gamma as a little-endian
// single float. A value whose bit pattern, read as a signed integer, lies
// outside 1.0 .. 2.3 (or a short or unreadable file) leaves *gamma as it is.
void Platform_LoadGammaFile(const char *path, float *gamma);
// Writes the 4 bytes (create or truncate); false when the file cannot be written.
bool Platform_SaveGammaFile(const char *path, float gamma);
