// Entry of the suites that must not need a display: whatever the caller's
// environment, SDL sees no X server and uses its dummy video and audio
// drivers (a test may still pick another driver for itself).
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
