// The full-screen pictures around a race load and the progress bar.
#include "loading.h"

#include <cstdio>

#include "audio/audio.h"
#include "core/core.h"
#include "frontend/frontend.h"
#include "hw3d.h"
#include "net/net.h"
#include "race/race.h"

// Shows the pictures and the progress bar while a race loads. Each slide phase first asks whether
// anything may be shown, then picks a car and tries picture files until one loads, draws it into
// both buffers and copies the race music if no earlier phase has done so. The flag here carries
// that last fact from one phase to the next, so phase 0 has to come first, as it clears it. The
// bar draws one segment per step and then meets the linked machines.
int32_t Loading_gSlidesShown;

namespace {

constexpr int32_t kPathSize = 260;
constexpr int32_t kSlideAttempts = 21;
constexpr int32_t kBarrierTicks = 5120;
constexpr int32_t kStateTexture = 1;
constexpr int32_t kPlainCars = 12;
constexpr int32_t kNoNetCar = 36;

int32_t gLargestFree;

constexpr const char *kTrackTags[] = {"pio", "", "out", "pac", "las", "nor", "med", "mys", "mon"};
// One slide tag per car model.
constexpr const char *kSlideTags[] = {"aur", "bar", "cob", "dra", "ebo", "fal", "gal", "hor",
                                      "ibi", "jag", "kes", "lyn", "mam", "nar", "ory"};
// Indexed by languageOf, so Language_IsValid must accept no number outside 0..5.
constexpr const char *kOverlayTags[] = {"eng1", "ger1", "fre1", "spa1", "ita1", "swe1"};

int32_t languageOf(int32_t language) { return Language_IsValid(language) ? language : 0; }

const char *folder(int32_t line) {
    const char *f = InstallText_Line(line);
    return f ? f : "";
}

// A black frame in both buffers, so that the bar stands on black.
void showBlack() {
    FeScreen_BeginFrame();
    if (FeScreen_gCanvas)
        fillrect(0, 0, FeScreen_gCanvas->width, FeScreen_gCanvas->height, 0);
    FeScreen_Show();
    FeScreen_Show();
}

void setVertex(Hw3dVertex &v, float x, float y, uint8_t red, uint8_t green, uint8_t blue) {
    v = {};
    v.x = x;
    v.y = y;
    v.z = 0.0f;
    v.oow = 1.0f;
    v.alpha = 255;
    v.red = red;
    v.green = green;
    v.blue = blue;
}

// 1 when the phase shows nothing at all.
bool suppressed(int32_t phase, int32_t limit) {
    const GameSetupData &g = GameSetup_gData;
    const FeSettings &s = Front_gSettings;
    const bool replay = g.gameMode != 0;
    // A non-zero game mode silences phases 1 and 2; in every other case phase 2 is shown whatever
    // the cars or the remote mode.
    if (replay && phase >= 1)
        return true;
    if (phase > 1)
        return false;
    if (g.commMode == kCommNetwork && !replay) {
        const int32_t local = g.localPlayer >= 0 && g.localPlayer < 8 ? g.localPlayer : 0;
        if (s.netRacer[0][local] == kNoNetCar)
            return true;
    }
    if (g.commMode == kCommSplitScreen && (g.players[0].car >= limit || g.players[1].car >= limit))
        return true;
    if (g.commMode == kCommSingle && g.players[0].car >= limit)
        return true;
    return s.remoteMode != 0;
}

int32_t carChoice(int32_t phase, int32_t limit) {
    const GameSetupData &g = GameSetup_gData;
    const FeSettings &s = Front_gSettings;
    const int32_t p1 = s.p1Car, p2 = s.p2Car;
    if (g.commMode != kCommSplitScreen)
        return p1;
    if (g.raceKind == 2 && g.playerCount < 2)
        return Front_IsRacerIn(0) ? p1 : p2;
    // Phase 1 prefers the second player's car and phase 0 below the first's, but each yields to
    // the other player's when only that one is under the limit. With limit 12, p1Car 4 and p2Car
    // 13, phase 1 shows car 4.
    if (phase == 1)
        return p2 >= limit && p1 < limit ? p1 : p2;
    if (phase == 0)
        return p1 >= limit && p2 < limit ? p2 : p1;
    return p1;
}

}  // namespace

const char *Loading_TrackTag(int32_t track) { return kTrackTags[track >= 0 && track <= 8 ? track : 0]; }

const char *Loading_SlideTag(int32_t model) { return kSlideTags[model >= 0 && model < 15 ? model : 0]; }

void Loading_NoteFreeMemory() { gLargestFree = largestfree(); }

