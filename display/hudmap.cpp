// The HUD track map: its points, outline, turn and racer markers.
#include "hudmap.h"

#include <algorithm>

#include "dashhud.h"
#include "hud.h"
#include "hudrace.h"
#include "race/race.h"

// Samples the track into a closed ring of points at load, then each frame turns those points and
// the racers' positions about the watched car and turns them into render lists. Hud_InitMap has to
// run first, because it sets the colours and links of the line nodes and a frame rewrites only
// their ends. Lines and markers both go through MapTurn, so they share one rotation and stay
// aligned. The line and clip nodes are single static sets, so building another view's list
// overwrites the one before; markers come from a ring that Hud_BeginMapRing restarts.
int32_t Hud_gMapPoints[kHudMapPoints][2];
RenderLineNode Hud_gMapLines[kHudMapLines];

namespace {

constexpr int32_t kOpLine = 18;
constexpr int32_t kOpClip = 24;
constexpr int32_t kOpTintedSprite = 30;
constexpr int32_t kHeadingSlices = 32;
constexpr int32_t kWrongWayTurn = 148;
constexpr int32_t kHalfCircle = 512;
constexpr int32_t kPlayerMarker = 9;
constexpr int32_t kOtherMarker = 6;
constexpr int32_t kStartLine = kHudMapLines - 1;
// Offsets to the right and up that make each one-pixel line two pixels thick in both directions.
constexpr int32_t kCopyOffsets[kHudMapCopies][2] = {{0, 0}, {1, 0}, {0, -1}, {1, -1}};

HudRing<RenderTintedSpriteNode> markers;
RenderClipNode outerClip, innerClip;

// The rotation of one frame: the map's sine and cosine, the origin, and
// which axes the race's direction and mirroring turn over.
struct MapTurn {
    Fix16 s = 0, k = kFixOne;
    int32_t ox = 0, oz = 0;
    bool flipU = false, flipW = true;

    // Map units from world coordinates.
    static int32_t mapUnits(Fix16 world) { return world >> kHudMapShift; }

    // The car's position is shifted to map units before it is negated, so it rounds the same way
    // as the sampled points. With reversed and mirrored both set, the two flips across the window
    // cancel out.
    explicit MapTurn(const HudCarFields &car) {
        fixsincos1024(Hud_MapHeading(car), &s, &k);
        ox = -mapUnits(car.x);
        oz = -mapUnits(car.z);
        const bool reversed = GameSetup_gData.reversed != 0;
        flipU = reversed != (GameSetup_gData.mirrored != 0);
        flipW = !reversed;
    }
    // A map point relative to the car, turned: u across, w down the window.
    void turn(int32_t dx, int32_t dz, int32_t *u, int32_t *w) const {
        // Sine and cosine are 16.16 and the distances are whole map units, so the 64-bit product
        // shifted by 16 is whole pixels. With heading 0 (s = 0, k = 1.0) a point 10 units along +x
        // gives u = 0 and w = 10; flipW makes that -10, which place() puts at y = 68 - 10 = 58,
        // above the centre.
        auto u16 = static_cast<int16_t>((int64_t{s} * dx - int64_t{k} * dz) >> 16);
        auto w16 = static_cast<int16_t>((int64_t{k} * dx + int64_t{s} * dz) >> 16);
        *u = flipU ? -u16 : u16;
        *w = flipW ? -w16 : w16;
    }
    void place(int32_t x, int32_t z, int32_t *sx, int32_t *sy) const {
        int32_t u, w;
        turn(x + ox, z + oz, &u, &w);
        *sx = kHudMapCentreX + u;
        *sy = kHudMapCentreY + w;
    }
};

int16_t coordinate(int32_t v) { return static_cast<int16_t>(v); }

void setEnds(RenderLineNode &n, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    n.x0 = coordinate(x0);
    n.y0 = coordinate(y0);
    n.x1 = coordinate(x1);
    n.y1 = coordinate(y1);
}

void setColour(RenderLineNode &n, uint8_t red, uint8_t green, uint8_t blue) {
    n.node.op = kOpLine;
    n.alpha = 255;
    n.red = red;
    n.green = green;
    n.blue = blue;
}

// Sets number even when it returns false; car is filled only on true.
bool watched(int32_t view, HudCarFields *car, int32_t *number) {
    *number = Hud_gRace.watchedCar(view & 1);
    return Hud_gRace.carFields(*number, car) != 0;
}

// Clamped because the colour indexes a table of 89 entries.
uint32_t markerColour(int32_t colour) { return Hud_gCarColours[std::clamp(colour, 0, kHudCarColours - 1)]; }

void addMarker(RenderList &run, int32_t x, int32_t y, int32_t size, uint32_t colour) {
    // Once the ring is used up the marker is dropped and the run stays as it was.
    RenderTintedSpriteNode *n = markers.take(kOpTintedSprite);
    if (!n)
        return;
    RenderSpriteNode &sprite = n->sprite;
    sprite.x = x;
    sprite.y = y;
    sprite.width = sprite.height = size;
    sprite.sourceX = kHudMarkerSprite.x;
    sprite.sourceY = kHudMarkerSprite.y;
    sprite.texture = &Hud_gTextures[kHudPageRecord];
    n->colour = colour;
    Hud_Append(run, &sprite.node);
}

}  // namespace

