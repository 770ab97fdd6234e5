// Track world: the view records of the camera views.
#include "bworldview.h"

#include <algorithm>

#include "bworld.h"
#include "gamesetup.h"

int32_t BWorld_gDetailLevel;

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

struct Views {
    BWorldView view[kMaxViews];
    int32_t count;
    int32_t selected;
};
Views BWorld_gViews;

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

BWorldView *BWorld_CreateView(int32_t kind, int32_t flags) {
    if (BWorld_gViews.count >= kMaxViews || kind < 0 || kind > 3)
        return nullptr;
    BWorldView &view = BWorld_gViews.view[BWorld_gViews.count];
    const ViewKind &k = kViewKinds[kind];
    view = BWorldView{};
    view.flags = flags;
    BWorld_ResetPos(&view.trackPos, 0);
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

void BWorld_SetDetailLevel(int32_t level) { BWorld_gDetailLevel = std::clamp(level, 0, 2); }
int32_t BWorld_GetDetailLevel() { return BWorld_gDetailLevel; }
