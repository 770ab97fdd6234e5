// A real window (Xvfb in CI) with the 3D device layer open on it, and a
// reader of its pixels, for the pixel tests of the display.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct SDL_Window;

namespace testsupport {

class DeviceWindow {
public:
    // A 640 x 480 window, so logical and window pixels are the same.
    DeviceWindow();
    ~DeviceWindow();
    DeviceWindow(const DeviceWindow &) = delete;
    DeviceWindow &operator=(const DeviceWindow &) = delete;

    bool isOpen() const { return open_; }
    // Red, green, blue of a pixel (x right, y down) of the back buffer, after
    // what the rasteriser has queued is drawn.
    std::array<int, 3> pixel(int x, int y);
    // Red, green, blue bytes of a rectangle, row by row from its top.
    std::vector<uint8_t> pixels(int x, int y, int width, int height);

private:
    SDL_Window *window_ = nullptr;
    bool open_ = false;
};

}  // namespace testsupport
