// The main menu, the option-list, audio, force-feedback and credits
// screens, and the animated background.
#include "mainmenu.h"

#include <algorithm>
#include <cstdio>

#include "audio/audio.h"
#include "controls.h"
#include "core/core.h"
#include "dialog.h"
#include "fefont.h"
#include "fekeys.h"
#include "fescreen.h"
#include "feshape.h"
#include "front.h"
#include "language.h"
#include "mainmenu_internal.h"
#include "menu.h"
#include "mouse.h"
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
constexpr int32_t kBackgroundFrames = 320;
constexpr uint32_t kBackgroundTicks = 20;
constexpr int32_t kTournamentTracks = 7;

FeSettings &settings() { return Front_gSettings; }

uint32_t now() { return Timer_gTicks.load(); }

// Keys taken at most every 15 ticks.
struct KeyGate {
    uint32_t count = 0, deadline = 0;
    int32_t next() {
        count += elapsedticks();
        const int32_t key = Fe_ReadKey();
        if (key == 0 || count < deadline)
            return 0;
        deadline = count + kKeyRepeatTicks;
        return key;
    }
};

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

void drawMainMenu(FeMenu *menu) {
    FeScreen_BeginFrame();
    Fe_DrawShape(menu->panel, kDrawOpaqueAtPos, 0, 0);
    Menu_DrawItems(menu);
    if (menu->selection == kMainRaceSettings) {
        drawQuickValue(Menu_Item(&Menu_gRaceSettings, kRaceType), 570, 73);
        drawQuickValue(Menu_Item(&Menu_gRaceSettings, kRaceGameMode), 560, 73);
    } else if (menu->selection == kMainTrack) {
        drawQuickValue(Menu_Item(&Menu_gTrack, kTrackSlotItem), 574, 181);
    }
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
    return (Stattool_TournamentTracksDone() >> kBits[track]) & 1;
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
    if (item != 0 || wrapped)
        Mainmenu_FitTrackToTournament(direction < 0 ? kKeyLeft : kKeyRight);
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

int32_t Mainmenu_SelectedItem() { return Menu_gMainMenu.selection; }

const ShapeHeader *Mainmenu_OverlayPicture() { return nullptr; }

void Mainmenu_StartAnew() {
    gBackground = Background{};
    resetGauges();
}

void Mainmenu_FreeShapes() {}

// ---- screens ----

intptr_t Mainmenu_MainMenu(FeMenu *menu) {
    FeSettings &s = settings();
    if (s.remoteMode)
        s.gameMode = 4;
    Mainmenu_gIdleTicks = 0;
    Controls_gBackgroundDrawn = 0;
    Mainmenu_FitTrackToTournament(kKeyRight);
    if (!Front_gMusicPlaying) {
        Audio_StartFrontEndMusic(kMenuMusic, Sfx_gMusicVolume);
        Front_gMusicPlaying = 1;
        if (s.musicOn)
            createMusicFile();
    }
    Menu_EnterScreen(menu);
    int32_t lastX = Mouse_gX, lastY = Mouse_gY;
    KeyGate keys;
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
        if (result == kMenuRace) {
            if (s.raceType == 2)
                s.trackSlot = 0;
            Sfx_PlayMenu(6, kLoud);
        }
        if (result != kMenuStay)
            return result;
    }
}