void Hud_InitMap() {
    const int32_t count = BWorld_gSlices ? BWorld_gSliceCount : 0;
    for (int32_t i = 0; i < kHudMapPoints; ++i) {
        // Spreads the points evenly over the slices: with 1000 slices, point 1 takes slice 7 and
        // point 127 slice 992. With fewer than 128 slices, neighbouring points repeat a slice.
        // Without a track every point is 0, 0.
        const int32_t slice = count > 0 ? static_cast<int32_t>(int64_t{count} * i / kHudMapPoints) : -1;
        Hud_gMapPoints[i][0] = slice >= 0 ? BWorld_gSlices[slice].x >> kHudMapShift : 0;
        Hud_gMapPoints[i][1] = slice >= 0 ? BWorld_gSlices[slice].z >> kHudMapShift : 0;
    }
    for (int32_t n = 0; n < kStartLine; ++n) {
        RenderLineNode &line = Hud_gMapLines[n];
        setColour(line, 224, 224, 224);
        // Segment i, copy k sits at i * 4 + k, so a step of 4 stays within one copy: 0, 4, ...
        // 508. The loop below then links 508 to 1, 509 to 2, 510 to 3 and 511 to the start line at
        // 512.
        line.node.next = n + kHudMapCopies < kStartLine ? &Hud_gMapLines[n + kHudMapCopies].node : nullptr;
    }
    // Each copy's last segment leads to the next copy's first; the start line ends the list.
    for (int32_t k = 0; k < kHudMapCopies; ++k) {
        const int32_t following = k + 1 < kHudMapCopies ? k + 1 : kStartLine;
        Hud_gMapLines[(kHudMapPoints - 1) * kHudMapCopies + k].node.next = &Hud_gMapLines[following].node;
    }
    setColour(Hud_gMapLines[kStartLine], 64, 224, 64);
    Hud_gMapLines[kStartLine].node.next = nullptr;
}

// Resets only the count of nodes taken, not the ring's position, so a new view goes on after the
// nodes used last.
void Hud_BeginMapRing() { markers.begin(); }

void Hud_MakeClipNode(RenderClipNode *node, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    *node = RenderClipNode{};
    node->node.op = kOpClip;
    node->mode = 0;
    node->x0 = coordinate(x0);
    node->y0 = coordinate(y0);
    node->x1 = coordinate(x1);
    node->y1 = coordinate(y1);
}

// Order matters: the map panel comes under the outer clip, and the inner clip at the tail applies
// to what is joined on after it.
RenderList Hud_BuildMapClip() {
    Hud_MakeClipNode(&outerClip, 0, 0, 108, 135);
    Hud_MakeClipNode(&innerClip, 5, 5, 102, 132);
    RenderList list = RaceView_SingleList(&outerClip.node);
    list = RaceView_JoinLists(list, Hud_Panel(kHudPanelMap));
    return RaceView_JoinLists(list, RaceView_SingleList(&innerClip.node));
}

