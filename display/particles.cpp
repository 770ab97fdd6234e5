// The particle pool: spawning, the update rule, sprites and streaks.
#include "particles.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "fxsources.h"
#include "race/race.h"
#include "raceview.h"
#include "risk.h"
#include "texture.h"
#include "view.h"

// Keeps a dense pool of short-lived particles and turns it into depth-sorted quads for a view.
// Particles_Spawn fills a slot, Particles_Update moves, ages and compacts the slots, and
// Particles_Draw projects the near ones and emits a screen sprite or, for kinds 4 and 5, a streak
// built in camera space. A row of kKinds gives a kind its life, drift, texture family and render
// op; the remaining life then selects frame, size and colour. Drawing writes the projection into
// the pool itself, so each view overwrites the one before.
ParticlePool Particles_gPool;

namespace {

constexpr Fix16 kNearRange = 50 * kFixOne;
constexpr Fix16 kSortBase = 0xB8000;  // 11.5
constexpr Fix16 kWobble = 0x0CCC;  // 0.05
constexpr Fix16 kStreakHalfWidth = 19660;  // 0.3
constexpr Fix16 kHalf = kFixOne / 2;
constexpr Fix16 kLargeFactor = 104857;  // 1.6
constexpr int32_t kMaxSmallScale = 500;
constexpr int32_t kEmitRoom = 284;
constexpr uint32_t kStreakColour = 0xE2FFFFFF;
constexpr uint32_t kOptionMooo = 0x80;
constexpr int32_t kUpdateGap = 3;

enum Family { kSmoke, kSpray, kDirt, kGrass, kGravel, kSnow, kFamilies };
struct FamilyName {
    const char *prefix;
    int32_t frames;
};
constexpr int32_t kMaxFrames = 8;

// Life counts updates, not ticks. Op 11 sends a particle down the streak path of emit; the other
// ops take a screen sprite node.
struct KindRow {
    int32_t life;
    bool wobble;
    Family family;
    int32_t op;
};
// By kind 1..9.
constexpr KindRow kKinds[kParticleKinds] = {
    {32, true, kSmoke, 5},  {32, true, kSmoke, 5},  {32, true, kSmoke, 5},
    {8, false, kSpray, 11}, {8, false, kSpray, 11}, {16, true, kDirt, 5},
    {3, false, kGrass, 5},  {3, false, kGravel, 4}, {4, false, kSnow, 5},
};

struct Scale {
    Fix16 sprite = 10 * kFixOne;
    int32_t xShift = 0, yShift = 0;
};
Scale scale;

TextureRecord textures[kFamilies][kMaxFrames];

FamilyName familyName(Family f) {
    switch (f) {
    case kSmoke: return {"sm", 8};
    case kSpray: return {GameSetup_gData.track == 8 ? "ms" : "sp", 8};
    case kDirt: return {"di", 8};
    case kGrass: return {"gr", 3};
    case kGravel: return {"ga", 3};
    default: return {"sn", 3};
    }
}

const KindRow *rowOf(int32_t kind) { return kind >= 1 && kind <= kParticleKinds ? &kKinds[kind - 1] : nullptr; }

// Live particles hold a life from 1 to the life of their row, so the frame starts at 0 and rises
// with age. Kind 1 runs from (32 - 32) >> 2 = 0 to (32 - 1) >> 2 = 7; kind 7 shows frames 0, 0, 1
// at lives 3, 2, 1.
int32_t frameOf(const Particle &p) {
    const int32_t life = p.life;
    switch (p.kind) {
    case 1:
    case 2:
    case 3: return ((32 - life) >> 2) & 7;
    case 4:
    case 5: return (8 - life) & 7;
    case 6: return ((16 - life) >> 1) & 7;
    case 7:
    case 8: return ((3 - life) >> 1) % 3;
    default: return ((4 - life) >> 1) % 3;
    }
}

// The size is a plain integer, not 16.16, and grows with age. In kind 1, slots divisible by 4 go
// from 16 to 78 and the others from 8 to 132. Kinds 4 and 5 are drawn as streaks and do not come
// here.
int32_t sizeOf(const Particle &p) {
    const int32_t life = p.life;
    switch (p.kind) {
    case 1: return p.slot % 4 == 0 ? 2 * (32 - life) + 16 : 4 * (32 - life) + 8;
    case 2:
    case 3: return 2 * (32 - life) + 16;
    case 6: return 2 * (16 - life) + 32;
    case 7:
    case 8: return 2 * (3 - life) + 16;
    default: return (4 - life) + 16;
    }
}

// Alpha, red, green, blue.
void colourOf(const Particle &p, RenderScreenQuadNode &n) {
    const auto b = [](int32_t v) { return static_cast<uint8_t>(v); };
    const int32_t life = p.life;
    uint8_t c[4] = {255, 255, 255, 255};
    switch (p.kind) {
    case 1: c[0] = b(2 * life + 64); break;
    case 2:
        c[0] = 128;
        c[1] = b(255 - life);
        c[2] = c[3] = 175;
        break;
    case 3:
        c[0] = b(4 * life + 48);
        c[1] = c[2] = c[3] = b(2 * life + 62);
        break;
    case 6: c[0] = 144; break;
    case 8: c[1] = c[3] = 239; break;
    case 9: c[0] = c[1] = c[2] = c[3] = 128; break;
    default: break;
    }
    n.alpha = c[0];
    n.red = c[1];
    n.green = c[2];
    n.blue = c[3];
}

// While there is room the pool grows by one slot. When it is full, the particle closest to its end
// is overwritten, the lowest index winning a tie, so a spawn of a valid kind does not fail.
int32_t pickSlot() {
    ParticlePool &pool = Particles_gPool;
    if (pool.count < kParticleSlots)
        return pool.count++;
    int32_t least = 0;
    for (int32_t i = 1; i < kParticleSlots; ++i)
        if (pool.slots[i].life < pool.slots[least].life)
            least = i;
    return least;
}

// The value is cut to 16 bits before the shift, so it must stay below 32768. The lower limit of
// 1.0 on z in Particles_Draw ensures that: the largest size gives 132 * 10.0 = 1320.
int16_t shifted(int32_t m, int32_t shift) { return static_cast<int16_t>(static_cast<int16_t>(m) >> (shift & 15)); }

// Particle_Sprite and Particle_GroundSprite.
void spriteCorners(const Particle &p, bool ground, RenderScreenQuadNode &n) {
    const Fix16 z = p.projected.z;
    const int32_t size = sizeOf(p);
    int32_t hx, hy;
    if (projstate.scalex <= kMaxSmallScale) {
        // Size falls with depth: size 32 at z 20.0 and scale 10.0 gives 32 * 0.5 = 16. A ground
        // sprite divides by twice the depth and gets 8.
        const Fix16 q = fixdiv(scale.sprite, ground ? 2 * z : z);
        const auto m = static_cast<int32_t>(int64_t{size} * q >> 16);
        hx = shifted(m, scale.xShift);
        hy = shifted(m, scale.yShift);
    } else {
        hx = hy = fixmul(size, kLargeFactor);
    }
    const int32_t x = static_cast<int32_t>(std::lround(p.projected.vertex.x));
    int32_t y = static_cast<int32_t>(std::lround(p.projected.vertex.y));
    if (ground)
        y -= hy;
    Fix16 s, c;
    // The angle is a free-running 32-bit value, random at spawn, and has to be reduced to one turn
    // here.
    fixsincos1024(p.angle & 1023, &s, &c);
    // hx and hy are distances from the centre to a corner, not half sides: at angle 0 the quad is
    // a diamond with corners straight below, left, above and right. The shift of a ground sprite
    // by hy therefore puts its lowest corner on the projected point.
    const int32_t xy[4][2] = {
        {x - fixmul(hx, s), y + fixmul(hy, c)},
        {x - fixmul(hx, c), y - fixmul(hy, s)},
        {x + fixmul(hx, s), y - fixmul(hy, c)},
        {x + fixmul(hx, c), y + fixmul(hy, s)},
    };
    std::memcpy(n.xy, xy, sizeof xy);
    float depth;
    Proj_DepthValues(z, &depth, &n.oow);
}

// Particle_Streak: four corners around the head and its tail in camera
// space, projected.
void streakCorners(const Particle &p, const RaceViewRec &view, ProjVertex *v) {
    Vec3 n = p.velocity;
    Fix_Normalize(n);
    const int32_t length = p.kind == 4 ? 4 : 2;
    // The tail lies 4.0 or 2.0 world units back along the path, whatever the speed, because the
    // direction has been normalised.
    const Vec3 tailWorld = {p.position.x - length * n.x, p.position.y - length * n.y, p.position.z - length * n.z};
    ProjVertex tail{};
    View_Project(view.eye.inverse, view.eye.translation, 1, &tailWorld, &tail);
    const ProjVertex &head = p.projected;
    // Kind 4 keeps the streak 0.5 long across the screen and widens it in
    // camera y; kind 5 the other way round.
    const bool across = p.kind == 4;
    Fix16 headAlong = across ? head.x : head.y;
    Fix16 tailAlong = across ? tail.x : tail.y;
    // A streak seen nearly end on would shrink to nothing, so the tail is pushed out to 0.5 on its
    // own side. Head 3.0 and tail 3.2 give a tail of 3.5; equal values give 2.5.
    if (std::llabs(int64_t{tailAlong} - headAlong) < kHalf)
        tailAlong = tailAlong > headAlong ? headAlong + kHalf : headAlong - kHalf;
    const Fix16 offset = across ? kStreakHalfWidth : kHalf;
    const Vec3 h = {head.x, head.y, head.z};
    const Vec3 t = {across ? tailAlong : tail.x, across ? tail.y : tailAlong, tail.z};
    // Corners and signs pair up as head plus, tail plus, tail minus, head minus, which walks round
    // the quad without crossing it.
    const Vec3 corners[4] = {h, t, t, h};
    const int32_t signs[4] = {1, 1, -1, -1};
    for (int k = 0; k < 4; ++k) {
        ProjVertex &out = v[k];
        out = ProjVertex{};
        out.x = corners[k].x + (across ? 0 : signs[k] * offset);
        out.y = corners[k].y + (across ? signs[k] * offset : 0);
        out.z = corners[k].z;
        Proj_ScreenPoint(out);
        // Proj_ScreenPoint sets the outcode but not this field, so it is derived here.
        out.behind = static_cast<int16_t>(out.vertex.outcode & kOutNear);
    }
}

// Particle_Emit: the node is linked into the depth sort only once its room
// is taken.
void emit(Particle &p, const RaceViewRec &view) {
    void *room = nullptr;
    if (!RaceView_PeekNode(&room, kEmitRoom))
        return;
    // The row exists for whatever reaches this point: Particles_Draw skips kind 0 and
    // Particles_Spawn stores only kinds 1 to 9.
    const KindRow &row = *rowOf(p.kind);
    const TextureRecord *texture = Particles_Texture(p.kind, frameOf(p));
    ProjVertex *own = &p.projected;
    // All four sort vertices are the particle's own centre, so it sorts as a single point even
    // when its quad is a long streak.
    ProjVertex *const sortVertices[4] = {own, own, own, own};
    if (row.op == 11) {
        // The node keeps pointers to these corners, so they come from the view's allocator and not
        // from the stack.
        auto *v = RaceView_NewArray<ProjVertex>(4);
        auto *n = v ? RaceView_NewNode<RenderQuadNode>(row.op) : nullptr;
        if (!n)
            return;
        streakCorners(p, view, v);
        for (int k = 0; k < 4; ++k)
            n->v[k] = &v[k];
        // The winding of a streak depends on which side of the head its tail falls, so both sides
        // must be drawn.
        n->cull = kRenderTwoSided;
        n->texture = texture;
        n->shade = kStreakColour;
        Risk_InsertNode(sortVertices, kSortBase, &n->node);
        return;
    }
    auto *n = RaceView_NewNode<RenderScreenQuadNode>(row.op);
    if (!n)
        return;
    spriteCorners(p, p.kind == 6, *n);
    n->texture = texture;
    colourOf(p, *n);
    Risk_InsertNode(sortVertices, kSortBase, &n->node);
}

}  // namespace

