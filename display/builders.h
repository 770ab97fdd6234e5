// What the race frame calls of the modules that build and serve its views:
// one table of operations, each standing for one function of the module
// named beside it. An entry that no module has filled yet does nothing and
// answers "nothing there" (an empty list, 0, null), so the frame runs whole
// while its builders arrive one by one; tests put their own operations in.
//
// The last group stands for race-simulation services the frame needs that
// the race's public header does not offer yet.
#pragma once

#include <cstdint>

#include "core/core.h"

struct RaceViewRec;
struct RenderList;
struct RenderNode;
struct TextureRecord;

// The effective camera mode answered while no camera exists: neither the
// cockpit (0) nor the trackside post (5).
inline constexpr int32_t kCameraModeNone = -1;

struct RaceViewBuilders {
    // Textures.
    void (*loadTrackTextures)();  // Texture_LoadTrack
    void (*freeSwapPages)();  // Texture_FreeSwapPages
    void (*showPauseArt)();  // Platform_ShowPauseArt
    void (*showHudPage)();  // Platform_ShowHudPage
    const TextureRecord *(*shadowTexture)();  // the track set's "shad" record
    const TextureRecord *(*shineTexture)();  // the track set's "chr1" or "chr0" record

    // Particles: their textures, loaded with the track set.
    void (*loadParticleTextures)();  // Particles_LoadTextures

    // Fog, horizon and sky.
    void (*setClearColour)();  // Render_SetClearColour
    void (*syncSkyCycle)();  // Hrzsku_SyncCycle
    void (*cycleSkyColour)();  // Hrzsku_CycleColour
    void (*setFogZone)(int32_t mirror);  // Render_SetFogZone
    RenderList (*drawHorizon)(RaceViewRec *view);  // Horizon_Draw

    // Particles.
    void (*resetParticles)();  // Particles_Reset
    void (*updateParticles)();  // Particles_Update
    void (*drawParticles)(RaceViewRec *view);  // Particles_Draw
    // The screen shift and view size the sprites are scaled by.
    void (*setParticleScale)(int32_t xShift, int32_t yShift, int32_t sizeIndex);

    // Skid marks and wheel effects.
    void (*initSkidMarks)();  // SkidMark_Init
    void (*resetSkidMarks)();  // SkidMark_Reset
    void (*freeSkidMarks)();  // SkidMark_Free
    void (*drawSkidMarks)(RaceViewRec *view);  // SkidMark_Draw
    void (*resetCarFx)();  // CarFx_Reset

    // HUD.
    void (*loadHudConfig)();  // DashHud_LoadConfig
    void (*freeHudArt)();  // DashHud_FreeArt
    RenderList (*buildOverlay)();  // DashHud_BuildOverlay
    RenderList (*buildMap)(int32_t player);  // DashHud_BuildMap
    int32_t (*mirrorOn)();  // the HUD state's mirrorOn
    int32_t (*mapOn)(int32_t player);  // the HUD state's mapOn of a player
    int32_t (*dashIndex)();  // the HUD state's dashIndex: the cockpit dashboard 0..11, or -1
    void (*drawStartLights)(int32_t player);  // Hud_DrawStartLights

    // Loading screens and the pause screen.
    void (*drawProgress)(int32_t step);  // Loading_DrawProgress
    void (*loadPauseArt)();  // Pause_LoadArt

    // Weather.
    void (*setupWeather)();  // Weather_Setup
    RenderList (*drawWeather)(RaceViewRec *view);  // Weather_Draw

    // Depth sort.
    void (*initSort)();  // Risk_Init
    void (*freeSort)();  // Risk_Free
    void (*clearSort)();  // Risk_Clear
    int32_t (*bucketOf)(Fix16 depth);  // Risk_BucketOf
    void (*pushBucket)(int32_t bucket, RenderNode *node);  // Risk_PushBucket
    RenderList (*collectSort)();  // Risk_Collect

    // Objects and cars.
    void (*flushObjects)();  // ObjDraw_Flush
    void (*drawCars)(RaceViewRec *view);  // R3DCar_DrawCars

    // Car textures, palettes and cockpit windows.
    const int16_t *(*windscreenRect)();  // CarIO_WindscreenRect: x, y, width, height
    const uint8_t *(*carPalettes)();  // the 64 car palette tables of 1024 bytes
    const TextureRecord *(*carTexture)(int32_t index);  // a record of CarIO_gPixMap

    // Cameras.
    void (*viewPass)(RaceViewRec *view, int32_t pass);  // Camera_ViewPass
    int32_t (*effectiveMode)(int32_t camera);  // Camera_GetEffectiveMode
    int32_t (*isPlayerView)(int32_t camera);  // Camera_IsPlayerView
    int32_t (*targetCar)(int32_t camera);  // Camera_GetTargetCar: the followed object's index, -1 none
    // The HUD state's savedCamera (word 7, kept in "hudcon.dat"): the
    // player's camera among 0..3, restored after the opening path.
    int32_t (*savedCamera)();  // kCameraModeNone while no HUD state keeps it
    void (*saveCamera)(int32_t mode);

    // Race simulation.
    void (*updateWorldView)(RaceViewRec *view);  // BWorld_UpdateView
    void (*drawWorld)(RaceViewRec *view);  // BWorld_DrawView
    void (*endWorldFrame)();  // BWorld_EndFrame
    void (*setDetailLevel)(int32_t level);  // BWorld_SetDetailLevel
    int32_t (*auxButton)(int32_t bit, int32_t edge);  // Input_AuxButton
    void (*openPauseMenu)();  // MinFront_Open
    void (*drawPauseMenu)();  // MinFront_Draw
    int32_t (*pauseMenuHidden)();  // the race loop's hide-pause-menu flag
    void (*buildSplineTables)();  // Replay_BuildSplineTables
};

// Every entry doing nothing.
extern const RaceViewBuilders kRaceViewNoBuilders;
// The modules built so far in their entries, the rest doing nothing; what
// the game starts with.
extern const RaceViewBuilders kRaceViewGameBuilders;
// The operations the race frame calls; main thread only.
extern RaceViewBuilders RaceView_gBuilders;