Angle1024 Hud_MapHeading(const HudCarFields &car) {
    int32_t sumX = 0, sumZ = 0;
    if (BWorld_gSlices && BWorld_gSliceCount > 0) {
        for (int32_t i = 0; i < kHeadingSlices; ++i) {
            // Summing 32 slices smooths the heading through bends; the index wraps, so it works
            // across the end of the track.
            const TrackSlice &slice = BWorld_gSlices[BWorld_WrapSlice(car.slice + i)];
            sumX += slice.forward[0] * 512;
            sumZ += slice.forward[2] * 512;
        }
    }
    // From +x towards +z: the turn that takes the road ahead to the window's top.
    Angle1024 a = fixatan2(sumZ / kHeadingSlices, sumX / kHeadingSlices);
    if (car.wrongWay >= kWrongWayTurn) {
        // Keeps the angle within -512..511: 100 becomes 612 and then -412, while -100 becomes 412.
        a += kHalfCircle;
        if (a >= kHalfCircle)
            a -= 2 * kHalfCircle;
    }
    return a;
}

RenderList Hud_BuildMapLines(int32_t view) {
    HudCarFields car{};
    int32_t number = kHudNoCar;
    if (!watched(view, &car, &number))
        return {nullptr, nullptr};
    const MapTurn turn(car);
    // Each point is turned once here, though two segments in four copies use it.
    int32_t ends[kHudMapPoints][2];
    for (int32_t i = 0; i < kHudMapPoints; ++i)
        turn.place(Hud_gMapPoints[i][0], Hud_gMapPoints[i][1], &ends[i][0], &ends[i][1]);
    for (int32_t i = 0; i < kHudMapPoints; ++i) {
        // The modulo joins point 127 back to point 0 and closes the outline.
        const int32_t *a = ends[i], *b = ends[(i + 1) % kHudMapPoints];
        for (int32_t k = 0; k < kHudMapCopies; ++k) {
            const int32_t dx = kCopyOffsets[k][0], dy = kCopyOffsets[k][1];
            setEnds(Hud_gMapLines[i * kHudMapCopies + k], a[0] + dx, a[1] + dy, b[0] + dx, b[1] + dy);
        }
    }
    int32_t sx = 0, sz = 0;
    if (BWorld_gSlices && BWorld_gSliceCount > 0) {
        // Half the start line's length, in map units: a component of 64 gives 64 * 512 >> 13 = 4,
        // so the line reaches 4 to either side of point 0.
        sx = BWorld_gSlices[0].right[0] * 512 >> 13;
        sz = BWorld_gSlices[0].right[2] * 512 >> 13;
    }
    const int32_t x0 = Hud_gMapPoints[0][0], z0 = Hud_gMapPoints[0][1];
    int32_t ax, ay, bx, by;
    turn.place(x0 + sx, z0 + sz, &ax, &ay);
    turn.place(x0 - sx, z0 - sz, &bx, &by);
    setEnds(Hud_gMapLines[kStartLine], ax, ay, bx, by);
    // Joining the list to another may have linked something behind this tail, so the end is set
    // again each time.
    Hud_gMapLines[kStartLine].node.next = nullptr;
    return {&Hud_gMapLines[0].node, &Hud_gMapLines[kStartLine].node};
}

RenderList Hud_BuildMapMarkers(int32_t view) {
    HudCarFields car{};
    int32_t number = kHudNoCar;
    RenderList run = {nullptr, nullptr};
    if (!watched(view, &car, &number))
        return run;
    const MapTurn turn(car);
    const int32_t cx = MapTurn::mapUnits(car.x), cz = MapTurn::mapUnits(car.z);
    const int32_t racers = Hud_gRace.racerCount();
    for (int32_t i = 0; i < racers; ++i) {
        const int32_t other = Hud_gRace.racer(i);
        HudCarFields r{};
        if (other == number || !Hud_gRace.carFields(other, &r))
            continue;
        int32_t u, w;
        // Uses turn() rather than place() because markers are positioned by their top left corner:
        // a 9-pixel marker at x 49 covers 49..57, centred on the outline's 53.
        turn.turn(MapTurn::mapUnits(r.x) - cx, MapTurn::mapUnits(r.z) - cz, &u, &w);
        const int32_t size = (r.kindFlags & kHudKindPlayer) ? kPlayerMarker : kOtherMarker;
        addMarker(run, kHudMarkerX + u, kHudMarkerY + w, size, markerColour(r.colour));
    }
    // The watched car is skipped in the loop and appended last, at the fixed centre, so it follows
    // the other racers in the list.
    addMarker(run, kHudMarkerX, kHudMarkerY, kPlayerMarker, markerColour(car.colour));
    return Hud_Terminated(run);
}
