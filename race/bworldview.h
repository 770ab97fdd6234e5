// Track world: the view records the drawer works with, one per camera view,
// with their distances, detail thresholds and polygon budget.
#pragma once

#include <cstdint>

#include "bworldslices.h"

constexpr int32_t kMaxViews = 4;

struct BWorldView {
    int32_t flags;  // 0x10 or 0x20, ORed into the chunks this view marks; -1 unused
    TrackPos trackPos;  // of the camera
    int32_t lastChunk;  // the camera chunk of the previous locate
    int32_t cameraSlot;
    int32_t cutIndex, lastCutIndex;  // polygon-budget cut-off (-1 none)
    Fix16 farDistance, chunkDistance, nearDetail, midDetail;
    int32_t polyBudget;
    int32_t markCount;  // visible-list entries marked as wanted
    int32_t index;
};

// View kinds: 0 single-player main view, 1 and 2 split-screen halves, 3
// single-player mirror view.
void BWorld_ResetViews();
BWorldView *BWorld_CreateView(int32_t kind, int32_t flags);
void BWorld_SelectView(int32_t i);
BWorldView *BWorld_View(int32_t i);
int32_t BWorld_ViewCount();
int32_t BWorld_SelectedView();

// Draw-distance level 0..2: view 0's (split screen: views 0 and 1's)
// distances scaled by 1.0, 0.55 or 0.4.
extern int32_t BWorld_gDetailLevel;
void BWorld_ApplyDetailLevel();
void BWorld_CycleDetailLevel();
void BWorld_SetDetailLevel(int32_t level);
int32_t BWorld_GetDetailLevel();
