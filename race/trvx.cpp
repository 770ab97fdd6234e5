// Game main: start-up of every subsystem, the front end and race loop, and
// the shutdown.
#include "trvx.h"

#include "core/core.h"
#include "platform/platform.h"

void Trvx_Main() {
    Platform_GameStartup();
    // Start-up is complete: fatal messages no longer carry the location.
    Debug_gShowSource = 0;
    Platform_GameShutdown();
}

void Platform_GameStartup() {
    initmemory(1000, 10485760);  // 1,000 block headers, an arena of at most 10 MB
    // The library start-up that opens the screen is not part of the game
    // yet, so there is no screen: start-up ends here as it does whenever the
    // screen cannot be opened.
    platformExitProcess(1);
}

void Platform_GameShutdown() {
    platformExitProcess(0);
}

int32_t Platform_DenySuspend(DisplayObject *, void *, uint32_t, uint32_t wParam, int32_t, int32_t *) {
    return wParam <= 1 ? kDenySuspendAnswer : 1;
}
