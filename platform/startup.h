// Process start-up and shutdown of the platform layer: the version banner,
// SDL, the per-user folder, the configuration file "tarvex.conf" and the
// exit callbacks every way out of the game runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

// Configuration values with their built-in defaults; written by
// startPlatform (the window size also by the window later), read elsewhere.
extern int32_t Config_gUseOnlyOneCPU;
extern int32_t Config_gStartInFullScreen;
extern int32_t Config_gVSync;
extern uint32_t Config_gFullScreenFlags;
// The window size is shared once the window exists: the window thread and
// the rasteriser on the main thread write it, the input objects read it; every
// access after start-up goes through std::atomic_ref.
extern int32_t Config_gWindowWidth;
extern int32_t Config_gWindowHeight;
extern int32_t Config_gKeepAspectRatio;
extern int32_t Config_gAxisValueShift[2];
extern int32_t Config_gJoystickAxes[2][8];
extern int32_t Config_gJoystickButtons[2][15];
extern int32_t Config_gEscButton;
extern int32_t Config_gUseSpringEffect;
extern int32_t Config_gForceFeedbackDevice;
extern int32_t Config_gLinearSoundInterpolation;
extern int32_t Config_gUseGlBeginEnd;
extern uint16_t Config_gPort1;
extern uint16_t Config_gPort2;
// First number of the dotted address in the lowest byte.
extern uint32_t Config_gBroadcastAddress;

// SDL index of the first joystick named like the "SynPS/2" touchpad, or -1.
extern int32_t Platform_gExcludedJoystick;
// The per-user folder ending in "/", or null while it is not active; owned
// here (malloc'd), freed by shutdownPlatform.
extern char *Platform_gUserFolder;
// The game window; null before it is created and after it is destroyed.
// Written by the window thread, read by the main and input threads.
extern std::atomic<SDL_Window *> Platform_gWindow;

using ExitCallback = void (*)();

struct ExitCallbackList {
    static constexpr int32_t kCapacity = 10;
    int32_t count;
    ExitCallback callbacks[kCapacity];
};

// Runs once, first thing in the process.
void startPlatform();

// Appends a callback while fewer than ten are held; later ones are dropped.
// Returns the count held before the call.
int32_t registerExitCallback(ExitCallback callback);

// Runs every registered callback under a 2.5 s watchdog, empties the list,
// waits up to 2.5 s for the window to go away and drops the user folder.
void shutdownPlatform();

// shutdownPlatform, then ends the process with the code.
[[noreturn]] void platformExitProcess(int32_t code);

// SDL timer callback: ends the process at once with exit code 0.
Uint32 quitWatchdogCallback(Uint32 interval, void *param);
