// The main menu, the option-list, audio, force-feedback and credits
// screens, and the animated background.
#include "mainmenu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/audio.h"
#include "controls.h"
#include "core/core.h"
#include "dialog.h"
#include "fefont.h"
#include "fekeys.h"
#include "fescreen.h"
#include "feshape.h"
#include "front.h"
#include "installtext.h"
#include "language.h"
#include "mainmenu_internal.h"
#include "menu.h"
#include "mouse.h"
#include "net/net.h"
#include "race/race.h"
#include "showdct.h"
#include "stattool.h"
#include "texttable.h"
#include "unbuilt.h"

int32_t Mainmenu_gShowHiddenItem;
int32_t Mainmenu_gIdleTicks;
int32_t Mainmenu_gAttractIndex;
MainmenuGauge Mainmenu_gGauges[kMainmenuGauges];

namespace {

constexpr uint32_t kKeyRepeatTicks = 15;
constexpr int32_t kAttractIdleTicks = 3200;
constexpr int32_t kMenuMusic = 18;
constexpr int32_t kCreditsMusic = 19;
constexpr int32_t kSliderMax = 140;
constexpr int32_t kLoud = 127;
constexpr int32_t kScanQ = 0x10;
constexpr int32_t kTextQuitGame = 777;
constexpr int32_t kTextTournamentAbort = 749;
constexpr int32_t kTextMusicFileFailed = 780;
constexpr int32_t kTextSoundRestart = 774;
constexpr int32_t kTextLinkLost = 768;
constexpr int32_t kBackgroundFrames = 320;
constexpr uint32_t kBackgroundTicks = 20;
constexpr int32_t kTournamentTracks = 7;
constexpr int32_t kPanelTitleX = 40, kPanelTitleY = 70;

FeSettings &settings() { return Front_gSettings; }

uint32_t now() { return Timer_gTicks.load(); }

// The pointer's hit test, then a key (0: none); either asks for a redraw.
int32_t pointerThenKey(FeMenu *menu, FeKeyGate &keys, bool &redraw) {
    Mouse_Update();
    if (Mouse_HitTest(menu))
        redraw = true;
    const int32_t key = keys.next();
    if (key)
        redraw = true;
    return key;
}

// ---- the animated background ----

struct Background {
    int32_t frame = 0;
    uint32_t due = 0;
    bool dueSet = false;
    int32_t lastX = -1, lastY = -1;
};
Background gBackground;

int32_t randomBit() { return int32_t(randnext() & 1); }
int32_t randomMod(int32_t n) { return int32_t(randnext() % uint32_t(n)); }

void resetGauges() {
    for (MainmenuGauge &g : Mainmenu_gGauges)
        g = {40, 0, 0, 0, 0};
}

// ---- quick settings ----

struct Quick {
    FeMenu *menu;
    int32_t item;
};
const Quick kQuick[] = {{&Menu_gRaceSettings, kRaceType},
                        {&Menu_gTrack, kTrackSlotItem},
                        {&Menu_gPlayer1Car, kCarCar},
                        {&Menu_gPlayer2Car, kCarCar},
                        {&Menu_gOpponents, kOpponentCar}};

// Steps a value item; 1 when it wrapped around.
bool stepItem(FeMenuItem *it, int32_t direction) {
    if (!it || !it->edited || !it->values || (it->flags & kMenuItemDisabled))
        return false;
    const int32_t count = Menu_ValueCount(it->values);
    if (count <= 0)
        return false;
    int32_t v = std::min<int32_t>(*it->edited, count - 1) + direction;
    bool wrapped = false;
    if (v >= count)
        v = 0, wrapped = true;
    else if (v < 0)
        v = count - 1, wrapped = true;
    *it->edited = uint8_t(v);
    return wrapped;
}

void drawQuickValue(FeMenuItem *it, int32_t x, int32_t y) {
    if (!it || !it->edited || !it->values)
        return;
    const int32_t count = Menu_ValueCount(it->values);
    if (count <= 0)
        return;
    const int32_t id = it->values[std::min<int32_t>(*it->edited, count - 1)];
    Fe_DrawText(Text_Get(id), x, y, 13, kJustifyLeft, Text_GetColour(id));
}

// The main menu's frame in the canvas, not yet presented.
void composeMainMenu(FeMenu *menu) {
    FeScreen_BeginFrame();
    Fe_DrawShape(menu->panel, kDrawOpaqueAtPos, 0, 0);
    Menu_DrawItems(menu);
    if (menu->selection == kMainRaceSettings) {
        drawQuickValue(Menu_Item(&Menu_gRaceSettings, kRaceType), 570, 73);
        drawQuickValue(Menu_Item(&Menu_gRaceSettings, kRaceGameMode), 560, 73);
    } else if (menu->selection == kMainTrack) {
        drawQuickValue(Menu_Item(&Menu_gTrack, kTrackSlotItem), 574, 181);
    }
}

void drawMainMenu(FeMenu *menu) {
    composeMainMenu(menu);
    Fe_EndFrame();
}

void playAttract(const char *name) {
    Audio_StopMusic();
    Audio_CloseMusicStream();
    SHOWDCT(name, 0);
    Audio_OpenFrontEndMusicStream();
    Audio_StartFrontEndMusic(kMenuMusic, Sfx_gMusicVolume);
    Front_TitleScreen();
}

// A chosen track (picks 1..16) plays its plain stream at once; any other
// choice restarts the front-end music.
void playMusicPick(int32_t pick) {
    Audio_StopMusic();
    if (pick >= 1 && pick <= 16) {
        Audio_PlayMusicStream(Audio_PickMusicTrack(0), Sfx_gMusicVolume);
        Audio_gPlainStream = 1;
    } else {
        Audio_StartFrontEndMusic(kMenuMusic, Sfx_gMusicVolume);
    }
}

void createMusicFile() {
    if (!Audio_CreateTempMusic()) {
        Dialog_MessageBox(kTextMusicFileFailed);
        settings().musicOn = 0;
    }
}

// ---- sliders ----

// The arrows and bar of an audio slider, its row offset dy down from the
// art's own position.
void drawAudioSlider(int32_t position, int32_t dy, bool selected) {
    if (!Menu_gBackground)
        return;
    const auto draw = [dy](const char *tag, int32_t clipWidth) {
        const ShapeHeader *shape = lookupshape(Menu_gBackground, tag);
        if (!shape)
            return;
        const int32_t x = shapeposx(shape), y = shapeposy(shape) + dy;
        drawalpha(shape, x, y);
        if (clipWidth >= 0 && clipWidth < shape->width)
            fillrect(x + clipWidth, y, shape->width - clipWidth, shape->height, 0);
    };
    draw("audi", -1);
    draw("abar", position);
    draw(selected ? "laul" : "laud", -1);
    draw(selected ? "raul" : "raud", -1);
}

int32_t *volumeGlobal(int32_t slider) {
    return slider == 0 ? &Sfx_gMusicVolume : slider == 1 ? &Sfx_gRaceMusicVolume : &Sfx_gEffectsVolume;
}

uint8_t *volumeByte(int32_t slider) {
    FeSettings &s = settings();
    return slider == 0 ? &s.musicVolume : slider == 1 ? &s.raceMusicVolume : &s.effectsVolume;
}

// Which arrow of a slider drawn dy below the art's own row the pointer is
// on: -1 the left, 1 the right, 0 neither.
int32_t arrowUnderPointer(int32_t dy) {
    if (!Menu_gBackground)
        return 0;
    for (auto [tag, side] : {std::pair{"laud", -1}, std::pair{"raud", 1}}) {
        const ShapeHeader *arrow = lookupshape(Menu_gBackground, tag);
        if (arrow && Mouse_InRect(shapeposx(arrow), shapeposy(arrow) + dy, arrow->width, arrow->height))
            return side;
    }
    return 0;
}

// The audio sliders' rows below the art's own.
constexpr int32_t kAudioRows[] = {0, 27, 54};

// The slider whose arrow the pointer is on (-1: none) and the side.
int32_t audioArrowUnderPointer(int32_t *side) {
    for (int32_t i = 0; i < 3; ++i)
        if ((*side = arrowUnderPointer(kAudioRows[i])) != 0)
            return i;
    return -1;
}

// The sound heard while the race-music or effects volume is set: patch 7
// of the front-end bank, at half the effects volume.
struct PreviewVoice {
    int32_t voice = -1;
    bool started = false;
    void follow(int32_t selection) {
        if (selection == 1 || selection == 2) {
            if (!started) {
                started = true;
                voice = Sfx_Play(Sfx_gBankHandles[kSfxEngineBank], 7, Audio_gSurround ? 0 : 64, kLoud, 64);
            }
            if (voice >= 0)
                setvoicevolume(voice, Sfx_gEffectsVolume / 2);
        } else {
            stop();
        }
    }
    void stop() {
        if (voice >= 0)
            stopvoice(voice);
        voice = -1;
        started = false;
    }
};

// ---- the option screen: panel slides and the summary strip ----

constexpr int32_t kSlideTicks = 2;  // a frame of every slide
constexpr int32_t kPanelSlideIn = 12, kPanelSlideInFrom = -240;
constexpr int32_t kPanelSlideOut = 15, kPanelSlideOutTo = -280;
constexpr int32_t kStripX = 388, kStripTop = 64, kStripRow = 58;
constexpr int32_t kThumbSlideFrames = 21;
constexpr int32_t kCarCount = 12;

// Set once a panel has slid in from the main menu; the summary strip then
// stands without sliding in again.
bool gPanelSlid;
// The last car thumbnail of the car being edited (zero: none yet).
char gLastCarThumb[4];
// Set while the main menu has just opened a menu: the next option screen
// was opened from it.
bool gOpenedFromMain;

// The settings byte of the car a menu edits, null on other menus.
const uint8_t *editedCar(const FeMenu *menu) {
    FeSettings &s = settings();
    if (menu == &Menu_gPlayer1Car)
        return &s.p1Car;
    if (menu == &Menu_gPlayer2Car)
        return &s.p2Car;
    if (menu == &Menu_gOpponents)
        return &s.opponentCar;
    return nullptr;
}

// One frame of a slide, the polled tasks running.
void slideWait() { waitticks(kSlideTicks); }

// The panel of the option screens at x offset dx over the bare backdrop.
void drawSlidingPanel(FeMenu *menu, int32_t dx) {
    FeScreen_BeginFrame();
    const ShapeHeader *bare = Menu_gBackground ? lookupshape(Menu_gBackground, "bare") : nullptr;
    const ShapeHeader *panel = Menu_gBackground ? lookupshape(Menu_gBackground, "pnl4") : nullptr;
    if (bare && panel) {
        Fe_DrawShapeMode(bare, kDrawOpaqueAtPos, 0, 0);
        Fe_DrawShapeMode(panel, kDrawAlphaAt, shapeposx(panel) + dx, shapeposy(panel));
        Mainmenu_DrawPanelTitleAt(menu, dx);
    } else {
        Fe_DrawShape(menu->panel, kDrawOpaqueAtPos, 0, 0);
    }
    Fe_EndFrame();
}

void slidePanel(FeMenu *menu, int32_t from, int32_t to, int32_t step) {
    const int32_t direction = to > from ? 1 : -1;
    for (int32_t dx = from;; dx += direction * step) {
        if ((direction > 0 && dx > to) || (direction < 0 && dx < to))
            dx = to;
        drawSlidingPanel(menu, dx);
        slideWait();
        if (dx == to)
            return;
    }
}

void drawThumb(const char *tag, int32_t x, int32_t y) {
    if (!tag || !Menu_gBackground)
        return;
    char padded[4] = {};
    for (size_t i = 0; i < 4 && tag[i]; ++i)
        padded[i] = tag[i];
    Fe_DrawShapeMode(lookupshape(Menu_gBackground, padded), kDrawAlphaAt, x, y);
}

// The edited car's name and class under the panel's items.
void drawCarTexts(const FeMenu *menu) {
    const uint8_t *car = editedCar(menu);
    if (!car || *car >= kCarCount)
        return;
    const int32_t name = Mainmenu_CarNameText(*car), group = Mainmenu_CarClassText(*car);
    Fe_DrawText(Text_Get(name), 196, 350, 18, kJustifyCentreShadow, 4);
    Fe_DrawText(Text_Get(group), 196, 378, 13, kJustifyCentreShadow, 2);
}

}  // namespace

