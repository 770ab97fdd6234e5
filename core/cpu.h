// Processor probe, run once at library start-up; its flags choose the copy
// routine of movemem and the integer stages of the mixer.
#pragma once
#include <cstdint>

extern char Cpu_gVendor[13];  // first byte 0 until read
extern int32_t Cpu_gFamily;  // CPUID leaf 1 EAX bits 8..11
extern int32_t Cpu_gModel;  // bits 4..7
extern int32_t Cpu_gStepping;  // bits 0..3
extern int32_t Cpu_gFamily5;  // family >= 5: the 64-bit copier
extern int32_t Cpu_gFamily6;  // family >= 6
extern int32_t Cpu_gHasMmx;  // EDX bit 23
extern int32_t Cpu_gHasTsc;  // EDX bit 4
extern int32_t Cpu_gHasCmov;  // EDX bit 15
extern int32_t Cpu_gIsIntel;  // vendor "GenuineIntel"
extern int32_t Cpu_gIsAmd;  // vendor "AuthenticAMD"
extern int32_t Cpu_gIsCyrix;  // vendor "CyrixInstead"

// Clears the record and fills it from CPUID.
void detectcpu();
