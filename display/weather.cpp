// Weather: drop boxes, zone and time densities, drops on the screen.
#include "weather.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "builders.h"
#include "fxsources.h"
#include "proj.h"
#include "race/race.h"
#include "raceview.h"
#include "texture.h"
#include "view.h"

// Turns the current track's row and its mode's row into a pool of moving drops for each player and
// a list of render nodes for each view. Weather_Setup fills Weather_gState, which the later steps
// read, so it has to run after the track is chosen and before Weather_Draw. A draw works out how
// many drops the followed car's slice and the elapsed time allow, moves the pool, projects the
// drops and appends their quads. Wrapping and respawning bring drops back near the eye, so a fixed
// pool serves a whole track.
const WeatherTrack Weather_gTracks[kWeatherTracks] = {
    {1, 0, 0, 0, 0, {3840, 4800, 5120, 6080}},
    {0, 0, 0, 0, 0, {0, 0, 0, 0}},
    {3, 0, 1350, 1450, 35, {0, 0, 0, 0}},
    {1, 0, 0, 0, 0, {3840, 4800, 5120, 6080}},
    {1, 0, 600, 740, 15, {960, 1920, 2560, 3200}},
    {0, 0, 0, 0, 0, {0, 0, 0, 0}},
    {0, 0, 0, 0, 0, {0, 0, 0, 0}},
    {2, 0, 550, 1790, 50, {0, 0, 0, 0}},
    {4, 0, 201, 321, 20, {0, 0, 0, 0}},
};

// Row mode - 1 belongs to a mode. halfWidth and screenLife are used as divisors while drawing, so
// they must not be 0. With a fall of 0, modes 3 and 4 get no downward movement from the table.
const WeatherMode Weather_gModes[4] = {
    {786432, 3, 50, 25, 15, 5, 180, 3, 126, 16, 64, 128, 100},
    {131072, 6, 100, 20, 20, 5, 0, 0, 200, 96, 96, 128, 100},
    {0, 48, 40, 20, 20, 5, 180, 1, 240, 1024, 96, 255, 100},
    {0, 3, 100, 25, 15, 5, 0, 0, 200, 16, 64, 128, 100},
};

WeatherState Weather_gState;
int32_t Weather_gDrawOn = 0;
int32_t Weather_gAmount[kWeatherPlayers] = {0, 0};
// Null until something is hooked up; drawDrops tests it before calling.
void (*Weather_gPlaySound)(int32_t patch) = nullptr;

