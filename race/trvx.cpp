// Game main: start-up of every subsystem, the front end and race loop, and
// the shutdown.
#include "trvx.h"

#include <bit>

#include "core/core.h"
#include "display/display.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kWmPowerBroadcast = 0x218;
constexpr int32_t kGameTickRate = 128;
constexpr int32_t kAsyncRequestSlots = 20;

// Render states of the 3D device the start-up sets.
constexpr int32_t kStateCull = 2;
constexpr int32_t kStateClearColour = 4;
constexpr int32_t kStateDepthTest = 10;

// One black frame before the shutdown.
void clearScreenOnce() {
    hw3dsetbuffer(2);
    hw3dsetstate(kStateClearColour, 0);
    hw3dclear();
    hw3dswap();
}

}  // namespace

void Trvx_Main() {
    Platform_GameStartup();
    // Start-up is complete: fatal messages no longer carry the location.
    Debug_gShowSource = 0;
    clearScreenOnce();
    closeasyncreader();
    Platform_GameShutdown();
}

void Platform_GameStartup() {
    initmemory(1000, 10485760);  // 1,000 block headers, an arena of at most 10 MB
    Raster_gScreenWidth = 640;
    Raster_gScreenHeight = 480;
    Raster_gScreenDepth = 16;
    initsystem();
    setmessagehandler(kWmPowerBroadcast, Platform_DenySuspend);
    if (!Raster_gScreenOpen)
        platformExitProcess(0);
    setemergencyquit(0);
    starttimer(kGameTickRate);
    Timer_gRate = kGameTickRate;
    initasyncreader(kAsyncRequestSlots);
    zqInput_Init();
    Controls_LoadJoyCalibration();
    rastChromakeyMode(0);
    hw3dclear();
    hw3dsetstate(kStateDepthTest, 2);
    hw3dsetstate(kStateCull, 0);
}

void Platform_GameShutdown() {
    Controls_FreeJoyCalibration();
    zqInput_Shutdown();
    hw3dshutdown();
    platformExitProcess(0);
}

int32_t Platform_DenySuspend(DisplayObject *, void *, uint32_t, uint32_t wParam, int32_t, int32_t *) {
    return wParam <= 1 ? kDenySuspendAnswer : 1;
}

namespace {

constexpr int32_t kLowestGammaBits = 0x3F800000;  // 1.0
constexpr int32_t kHighestGammaBits = 0x40133333;  // 2.3

}  // namespace

void Platform_LoadGammaFile(const char *path, float *gamma) {
    OsHandle file = platformCreateFile(path, OsAccessRead, OsShareRead, nullptr, OsCreation::OpenExisting, OsAttrNormal,
                                       OsInvalidHandle);
    if (file == OsInvalidHandle)
        return;
    uint8_t bytes[4];
    uint32_t got = 0;
    bool read = osReadFile(file, bytes, sizeof bytes, &got) && got == sizeof bytes;
    osCloseHandle(file);
    if (!read)
        return;
    int32_t bits = static_cast<int32_t>(loadle32(bytes));
    if (bits < kLowestGammaBits || bits > kHighestGammaBits)
        return;
    *gamma = std::bit_cast<float>(bits);
}

bool Platform_SaveGammaFile(const char *path, float gamma) {
    OsHandle file =
        platformCreateFile(path, OsAccessWrite, 0, nullptr, OsCreation::CreateAlways, OsAttrNormal, OsInvalidHandle);
    if (file == OsInvalidHandle)
        return false;
    uint32_t bits = std::bit_cast<uint32_t>(gamma);
    const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                              static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    uint32_t written = 0;
    bool ok = osWriteFile(file, bytes, sizeof bytes, &written) && written == sizeof bytes;
    return osCloseHandle(file) && ok;
}
