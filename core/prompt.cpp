// The pause and exit prompts.
#include "prompt.h"

#include <atomic>

#include "dispobj.h"
#include "keyboard.h"
#include "platform/platform.h"
#include "raster.h"
#include "thread.h"

namespace {

using DrawFn = void *(*)(const char *, int32_t, int32_t, int32_t, int32_t);
using RestoreFn = void (*)(void *);
std::atomic<DrawFn> drawBox{nullptr};
std::atomic<RestoreFn> restoreBox{nullptr};

// Polls until `getkey` returns something other than 0, sleeping between polls so the wait does not
// spin.
int32_t waitForKey() {
    int32_t key;
    while (!(key = getkey()))
        threadsleep(1);
    return key;
}

}  // namespace

void setpromptdrawing(const PromptDrawing &with) {
    drawBox = with.draw;
    restoreBox = with.restore;
}

int32_t promptbox(const char *text, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t) {
    // Both pointers are read before the wait, so a `setpromptdrawing` call made while the box is
    // up cannot change which restore runs.
    DrawFn draw = drawBox.load();
    RestoreFn restore = restoreBox.load();
    void *saved = draw ? draw(text, x, y, width, height) : nullptr;
    // Setting bit 0x20 folds case: 'Y' 0x59 becomes 0x79, 'y'.
    int32_t result = (waitForKey() | 0x20) == 'y' ? 1 : 0;
    if (restore)
        restore(saved);
    return result;
}

void exitprompt() {
    if (Raster_gScreenOpen) {
        if (ismainthread(THREAD_SELF)) {
            releasewindow();
        } else {
            // Let a frame that is being drawn finish first.
            CriticalRecord *cs = displaylock();
            // Entering blocks while another thread holds the lock; leaving at once keeps it free
            // during the key wait.
            entercritical(cs);
            leavecritical(cs);
        }
    }
    // Half the box size is subtracted to centre it: at width 640, x is 320 - 80 = 240.
    if (promptbox("Exit (Y/N)", Raster_gScreenWidth / 2 - 80, Raster_gScreenHeight / 2 - 8, 160, 24, 7))
        platformExitProcess(0);
}

void pauseprompt() {
    promptbox("PAUSE - PRESS ANY KEY TO RESUME", Raster_gScreenWidth / 2 - 144, Raster_gScreenHeight / 2 - 8, 288, 24,
              1);
}