namespace {

constexpr int32_t kOpAdditive = 6;
constexpr int32_t kOpSprite = 4;
constexpr int32_t kMoveGap = 2;
constexpr int32_t kZoneSwing = 200;
// The same 1.1 as kNearest, in 16.16: 1.1 * 65536 = 72089.
constexpr Fix16 kScreenDropDepth = 72089;  // 1.1
// Camera-space depth: a drop between this and 0 has just passed behind the eye and is sent back to
// the top of the box.
constexpr float kRespawnLimit = -3.0f;
constexpr float kScreenReach = 3.0f;
constexpr float kNearest = 1.1f;
constexpr int32_t kModeFadeCycle = 80;
constexpr int32_t kSoundAny = -1;

struct Textures {
    TextureRecord drop = {nullptr, {0, 1, 2, 3}, nullptr, 0};
    TextureRecord splash = {nullptr, {0, 1, 2, 3}, nullptr, 0};
};
Textures textures;

// The mask keeps the index inside the four rows even for mode 0, which would land on the last row;
// callers reach this with a mode of 1 to 4.
const WeatherMode &modeRow() { return Weather_gModes[(Weather_gState.mode - 1) & 3]; }

const WeatherTrack *trackRow() {
    const int32_t t = GameSetup_gData.track;
    return t >= 0 && t < kWeatherTracks ? &Weather_gTracks[t] : nullptr;
}

// Serves for z as well as x, since the box is as long as it is wide. The result is relative to the
// eye.
Fix16 randomX() {
    const WeatherState &w = Weather_gState;
    return Weather_RandomCoordinate(-w.halfWidth, 2 * w.halfWidth, Fx_Random());
}

Fix16 randomY() {
    const WeatherState &w = Weather_gState;
    return Weather_RandomCoordinate(-w.depth, w.top + w.depth, Fx_Random());
}

void forget(WeatherDrop &d) { d.prevValid = 0; }

// Puts the drop at the top of the box over a random spot; its hidden flag stays as it was.
void respawn(WeatherDrop &d, const Vec3 &eye) {
    const Fix16 x = randomX(), z = randomX();
    d.position = {eye.x + x, eye.y + Weather_gState.top, eye.z + z};
}

// A screen point from a camera-space point, as the transform hierarchy
// projects: the reciprocal from the seed table, then the outcode.
struct Screen {
    float x, y, oow;
    uint8_t outcode;
};

// A depth of exactly 0 is replaced by 1, so that no reciprocal of zero is asked for. Callers take
// a nonzero outcode as off the screen.
Screen project(const Vec3f &c) {
    const ProjectionState &s = Proj_gState;
    const float r = Proj_Reciprocal(c.z == 0.0f ? 1.0f : c.z);
    Screen p;
    p.oow = r;
    p.x = s.scaleX * r * c.x + s.centreX;
    p.y = s.scaleY * r * c.y + s.centreY;
    p.outcode = Proj_Outcode(p.x, p.y, p.oow);
    return p;
}

int32_t whole(float v) { return static_cast<int32_t>(std::lround(v)); }

// Returns null when no node could be appended; the drawing code then simply goes without that
// quad. The one colour byte is used for alpha and all three channels, so a lower value also fades
// the quad.
RenderScreenQuadNode *appendQuad(int32_t op, const int32_t (&xy)[4][2], const TextureRecord *texture, uint8_t colour,
                                 float oow) {
    auto *n = RaceView_AppendNewNode<RenderScreenQuadNode>(op);
    if (!n)
        return nullptr;
    std::memcpy(n->xy, xy, sizeof xy);
    n->texture = texture;
    n->alpha = n->red = n->green = n->blue = colour;
    n->oow = oow;
    return n;
}

Mat3f matrixToFloat(const Mat3 &m) {
    Mat3f f;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            f.m[r][c] = static_cast<float>(m.m[r][c]) / 65536.0f;
    return f;
}

// Turns a drop close to the eye into one on the glass. Returns 0 while paused, when no slot is
// free or when the point is off the screen, and the caller then goes on to draw the drop in the
// world.
int32_t addScreenDrop(WeatherPlayer &player, const Vec3f &camera) {
    if (Sim_gPaused)
        return 0;
    const WeatherState &w = Weather_gState;
    ScreenDrop *slot = nullptr;
    for (int32_t i = 0; i < w.screenDropCount && !slot; ++i)
        if (player.screen[i].timer == 0)
            slot = &player.screen[i];
    if (!slot)
        return 0;
    const Screen p = project(camera);
    if (p.outcode != 0)
        return 0;
    const WeatherMode &m = modeRow();
    const int32_t life = m.screenLife;
    // The random cut keeps drops from vanishing together: a life of 16 gives a spread of 4 and
    // timers of 13 to 16. Short lives use 1, because life / 4 could be 0 and the remainder below
    // would divide by it.
    const int32_t spread = life < 8 ? 1 : life / 4;
    slot->timer = life - static_cast<int32_t>(Fx_Random() % static_cast<uint32_t>(spread));
    slot->x = whole(p.x);
    slot->y = whole(p.y);
    const int32_t size = m.screenSize > 0 ? static_cast<int32_t>(Fx_Random() % static_cast<uint32_t>(m.screenSize)) : 0;
    // Sizes below half the maximum are raised to half: for 64 the result lies between 32 and 63.
    slot->size = static_cast<uint8_t>(size > m.screenSize / 2 ? size : m.screenSize / 2);
    slot->angle = static_cast<uint16_t>(Fx_Random());
    return 1;
}

void drawScreenDrops(WeatherPlayer &player) {
    const WeatherState &w = Weather_gState;
    const WeatherMode &m = modeRow();
    float depth, oow;
    Proj_DepthValues(kScreenDropDepth, &depth, &oow);
    for (int32_t i = 0; i < w.screenDropCount; ++i) {
        const ScreenDrop &s = player.screen[i];
        if (s.timer <= 0)
            continue;
        // In mode 1 the drop shrinks as it ages: size 40 with 8 of 16 moves left is drawn at 20.
        // The other modes keep the size and just fade.
        const int64_t d = w.mode == 1 ? int64_t{s.size} * s.timer / m.screenLife : s.size;
        int32_t xy[4][2];
        for (int k = 0; k < 4; ++k) {
            Fix16 sn, cs;
            // 16384 is a quarter turn, so the four corners lie on a circle of radius d about the
            // drop's point and form a turned square.
            fixsincos(static_cast<Angle16>(s.angle + k * 16384), &sn, &cs);
            xy[k][0] = s.x + static_cast<int32_t>(d * cs / 65536);
            xy[k][1] = s.y + static_cast<int32_t>(d * sn / 65536);
        }
        // The timer does not exceed screenLife, so the result stays within screenBrightness: 128 *
        // 8 / 16 = 64 at half life.
        appendQuad(kOpAdditive, xy, &textures.splash, static_cast<uint8_t>(s.timer * m.screenBrightness / m.screenLife),
                   oow);
    }
}

// Camera modes 1 to 3 with the player in the car count as mode 0, so changing among them is no
// change. On a real change the previous points are dropped, or streaks would join points seen
// through two different cameras.
void checkCamera(WeatherPlayer &player, int32_t index) {
    int32_t mode = RaceView_gBuilders.effectiveMode(index);
    if (mode >= 1 && mode <= 3 && Fx_gSources.playerCar(index).inCar)
        mode = 0;
    if (mode == player.lastCamera)
        return;
    player.lastCamera = mode;
    for (WeatherDrop &d : player.drops)
        forget(d);
}

// Wraps a drop that left the box about the eye; 1 when it wrapped.
bool wrap(WeatherDrop &d, const Vec3 &eye, bool underCover) {
    const WeatherState &w = Weather_gState;
    Vec3 rel = {d.position.x - eye.x, d.position.y - eye.y, d.position.z - eye.z};
    bool wrapped = false;
    if (rel.x > w.halfWidth || rel.x < -w.halfWidth) {
        // The drop comes in again at the opposite side, with the other two coordinates drawn
        // afresh so that no pattern repeats. A random pick may itself lie outside the box; the
        // tests further down or the next move then catch it.
        rel.x = rel.x > 0 ? -w.halfWidth : w.halfWidth;
        rel.y = randomY();
        rel.z = randomX();
        wrapped = true;
    }
    if (rel.z > w.halfWidth || rel.z < -w.halfWidth) {
        rel.z = rel.z > 0 ? -w.halfWidth : w.halfWidth;
        rel.x = randomX();
        rel.y = randomY();
        wrapped = true;
    }
    if (rel.y > w.top || rel.y < -w.depth) {
        rel.y = rel.y > w.top ? -w.depth : w.top;
        rel.x = randomX();
        rel.z = randomX();
        wrapped = true;
    }
    if (wrapped) {
        d.position = {eye.x + rel.x, eye.y + rel.y, eye.z + rel.z};
        // Cover is applied here, at the moment of wrapping, so on entering a tunnel the drops
        // already in view finish their way and the weather thins out gradually. It returns the
        // same way.
        d.hidden = underCover ? 1 : 0;
        // The old screen point belongs to the other side of the box and would stretch a streak
        // across the picture.
        forget(d);
    }
    return wrapped;
}

void moveDrops(const RaceViewRec &view, WeatherPlayer &player, int32_t n) {
    WeatherState &w = Weather_gState;
    // At most one step for each two ticks, counted per player. A late frame still makes a single
    // step, so the drops slow down and do not jump.
    if (Sim_gTick - player.lastMove < kMoveGap)
        return;
    player.lastMove = Sim_gTick;
    // Screen drops age per move: a timer of 16 lasts at least 32 ticks.
    for (int32_t i = 0; i < w.screenDropCount; ++i)
        if (player.screen[i].timer > 0)
            --player.screen[i].timer;
    const Mat3 &o = view.eye.orientation;
    const Vec3 forward = {o.m[2][0], o.m[2][1], o.m[2][2]};
    // Modes 3 and 4 skip the cover test, so their drops are not hidden.
    const bool underCover =
        w.mode < 3 && BWorld_ViewUnderCover(Fx_gSources.viewSlice(), view.eye.position, forward) != 0;
    // The whole pool moves, not just the first n, so that drops are spread around the eye when the
    // density rises again.
    for (int32_t i = 0; i < w.dropCount; ++i) {
        WeatherDrop &d = player.drops[i];
        d.position.x += w.windX;
        d.position.y -= w.fall;
        d.position.z += w.windZ;
        // The phase makes a full turn in 256 ticks and differs from drop to drop by 1/256 turn.
        // The shift by 4 below limits the sway to 1/16 unit per move.
        const Angle16 swirl = static_cast<Angle16>(static_cast<uint16_t>((i + Sim_gTick) * 256));
        if (w.mode == 2 && i < n && !d.hidden) {
            d.position.x += fixsin(swirl) >> 4;
            d.position.z += fixcos(swirl) >> 4;
        } else if (w.mode == 3) {
            d.position.y += fixsin(swirl) >> 4;
        }
        wrap(d, view.eye.position, underCover);
    }
}

// The first n drops that are not hidden, drawn by the mode; the number
// handled.
int32_t drawDrops(const RaceViewRec &view, WeatherPlayer &player, int32_t n) {
    const WeatherState &w = Weather_gState;
    const WeatherMode &m = modeRow();
    const Mat3f matrix = matrixToFloat(view.eye.inverse);
    const float width = static_cast<float>(m.halfWidth);
    int32_t handled = 0;
    for (int32_t i = 0; i < n && i < w.dropCount; ++i) {
        WeatherDrop &d = player.drops[i];
        if (d.hidden)
            continue;
        // Counted before the depth and screen tests, so the result tells how dense the weather is
        // and not how many quads were made.
        ++handled;
        // Subtracting in fixed point first keeps the small distances exact before they become
        // floats.
        const Vec3f rel = {static_cast<float>(d.position.x - view.eye.position.x) / 65536.0f,
                           static_cast<float>(d.position.y - view.eye.position.y) / 65536.0f,
                           static_cast<float>(d.position.z - view.eye.position.z) / 65536.0f};
        Vec3f c;
        mulvecsmatf(1, &rel, matrix, &c);
        // c still holds the old place after the respawn, so the next test skips the drop for this
        // frame.
        if (c.z > kRespawnLimit && c.z < 0.0f)
            respawn(d, view.eye.position);
        if (c.z <= 0.0f || c.z > width) {
            forget(d);
            continue;
        }
        // Mode 4 makes no screen drops. The world drop is sent back to the top when a slot was
        // found; otherwise it is drawn as usual.
        if (w.mode <= 3 && c.z < kScreenReach && addScreenDrop(player, c)) {
            if ((w.mode == 1 || w.mode == 3) && Weather_gPlaySound)
                Weather_gPlaySound(kSoundAny);
            respawn(d, view.eye.position);
            continue;
        }
        if (w.mode == 3 && c.z < kNearest)
            c.z = kNearest;
        const Screen p = project(c);
        if (p.outcode != 0) {
            forget(d);
            continue;
        }
        const int32_t x = whole(p.x), y = whole(p.y);
        // Grows from 0 at the eye to sizeFactor at the far side of the box. Mode 2 with sizeFactor
        // 6 and width 20: depth 10 gives 3, and a flake 2 * (6 - 3) = 6 pixels wide.
        const int32_t fade = static_cast<int32_t>(c.z * static_cast<float>(m.sizeFactor) / width);
        // In mode 4 the pool index varies the brightness: 200 falls to 121 over 80 drops, then
        // starts again.
        const auto colour = static_cast<uint8_t>(w.mode == 4 ? m.colour - i % kModeFadeCycle : m.colour);
        if (w.mode == 1 || w.mode == 4) {
            int32_t sx = x, sy = y;
            if (d.prevValid) {
                // The tail is halfway between the stored point and the present one, and is itself
                // stored, so it trails behind: with 100 stored and x at 120 the tail is 110.
                sx = (d.prevX + x) / 2;
                sy = (d.prevY + y) / 2;
            }
            d.prevX = sx;
            d.prevY = sy;
            d.prevValid = 1;
            const int32_t streak = w.mode == 1 ? 2 : std::max(m.sizeFactor - fade, 1);
            // The first two corners coincide, which makes a triangle with its tip at the tail and
            // its width at the present point.
            const int32_t xy[4][2] = {{sx, sy}, {sx, sy}, {x + streak, y}, {x, y}};
            appendQuad(kOpAdditive, xy, &textures.drop, colour, p.oow);
        } else if (w.mode == 2) {
            const int32_t s = std::max(2 * (m.sizeFactor - fade), 1);
            const int32_t xy[4][2] = {{x + s, y}, {x, y}, {x, y + s}, {x + s, y + s}};
            appendQuad(kOpAdditive, xy, &textures.drop, colour, p.oow);
        } else {
            const int32_t zWhole = std::max(whole(c.z), 1);
            // Size falls with distance: 1024 at depth 4 gives 256 pixels, at depth 20 it gives 51.
            const int32_t s = std::clamp(m.sizeFactor / zWhole, 1, std::max(m.sizeFactor, 1));
            const int32_t xy[4][2] = {{x + s, y}, {x, y}, {x, y + s}, {x + s, y + s}};
            appendQuad(kOpSprite, xy, &textures.drop, colour, p.oow);
        }
    }
    return handled;
}

}  // namespace