// ---- small rules ----

int32_t Mainmenu_SliderPosition(int32_t volume) { return volume * kSliderMax / 127; }

int32_t Mainmenu_SliderVolume(int32_t position) { return std::min(127, position * 127 / kSliderMax); }

int32_t Mainmenu_StepAudioSlider(int32_t position, int32_t direction) {
    return direction < 0 ? std::max(0, position - 8) : std::min(kSliderMax - 1, position + 8);
}

int32_t Mainmenu_StepGainSlider(int32_t position, int32_t direction) {
    if (direction < 0)
        return position <= 14 ? 0 : position - 14;
    return position >= 126 ? kSliderMax : position + 14;
}

int32_t Mainmenu_GainOf(int32_t position) { return std::min(100, position * 100 / kSliderMax); }

const char *Mainmenu_IdleTicks(uint32_t ticks) {
    static char name[16];
    Mainmenu_gIdleTicks += int32_t(ticks);
    if (settings().remoteMode || Mainmenu_gIdleTicks <= kAttractIdleTicks)
        return nullptr;
    Mainmenu_gIdleTicks = 0;
    std::snprintf(name, sizeof name, "%s%d.dct", "demoav", Mainmenu_gAttractIndex);
    Mainmenu_gAttractIndex = (Mainmenu_gAttractIndex + 1) % 3;
    return name;
}

