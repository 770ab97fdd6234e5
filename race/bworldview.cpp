// Track world: the view records of the camera views.
#include "bworldview.h"

#include <algorithm>

#include "audio/audio.h"
#include "bworld_internal.h"
#include "display/display.h"
#include "gamesetup.h"

// Holds up to kMaxViews camera views with their draw distances and budgets, and ties each to the
// track through its TrackPos. Views are reset and created first, then scaled by the detail level.
// In a race BWorld_UpdateView locates the main view's camera, and the resident slot this yields
// gives the list of visible chunks whose emitters are sounded. The view array, its count and the
// selected index are shared by all these functions.
int32_t BWorld_gDetailLevel;
int32_t BWorld_gViewSlice;

// BWorld_UpdateView reaches the sound functions through the table this fills, so replacing an
// entry of BWorld_gViewServices redirects those calls.
BWorldViewServices BWorld_ViewServices() {
    return BWorldViewServices{ObjDraw_Reset, ObjDraw_Object, Risk_Insert, Sfx_PlayForView, Sfx_Stop, Sfx_SurroundPan};
}

BWorldViewServices BWorld_gViewServices = BWorld_ViewServices();

namespace {

struct ViewKind {
    Fix16 farDistance, chunkDistance, nearDetail, midDetail;
    int32_t polyBudget, markCount;
};

constexpr Fix16 fix(int32_t whole) { return whole * kFixOne; }

// Single-player main view, the two split-screen halves, single-player mirror.
constexpr ViewKind kViewKinds[4] = {
    {fix(500), fix(500), fix(110), fix(150), 2000, 42},
    {fix(400), fix(440), fix(60), fix(92), 700, 24},
    {fix(400), fix(440), fix(60), fix(92), 700, 24},
    {fix(150), fix(100), fix(40), 0x0073CC20, 250, 6},
};

// Draw-distance scales 1.0, 0.55 and 0.4, rounded down.
constexpr Fix16 kDetailScale[3] = {kFixOne, 36044, 26214};

// Views are handed out in order of creation, and slots from count on are unused. Pointers from
// BWorld_CreateView point into this array, so after a reset the next views overwrite the same
// records.
struct Views {
    BWorldView view[kMaxViews];
    int32_t count;
    int32_t selected;
};
Views BWorld_gViews;

// Scales from the table, not from the view's present values, so applying a level repeatedly does
// not shrink the distances further. farDistance and the budgets keep their unscaled values.
void scaleView(BWorldView &view, const ViewKind &kind, Fix16 scale) {
    view.chunkDistance = fixmul(kind.chunkDistance, scale);
    view.nearDetail = fixmul(kind.nearDetail, scale);
    view.midDetail = fixmul(kind.midDetail, scale);
}

}  // namespace

void BWorld_ResetViews() {
    BWorld_gViews.count = 0;
    for (BWorldView &view : BWorld_gViews.view)
        view.flags = -1;
}

// Returns null when all slots are taken or kind is not a row of kViewKinds. The new view has
// unscaled distances, so BWorld_ApplyDetailLevel has to run after it.
BWorldView *BWorld_CreateView(int32_t kind, int32_t flags) {
    if (BWorld_gViews.count >= kMaxViews || kind < 0 || kind > 3)
        return nullptr;
    BWorldView &view = BWorld_gViews.view[BWorld_gViews.count];
    const ViewKind &k = kViewKinds[kind];
    view = BWorldView{};
    view.flags = flags;
    BWorld_ResetPos(&view.trackPos, 0);
    // No chunk has this number, so the first locate that finds a chunk registers as a chunk
    // change.
    view.lastChunk = -1;
    view.cameraSlot = -1;
    view.cutIndex = view.lastCutIndex = -1;
    view.farDistance = k.farDistance;
    view.chunkDistance = k.chunkDistance;
    view.nearDetail = k.nearDetail;
    view.midDetail = k.midDetail;
    view.polyBudget = k.polyBudget;
    view.markCount = k.markCount;
    view.index = BWorld_gViews.count++;
    return &view;
}

void BWorld_SelectView(int32_t i) {
    // Checked against the capacity, not the count, so a view can be selected before it is created.
    if (i < 0 || i >= kMaxViews)
        return;
    BWorld_gViews.selected = i;
    // Only the first two views have art tables of their own.
    BWorld_gArtTable = BWorld_gArtTables[std::min(i, 1)];
}

BWorldView *BWorld_View(int32_t i) { return i >= 0 && i < BWorld_gViews.count ? &BWorld_gViews.view[i] : nullptr; }
int32_t BWorld_ViewCount() { return BWorld_gViews.count; }
int32_t BWorld_SelectedView() { return BWorld_gViews.selected; }

void BWorld_ApplyDetailLevel() {
    const Fix16 scale = kDetailScale[std::clamp(BWorld_gDetailLevel, 0, 2)];
    // In this mode the first two views both take the split-screen row; otherwise view 0 alone is
    // scaled and a mirror view keeps its full distances.
    if (GameSetup_gData.commMode == 1) {
        for (int32_t i = 0; i < 2 && i < BWorld_gViews.count; ++i)
            scaleView(BWorld_gViews.view[i], kViewKinds[1], scale);
    } else if (BWorld_gViews.count > 0) {
        scaleView(BWorld_gViews.view[0], kViewKinds[0], scale);
    }
}

void BWorld_CycleDetailLevel() {
    BWorld_gDetailLevel = (BWorld_gDetailLevel + 1) % 3;
    BWorld_ApplyDetailLevel();
}

// Only stores the level; the views change at the next BWorld_ApplyDetailLevel.
void BWorld_SetDetailLevel(int32_t level) { BWorld_gDetailLevel = std::clamp(level, 0, 2); }
int32_t BWorld_GetDetailLevel() { return BWorld_gDetailLevel; }