Fix16 Weather_RandomCoordinate(Fix16 low, Fix16 span, uint32_t r) {
    if (span <= 0)
        return low;
    // Only the low 16 bits of r count, and from 0x8000 up the product is negative, as is its
    // remainder. With r = 0xFFFF the product is -65536 and the result one unit below low; r = 3
    // gives three units above it, if span is larger than that.
    const auto product = static_cast<int32_t>(r << 16);
    return low + product % span;
}

void Weather_Setup() {
    WeatherState &w = Weather_gState;
    // Also clears hidden, prevValid and the screen timers, so a new race starts with empty glass
    // and no old streaks.
    std::memset(static_cast<void *>(&w), 0, sizeof w);
    Weather_gAmount[0] = Weather_gAmount[1] = 0;
    const WeatherTrack *row = trackRow();
    w.mode = row ? row->mode : 0;
    // A missing row gave mode 0, so past this return row is not null.
    if (w.mode < 1 || w.mode > 4) {
        w.mode = 0;
        return;
    }
    const WeatherMode &m = modeRow();
    w.zoneStart = row->zoneStart;
    w.zoneEnd = row->zoneEnd;
    w.ramp = row->ramp;
    w.cycleStart = Sim_gTick;
    // 50 gives 400 drops. The percentages must not exceed 100, since these counts bound the loops
    // over the fixed arrays.
    w.dropCount = m.drops * kWeatherMaxDrops / 100;
    w.screenDropCount = m.screenDrops * kWeatherScreenDrops / 100;
    w.fall = m.fall / 10;
    // A table value of 3 is 0.3 units per move; a direction of 180 becomes 32768, half a turn, and
    // so blows along negative z.
    const Fix16 windSpeed = m.windSpeed * kFixOne / 10;
    const auto direction = static_cast<Angle16>(m.windDirection * 65536 / 360);
    w.windX = fixmul(windSpeed, fixsin(direction));
    w.windZ = fixmul(windSpeed, fixcos(direction));
    w.halfWidth = m.halfWidth * kFixOne;
    w.top = m.top * kFixOne;
    w.depth = m.depth * kFixOne;
    Weather_gDrawOn = 1;
    for (WeatherPlayer &p : w.players) {
        p.lastMove = Sim_gTick;
        p.lastCamera = kCameraModeNone;
        for (WeatherDrop &d : p.drops) {
            // These places are about the world's origin; the first move wraps the drops that are
            // outside the box about the eye.
            d.position.x = randomX();
            d.position.z = randomX();
            d.position.y = randomY();
            d.prevX = d.prevY = -1;
        }
    }
}

