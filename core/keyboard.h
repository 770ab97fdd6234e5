// Keyboard services: key-down queries, the scan-code translation tables with
// caps lock, the key hook and the hot keys.
#pragma once

#include <cstdint>

using KeyHook = int32_t (*)();
using HotKeyFunction = void (*)();

// Control+Escape ends the process while this is on (the default); game
// start-up switches it off.
void setemergencyquit(int32_t on);

// 1 while the key of the scan code (0..127) is held.
int32_t keydown(int32_t scanCode);
// The key code of a scan code under the held modifiers and caps lock:
// a character, or an extended code (a value << 8); 0 for none. Caps Lock
// (0x3A) toggles caps lock and gives 0.
int32_t scantokey(int32_t scanCode, int32_t extended);
// The next key's code (the low 16 bits of the key queue's value), 0 for none.
int32_t getkey();
// The next key; a hot key runs its function and reads as 0. Keys read while
// a hot-key function runs are not dispatched again.
int32_t hotkeygetkey();
void setkeyhook(KeyHook hook);
// The hook's result, 0 without one.
int32_t callkeyhook();
// Raw-key mode: key-downs are queued untranslated; the key-down table is
// cleared on entry.
void rawkeyson();
void rawkeysoff();
// Reads keys until the queue is empty.
void flushkeys();
// Binds a key code to a function (64 functions at most; the slot of a known
// function is reused). A code with a low byte indexes characters 1..0x7F,
// one without indexes extended codes by its high byte, 0..0x84.
void sethotkey(int32_t keyCode, HotKeyFunction function);