// --- locating and the ambient sounds ------------------------------------------

void BWorld_LocateView(const RaceViewRec *context, int32_t i) {
    if (i < 0 || i >= BWorld_gViews.count)
        return;
    BWorld_SelectView(i);
    BWorldView &view = BWorld_gViews.view[i];
    // The mirror looks back from the main view's camera.
    if (context->kind == kViewMirror && i != 0)
        view.trackPos.slice = BWorld_gViews.view[0].trackPos.slice;
    // Taken before the search, so it holds the slice the search starts from, not the one it finds.
    BWorld_gViewSlice = view.trackPos.slice;
    BWorld_FindSlice(context->eye.position, &view.trackPos, 1);
    // On entering another chunk the current cut index moves to lastCutIndex and is cleared, as it
    // belonged to the chunk just left.
    if (view.trackPos.chunk != view.lastChunk) {
        view.lastChunk = view.trackPos.chunk;
        view.lastCutIndex = view.cutIndex;
        view.cutIndex = -1;
    }
    // Copied on every locate, since a chunk can come back in a different slot without its number
    // changing.
    view.cameraSlot = view.trackPos.chunkSlot;
}

namespace {

constexpr int32_t kSlotAmbientLoop = 14;
constexpr int32_t kSlotAmbientOnce = 15;
constexpr int32_t kSlotAmbientSecondView = 21;
constexpr int32_t kEmitterOnce = 1;
constexpr int32_t kAmbientPitch = 64;
constexpr int32_t kFullVolume = 127;
constexpr int32_t kCentrePan = 64;

// The frame slot of the next one-shot (bits 3-5 of the display's frame
// counter); drawn again after each one-shot.
int32_t BWorld_gOneShotPhase;

// Pan and front of a point seen from the context's camera.
void panOf(const RaceViewRec *context, const Vec3 &point, int32_t &pan, int32_t &front) {
    Vec3 relative{point.x - context->eye.position.x, point.y - context->eye.position.y,
                  point.z - context->eye.position.z};
    Vec3 direction;
    // Rotates the offset into the camera's axes, so x is sideways and z is along the view.
    mulvecmat3(relative, context->eye.inverse, direction);
    Fix_Normalize(direction);
    // A normalized x of -1.0 gives 0, 0 gives 64 and 1.0 gives 128, which the clamp brings to 127.
    pan = std::clamp(direction.x / 1024 + kCentrePan, 0, kFullVolume);
    front = direction.z;
}

}  // namespace

int32_t BWorld_AmbientVolume(Fix16 distance) {
    // Works in 1/16 units and falls with the square of the distance: 64.0 gives d = 1024, divisor
    // 1024 and volume 64, and 128.0 gives 16. Below 2.0 the divisor is 0, which is caught as full
    // volume; well beyond 512.0 the result is 0.
    const int64_t d = distance >> 12;
    const int64_t divisor = (d * d) >> 10;
    return divisor == 0 ? kFullVolume : static_cast<int32_t>(std::min<int64_t>(0x10000 / divisor, kFullVolume));
}

void BWorld_UpdateView(RaceViewRec *context) {
    if (context->kind != kViewMain)
        return;
    // Has to come first, because cameraSlot selects the visible list read below. If no slot
    // results, the function returns and leaves the playing sounds alone.
    BWorld_LocateView(context, context->player);
    const BWorldView *view = BWorld_View(context->player);
    const ChunkList *chunks = BWorld_Chunks();
    if (!view || !chunks || view->cameraSlot < 0 || view->cameraSlot >= kResidentSlots)
        return;
    const int16_t *list = chunks->slots[view->cameraSlot].visible;
    bool played = false;
    for (int32_t i = 0; i < kVisibleListSize; ++i) {
        const ChunkSlot *slot = list[i] >= 0 ? BWorld_ResidentSlot(list[i]) : nullptr;
        if (!slot || !slot->rec17)
            continue;
        // After 8 header bytes come three 32-bit coordinates, then the 16-bit sound and kind. One
        // emitter is read per chunk.
        const uint8_t *e = slot->rec17 + 8;
        const Vec3 at{loadles32(e), loadles32(e + 4), loadles32(e + 8)};
        const int32_t sound = loadle16(e + 12), kind = loadles16(e + 14);
        int32_t pan = kCentrePan, front = 0;
        panOf(context, at, pan, front);
        const int32_t volume = BWorld_AmbientVolume(Fix_ApproxDistance3D(at, context->eye.position));
        const BWorldViewServices &s = BWorld_gViewServices;
        if (kind != kEmitterOnce) {
            // The looping emitters share one sound slot, so the first in list order wins and the
            // later ones are passed over.
            if (played)
                continue;
            s.playSound(kSlotAmbientLoop, sound, kAmbientPitch, volume, s.surroundPan(pan, front), view->flags);
            played = true;
        } else if (((Render_gFrameCount >> 3) & 7) == static_cast<uint32_t>(BWorld_gOneShotPhase)) {
            // A phase of 5 matches frames 40 to 47 of every 64. It is redrawn after each shot, so
            // the gaps between shots vary.
            s.playSound(kSlotAmbientOnce, sound, kAmbientPitch, volume, s.surroundPan(pan, front), view->flags);
            BWorld_gOneShotPhase = static_cast<int32_t>(randnext() & 7);
            played = true;
        }
    }
    // Runs when no visible chunk sounded anything in this update, so a loop does not go on after
    // its emitter has left the list.
    if (!played)
        BWorld_gViewServices.stopSound(view->index == 0 ? kSlotAmbientLoop : kSlotAmbientSecondView);
}