void Weather_LoadTextures(const ShapeFile *file) {
    // Resetting first leaves blank records when there is no weather or no file. The mode comes
    // from the track's row, so this does not depend on Weather_Setup having run.
    textures = Textures{};
    const WeatherTrack *row = trackRow();
    if (!file || !row || row->mode < 1 || row->mode > 4)
        return;
    char name[8];
    std::snprintf(name, sizeof name, "DRP%d", row->mode);
    Texture_Load(file, name, &textures.drop);
    std::snprintf(name, sizeof name, "SPL%d", row->mode);
    Texture_Load(file, name, &textures.splash);
}

int32_t Weather_Toggle(int32_t value) {
    if (Weather_gState.mode == 0)
        return value;
    Weather_gDrawOn = Weather_gDrawOn ? 0 : 1;
    return Weather_gDrawOn;
}

void Weather_SwingZone() {
    if (!(Sim_gTick & 1))
        return;
    // The angle grows by 4 per tick, so a full swing of the zone, up to 200 slices each way, takes
    // 16384 ticks.
    const Fix16 s = fixsin(static_cast<Angle16>(static_cast<uint16_t>(4 * Sim_gTick)));
    Weather_gState.zoneOffset = static_cast<int32_t>(int64_t{kZoneSwing} * s / 65536);
}

