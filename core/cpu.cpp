/*
 * Fills the global processor record from CPUID leaves 0 and 1. The record is cleared first, so
 * wherever detectcpu stops early the remaining fields read as 0, meaning unknown or absent.
 */
#include "cpu.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define TARVEX_HAVE_CPUID 1
#endif

char Cpu_gVendor[13];
int32_t Cpu_gFamily;
int32_t Cpu_gModel;
int32_t Cpu_gStepping;
int32_t Cpu_gFamily5;
int32_t Cpu_gFamily6;
int32_t Cpu_gHasMmx;
int32_t Cpu_gHasTsc;
int32_t Cpu_gHasCmov;
int32_t Cpu_gIsIntel;
int32_t Cpu_gIsAmd;
int32_t Cpu_gIsCyrix;

namespace {

void clearRecord() {
    std::memset(Cpu_gVendor, 0, sizeof Cpu_gVendor);
    Cpu_gFamily = Cpu_gModel = Cpu_gStepping = 0;
    Cpu_gFamily5 = Cpu_gFamily6 = 0;
    Cpu_gHasMmx = Cpu_gHasTsc = Cpu_gHasCmov = 0;
    Cpu_gIsIntel = Cpu_gIsAmd = Cpu_gIsCyrix = 0;
}

bool vendorIs(const char *name) { return std::strcmp(Cpu_gVendor, name) == 0; }

}  // namespace

void detectcpu() {
    clearRecord();
#ifdef TARVEX_HAVE_CPUID
    // Every x86-64 processor has CPUID, so the division probe for old Cyrix
    // parts without it never applies: is-Cyrix comes from the vendor alone.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx))
        return;
    // Leaf 0 spreads the name over EBX, EDX and ECX in that order: "Genu", "ineI", "ntel".
    std::memcpy(Cpu_gVendor + 0, &ebx, 4);
    std::memcpy(Cpu_gVendor + 4, &edx, 4);
    std::memcpy(Cpu_gVendor + 8, &ecx, 4);
    Cpu_gVendor[12] = 0;
    // EAX holds the highest leaf; without leaf 1 the vendor text stays but no vendor flag is set.
    if (static_cast<int32_t>(eax) <= 0)
        return;

    __get_cpuid(1, &eax, &ebx, &ecx, &edx);
    // Only the base fields are taken. EAX 0x000906EA gives family 6, model 14 and stepping 10,
    // without the extended model.
    Cpu_gFamily = (eax >> 8) & 15;
    Cpu_gModel = (eax >> 4) & 15;
    Cpu_gStepping = eax & 15;
    Cpu_gFamily5 = Cpu_gFamily >= 5;
    Cpu_gFamily6 = Cpu_gFamily >= 6;
    Cpu_gIsIntel = vendorIs("GenuineIntel");
    Cpu_gIsAmd = vendorIs("AuthenticAMD");
    Cpu_gIsCyrix = vendorIs("CyrixInstead");
    Cpu_gHasMmx = (edx >> 23) & 1;
    Cpu_gHasTsc = (edx >> 4) & 1;
    Cpu_gHasCmov = (edx >> 15) & 1;
#endif
}
