// A window message as the tests compare it: number, wParam and lParam,
// printed in hex when an expectation fails.
#pragma once

#include <cstdint>
#include <ostream>

namespace testsupport {

struct WinMsg {
    uint32_t message;
    uint32_t wParam;
    int32_t lParam;
    bool operator==(const WinMsg &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const WinMsg &m) {
    return os << std::hex << "{0x" << m.message << ", 0x" << m.wParam << ", 0x" << m.lParam << "}";
}

}  // namespace testsupport