int32_t Mainmenu_TrackDone(int32_t track) {
    static constexpr int32_t kBits[] = {0, 1, 4, 2, 3, 5, 6, 7};
    if (settings().raceType != 1 || !Stattool_gCurTournament || track < 0 || track > 7)
        return 0;
    return (Stattool_TournamentTrackBits() >> kBits[track]) & 1;
}

int32_t Mainmenu_TrackHasData(int32_t trackSlot) {
    char name[300];
    std::snprintf(name, sizeof name, "%sTr%02d.trk", InstallText_Line(kInstallTrackFolder),
                  int32_t(Front_TrackNumber(trackSlot)));
    WinFileHandle file = 0;
    if (!openwinfile(name, WINFILE_MODE_OPEN, 0, &file))
        return 0;
    closewinfile(file);
    return 1;
}

void Mainmenu_FitTrackToData(int32_t key) {
    FeMenuItem *track = Menu_Item(&Menu_gTrack, kTrackSlotItem);
    if (!track || !track->edited)
        return;
    const int32_t direction = key == kKeyLeft ? -1 : 1;
    const uint8_t start = *track->edited;
    // A data set without some tracks leaves them out of the choice; with
    // none at all the choice stays where it is.
    while (!Mainmenu_TrackHasData(*track->edited)) {
        stepItem(track, direction);
        if (*track->edited == start)
            return;
    }
}

void Mainmenu_FitTrackToTournament(int32_t key) {
    FeSettings &s = settings();
    if (s.raceType != 1)
        return;
    const int32_t direction = key == kKeyLeft ? -1 : 1;
    const int32_t start = s.trackSlot;
    while (Mainmenu_TrackDone(s.trackSlot)) {
        int32_t t = s.trackSlot + direction;
        if (t < 0)
            t = kTournamentTracks - 1;
        else if (t >= kTournamentTracks)
            t = 0;
        s.trackSlot = uint8_t(t);
        if (t == start)
            return;
    }
}

void Mainmenu_QuickChange(int32_t item, int32_t direction) {
    FeSettings &s = settings();
    if (item < 0 || item >= int32_t(std::size(kQuick)))
        return;
    FeMenuItem *it = Menu_Item(kQuick[item].menu, kQuick[item].item);
    if (!it || !it->edited || !it->values || (it->flags & kMenuItemDisabled))
        return;
    const bool wrapped = stepItem(it, direction);
    Sfx_PlayMenu(0, kLoud);
    if (item == 0 && wrapped)
        stepItem(Menu_Item(&Menu_gRaceSettings, kRaceGameMode), direction);
    Menu_RefreshItems();
    const int32_t key = direction < 0 ? kKeyLeft : kKeyRight;
    if (kQuick[item].menu == &Menu_gTrack && kQuick[item].item == kTrackSlotItem)
        Mainmenu_FitTrackToData(key);
    if (item != 0 || wrapped)
        Mainmenu_FitTrackToTournament(key);
    (void)s;
}

const char *Mainmenu_GaugeTag(int32_t gauge) {
    static constexpr const char *kTags[] = {"nedb", "neds", "spdb", "spds", "forb", "fors",
                                            "bspb", "bsps", "bndb", "bnds", "bfrb", "bfrs"};
    const int32_t index = 2 * gauge + Mainmenu_gGauges[gauge].picture;
    return kTags[std::clamp(index, 0, 11)];
}

void Mainmenu_UpdateGauges() {
    for (int32_t i = 0; i < kMainmenuGauges; ++i) {
        MainmenuGauge &g = Mainmenu_gGauges[i];
        const bool last = i == 3;
        if (g.step > 0) {
            g.level += g.step;
            if (g.level >= (last ? 110 : 180))
                g.step = 0;
        } else if (g.step < 0) {
            g.level += g.step;
            if (g.level <= 40)
                g.level = 40, g.step = 0;
        } else if (!last) {
            g.picture = randomBit();
            if (g.level > 40) {
                g.step = -randomMod(10) - 10;
            } else if (randomMod(5) == 0) {
                g.step = 10 + randomMod(10);
                g.x = randomMod(24) - 12;
                g.y = randomMod(24) - (i == 2 ? 42 : 12);
            }
        } else if (g.level > 40) {
            g.step = -3;
            g.picture = (g.picture & ~1) | randomBit();
        } else {
            g.step = 3;
            g.picture = ((g.picture & ~1) + 2) % 6 + randomBit();
        }
    }
}

