#include "race/race.h"

#include <gtest/gtest.h>

namespace {

TEST(DenySuspend, RefusesSuspendAndStandbyQueriesAndClaimsEveryEvent) {
    struct Case {
        uint32_t event;
        int32_t handled;
    } cases[] = {{0, 0x424D5144}, {1, 0x424D5144}, {2, 1}, {4, 1}, {18, 1}, {0xFFFFFFFFu, 1}};
    for (const Case &c : cases) {
        int32_t result = 0;
        EXPECT_EQ(Platform_DenySuspend(nullptr, nullptr, 0x218, c.event, 0, &result), c.handled) << c.event;
        EXPECT_EQ(result, 0);
    }
}

} // namespace