void Loading_ShowLoadScreen() {
    char path[kPathSize];
    std::snprintf(path, sizeof path, "%sLoad.qfs", folder(kInstallRaceArtFolder));
    ShapeFile *file = loadshapes(path, 0);
    FeScreen_ResetTextures();
    FeScreen_BeginFrame();
    if (FeScreen_gCanvas)
        fillrect(0, 0, FeScreen_gCanvas->width, FeScreen_gCanvas->height, 0);
    if (file) {
        const int32_t language = languageOf(Front_gSettings.language);
        if (const ShapeHeader *shape = lookupshape(file, kLanguageTags[language]))
            drawopaqueatpos(shape);
    }
    FeScreen_Show();
    FeScreen_Show();
    if (file)
        freemem(file);
}

void Loading_ShowSlides(int32_t phase) {
    const GameSetupData &g = GameSetup_gData;
    const FeSettings &s = Front_gSettings;
    // Cleared before the early return, so a suppressed phase 0 still lets phase 2 copy the music.
    if (phase == 0)
        Loading_gSlidesShown = 0;
    const int32_t limit = s.bonusCars + kPlainCars;
    if (suppressed(phase, limit))
        return;
    const bool replay = g.gameMode != 0;
    int32_t count = 8;
    ShapeFile *file = nullptr;
    bool trackPicture = false;
    // Another attempt may draw another slide number when a file is missing. After 21 failures file
    // stays null and the screen is left black.
    for (int32_t attempt = 0; attempt < kSlideAttempts && !file; ++attempt) {
        const int32_t c = carChoice(phase, limit);
        if (c == 3 || c == 5)
            count = 7;
        // Slides count from 1: a random byte of 13 with count 8 gives 1 + 5 = 6. Cars from 12 up
        // have slide 1 alone.
        const int32_t slide = c < kPlainCars ? 1 + Sfx_NextRandomByte() % count : 1;
        trackPicture = phase == 2 || c >= limit || replay;
        char path[kPathSize];
        if (trackPicture) {
            std::snprintf(path, sizeof path, "%s%sload.qfs", folder(kInstallRaceArtFolder), Loading_TrackTag(g.track));
        } else if (slide == 1) {
            // The first slide has no number in its name: car 0 gives sldaur.qfs for slide 1 and
            // sldaur6.qfs for slide 6.
            std::snprintf(path, sizeof path, "%ssld%s.qfs", folder(27), Loading_SlideTag(c));
        } else {
            std::snprintf(path, sizeof path, "%ssld%s%d.qfs", folder(27), Loading_SlideTag(c), slide);
        }
        file = loadshapes(path, 0);
    }
    // Without a picture the bar is drawn over black, and the race still
    // gets its music.
    showBlack();
    if (file) {
        hw3dquery(0);
        FeScreen_BeginFrame();
        if (const ShapeHeader *back = lookupshape(file, "back"))
            drawopaque(back, 0, 0);
        if (trackPicture)
            if (const ShapeHeader *overlay = lookupshape(file, kOverlayTags[languageOf(g.language)]))
                drawtransparentatpos(overlay);
        FeScreen_Show();
        FeScreen_Show();
        freemem(file);
    }
    if (phase != 0 && Loading_gSlidesShown)
        return;
    // Needed here as well, because phase 2 passes the earlier check even in remote mode.
    if (s.remoteMode)
        return;
    Audio_CopyMusicToTemp(g.track);
    Loading_gSlidesShown = 1;
}

void Loading_DrawProgress(int32_t step) {
    Hw3dVertex v[4];
    // Segments are 40 pixels high and climb the screen without gaps: step 0 covers 436 to 476,
    // step 1 covers 396 to 436.
    const float top = float(436 - 40 * step), bottom = float(476 - 40 * step);
    setVertex(v[0], 32.0f, top, 250, 250, 50);
    setVertex(v[1], 46.0f, top, 50, 48, 17);
    setVertex(v[2], 46.0f, bottom, 50, 48, 17);
    setVertex(v[3], 32.0f, bottom, 250, 250, 50);
    const int32_t indices[4] = {0, 1, 2, 3};
    for (int32_t pass = 0; pass < 2; ++pass) {
        hw3dquery(0);
        hw3dsetbuffer(kBufferBack);
        hw3dsetstate(kStateTexture, 0);
        hw3ddrawquadlist(1, v, indices);
        hw3dswap();
    }
    releasewindow();
    // Step 0 draws without waiting; step 1 uses barrier 5 and step 10 barrier 14.
    if (step >= 1 && step <= 10)
        Packet_Sync(kBarrierTicks, step + 4);
}
