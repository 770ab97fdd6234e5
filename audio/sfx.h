// The game's sound control: the parts built so far.
#pragma once

#include <array>
#include <cstdint>

// The shared random byte sequence: the front end and the sound code take
// the byte at Sfx_gRandomPos and advance it (main thread).
extern const std::array<uint8_t, 256> Sfx_gRandomBytes;
extern uint8_t Sfx_gRandomPos;

// The byte at Sfx_gRandomPos; the position advances (wrapping).
uint8_t Sfx_NextRandomByte();
