// The game's window thread: it makes the window, runs the message loop and
// hands every message to a sorted table of message handlers. Keyboard
// messages feed the key-down table and the key queue the game reads.
#pragma once

#include <cstdint>

#include <SDL.h>

#include "dispobj.h"

using WindowHandle = SDL_Window *;

// A handler returns non-zero when it handled the message; the window
// procedure then returns *result (0 unless the handler set it).
using MessageHandlerFn = int32_t (*)(DisplayObject *display, void *window, uint32_t message, uint32_t wParam,
                                     int32_t lParam, int32_t *result);

struct MessageHandler {
    uint32_t message;
    MessageHandlerFn handler;
};
constexpr int32_t kMessageHandlerCapacity = 128;

// Messages of the window layer that this module handles itself.
constexpr uint32_t kWmCloseRequest = 0x466;

// 1 while the key of the scan code is held; written by the window thread,
// read by any thread: every access goes through std::atomic_ref<uint8_t>.
constexpr int32_t kKeysDownSize = 128;
extern uint8_t Keys_gDown[kKeysDownSize];

struct KeyQueueEntry {
    uint8_t extended;
    uint8_t scanCode;
    uint16_t keyCode;  // 0: translate from the scan code when read
};
// The ring's size, also the largest repeat count taken from one message.
constexpr int32_t kKeyQueueSize = 32;

// The value a key read returns: key code in the low 16 bits (a character,
// or scan code << 8 for an extended code), scan code in bits 16-23; 0 none.
using KeyCode = int32_t;

using FocusCallback = void (*)(int32_t gained);

// Opens the game window on a thread of its own and the 3D device window on
// the calling (main) thread. width and height are not used: the window
// takes its size from the configuration. Returns the window handle, 0 when
// the thread cannot start, or 1 when a window is already open in another
// mode.
WindowHandle openwindow(int32_t width, int32_t height, int32_t mode);
// Asks the window to close and waits, running the polled tasks, until it
// is gone. Nothing when there is no window.
void closewindow();

// A non-null handler replaces the message's handler or adds an entry (0 when
// the table is full); a null one removes the entry (0 when there is none).
// Any thread.
int32_t setmessagehandler(uint32_t message, MessageHandlerFn handler);
MessageHandlerFn getmessagehandler(uint32_t message);
// The window procedure: the message's handler, else the default procedure.
int32_t windowproc(SDL_Window *window, uint32_t message, uint32_t wParam, int32_t lParam);

// 1 when posted to the window; 0 without a window or when the post fails.
int32_t postwindowmessage(uint32_t message, int32_t lParam, uint32_t wParam);
void setfocuscallback(FocusCallback callback);
// 1 while the window exists (the active flag is never cleared).
int32_t windowactive();
WindowHandle getwindowhandle();

// Creates the key-queue lock when missing and empties the ring.
void keyqueueinit();
// Appends under the queue lock; a full ring drops its oldest entry.
void keyqueueput(int32_t keyCode, int32_t scanCode, int32_t extended);
// The next entry that gives a key code (entries stored with code 0 are
// translated by scantokey), as (scan code << 16) | key code; 0 when empty.
KeyCode keyqueueget();
// Raw-key mode: key-downs are queued with code 0 and translated when read.
void setrawkeymode(int32_t on);
int32_t rawkeymode();
void clearkeysdown();

// The key code of a key-down message's virtual key (messages 0x100 and
// 0x104 only); 0 for keys that arrive as characters or not at all.
int32_t translatekey(uint32_t message, uint32_t virtualKey);
int32_t countbits(uint32_t value);
