// The race frame's builders table and its do-nothing entries.
#include "builders.h"

#include "camera.h"
#include "carfx.h"
#include "cario.h"
#include "dashhud.h"
#include "fog.h"
#include "hrzsku.h"
#include "hud.h"
#include "loading.h"
#include "objdraw.h"
#include "particles.h"
#include "pause.h"
#include "r3dcar.h"
#include "raceview.h"
#include "risk.h"
#include "skidmark.h"
#include "texture.h"
#include "weather.h"

namespace {

void none() {}
void noneView(RaceViewRec *) {}
void noneInt(int32_t) {}
void noneScale(int32_t, int32_t, int32_t) {}
void nonePush(int32_t, RenderNode *) {}
void nonePass(RaceViewRec *, int32_t) {}
int32_t zero() { return 0; }
int32_t zeroInt(int32_t) { return 0; }
int32_t zeroDepth(Fix16) { return 0; }
int32_t zeroButton(int32_t, int32_t) { return 0; }
int32_t noCamera(int32_t) { return kCameraModeNone; }
int32_t noCar(int32_t) { return -1; }
int32_t noSavedCamera() { return kCameraModeNone; }
int32_t noDashboard() { return -1; }
RenderList emptyList() { return {nullptr, nullptr}; }
RenderList emptyViewList(RaceViewRec *) { return {nullptr, nullptr}; }
RenderList emptyPlayerList(int32_t) { return {nullptr, nullptr}; }
const TextureRecord *noTexture() { return nullptr; }
const TextureRecord *noTextureAt(int32_t) { return nullptr; }
const int16_t *noRect() { return nullptr; }
const uint8_t *noPalettes() { return nullptr; }

}  // namespace

// Each entry needs a function of exactly its own type, which is why there are so many empty ones.
// The sort entries agree with each other: bucketOf gives 0, pushBucket drops the node and
// collectSort returns an empty list.
constexpr RaceViewBuilders kRaceViewNoBuilders = {
    .loadTrackTextures = none,
    .freeSwapPages = none,
    .showPauseArt = none,
    .showHudPage = none,
    .shadowTexture = noTexture,
    .shineTexture = noTexture,
    .loadParticleTextures = none,
    .setClearColour = none,
    .syncSkyCycle = none,
    .cycleSkyColour = none,
    .setFogZone = noneInt,
    .drawHorizon = emptyViewList,
    .resetParticles = none,
    .updateParticles = none,
    .drawParticles = noneView,
    .setParticleScale = noneScale,
    .initSkidMarks = none,
    .resetSkidMarks = none,
    .freeSkidMarks = none,
    .drawSkidMarks = noneView,
    .resetCarFx = none,
    .loadHudConfig = none,
    .freeHudArt = none,
    .buildOverlay = emptyList,
    .buildMap = emptyPlayerList,
    .mirrorOn = zero,
    .mapOn = zeroInt,
    .dashIndex = noDashboard,
    .drawStartLights = noneInt,
    .drawProgress = noneInt,
    .loadPauseArt = none,
    .setupWeather = none,
    .drawWeather = emptyViewList,
    .initSort = none,
    .freeSort = none,
    .clearSort = none,
    .bucketOf = zeroDepth,
    .pushBucket = nonePush,
    .collectSort = emptyList,
    .flushObjects = none,
    .drawCars = noneView,
    .windscreenRect = noRect,
    .carPalettes = noPalettes,
    .carTexture = noTextureAt,
    .viewPass = nonePass,
    .effectiveMode = noCamera,
    .isPlayerView = zeroInt,
    .targetCar = noCar,
    .savedCamera = noSavedCamera,
    .saveCamera = noneInt,
    .updateWorldView = noneView,
    .drawWorld = noneView,
    .endWorldFrame = none,
    .setDetailLevel = noneInt,
    .auxButton = zeroButton,
    .openPauseMenu = none,
    .drawPauseMenu = none,
    .pauseMenuHidden = zero,
    .buildSplineTables = none,
};