int32_t Mainmenu_AnimateBackground(FeMenu *menu, int32_t force) {
    Background &b = gBackground;
    if (!force) {
        if (Mouse_gX != b.lastX || Mouse_gY != b.lastY) {
            b.lastX = Mouse_gX;
            b.lastY = Mouse_gY;
            b.due = now() + kBackgroundTicks;
            b.dueSet = true;
        }
        if (Controls_AnyInput()) {
            b.due = now() + kBackgroundTicks;
            b.dueSet = true;
        }
        if (b.dueSet && int32_t(now() - b.due) < 0)
            return 0;
    }
    b.frame = (b.frame + 1) % kBackgroundFrames;
    Feaudio_Service();
    b.due = now() + kBackgroundTicks;
    b.dueSet = true;
    if (!force && settings().displayLevel < 2)
        return 1;
    Mainmenu_UpdateGauges();
    if (!Menu_gBackground || !FeScreen_gCanvas)
        return 1;
    FeScreen_BeginFrame();
    const auto interrupted = [&] {
        if (force || !Controls_AnyInput())
            return false;
        b.due = now() + kBackgroundTicks;
        releasewindow();
        return true;
    };
    static constexpr const char *kColours[] = {"gren", "redd", "yell", "blue"};
    Fe_DrawShape("side", kDrawOpaqueAtPos, 0, 0);
    for (int32_t i = 0; i < kMainmenuGauges; ++i) {
        const MainmenuGauge &g = Mainmenu_gGauges[i];
        if (g.level != 0)
            Fe_DrawShape(Mainmenu_GaugeTag(i), kDrawTranslucentCentred + std::min(g.level, 0x1FF), g.x, g.y);
        if (interrupted())
            return 0;
    }
    const int32_t picture = b.frame / 80;
    Fe_DrawShape(kColours[picture], kDrawAlphaAtPos, 0, 0);
    Fe_DrawShape(kColours[(picture + 1) % 4], kDrawTranslucentAtPos + (b.frame % 80) * 255 / 80, 0, 0);
    if (interrupted())
        return 0;
    Fe_DrawShape("logo", kDrawAlphaAtPos, 0, 0);
    Controls_gBackgroundDrawn = 1;
    (void)menu;
    return 1;
}

// ---- screens ----

namespace {

// The main menu's work bitmaps: the menu composed with its panel, the bare
// backdrop the panel slides over, and the credits' picture.
enum WorkBitmap { kWorkMenu, kWorkBackdrop, kWorkCredits, kWorkBitmaps };
WIND *gWork[kWorkBitmaps];
// Cleared at the start of each run of the menus: the first entry of the
// main menu slides its panel in.
bool gFirstEntry = true;

// The title panel's slide: the part of the screen left of this x moves,
// in steps that keep the backdrop's 8-pixel pattern in place.
constexpr int32_t kTitlePanelRight = kMainmenuTitlePanelRight;
constexpr int32_t kTitleSlideStep = 24;

void allocateWorkBitmaps() {
    for (WIND *&w : gWork)
        if (!w) {
            DEBUG_SOURCE();
            w = newwindow(kFeScreenWidth, kFeScreenHeight, 16, 0);
        }
}

void freeWorkBitmaps() {
    for (WIND *&w : gWork) {
        freewindow(w);
        w = nullptr;
    }
}

// Draws a shape into a work bitmap at the origin.
void drawInto(WIND *work, const ShapeHeader *shape) {
    WIND saved[2];
    savescreenstate(saved);
    selectwindow(work);
    fillclip(0);
    Fe_DrawShapeMode(shape, kDrawOpaqueAt, 0, 0);
    restorescreenstate(saved);
}

}  // namespace

int32_t Mainmenu_PrepareTitleSlide(FeMenu *menu) {
    const ShapeHeader *bare = Menu_gBackground ? lookupshape(Menu_gBackground, "bare") : nullptr;
    if (!bare || !gWork[kWorkMenu] || !gWork[kWorkBackdrop] || !FeScreen_gCanvas)
        return 0;
    composeMainMenu(menu);
    drawInto(gWork[kWorkMenu], windowshape(FeScreen_gCanvas));
    drawInto(gWork[kWorkBackdrop], bare);
    return 1;
}

void Mainmenu_DrawTitleSlideFrame(int32_t dx) {
    FeScreen_BeginFrame();
    Fe_DrawShapeMode(windowshape(gWork[kWorkBackdrop]), kDrawOpaqueAt, 0, 0);
    setclip(0, 0, kTitlePanelRight + dx, kFeScreenHeight);
    Fe_DrawShapeMode(windowshape(gWork[kWorkMenu]), kDrawOpaqueAt, dx, 0);
    setclip(0, 0, kFeScreenWidth, kFeScreenHeight);
    Fe_EndFrame();
}

WIND *Mainmenu_WorkBitmap(int32_t index) { return index >= 0 && index < kWorkBitmaps ? gWork[index] : nullptr; }

namespace {

// Slides the main menu's panel in (direction 1) or out (-1); without the
// backdrop in the art or the work bitmaps there is no slide.
void slideTitlePanel(FeMenu *menu, int32_t direction) {
    if (!Mainmenu_PrepareTitleSlide(menu))
        return;
    Sfx_PlayMenu(direction > 0 ? 4 : 5, kLoud);
    for (int32_t step = 0; step * kTitleSlideStep <= kTitlePanelRight; ++step) {
        const int32_t travelled = step * kTitleSlideStep;
        Mainmenu_DrawTitleSlideFrame(direction > 0 ? travelled - kTitlePanelRight : -travelled);
        slideWait();
    }
}

// The race's menu effect, heard out before the race loads; a voice that
// never ends (a device that stopped playing) holds the start two seconds
// at most.
void playRaceEffect() {
    constexpr int32_t kLongestWait = 256;
    const int32_t voice = Sfx_Play(Sfx_gBankHandles[kSfxEngineBank], 6, Audio_gSurround ? 0 : 64, kLoud, 64);
    for (int32_t waited = 0; voice >= 0 && voicedone(voice) == 0 && waited < kLongestWait; waited += kSlideTicks)
        waitticks(kSlideTicks);
}

// What the network screens leave behind for the main menu: a lost link
// still to be told (message 768), or a game still linked although the
// network menu's exit, which leaves it, was not passed. The latter ends
// with a log line and the game left, not the program.
void reportNetworkFailure() {
    const bool lossToTell = Packet_gLinkLossReported.load() != 0;
    if (Packet_gCommState != 0) {
        if (!lossToTell)
            std::fputs("BUG: User did not go back to netmenu_netmenu() to exit properly\n", stderr);
        Packet_LeaveGame();
    }
    if (lossToTell) {
        Dialog_InitTimeout();
        Dialog_MessageBox(kTextLinkLost);
        Packet_ResetState(1);
    }
}

}  // namespace