void Particles_Reset() {
    Particles_gPool.count = 0;
    Particles_gPool.phase = 0;
    Particles_gPool.lastUpdate = Sim_gTick;
}

void Particles_LoadTextures() {
    const bool mooo = GameSetup_gData.optionBits & kOptionMooo;
    for (int32_t f = 0; f < kFamilies; ++f) {
        const FamilyName name = familyName(static_cast<Family>(f));
        for (int32_t k = 0; k < kMaxFrames; ++k) {
            TextureRecord &record = textures[f][k];
            // Each record is cleared first, so frames beyond the family's count, and all frames
            // when no race art is loaded, keep an empty record.
            record = {nullptr, {0, 1, 2, 3}, nullptr, 0};
            if (k >= name.frames || !Texture_gRaceArt)
                continue;
            char shape[8];
            std::snprintf(shape, sizeof shape, "%s%02d", name.prefix, k);
            Texture_Load(Texture_gRaceArt, mooo ? "mooo" : shape, &record);
        }
    }
}

const TextureRecord *Particles_Texture(int32_t kind, int32_t frame) {
    const KindRow *row = rowOf(kind);
    // The limit is the table width of 8. Frames 3 to 7 of grass, gravel or snow give the cleared
    // record, not null.
    if (!row || frame < 0 || frame >= kMaxFrames)
        return nullptr;
    return &textures[row->family][frame];
}

