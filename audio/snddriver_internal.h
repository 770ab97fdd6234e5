// The sound driver's pieces that the window thread, the background task and
// the device call, and that tests reach directly.
#pragma once

#include <cstdint>

#include "audio/snddriver.h"
#include "core/core.h"

// Window message 0x8200: opens (lParam 0) or closes (1) the device.
int32_t sounddevicehandler(DisplayObject *display, void *window, uint32_t message, uint32_t wParam, int32_t lParam,
                           int32_t *result);
// The background task: one device service under the library lock.
void soundbackgroundtask();
// The window's focus: the device is closed while the game has lost it.
void soundfocuscallback(int32_t gained);
// The device's fill: the mixer's blocks, widened to 16-bit stereo frames
// when the mixer runs in another layout.
void sounddevicefill(void *buffer, int32_t frames);
// Clears voices, channel formats, bank slots and the stream's volume.
void resetsoundtables();
SndHook soundhook(int32_t slot);

// The library's lock for one scope.
class SoundLock {
public:
    SoundLock() { locksound(); }
    ~SoundLock() { unlocksound(); }
    SoundLock(const SoundLock &) = delete;
    SoundLock &operator=(const SoundLock &) = delete;
};

// Runs fn under the library's lock while the library is started, and bare
// while it is not: how the tests read state that the background task changes.
template <typename Fn>
auto peeklocked(Fn fn) {
    const bool lock = soundstarted() != 0;
    if (lock)
        locksound();
    auto value = fn();
    if (lock)
        unlocksound();
    return value;
}