int32_t Mainmenu_SelectedItem() { return Menu_gMainMenu.selection; }

const ShapeHeader *Mainmenu_OverlayPicture() { return nullptr; }

void Mainmenu_StartAnew() {
    gBackground = Background{};
    gFirstEntry = true;
    gPanelSlid = false;
    gOpenedFromMain = false;
    resetGauges();
}

void Mainmenu_FreeShapes() {}

int32_t Mainmenu_PanelTitle(const FeMenu *menu) {
    // The option panels without a heading of their own are titled by the
    // main-menu item that opens them; the others carry their heading.
    static const std::pair<const FeMenu *, int32_t> kTitles[] = {{&Menu_gRaceSettings, 0},
                                                                 {&Menu_gTrack, 1},
                                                                 {&Menu_gOpponents, 4},
                                                                 {&Menu_gOptions, 7}};
    for (auto [titled, text] : kTitles)
        if (menu == titled)
            return text;
    return -1;
}

void Mainmenu_DrawPanelTitleAt(const FeMenu *menu, int32_t dx) {
    const int32_t text = Mainmenu_PanelTitle(menu);
    if (text < 0)
        return;
    // Where the panels' headings stand, in their font and colour.
    Fe_DrawText(Text_Get(text), kPanelTitleX + dx, kPanelTitleY, 18, kJustifyLeftShadow, 4);
}

void Mainmenu_DrawPanelTitle(const FeMenu *menu) { Mainmenu_DrawPanelTitleAt(menu, 0); }

intptr_t Mainmenu_MainMenu(FeMenu *menu) {
    FeSettings &s = settings();
    if (s.remoteMode)
        s.gameMode = 4;
    Mainmenu_gIdleTicks = 0;
    Controls_gBackgroundDrawn = 0;
    // A settings file written with another data set may name a track this
    // one lacks: the choice moves on to one it holds.
    Menu_RefreshItems();
    Mainmenu_FitTrackToData(kKeyRight);
    Mainmenu_FitTrackToTournament(kKeyRight);
    allocateWorkBitmaps();
    if (!Front_gMusicPlaying) {
        Audio_StartFrontEndMusic(kMenuMusic, Sfx_gMusicVolume);
        Front_gMusicPlaying = 1;
        if (s.musicOn)
            createMusicFile();
    }
    Menu_EnterScreen(menu);
    if (gFirstEntry) {
        gFirstEntry = false;
        Menu_RefreshItems();
        slideTitlePanel(menu, 1);
    }
    drawMainMenu(menu);
    reportNetworkFailure();
    int32_t lastX = Mouse_gX, lastY = Mouse_gY;
    FeKeyGate keys;
    bool redraw = true;
    for (;;) {
        if (Mainmenu_AnimateBackground(menu, 0) || redraw) {
            Menu_RefreshItems();
            drawMainMenu(menu);
            redraw = false;
        }
        Mouse_Update();
        if (Mouse_HitTest(menu))
            redraw = true;
        const uint32_t ticks = elapsedticks();
        keys.count += ticks;
        if (Mouse_gX != lastX || Mouse_gY != lastY) {
            lastX = Mouse_gX;
            lastY = Mouse_gY;
            Mainmenu_gIdleTicks = 0;
        }
        if (const char *movie = Mainmenu_IdleTicks(ticks)) {
            playAttract(movie);
            Menu_EnterScreen(menu);
            redraw = true;
            continue;
        }
        const int32_t key = Fe_ReadKey();
        if (key == 0 || keys.count < keys.deadline)
            continue;
        keys.deadline = keys.count + kKeyRepeatTicks;
        Mainmenu_gIdleTicks = 0;
        redraw = true;
        intptr_t result = Menu_HandleKey(menu, key);
        if (key == kKeyLeft || key == kKeyRight)
            Mainmenu_QuickChange(menu->selection, key == kKeyLeft ? -1 : 1);
        if (result == kMenuBack || result == kMenuBackRestore) {
            const int32_t question = Stattool_gCurTournament ? kTextTournamentAbort : kTextQuitGame;
            if (!keydown(kScanQ) && !Dialog_AskYesNo(question)) {
                Menu_EnterScreen(menu);
                continue;
            }
        }
        if (result == kMenuMain) {
            menu->selection = kMainOpponents;
            result = kMenuRace;
        }
        // A linked game is set up by the link menus the engine opens.
        if (result == kMenuRace && s.gameMode >= 2)
            return kMenuStay;
        if (result == kMenuRace || result == kMenuBackRestore)
            slideTitlePanel(menu, -1);
        // Leaving the program from here: the work bitmaps are done with.
        if (result == kMenuBack || result == kMenuBackRestore)
            freeWorkBitmaps();
        if (result == kMenuRace) {
            if (s.raceType == 2)
                s.trackSlot = 0;
            gPanelSlid = true;
            playRaceEffect();
        }
        gOpenedFromMain = result > 0;
        if (result != kMenuStay)
            return result;
    }
}

int32_t Mainmenu_CarNameText(int32_t car) {
    static constexpr int16_t kNames[kCarCount] = {96, 97, 99, 103, 100, 102, 105, 107, 98, 101, 104, 106};
    return car >= 0 && car < kCarCount ? kNames[car] : 0;
}

int32_t Mainmenu_CarClassText(int32_t car) {
    static constexpr int16_t kClasses[kCarCount] = {124, 124, 126, 124, 125, 126, 125, 124, 126, 125, 126, 125};
    return car >= 0 && car < kCarCount ? kClasses[car] : 0;
}

const char *Mainmenu_CarThumbnail(int32_t car) {
    // Our own picture of each car slot, then the class letters of the
    // class choices 12..14; "None" and beyond have no picture.
    static constexpr const char *kPictures[kCarCount] = {"cr00", "cr01", "cr02", "cr03", "cr04", "cr05",
                                                         "cr06", "cr07", "cr08", "cr09", "cr10", "cr11"};
    static constexpr const char *kClassTags[] = {"A", "B", "C"};
    if (car >= 0 && car < kCarCount)
        return kPictures[car];
    if (car >= kCarCount && car < kCarCount + 3)
        return kClassTags[car - kCarCount];
    return nullptr;
}

