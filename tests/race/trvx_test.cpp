#include "race/race.h"
#include "tools/testsupport/testsupport.h"

#include <cstring>
#include <string>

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

}  // namespace

namespace {

std::string floatBytes(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return {static_cast<char>(bits), static_cast<char>(bits >> 8), static_cast<char>(bits >> 16),
            static_cast<char>(bits >> 24)};
}

TEST(GammaFile, AcceptsOnly1To2Point3FromAFourByteFile) {
    testsupport::TempDir dir;
    const std::string path = dir.file("platcfg.dat");
    struct Case {
        std::string bytes;
        float expected;
    } cases[] = {
        {floatBytes(1.0f), 1.0f},
        {floatBytes(2.3f), 2.3f},
        {floatBytes(1.8f) + "xx", 1.8f},  // only the first four bytes count
        {floatBytes(0.99f), 1.5f},
        {floatBytes(2.31f), 1.5f},
        {floatBytes(-1.2f), 1.5f},
        {std::string("\x00\x00\xc0\x7f", 4), 1.5f},  // not a number
        {floatBytes(1.8f).substr(0, 2), 1.5f},
    };
    for (const Case &c : cases) {
        testsupport::writeFile(path, c.bytes);
        float gamma = 1.5f;
        Platform_LoadGammaFile(path.c_str(), &gamma);
        EXPECT_EQ(gamma, c.expected) << testing::PrintToString(c.bytes);
    }
    float gamma = 1.5f;
    Platform_LoadGammaFile(dir.file("missing.dat").c_str(), &gamma);
    EXPECT_EQ(gamma, 1.5f);
}

TEST(GammaFile, SavesExactlyTheFourBytesOfTheValue) {
    testsupport::TempDir dir;
    const std::string path = dir.file("platcfg.dat");
    testsupport::writeFile(path, "longer old content");
    ASSERT_TRUE(Platform_SaveGammaFile(path.c_str(), 2.1f));
    EXPECT_EQ(testsupport::readFile(path), floatBytes(2.1f));
    EXPECT_FALSE(Platform_SaveGammaFile(dir.file("no/such/folder/platcfg.dat").c_str(), 2.1f));
}

}  // namespace
