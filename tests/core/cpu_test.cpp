#include "core/core.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(Cpu, ProbeFillsTheRecordFromCpuid) {
    // Stale values from an earlier probe must not survive.
    std::strcpy(Cpu_gVendor, "stale");
    Cpu_gIsCyrix = 1;
    Cpu_gFamily = 99;
    detectcpu();
#if defined(__x86_64__)
    EXPECT_EQ(std::strlen(Cpu_gVendor), 12u);
    // MMX, the time-stamp counter and CMOV belong to every x86-64 processor.
    EXPECT_EQ(Cpu_gHasMmx, 1);
    EXPECT_EQ(Cpu_gHasTsc, 1);
    EXPECT_EQ(Cpu_gHasCmov, 1);
    EXPECT_GE(Cpu_gFamily, 5);
    EXPECT_LE(Cpu_gFamily, 15);
    EXPECT_EQ(Cpu_gFamily5, 1);
    EXPECT_EQ(Cpu_gFamily6, Cpu_gFamily >= 6 ? 1 : 0);
    EXPECT_EQ(Cpu_gIsIntel, std::strcmp(Cpu_gVendor, "GenuineIntel") == 0 ? 1 : 0);
    EXPECT_EQ(Cpu_gIsAmd, std::strcmp(Cpu_gVendor, "AuthenticAMD") == 0 ? 1 : 0);
    EXPECT_EQ(Cpu_gIsCyrix, std::strcmp(Cpu_gVendor, "CyrixInstead") == 0 ? 1 : 0);
#endif
    EXPECT_LE(Cpu_gIsIntel + Cpu_gIsAmd + Cpu_gIsCyrix, 1);
}

}  // namespace