int32_t Mainmenu_SummaryRows(MainmenuSummaryRow *rows) {
    static constexpr const char *kModes[] = {"sin", "two", "mod", "lnk", "net", "ova"};
    static constexpr const char *kRaceTypes[] = {"rac", "trn", "nok", "slt"};
    static constexpr const char *kTracks[] = {"cir", "out", "Lrs", "nor", "pac", "med", "him", "mon"};
    static constexpr const char *kGraphs[] = {"grph", "grpg", "grpb", "grpr", "grpy"};
    const FeSettings &s = settings();
    int32_t n = 0;
    const auto add = [&](MainmenuSummaryKind kind, const char *tag, const char *mark = nullptr) {
        if (tag)
            rows[n++] = {kind, tag, mark};
    };
    const bool tournament = s.raceType == 1 && Stattool_gCurTournament;
    add(kSummaryMode, size_t(s.gameMode) < std::size(kModes) ? kModes[s.gameMode] : nullptr);
    add(kSummaryRaceType, size_t(s.raceType) < std::size(kRaceTypes) ? kRaceTypes[s.raceType] : nullptr,
        tournament ? "trnm" : nullptr);
    add(kSummaryTrack, size_t(s.trackSlot) < std::size(kTracks) ? kTracks[s.trackSlot] : nullptr);
    // The graph of the running tournament, its colour taking turns by track.
    if (tournament)
        add(kSummaryGraph, kGraphs[s.trackSlot % std::size(kGraphs)]);
    add(kSummaryPlayer1Car, Mainmenu_CarThumbnail(s.p1Car));
    if (s.gameMode == 1)
        add(kSummaryPlayer2Car, Mainmenu_CarThumbnail(s.p2Car));
    if (s.opponentField != 0)
        add(kSummaryOpponents, Mainmenu_CarThumbnail(s.opponentCar));
    return n;
}

void Mainmenu_DrawSummary(int32_t position, const FeMenu *menu, int32_t carOffset) {
    // The strip rests at 1551 and slides in from the left below that.
    const int32_t dx = position - 1551;
    MainmenuSummaryRow rows[kMainmenuSummaryRows];
    const int32_t count = Mainmenu_SummaryRows(rows);
    const uint8_t *car = editedCar(menu);
    const FeSettings &s = settings();
    const MainmenuSummaryKind edited = car == &s.p1Car   ? kSummaryPlayer1Car
                                       : car == &s.p2Car ? kSummaryPlayer2Car
                                       : car             ? kSummaryOpponents
                                                         : kSummaryNone;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = kStripX + dx + (rows[i].kind == edited ? carOffset : 0), y = kStripTop + i * kStripRow;
        drawThumb(rows[i].tag, x, y);
        drawThumb(rows[i].mark, x + 80, y - 6);
    }
}

int32_t Mainmenu_OpensWithPanelSlide(const FeMenu *menu) {
    const FeMenu &main = Menu_gMainMenu;
    if (!gOpenedFromMain)
        return 0;
    const FeMenuItem *item = Menu_Item(&main, main.selection);
    if (!item || item->target != reinterpret_cast<intptr_t>(menu))
        return 0;
    const int32_t sel = main.selection;
    return sel == kMainTrack || sel == kMainPlayer1Car || sel == kMainPlayer2Car ||
           (sel == kMainOpponents && settings().opponentField != 0);
}

void Mainmenu_SetPanelSlid(int32_t slid) { gPanelSlid = slid != 0; }

void Mainmenu_SetOpenedFromMain(int32_t opened) { gOpenedFromMain = opened != 0; }

int32_t Mainmenu_PanelSlid() { return gPanelSlid; }

intptr_t Mainmenu_OptionScreen(FeMenu *menu) {
    Menu_EnterScreen(menu);
    const bool slideIn = Mainmenu_OpensWithPanelSlide(menu);
    gOpenedFromMain = false;
    if (slideIn) {
        Sfx_PlayMenu(4, kLoud);
        slidePanel(menu, kPanelSlideInFrom, 0, kPanelSlideIn);
        gPanelSlid = true;
    } else if (!gPanelSlid) {
        for (int32_t position = 1001; position <= 1551; position += 50) {
            Menu_BeginScreenFrame(menu);
            Mainmenu_DrawSummary(position, menu, 0);
            Fe_EndFrame();
            slideWait();
        }
    }
    const uint8_t *car = editedCar(menu);
    std::memset(gLastCarThumb, 0, sizeof gLastCarThumb);
    FeKeyGate keys;
    bool redraw = true;
    int32_t thumbFrame = -1;  // the car thumbnail's slide: 0..20, -1 none
    intptr_t result = kMenuStay;
    while (result == kMenuStay) {
        // A new car or class slides its thumbnail out and the new one in.
        const char *thumb = car ? Mainmenu_CarThumbnail(*car) : nullptr;
        char now[4] = {};
        for (size_t i = 0; thumb && i < 4 && thumb[i]; ++i)
            now[i] = thumb[i];
        if (car && std::memcmp(now, gLastCarThumb, 4) != 0) {
            if (gLastCarThumb[0] && thumbFrame < 0) {
                Sfx_PlayMenu(4, kLoud);
                thumbFrame = 0;
            }
            std::memcpy(gLastCarThumb, now, 4);
        }
        if (Mainmenu_AnimateBackground(menu, 0) || redraw || thumbFrame >= 0) {
            Menu_BeginScreenFrame(menu);
            Mainmenu_DrawSummary(1551, menu, thumbFrame >= 0 ? Mainmenu_ThumbSlideOffset(thumbFrame) : 0);
            drawCarTexts(menu);
            Fe_EndFrame();
            redraw = false;
            if (thumbFrame >= 0) {
                slideWait();
                if (++thumbFrame >= kThumbSlideFrames)
                    thumbFrame = -1;
            }
        }
        const int32_t key = pointerThenKey(menu, keys, redraw);
        if (!key)
            continue;
        const int32_t selected = menu->selection;
        result = Menu_HandleKey(menu, key);
        // Tracks without data and a tournament's raced tracks are stepped over.
        if (menu == &Menu_gTrack && selected == kTrackSlotItem && (key == kKeyLeft || key == kKeyRight)) {
            Mainmenu_FitTrackToData(key);
            Mainmenu_FitTrackToTournament(key);
        }
    }
    Sfx_PlayMenu(5, kLoud);
    slidePanel(menu, 0, kPanelSlideOutTo, kPanelSlideOut);
    if (result != kMenuBack)
        gPanelSlid = false;
    return result;
}

