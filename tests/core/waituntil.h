// Bounded waits of the thread and timer tests.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Waits, sleeping 1 ms between checks, until done() holds; false when it
// still does not after limitMs.
template <typename Done>
bool waitUntil(Done done, uint32_t limitMs = 3000) {
    uint32_t start = platformGetTicks();
    while (!done()) {
        if (platformGetTicks() - start > limitMs)
            return false;
        platformDelay(1);
    }
    return true;
}
