// Reading keys in the front end, with the per-frame housekeeping: the
// front-end speech, screenshots, the gamma keys, joysticks and mouse clicks
// as keys, and the typed codes.
//
// Key codes: 0 none; otherwise the low 16 bits of the key-queue entry, the
// character code, or the scan code times 256 for keys without one.
#pragma once

#include <cstdint>

inline constexpr int32_t kKeyEnter = 13;
inline constexpr int32_t kKeyEscape = 27;
inline constexpr int32_t kKeyTab = 9;
inline constexpr int32_t kKeyBackspace = 8;
inline constexpr int32_t kKeyUp = 0x4800;
inline constexpr int32_t kKeyDown = 0x5000;
inline constexpr int32_t kKeyLeft = 0x4B00;
inline constexpr int32_t kKeyRight = 0x4D00;
inline constexpr int32_t kKeyDelete = 0x5300;
inline constexpr int32_t kKeyF2 = 0x3C00;
inline constexpr int32_t kKeyF3 = 0x3D00;
inline constexpr int32_t kKeyF4 = 0x3E00;

inline constexpr int32_t kTypedCodeCount = 17;

// Ticks after which the joysticks are read again as keys.
extern uint32_t Fe_gJoyDeadline;
// Looks at the keys that found none (Fe_ReadKey, Fe_PollKey, the binding
// capture, the title): a screen waiting for its player. A scripted player
// types once it sees one. Main thread.
extern uint32_t Fe_gIdleKeyReads;
// Screenshots taken so far; the next file is "scn%04d.tga" of the count + 1.
extern int32_t Fe_gShotCount;
// Set once a typed code has been accepted; records are not kept after that.
extern int32_t Fe_gCodeAccepted;
// How far each typed code has been typed.
extern int32_t Fe_gCodeProgress[kTypedCodeCount];
// The car code: its state 0..3 and the number typed so far.
struct FeCarCodeState {
    int32_t state;
    int32_t number;
};
extern FeCarCodeState Fe_gCarCodeState;

// One poll for dialogs and waits: the speech, a screenshot, a counted click
// (13), the next key, or the joysticks every 40 ticks.
int32_t Fe_PollKey();
// One poll for screen loops: also the gamma keys (F10 up, Shift+F10 down,
// neither returned), the typed codes and the draining of further keys;
// the joysticks every 30 ticks.
int32_t Fe_ReadKey();
// A screen loop's keys, taken at most every 15 ticks: next() reads one key
// each pass and gives 0 for a key that comes too soon.
// count is the screen's clock in ticks.
inline constexpr uint32_t kFeKeyRepeatTicks = 15;
struct FeMenu;
struct FeKeyGate {
    uint32_t count = 0, deadline = 0;
    int32_t next();
    // The pointer's update and its hit test on the menu's items, then next().
    int32_t afterPointer(FeMenu *menu);
};

// While Alt and P are held, every poll saves the front buffer as a TGA
// file in the working folder.
void Fe_CheckScreenshot();
// Enter for a joystick button, the arrows for the axes; 0 while Tab is held.
int32_t Fe_JoystickKeys();
// Feeds one key to the typed-code recognisers (one- and two-player single
// races only).
void Fe_TypedCodeKey(int32_t key);