int32_t Mainmenu_ThumbSlideOffset(int32_t frame) {
    // Out to the right over ten frames, the new picture back in over the rest.
    constexpr int32_t kHalf = kThumbSlideFrames / 2, kTravel = 120;
    return frame <= kHalf ? frame * kTravel / kHalf : (kThumbSlideFrames - 1 - frame) * kTravel / kHalf;
}

intptr_t Mainmenu_AudioOptions(FeMenu *menu) {
    FeSettings &s = settings();
    const uint8_t entryOutput = s.audioOptionA, entryQuality = s.audioOptionC;
    const uint8_t entryPick = s.musicPick, entryMusicOn = s.musicOn;
    int32_t entry[3];
    for (int32_t i = 0; i < 3; ++i) {
        entry[i] = Mainmenu_SliderPosition(*volumeGlobal(i));
        *volumeByte(i) = uint8_t(entry[i]);
    }
    uint8_t pick = s.musicPick, musicOn = s.musicOn;
    // Without 16-bit output the quality is 8-bit and cannot be changed.
    const int32_t offers16 = sounddevice16bit();
    if (FeMenuItem *quality = Menu_Item(menu, kAudioQuality)) {
        if (offers16 == 0) {
            s.audioOptionC = 1;
            quality->flags |= kMenuItemDisabled;
        } else {
            quality->flags &= uint8_t(~kMenuItemDisabled);
        }
    }
    Menu_EnterScreen(menu);
    FeKeyGate keys;
    PreviewVoice preview;
    bool redraw = true;
    intptr_t result = kMenuStay;
    while (result == kMenuStay) {
        if (Mainmenu_AnimateBackground(menu, 0) || redraw) {
            Menu_BeginScreenFrame(menu);
            for (int32_t i = 0; i < 3; ++i)
                drawAudioSlider(*volumeByte(i), kAudioRows[i], menu->selection == i);
            Fe_EndFrame();
            redraw = false;
        }
        Mouse_Update();
        // The pointer on a slider's arrow selects that slider.
        int32_t side = 0;
        const int32_t pointed = audioArrowUnderPointer(&side);
        if (pointed >= 0) {
            if (menu->selection != pointed) {
                menu->selection = int16_t(pointed);
                redraw = true;
            }
        } else if (Mouse_HitTest(menu)) {
            redraw = true;
        }
        const int32_t sel = menu->selection;
        // The music follows the slider being set.
        fadestreamvolume(50, sel == 1 || sel == 2 ? Sfx_gRaceMusicVolume : Sfx_gMusicVolume);
        preview.follow(sel);
        const int32_t key = keys.next();
        if (!key)
            continue;
        redraw = true;
        const int32_t direction = key == kKeyLeft                      ? -1
                                  : key == kKeyRight                   ? 1
                                  : key == kKeyEnter && pointed == sel ? side
                                                                       : 0;
        if (sel >= 0 && sel < 3 && direction != 0) {
            const int32_t p = Mainmenu_StepAudioSlider(*volumeByte(sel), direction);
            *volumeByte(sel) = uint8_t(p);
            *volumeGlobal(sel) = Mainmenu_SliderVolume(p);
            continue;
        }
        result = Menu_HandleKey(menu, key);
        if (s.musicPick != pick) {
            pick = s.musicPick;
            playMusicPick(pick);
        }
        if (s.musicOn != musicOn) {
            musicOn = s.musicOn;
            if (musicOn)
                createMusicFile();
            musicOn = s.musicOn;
        }
    }
    preview.stop();
    if (result == kMenuBackRestore)
        for (int32_t i = 0; i < 3; ++i)
            *volumeGlobal(i) = Mainmenu_SliderVolume(entry[i]);
    Audio_gSurround = 0;
    Audio_gStereo = s.audioOptionA == 1 ? 0 : 1;
    setlevelbias(s.audioOptionB == 0 ? -50 : 0);
    setstreamvolume(Sfx_gMusicVolume);
    if (s.audioOptionA != entryOutput || s.audioOptionC != entryQuality) {
        Audio_StopMusic();
        Dialog_MessageBox(kTextSoundRestart);
        Audio_ShutdownSound();
        Audio_RestartSound(s.audioOptionC, s.audioOptionA);
        Sfx_LoadFrontEndBank();
    }
    (void)entryPick;
    (void)entryMusicOn;
    Audio_StartFrontEndMusic(kMenuMusic, Sfx_gMusicVolume);
    return result;
}

intptr_t Mainmenu_DeviceOptions(FeMenu *menu) {
    FeSettings &s = settings();
    const uint8_t entryGain = s.forceFeedbackGain;
    Ffb_ActuatorsOn();
    Ffb_SetGain(s.forceFeedbackGain);
    Ffb_StartTestEffect();
    int32_t position = std::min<int32_t>(kSliderMax, s.forceFeedbackGain * kSliderMax / 100);
    Menu_EnterScreen(menu);
    FeKeyGate keys;
    bool redraw = true;
    intptr_t result = kMenuStay;
    while (result == kMenuStay) {
        if (Mainmenu_AnimateBackground(menu, 0) || redraw) {
            Menu_BeginScreenFrame(menu);
            drawAudioSlider(position, 0, menu->selection == 0);
            Fe_EndFrame();
            redraw = false;
        }
        const int32_t key = pointerThenKey(menu, keys, redraw);
        if (!key)
            continue;
        const int32_t side = arrowUnderPointer(0);
        const int32_t direction = key == kKeyLeft ? -1 : key == kKeyRight ? 1 : key == kKeyEnter ? side : 0;
        if (menu->selection == 0 && direction != 0) {
            const int32_t p = Mainmenu_StepGainSlider(position, direction);
            if (p != position) {
                position = p;
                s.forceFeedbackGain = uint8_t(Mainmenu_GainOf(position));
                Ffb_SetTestGain(s.forceFeedbackGain);
            }
            continue;
        }
        result = Menu_HandleKey(menu, key);
    }
    if (result == kMenuBackRestore)
        s.forceFeedbackGain = entryGain;
    Ffb_SetGain(s.forceFeedbackGain);
    Ffb_StopTestEffect();
    Ffb_ActuatorsOff();
    return result;
}