void Particles_SetScale(int32_t sizeIndex, int32_t xShift, int32_t yShift) {
    static constexpr Fix16 kScales[3] = {10 * kFixOne, 15 * kFixOne / 2, 5 * kFixOne};
    scale.sprite = kScales[sizeIndex >= 0 && sizeIndex < 3 ? sizeIndex : 0];
    scale.xShift = xShift;
    scale.yShift = yShift;
}

Particle *Particles_Spawn(const Vec3 &position, int32_t kind, const Vec3 *velocity) {
    const KindRow *row = rowOf(kind);
    if (!row)
        return nullptr;
    Particle &p = Particles_gPool.slots[pickSlot()];
    p.position = position;
    p.life = 0;
    p.kind = static_cast<uint8_t>(kind);
    // sizeOf reads this number to choose the growth of kind 1. It stays with the particle when
    // compaction moves it, so its size does not jump in mid-life.
    p.slot = static_cast<uint8_t>(&p - Particles_gPool.slots);
    // Drifting kinds ignore the caller's velocity. They get up to 1023/65536 in x and z, and 2047
    // to 3070, about 0.03 to 0.05, in y per update.
    if (row->wobble) {
        p.velocity.x = static_cast<Fix16>(Fx_Random() & 1023);
        p.velocity.z = static_cast<Fix16>(Fx_Random() & 1023);
        p.velocity.y = static_cast<Fix16>(Fx_Random() & 1023) + 2047;
        p.wobble = 1;
    } else {
        p.velocity = velocity ? Vec3{velocity->x >> 5, velocity->y >> 5, velocity->z >> 5} : Vec3{0, 0, 0};
        p.wobble = 0;
    }
    p.angle = static_cast<int32_t>(Fx_Random());
    p.spin = static_cast<int32_t>(Fx_Random() & 127) - 63;
    p.life = row->life;
    return &p;
}