int32_t Weather_ZoneDensity(int32_t slice) {
    const WeatherState &w = Weather_gState;
    const int64_t count = w.dropCount;
    int64_t start = w.zoneStart + w.zoneOffset, end = w.zoneEnd + w.zoneOffset;
    const int64_t ramp = w.ramp;
    int64_t s = slice;
    // An empty zone without a ramp stands for the whole track.
    if (start == end && ramp == 0)
        return static_cast<int32_t>(count);
    // The zone runs over the start line. With 100 slices, a zone from 90 to 10 becomes 90 to 110
    // and slice 5 becomes 105; s has to be compared with end before end is moved.
    if (start > end) {
        if (s < end)
            s += BWorld_gSliceCount;
        end += BWorld_gSliceCount;
    }
    if (s < start || s > end)
        return 0;
    if (ramp == 0)
        return static_cast<int32_t>(count);
    // With 400 drops, a zone from 600 and a ramp of 15, slice 605 gives 400 - 400 * 10 / 15 = 134.
    // The far end mirrors this.
    if (s < start + ramp)
        return static_cast<int32_t>(count - count * (start + ramp - s) / ramp);
    if (s > end - ramp)
        return static_cast<int32_t>(count - count * (s - (end - ramp)) / ramp);
    return static_cast<int32_t>(count);
}

