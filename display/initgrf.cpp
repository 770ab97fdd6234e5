// Graphics start-up and the display it opens.
#include "initgrf.h"

#include "core/core.h"
#include "hw3d.h"
#include "platform/platform.h"

int32_t Raster_gScreenFlags = 1;

namespace {

bool displayOpen = false;
bool displayExitRegistered = false;
// The screen has a front and a back buffer.
constexpr int32_t kScreenBuffers = 2;

void closeDisplayAtExit() { closedisplay(1); }

CriticalRecord *closeDisplayOnAbort() {
    closedisplay(1);
    Debug_gAbortLockHook = nullptr;
    return nullptr;
}

CriticalRecord *closeGraphicsOnAbort() {
    closegraphics();
    return nullptr;
}

void releaseTables(WIND &target) {
    if (target.rows)
        freerowtable(target.rows);
    if (target.columns)
        freerowtable(target.columns);
    target.rows = nullptr;
    target.columns = nullptr;
}

// The scratch bitmap takes drawing to targets that cannot be locked; it goes
// with its tables and is made again, at the new screen depth, when needed.
// A record lost with a restarted memory manager (tools, tests) is only
// forgotten.
void releaseScratch() {
    if (Raster_gScratchWindow && findblockdata(Raster_gScratchWindow))
        freewindow(Raster_gScratchWindow);
    Raster_gScratchWindow = nullptr;
}

}  // namespace

int32_t opendisplay(int32_t mode) {
    if (displayOpen)
        return 1;
    displaylock();
    if (!openwindow(640, 480, mode))
        return 0;
    if (!displayExitRegistered) {
        registerExitCallback(closeDisplayAtExit);
        displayExitRegistered = true;
    }
    displayOpen = true;
    Debug_gAbortLockHook = closeDisplayOnAbort;
    return 1;
}

int32_t closedisplay(int32_t closeWindow) {
    if (!displayOpen)
        return 0;
    hw3dshutdown();
    if (closeWindow)
        closewindow();
    displayOpen = false;
    return 0;
}

void closegraphics() {
    if (!Raster_gScreenOpen)
        return;
    lockwindow(nullptr);
    closedisplay(1);
    Raster_gScreenOpen = 0;
    Debug_gAbortLockHook = nullptr;
}

int32_t initgraphics(int32_t width, int32_t height, int32_t depth) {
    if (!memoryready()) {
        FATALERROR("initgraphics - INITMEMMAN REQUIRED BEFORE INITGRAPHICS\n");
        return 0;
    }
    if (width == 0)
        width = 640;
    if (width == -1)
        width = 1024;
    if (height == 0)
        height = 480;
    if (height == -1)
        height = 768;
    if (depth == 0 || depth == -1 || depth == 15)
        depth = 16;
    setscreensize(width, height, depth);
    if (!Raster_gScreenOpen) {
        // A screen without its window stays closed, so the start-up stops.
        if (!opendisplay(Raster_gScreenFlags & 1))
            return 0;
        registerExitCallback(closegraphics);
        Debug_gAbortLockHook = closeGraphicsOnAbort;
    }
    releaseTables(Raster_gFrontWindow);
    releaseTables(Raster_gBackWindow);
    releaseScratch();
    Raster_gScreenOpen = 1;
    makescreenwindow(kBufferFront, nullptr, &Raster_gFrontWindow);
    if (kScreenBuffers > 1)
        makescreenwindow(kBufferBack, nullptr, &Raster_gBackWindow);
    return 1;
}
