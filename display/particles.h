// Particles: smoke, dust, dirt, grass, gravel, snow and water spray thrown
// up by the cars. A dense pool of 120 moved and aged at 16 updates a second
// and drawn as textured screen sprites or, for spray, as streak quads along
// their velocity, inserted into the view's depth sort. Purely visual.
#pragma once

#include <cstdint>

#include "core/core.h"
#include "proj.h"

struct RaceViewRec;
struct TextureRecord;

inline constexpr int32_t kParticleSlots = 120;
inline constexpr int32_t kParticleKinds = 9;

struct Particle {
    uint8_t kind;  // 1..9, 0 free
    uint8_t slot;  // the slot index at spawn
    uint8_t wobble;  // random drift and wobble
    int32_t life;  // updates left
    int32_t angle;  // sprite rotation, 1024 steps a turn
    int32_t spin;  // angle change per update
    Vec3 position;  // world, 16.16
    Vec3 velocity;  // per update
    ProjVertex projected;  // for the current view
};

struct ParticlePool {
    Particle slots[kParticleSlots];
    int32_t count;  // live particles in slots 0..count-1
    int32_t lastUpdate;  // simulation tick
    Angle1024 phase;  // of the wobble
};
extern ParticlePool Particles_gPool;

void Particles_Reset();
// The texture families from the race's art file; bit 7 of the set-up's
// option flags makes every frame the shape "mooo".
void Particles_LoadTextures();
// The sprite scale by view-size index 0..2 (10.0, 7.5, 5.0) and the right
// shifts of the sprite half-sizes.
void Particles_SetScale(int32_t sizeIndex, int32_t xShift, int32_t yShift);
// A new particle of a kind 1..9 at the position, with a velocity (per 32
// updates) or none; null for another kind.
Particle *Particles_Spawn(const Vec3 &position, int32_t kind, const Vec3 *velocity);
// Once per frame; moves and ages the pool when more than 3 ticks have passed.
void Particles_Update();
void Particles_Draw(RaceViewRec *view);

// The frame texture of a kind and frame; null when there is none.
const TextureRecord *Particles_Texture(int32_t kind, int32_t frame);