int32_t Weather_TimeDensity(int32_t n) {
    WeatherState &w = Weather_gState;
    const WeatherTrack *row = trackRow();
    if (!row)
        return n;
    const int32_t *t = row->cycle;
    if (!t[0] || !t[1] || !t[2] || !t[3])
        return n;
    const int64_t elapsed = int64_t{Sim_gTick} - w.cycleStart;
    const int64_t m = n;
    if (elapsed < t[0])
        return n;
    // Fades out between the first two marks: with 3840 and 4800, half of n is left at 4320.
    // Between the last two marks it comes back the same way.
    if (elapsed < t[1])
        return static_cast<int32_t>(m * (t[1] - elapsed) / (t[1] - t[0]));
    if (elapsed < t[2])
        return 0;
    if (elapsed < t[3])
        return static_cast<int32_t>(m - m * (t[3] - elapsed) / (t[3] - t[2]));
    // The cycle restarts from the present tick. The start is shared, so both players see the same
    // phase.
    w.cycleStart = Sim_gTick;
    return n;
}

RenderList Weather_Draw(RaceViewRec *view) {
    RaceView_ResetNodeList();
    WeatherState &w = Weather_gState;
    // Other views and dry tracks still take the list just reset, so they return one without
    // weather nodes.
    if (view->kind != kViewMain || w.mode == 0)
        return RaceView_TakeNodeList();
    const int32_t index = view->player & 1;
    if (!Weather_gDrawOn) {
        // Cleared so that the race sounds do not go on with the last amount.
        Weather_gAmount[index] = 0;
        return RaceView_TakeNodeList();
    }
    WeatherPlayer &player = w.players[index];
    if (w.mode == 3)
        Weather_SwingZone();
    // The time cycle scales what the zone allows, so outside the zone the result is 0 at any time.
    // The swing above must come first, as it shifts the zone.
    const int32_t n = Weather_TimeDensity(Weather_ZoneDensity(Fx_gSources.targetCar(index).slice));
    moveDrops(*view, player, n);
    View_SetupViewport120(*view);
    if (w.mode == 1 || w.mode == 4)
        checkCamera(player, index);
    const int32_t handled = n > 0 ? drawDrops(*view, player, n) : 0;
    // Only mode 1 reports an amount: 200 handled of 400 gives 50. In the other modes it stays 0.
    if (w.mode == 1)
        Weather_gAmount[index] = w.dropCount ? handled * 100 / w.dropCount : 0;
    if (w.mode <= 3)
        drawScreenDrops(player);
    View_SetupViewport90(*view);
    return RaceView_TakeNodeList();
}