namespace {

const TextureRecord *carRecord(int32_t index) { return CarIO_Record(index); }
// Turns the camera's target car into its object number. A camera without a target gives -1, the
// same answer as noCar, so callers have one value to test with either table.
int32_t followedObject(int32_t camera) {
    const carObj *car = Camera_GetTargetCar(camera);
    return car ? car->objectNumber : -1;
}
// The entry takes the size index last and Particles_SetScale takes it first: (1, 2, 3) is passed
// on as (3, 1, 2). All three are plain integers, so the compiler would not notice a wrong order.
void particleScale(int32_t xShift, int32_t yShift, int32_t sizeIndex) { Particles_SetScale(sizeIndex, xShift, yShift); }

// Entries not assigned here keep their do-nothing version. These are updateWorldView, drawWorld,
// endWorldFrame, setDetailLevel, auxButton, the three pause menu entries and buildSplineTables;
// with this table alone pauseMenuHidden returns 0 and drawWorld draws nothing.
constexpr RaceViewBuilders gameBuilders() {
    RaceViewBuilders b = kRaceViewNoBuilders;
    b.loadTrackTextures = Texture_LoadTrack;
    b.freeSwapPages = Texture_FreeSwapPages;
    b.showPauseArt = Platform_ShowPauseArt;
    b.showHudPage = Platform_ShowHudPage;
    b.shadowTexture = Texture_ShadowRecord;
    b.shineTexture = Texture_ShineRecord;
    b.loadParticleTextures = Particles_LoadTextures;
    b.setClearColour = Render_SetClearColour;
    b.syncSkyCycle = Hrzsku_SyncCycle;
    b.cycleSkyColour = Hrzsku_CycleColour;
    b.setFogZone = Render_SetFogZone;
    b.drawHorizon = Horizon_Draw;
    b.resetParticles = Particles_Reset;
    b.updateParticles = Particles_Update;
    b.drawParticles = Particles_Draw;
    b.setParticleScale = particleScale;
    b.initSkidMarks = SkidMark_Init;
    b.resetSkidMarks = SkidMark_Reset;
    b.freeSkidMarks = SkidMark_Free;
    b.drawSkidMarks = SkidMark_Draw;
    b.resetCarFx = CarFx_Reset;
    b.drawProgress = Loading_DrawProgress;
    b.loadPauseArt = Pause_LoadArt;
    b.setupWeather = Weather_Setup;
    b.drawWeather = Weather_Draw;
    b.flushObjects = ObjDraw_Flush;
    // The six sort entries come from one module and should be replaced together, as the bucket
    // number from bucketOf is meant for the matching pushBucket.
    b.initSort = Risk_Init;
    b.freeSort = Risk_Free;
    b.clearSort = Risk_Clear;
    b.bucketOf = Risk_BucketOf;
    b.pushBucket = Risk_PushBucket;
    b.collectSort = Risk_Collect;
    b.drawCars = R3DCar_DrawCars;
    b.windscreenRect = CarIO_WindscreenRect;
    b.carPalettes = CarIO_Palettes;
    b.carTexture = carRecord;
    b.loadHudConfig = DashHud_LoadConfig;
    b.freeHudArt = DashHud_FreeArt;
    b.buildOverlay = DashHud_BuildOverlay;
    b.buildMap = DashHud_BuildMap;
    b.mirrorOn = DashHud_MirrorOn;
    b.mapOn = DashHud_MapOn;
    b.dashIndex = DashHud_DashIndex;
    b.drawStartLights = Hud_DrawStartLights;
    b.viewPass = Camera_ViewPass;
    b.effectiveMode = Camera_GetEffectiveMode;
    b.isPlayerView = Camera_IsPlayerView;
    b.targetCar = followedObject;
    b.savedCamera = DashHud_SavedCamera;
    b.saveCamera = DashHud_SaveCamera;
    return b;
}

}  // namespace

constexpr RaceViewBuilders kRaceViewGameBuilders = gameBuilders();

// constinit has the table filled before any run-time initialisation, so start-up code elsewhere
// can already call through it. Unlike the two constant tables it stays writable, so single entries
// can be exchanged while the program runs.
constinit RaceViewBuilders RaceView_gBuilders = kRaceViewGameBuilders;