intptr_t Mainmenu_OptionScreen(FeMenu *menu) {
    const intptr_t result = Menu_GenericScreen(menu);
    if (menu == &Menu_gTrack)
        Mainmenu_FitTrackToTournament(Menu_gLastKey);
    return result;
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
    Menu_EnterScreen(menu);
    KeyGate keys;
    bool redraw = true;
    intptr_t result = kMenuStay;
    while (result == kMenuStay) {
        if (Mainmenu_AnimateBackground(menu, 0) || redraw) {
            Menu_BeginScreenFrame(menu);
            static constexpr int32_t kRows[] = {0, 27, 54};
            for (int32_t i = 0; i < 3; ++i)
                drawAudioSlider(*volumeByte(i), kRows[i], menu->selection == i);
            Fe_EndFrame();
            redraw = false;
        }
        Mouse_Update();
        if (Mouse_HitTest(menu))
            redraw = true;
        const int32_t sel = menu->selection;
        // The music follows the slider being set.
        fadestreamvolume(50, sel == 1 || sel == 2 ? Sfx_gRaceMusicVolume : Sfx_gMusicVolume);
        const int32_t key = keys.next();
        if (!key)
            continue;
        redraw = true;
        if (sel >= 0 && sel < 3 && (key == kKeyLeft || key == kKeyRight)) {
            const int32_t p = Mainmenu_StepAudioSlider(*volumeByte(sel), key == kKeyLeft ? -1 : 1);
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
    Ffb_SetActuators(1);
    Ffb_SetGain(s.forceFeedbackGain);
    Ffb_StartPreview();
    int32_t position = std::min<int32_t>(kSliderMax, s.forceFeedbackGain * kSliderMax / 100);
    Menu_EnterScreen(menu);
    KeyGate keys;
    bool redraw = true;
    intptr_t result = kMenuStay;
    while (result == kMenuStay) {
        if (Mainmenu_AnimateBackground(menu, 0) || redraw) {
            Menu_BeginScreenFrame(menu);
            drawAudioSlider(position, 0, menu->selection == 0);
            Fe_EndFrame();
            redraw = false;
        }
        Mouse_Update();
        if (Mouse_HitTest(menu))
            redraw = true;
        const int32_t key = keys.next();
        if (!key)
            continue;
        redraw = true;
        if (menu->selection == 0 && (key == kKeyLeft || key == kKeyRight)) {
            const int32_t p = Mainmenu_StepGainSlider(position, key == kKeyLeft ? -1 : 1);
            if (p != position) {
                position = p;
                s.forceFeedbackGain = uint8_t(Mainmenu_GainOf(position));
                Ffb_SetGain(s.forceFeedbackGain);
            }
            continue;
        }
        result = Menu_HandleKey(menu, key);
    }
    if (result == kMenuBackRestore)
        s.forceFeedbackGain = entryGain;
    Ffb_SetGain(s.forceFeedbackGain);
    Ffb_StopPreview();
    Ffb_SetActuators(0);
    return result;
}

intptr_t Mainmenu_Credits(FeMenu *menu) {
    FeSettings &s = settings();
    Audio_StopMusic();
    Menu_EnterScreen(menu);
    Audio_StartFrontEndMusic(kCreditsMusic, Sfx_gMusicVolume);
    while (Fe_PollKey() != 0 || Mouse_TakeClick())
        Feaudio_Service();
    constexpr int32_t kFirst = 862, kLast = 1500, kPicture = 1488, kEnd = 1498;
    int32_t top = 450;
    bool cut = false;
    for (;;) {
        setdeadline(5);
        if (keydown(0x50))
            top -= 10;
        if (keydown(0x48))
            top = std::min(450, top + 7);
        FeScreen_BeginFrame();
        FeScreen_DrawLayerAt(1, 0, kFeTile, 0, 0xFFFFFFFF);
        int32_t y = top, endY = 1 << 20, previous = -1;
        for (int32_t id = kFirst; id <= kLast; ++id, y += 26) {
            const int32_t colour = Text_GetColour(id);
            int32_t x = 320;
            if (colour >= 4)
                x -= 20;
            if (colour == 4)
                y += 13;
            if (colour == 2 && previous == 4)
                y -= 26;
            previous = colour;
            if (id == kEnd)
                endY = y;
            if (id == kPicture && y > -100 && y < 450)
                FeScreen_DrawLayerAt(0, 0, kFeTile, y, 0xFFFFFFFF);
            if (y <= 74 || y >= 476)
                continue;
            Fe_DrawText(Text_Get(id), x, y, 18, Text_GetJustify(id), colour);
            if (colour == 4)
                Fe_DrawText(":", x + 10, y, 18, kJustifyLeft, colour);
        }
        Fe_EndFrame();
        Feaudio_Service();
        const int32_t key = Fe_PollKey();
        if (key == kKeyEnter || key == kKeyEscape || Mouse_TakeClick()) {
            cut = true;
            break;
        }
        if (endY <= 110)
            break;
        --top;
        while (!waitdeadline())
            Feaudio_Service();
    }
    if (!cut) {
        const int32_t saved = Sfx_gEffectsVolume;
        Sfx_gEffectsVolume = 127;
        Sfx_PlayMenu(6, kLoud);
        setdeadline(100);
        while (!waitdeadline())
            Feaudio_Service();
        Sfx_PlayMenu(4, kLoud);
        Sfx_gEffectsVolume = saved;
    }
    Audio_StopMusic();
    Audio_StartFrontEndMusic(kMenuMusic, Sfx_gMusicVolume);
    (void)s;
    return kMenuBack;
}
