// The game window on SDL and the window-message interface the game is
// written against: key, character, focus, destroy and posted messages with
// virtual-key codes and PC scan codes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include <SDL.h>

struct WinMessage {
    uint32_t window;  // always 0
    uint32_t message;
    uint32_t wParam;
    int32_t lParam;
    uint32_t time;  // always 0
    int32_t pointX;  // always 0
    int32_t pointY;  // always 0
};
static_assert(sizeof(WinMessage) == 28);

// Message numbers this layer produces.
constexpr uint32_t kWmNull = 0;
constexpr uint32_t kWmDestroy = 2;
constexpr uint32_t kWmRestored = 7;
constexpr uint32_t kWmMinimized = 8;
constexpr uint32_t kWmKeyDown = 0x100;
constexpr uint32_t kWmKeyUp = 0x101;
constexpr uint32_t kWmChar = 0x102;
// The range of messages winPostMessage carries.
constexpr uint32_t kWmPostFirst = 0x400;
constexpr uint32_t kWmPostLast = 0xBFFF;

using WinWindowProc = int32_t (*)(SDL_Window *window, uint32_t message, uint32_t wParam, int32_t lParam);

// Set and read on the window thread only.
extern WinWindowProc Platform_gWindowProc;
// SDL timer id of the quit watchdog, 0 while none is armed.
extern std::atomic<SDL_TimerID> Platform_gQuitWatchdog;
// 1 once the window was resized; the rasteriser clears it.
extern std::atomic<int32_t> Platform_gViewportDirty;
// Drawable pixels per window unit; the rasteriser sets it with its context.
extern std::atomic<double> Platform_gPixelScale;

// Checks the data folders, creates the window with its icon and keeps the
// window procedure. Ends the process with -1 when a data folder is missing
// and with 1 when the window cannot be created.
SDL_Window *createGameWindow(WinWindowProc windowProc);

// Waits for the next message: 1 with a message, 0 on quit (the quit
// watchdog is armed), -1 when waiting fails. The filters are ignored.
int32_t winGetMessage(WinMessage *msg, SDL_Window *window, uint32_t first, uint32_t last);
// Does nothing and returns 0; also read as the keyboard-type query.
int32_t winTranslateMessage(const WinMessage *msg);
// Calls the window procedure with the message; returns 0.
int32_t winDispatchMessage(const WinMessage *msg);
// Queues a message of 0x400..0xBFFF with its lParam (wParam arrives as 0);
// 1 when queued. Any thread.
int32_t winPostMessage(SDL_Window *window, uint32_t message, uint32_t wParam, int32_t lParam);
// Cancels the quit watchdog and queues the destroy message; 1 when queued.
int32_t winDestroyWindow(SDL_Window *window);
// Returns 0; the destroy message destroys the SDL window.
int32_t winDefWindowProc(SDL_Window *window, uint32_t message, uint32_t wParam, int32_t lParam);
// A warning box with "OK" (1) and, with bit 0 of type, "Cancel" (2);
// the pressed button, or 1 when no box can be shown.
int32_t winMessageBox(SDL_Window *window, const char *text, const char *caption, uint32_t type);

// The window-creation failure text; the buffer needs the error's length + 71.
void formatWindowError(char *buffer, size_t size, const char *error);