void Particles_Update() {
    ParticlePool &pool = Particles_gPool;
    // One call makes at most one step: updates missed during a long frame are not made up.
    if (Sim_gTick - pool.lastUpdate <= kUpdateGap)
        return;
    pool.lastUpdate = Sim_gTick;
    Vec3 wobble = {0, 0, 0};
    if (pool.count > 0) {
        // Two steps of 1024 an update turn the shared drift vector once round in 512 updates; its
        // radius is 0.05.
        pool.phase = (pool.phase + 2) & 1023;
        Fix16 s, c;
        fixsincos1024(pool.phase, &s, &c);
        wobble = {fixmul(kWobble, c), 0, fixmul(kWobble, s)};
    }
    for (int32_t i = 0; i < pool.count; ++i) {
        Particle &p = pool.slots[i];
        p.position.x += p.velocity.x + (p.wobble ? wobble.x : 0);
        p.position.y += p.velocity.y + (p.wobble ? wobble.y : 0);
        p.position.z += p.velocity.z + (p.wobble ? wobble.z : 0);
        // Unsigned addition lets the angle wrap without signed overflow.
        p.angle = static_cast<int32_t>(static_cast<uint32_t>(p.angle) + static_cast<uint32_t>(p.spin));
        // Spin loses one per update until it lies within -3 to 3, and then stays.
        if (p.spin < -3)
            ++p.spin;
        else if (p.spin > 3)
            --p.spin;
        if (--p.life <= 0)
            p.kind = 0;
    }
    // The last particle fills the gap, and the index stands still because that one may be dead
    // too. A pointer from Particles_Spawn can therefore name another particle after an update.
    for (int32_t i = 0; i < pool.count;) {
        if (pool.slots[i].kind == 0)
            pool.slots[i] = pool.slots[--pool.count];
        else
            ++i;
    }
}

void Particles_Draw(RaceViewRec *view) {
    ParticlePool &pool = Particles_gPool;
    int32_t order[kParticleSlots];
    int32_t sorted = 0;
    for (int32_t i = 0; i < pool.count; ++i) {
        Particle &p = pool.slots[i];
        if (p.kind == 0 || !Risk_Near2D(p.position, view->eye.position, kNearRange))
            continue;
        View_Project(view->eye.inverse, view->eye.translation, 1, &p.position, &p.projected);
        if (p.kind == 4 || p.kind == 5) {
            emit(p, *view);
            continue;
        }
        // Sprite size is divided by z, so z is raised to at least 1.0 and the screen point is
        // computed again to match.
        if (p.projected.z < kFixOne) {
            p.projected.z = kFixOne;
            Proj_ScreenPoint(p.projected);
        }
        const Fix16 z = p.projected.z;
        int32_t at = sorted;
        // Insertion sort by rising z: with 5.0 and 9.0 held, 7.0 stops at index 1 and 9.0 moves
        // up. Emitting from the nearest means that the sprites refused when node room runs out are
        // the farther ones.
        if (sorted > 0 && z < pool.slots[order[0]].projected.z) {
            at = 0;
        } else {
            for (int32_t j = 1; j < sorted; ++j)
                if (pool.slots[order[j]].projected.z >= z) {
                    at = j;
                    break;
                }
        }
        for (int32_t j = sorted; j > at; --j)
            order[j] = order[j - 1];
        order[at] = i;
        ++sorted;
    }
    for (int32_t j = 0; j < sorted; ++j)
        emit(pool.slots[order[j]], *view);
}