int32_t Mainmenu_CreditLines(int32_t *first, int32_t *picture, int32_t *closing) {
    // Our table ends before the longest it may hold: the lines are the ids
    // from 862 to its end, the picture scrolls with the twelfth line before
    // the last and the last three close the credits.
    constexpr int32_t kFirst = 862, kLongest = 1500;
    const int32_t last = std::min(kLongest, Text_Count() - 1);
    *first = kFirst;
    *picture = last - 12;
    *closing = last - 2;
    return last;
}

// Each step of the closing slide: 0, 2, 6, 14, ... while below 600.
int32_t Mainmenu_NextCreditsOffset(int32_t offset) { return 2 * offset + 2; }

namespace {

// Waits out a frame's deadline, the polled tasks running.
void waitFrameEnd() {
    while (!deadlinepassed())
        Feaudio_Service();
}

// The credits' layers: layer 1 the titles, backdrop and the language's
// caption composed in a work bitmap; layer 0 the picture that scrolls.
void loadCreditsLayers() {
    const ShapeFile *art = Menu_gBackground;
    // The main menu's credits bitmap; the credits reached some other way
    // make their own for the while.
    WIND *work = gWork[kWorkCredits];
    const bool own = !work;
    if (own)
        work = newwindow(kFeScreenWidth, kFeScreenHeight, 16, 0);
    if (!work || !art) {
        if (own)
            freewindow(work);
        return;
    }
    static constexpr const char *kCaptions[] = {"engl", "germ", "fren", "span", "itly", "swed"};
    {
        WIND saved[2];
        savescreenstate(saved);
        selectwindow(work);
        fillclip(0);
        if (art->count > 0)
            Fe_DrawShapeMode(shapebyindex(art, 0), kDrawAlphaAt, 0, 0);
        if (art->count > 1)
            Fe_DrawShapeMode(shapebyindex(art, 1), kDrawAlphaAt, 300, 30);
        Fe_DrawShape("Bac1", kDrawOpaqueAtPos, 0, 0);
        const int32_t language = Language_IsValid(settings().language) ? settings().language : 0;
        Fe_DrawShape(kCaptions[language], kDrawOpaqueAtPos, 0, 0);
        restorescreenstate(saved);
    }
    FeScreen_ForgetLayer(1);
    FeScreen_LoadLayer(1, windowshape(work));
    FeScreen_ForgetLayer(0);
    FeScreen_LoadLayer(0, lookupshape(art, "pic0"));
    // The layer holds its own copy: the work bitmap is done with.
    FeScreen_ForgetLayer(1);
    if (own)
        freewindow(work);
}

// One frame of the credits: the backdrop and the lines from y top, the
// closing lines moved right by shift; the y of the first closing line.
int32_t drawCredits(int32_t top, int32_t shift, bool picture) {
    int32_t first = 0, pictureLine = 0, closing = 0;
    const int32_t last = Mainmenu_CreditLines(&first, &pictureLine, &closing);
    FeScreen_BeginFrame();
    FeScreen_DrawLayerAt(1, 0, kFeTile, 0, 0xFFFFFFFF);
    int32_t y = top, closingY = 1 << 20, previous = -1;
    for (int32_t id = first; id <= last; ++id, y += 26) {
        const int32_t colour = Text_GetColour(id);
        int32_t x = 320 + (id >= closing ? shift : 0);
        if (colour >= 4)
            x -= 20;
        if (colour == 4)
            y += 13;
        if (colour == 2 && previous == 4)
            y -= 26;
        previous = colour;
        if (id == closing)
            closingY = y;
        if (picture && id == pictureLine && y > -100 && y < 450)
            FeScreen_DrawLayerAt(0, 0, kFeTile, y, 0xFFFFFFFF);
        if (y <= 74 || y >= 476)
            continue;
        Fe_DrawText(Text_Get(id), x, y, 18, Text_GetJustify(id), colour);
        if (colour == 4)
            Fe_DrawText(":", x + 10, y, 18, kJustifyLeft, colour);
    }
    Fe_EndFrame();
    return closingY;
}

}  // namespace

intptr_t Mainmenu_Credits(FeMenu *menu) {
    Audio_StopMusic();
    Menu_EnterScreen(menu);
    loadCreditsLayers();
    Audio_StartFrontEndMusic(kCreditsMusic, Sfx_gMusicVolume);
    while (Fe_PollKey() != 0 || Mouse_TakeClick())
        Feaudio_Service();
    constexpr int32_t kStart = 450;
    int32_t top = kStart;
    bool cut = false;
    for (;;) {
        setdeadline(5);
        if (keydown(0x50))
            top -= 10;
        if (keydown(0x48))
            top = std::min(kStart, top + 7);
        const int32_t closingY = drawCredits(top, 0, true);
        Feaudio_Service();
        const int32_t key = Fe_PollKey();
        if (key == kKeyEnter || key == kKeyEscape || Mouse_TakeClick()) {
            cut = true;
            break;
        }
        if (closingY <= 110)
            break;
        --top;
        waitFrameEnd();
    }
    if (!cut) {
        const int32_t saved = Sfx_gEffectsVolume;
        Sfx_gEffectsVolume = 127;
        Sfx_PlayMenu(6, kLoud);
        setdeadline(100);
        waitFrameEnd();
        Sfx_PlayMenu(4, kLoud);
        Sfx_gEffectsVolume = saved;
        // The closing lines slide out to the right.
        for (int32_t offset = 0; offset < 600; offset = Mainmenu_NextCreditsOffset(offset)) {
            setdeadline(5);
            drawCredits(top, offset, true);
            waitFrameEnd();
        }
    }
    Audio_StopMusic();
    Audio_StartFrontEndMusic(kMenuMusic, Sfx_gMusicVolume);
    return kMenuBack;
}
