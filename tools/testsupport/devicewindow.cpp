// The device window of the display's pixel tests.
#include "devicewindow.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include "display/display.h"
#include "platform/platform.h"

namespace testsupport {

DeviceWindow::DeviceWindow() {
    // Video stays up to the end of the process: quitting it would unload the
    // GL driver before the leak checker can name its allocations.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow("display", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, SDL_WINDOW_OPENGL);
    if (!window_)
        return;
    Config_gKeepAspectRatio = 1;
    Config_gVSync = 0;
    Platform_gViewportDirty = 0;
    Platform_gWindow = window_;
    open_ = hw3dopenwindow(1, 2, 1) == 1;
}

DeviceWindow::~DeviceWindow() {
    hw3dshutdown();
    Platform_gWindow = nullptr;
    if (window_)
        SDL_DestroyWindow(window_);
}

std::array<int, 3> DeviceWindow::pixel(int x, int y) {
    rastDepthMask(1);  // draws what is queued
    uint8_t p[4] = {};
    glReadPixels(x, Config_gWindowHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

std::vector<uint8_t> DeviceWindow::pixels(int x, int y, int width, int height) {
    rastDepthMask(1);
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    glReadPixels(x, Config_gWindowHeight - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // OpenGL's rows run from the bottom.
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(width) * size_t(height) * 3);
    for (int row = height - 1; row >= 0; --row)
        for (int col = 0; col < width; ++col)
            for (int c = 0; c < 3; ++c)
                rgb.push_back(rgba[(size_t(row) * size_t(width) + size_t(col)) * 4 + size_t(c)]);
    return rgb;
}

}  // namespace testsupport
