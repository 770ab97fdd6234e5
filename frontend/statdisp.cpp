// The post-race screens: the pages after a race, their once-per-race
// bookkeeping and speech, the winner presentation and the tie-break of the
// tournament standings.
#include "statdisp.h"
#include "statdisp_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/audio.h"
#include "core/core.h"
#include "dialog.h"
#include "display/display.h"
#include "fefont.h"
#include "fekeys.h"
#include "fescreen.h"
#include "feshape.h"
#include "front.h"
#include "installtext.h"
#include "language.h"
#include "menu.h"
#include "mouse.h"
#include "net/net.h"
#include "prhstat.h"
#include "race/race.h"
#include "replay.h"
#include "showroom.h"
#include "statchk.h"
#include "stattool.h"
#include "texttable.h"
#include "unbuilt.h"

// Stays set from the end of a race until the first frame of the race results. It guards the
// clearing of the top-ten places, the winner presentation and the top-ten check, so it may only be
// cleared after all three.
uint8_t Statdisp_gWinnerShow = 1;
uint8_t Statdisp_gBestLapCheck = 1;
uint8_t Statdisp_gPointsDue = 1;
uint8_t Statdisp_gKnockoutDue = 1;
uint8_t Statdisp_gKnockoutSpeech = 1;
// Statdisp_ResetOnce leaves this one alone. It is cleared when the final standings have spoken and
// set again when the tournament is closed, so going back a page does not repeat the cues.
uint8_t Statdisp_gTournamentSpeech = 1;
int16_t Statdisp_gHistoryDue = 1;
// Indexed by car, with 0 for no place and 1 to 10 for a place. The race results page fills it on
// its first frame and reads it while drawing.
int32_t Statdisp_gTopTenPlaces[kStatdispCars];

namespace {

constexpr int32_t kRowPitch = 26;
constexpr int32_t kLoud = 127;
constexpr int32_t kEffectClick = 0;
constexpr int32_t kSpecialCar = 36;
constexpr int32_t kStatusOut = 1;
constexpr int32_t kStatusFinished = 2;
constexpr int32_t kStatusSpecial = 3;

// Texts.
constexpr int32_t kTextTrackNames = 64;
constexpr int32_t kTextPlaces = 648;  // + place
// The compared car takes its bracketed place from a separate run of texts: place 2 is text 181
// here and text 650 for the local car.
constexpr int32_t kTextComparedPlaces = 179;  // + place, in brackets
constexpr int32_t kTextNotFinished = 677;
constexpr int32_t kTextKnockedOut = 740;
constexpr int32_t kTextThrough = 739;
constexpr int32_t kTextLaps = 696;
// The same number as kTextPlaces, without a clash: places start at 1, so the first place text is
// 649.
constexpr int32_t kTextTrackRecord = 648;
constexpr int32_t kTextBestLap = 693;
constexpr int32_t kTextSaveReplay = 642;
constexpr int32_t kTextSaveReplayLap = 689;
constexpr int32_t kTextSaveReplayStandings = 709;
constexpr int32_t kTextSaveReplayFinal = 721;
constexpr int32_t kTextEndKnockout = 748;
constexpr int32_t kTextAgreeWait = 776;

// Item indexes.
constexpr int32_t kItemFirst = 0;
// These numbers are positions in the menu's item list. Labels, disabled flags and key handling all
// use them, so they must change together with the menu.
constexpr int32_t kRaceAgain = 1, kRaceReplay = 2, kRaceRecords = 3, kRaceArrowLeft = 4, kRaceArrowRight = 5;
constexpr int32_t kLapBack = 1, kLapReplay = 2, kLapAgain = 3, kLapRecords = 4, kLapArrowLeft = 5, kLapArrowRight = 6;
constexpr int32_t kPageBack = 1, kPageReplay = 2;
constexpr int32_t kKnockoutBack = 1, kKnockoutSave = 2, kKnockoutEnd = 3;

// Picture kinds.
constexpr int32_t kPicturePage = 0, kPictureWinner = 1, kPictureTrack = 2;

// Speech.
constexpr int32_t kWinnerSpeechFrame = 17;
constexpr uint32_t kWinnerPageTicks = 1280;
constexpr uint32_t kSpeechWaitTicks = 1280;
constexpr int32_t kPulseStep = 18;

// The victory page's plate of each car id.
constexpr const char *kVictoryTags[15] = {"vc00", "vc01", "vc02", "vc03", "vc04", "vc05", "vc06", "vc07",
                                          "vc08", "vc09", "vc10", "vc11", "vc12", "vc13", "vc14"};
// Offsets for the winner's picture, indexed by car id 0 to 11. Statdisp_WinnerShow checks the id
// before it reads them.
constexpr int32_t kWinnerPulseX[12] = {0, 0, 0, 0, 0, 0, 0, -10, -10, 0, 0, 0};
constexpr int32_t kWinnerPulseY[12] = {65, 0, 0, 60, 60, 60, 60, 0, 0, 70, 70, 0};

constexpr size_t kLine = 160;
constexpr size_t kPathSize = 2 * kStattoolNameSize;

// The page's picture file while its shape goes into the picture texture.
ShapeFile *gPicture;
// The compared car of the race results and the lap results, kept while
// the player moves between the pages of one race (-1: choose again).
int32_t gComparedRace = -1;
// Reset to -1 by Statdisp_ResetOnce, because a car index chosen for one race means nothing in the
// next.
int32_t gComparedLap = -1;
// The knockout's end question was answered yes.
bool gEndAnswered = false;

FeSettings &settings() { return Front_gSettings; }

// ---- the racers ----

int32_t carId(const carObj &car) { return Stattool_CarId(car); }
bool isHuman(const carObj &car) { return Stattool_IsHuman(car); }
int32_t status(const carObj &car) { return Stattool_Status(car); }
bool finished(const carObj &car) { return status(car) == kStatusFinished; }
int32_t position(const carObj &car) { return Stattool_Position(car); }

// This is the link mode in the front-end settings. GameSetup_gData.gameMode is a different value,
// which replayOrSave and replayPlayback use for replays.
int32_t linkMode() { return settings().gameMode; }
bool oneMachine() { return linkMode() < 2; }
bool linked() { return linkMode() >= 2 && linkMode() <= 4; }
bool splitScreen() { return linkMode() == 1; }
bool inTournament() { return settings().raceType == 1; }
bool inKnockout() { return settings().raceType == 2; }
bool remote() { return settings().remoteMode != 0; }
int32_t humansRaced() { return GameSetup_gData.playerCount; }
int32_t trackSlot() { return Stattool_TrackSlot(GameSetup_gData.track); }

// The racers' private copy of the race's car records.
std::vector<carObj> copyResults(int32_t &n) {
    // The count is kept at 1 or more, so the pages can read cars[0] even when no racers are
    // reported. It is also capped by the size of the order arrays used throughout.
    n = std::clamp<int32_t>(Stattool_RacerCount(), 1, kStatdispCars);
    std::vector<carObj> cars(static_cast<size_t>(n));
    Stattool_CopyResults(cars.data(), n);
    return cars;
}

// ---- drawing ----

const char *languageLetters() { return "egfsiw"; }
char languageLetter() {
    // An invalid language falls back to index 0, the letter 'e'.
    const int32_t l = Language_IsValid(settings().language) ? settings().language : 0;
    return languageLetters()[l];
}

void drawTitleShape(char number) {
    // Shape tags are four characters long, so the letter and digit are padded with blanks: "e1  "
    // for the first page in language 0.
    const char tag[5] = {languageLetter(), number, ' ', ' ', 0};
    Fe_DrawShape(tag, kDrawKeyedAtPos, 0, 0);
}

void drawLanguageShape(const char *stem) {
    const char tag[5] = {languageLetter(), stem[0], stem[1], stem[2], 0};
    Fe_DrawShape(tag, kDrawKeyedAtPos, 0, 0);
}

void drawText(const char *text, int32_t x, int32_t y, int32_t colour, int32_t justify = kJustifyLeftShadow) {
    Fe_DrawText(text, x, y, 18, justify, colour);
}

// The label of a text id at the text table's position.
void drawLabel(int32_t id, int32_t dy = 0) {
    Fe_DrawText(Text_Get(id), Text_GetX(id), Text_GetY(id) + dy, Text_GetFont(id), Text_GetJustify(id),
                Text_GetColour(id));
}

const char *racerName(const carObj *cars, int32_t index) {
    if (isHuman(cars[index])) {
        char *name = settings().racerNames[std::clamp(index, 0, 7)];
        // The last byte is forced to zero before the name is drawn, which bounds a name that fills
        // its whole field. The pointer leads into the settings and is not a copy.
        name[sizeof settings().racerNames[0] - 1] = 0;
        return name;
    }
    return Stattool_DriverName(cars[index]);
}

int32_t nameColour(const carObj &car) { return isHuman(car) ? 5 : 2; }

// The end of a page's frame: the canvas, then the picture texture over it,
// the pointer and the swap.
void presentPage(bool picture, uint32_t time, int32_t x, int32_t y) {
    // The order matters: the picture lies over the canvas, and the pointer has to come last to
    // stay visible above both.
    if (FeScreen_gCanvas)
        FeScreen_DrawShape(windowshape(FeScreen_gCanvas));
    if (picture)
        FeScreen_DrawPulse(kPulseStep, time, x, y);
    if (FeScreen_gPointerOn)
        FeScreen_DrawPointer(Mouse_gX - 2, Mouse_gY);
    hw3dswap();
}

void stopSpeech() {
    // The flag is only a request, so the audio service is run at once instead of waiting for the
    // next frame's turn.
    Feaudio_gStopRequest = 1;
    Feaudio_Service();
}

// Plays a cue and lets it end (bounded) before the next one starts.
void playSpeechInTurn(const char *cue) {
    // Cue functions return null when there is nothing to say, and their result can be passed
    // straight in.
    if (!cue)
        return;
    Feaudio_PlayStream(cue);
    const uint32_t until = Timer_gTicks.load() + kSpeechWaitTicks;
    // This blocks the page: nothing is drawn and no key is read until the clip ends or 1280 ticks
    // have passed. The audio service and the task poll must run inside the loop so that loading
    // and playing can progress.
    while ((Feaudio_gClip.loading || Feaudio_gClip.playing) && Timer_gTicks.load() < until) {
        Feaudio_Service();
        polltasks(0);
    }
}

void setDisabled(FeMenu *menu, int32_t index, bool disabled) {
    if (FeMenuItem *it = Menu_Item(menu, index)) {
        if (disabled)
            it->flags |= kMenuItemDisabled;
        else
            it->flags &= uint8_t(~kMenuItemDisabled);
    }
}

void setLabel(FeMenu *menu, int32_t index, int32_t label) {
    if (FeMenuItem *it = Menu_Item(menu, index))
        it->label = int16_t(label);
}

// Race again: not in a series, not with two or more humans on more than
// one machine.
void menuFlags(FeMenu *menu, int32_t againItem) {
    // With two or more humans the race can be repeated only in split screen. One human alone may
    // repeat it in any mode, unless a tournament or knockout is running.
    const bool off = inTournament() || inKnockout() || (humansRaced() >= 2 && !splitScreen());
    setDisabled(menu, againItem, off);
}

void remoteFlags(FeMenu *menu, int32_t replayItem, int32_t recordsItem) {
    // A negative recordsItem means that the page has no records item.
    setDisabled(menu, replayItem, remote());
    if (recordsItem >= 0)
        setDisabled(menu, recordsItem, remote());
}

// The replay item: on one machine the race is replayed, in a linked game
// the replay is saved.
intptr_t replayOrSave() {
    if (oneMachine()) {
        // Game mode 2 marks replay playback. When the post-race screens are entered again in that
        // mode, replayPlayback sends them straight back to the race.
        GameSetup_gData.gameMode = 2;
        return kMenuRace;
    }
    Replay_SaveDialog();
    return kMenuStay;
}

// Starts the front-end music unless it is already playing. The race results fade it in each time
// they open, the lap results only when they had to start it.
void startMusic(bool raceResults) {
    if (remote())
        return;
    bool started = false;
    if (!Front_gMusicPlaying) {
        Audio_StartFrontEndMusic(GameSetup_gData.track, Sfx_gMusicVolume);
        Front_gMusicPlaying = 1;
        started = true;
        // The volume is set to 0 first, so that the fade below rises from silence instead of
        // starting at full level.
        if (raceResults)
            setstreamvolume(0);
    }
    if (raceResults || started)
        fadestreamvolume(100, Sfx_gMusicVolume);
}

void leaveToRecords() {
    // Clearing the flag makes startMusic start the music again when the player comes back from the
    // records.
    Front_gMusicPlaying = 0;
    Audio_StopMusic();
    stopSpeech();
}

// ---- the page loop ----

// What a page does beside the common loop.
struct Page {
    // One Page describes a screen to runPage. The menu, cars and state are borrowed pointers,
    // owned by the screen function that waits for runPage to return.
    FeMenu *menu;
    char title;  // the title shape's digit
    int32_t pictureKind;
    const carObj *cars;
    int32_t n;
    // Draws the page's own content.
    void (*draw)(const Page &page);
    // First-frame work, once.
    void (*firstFrame)(const Page &page);
    // A taken key: the result (kMenuStay goes on); may change the key.
    intptr_t (*key)(const Page &page, int32_t &key);
    // Every frame before the key (the linked knockout's poll).
    intptr_t (*everyFrame)(const Page &page);
    // Each page's callbacks cast this to their own state struct, so draw, firstFrame and key of
    // one page must agree on the type. The knockout pages have none and pass null.
    void *state;
};

// Draws a page and handles its keys until something other than kMenuStay comes back. Each turn
// draws first, then does the first-frame work, the per-frame poll and finally the key.
intptr_t runPage(Page &page) {
    FeMenu *menu = page.menu;
    Menu_EnterScreen(menu);
    Statdisp_LoadPicture(page.cars, page.pictureKind);
    FeKeyGate keys;
    // A page without first-frame work counts as done, so the null pointer is not called.
    bool firstDone = page.firstFrame == nullptr;
    intptr_t result = kMenuStay;
    while (result == kMenuStay) {
        FeScreen_BeginIfOpen();
        Fe_DrawShape("back", kDrawOpaqueAtPos, 0, 0);
        drawTitleShape(page.title);
        Statdisp_DrawTrackName();
        if (page.draw)
            page.draw(page);
        Menu_DrawItems(menu);
        presentPage(true, keys.count, 0, 0);
        Feaudio_Service();
        // This runs after the page has been shown once, so that name prompts and speech come up
        // over a finished picture. The flag is set before the call, and changes to the state show
        // on the next frame.
        if (!firstDone) {
            firstDone = true;
            page.firstFrame(page);
        }
        if (page.everyFrame) {
            // A result from the poll ends the page before any key is read, which lets another
            // machine's decision move this one on.
            result = page.everyFrame(page);
            if (result != kMenuStay)
                break;
        }
        int32_t key = keys.afterPointer(menu);
        if (key == 0)
            continue;
        // Escape is turned into Enter on the first item, so it goes through the same handler and
        // the same flag changes as choosing that item.
        if (key == kKeyEscape) {
            menu->selection = kItemFirst;
            key = kKeyEnter;
        }
        // The page sees the key before the menu engine does. It can set its flags and let the key
        // pass on, return a result of its own, or set the key to 0 to keep the menu from acting on
        // it.
        result = page.key ? page.key(page, key) : kMenuStay;
        if (result == kMenuStay && key != 0)
            result = Menu_HandleKey(menu, key);
    }
    // Both ways out of the loop come through here, so the pulse, the picture and any speech still
    // running end with the page.
    FeScreen_StopPulse();
    Statdisp_FreePicture();
    stopSpeech();
    return result;
}

bool enterOn(const FeMenu *menu, int32_t key, int32_t item) { return key == kKeyEnter && menu->selection == item; }

// ---- the compared car ----

// Steps a car index through the finishing order, wrapping, skipping the
// local car (and computer cars when onlyHumans).
int32_t stepCompared(const carObj *cars, int32_t n, int32_t local, int32_t current, int32_t direction,
                     bool onlyHumans) {
    int32_t order[kStatdispCars];
    Statdisp_PositionList(cars, n, order);
    // If the current car is not in the order, stepping starts from the winner's place.
    int32_t at = 0;
    for (int32_t k = 0; k < n; ++k)
        if (order[k] == current)
            at = k;
    for (int32_t step = 0; step < n; ++step) {
        // Adding n keeps the value from going negative: with 6 cars, a step of -1 from place 0
        // gives (0 - 1 + 6) % 6 = 5.
        at = (at + direction + n) % n;
        const int32_t c = order[at];
        if (c < 0 || c == local || (onlyHumans && !isHuman(cars[c])))
            continue;
        return c;
    }
    // Reached when n steps found no car that qualifies, so the choice stays as it was.
    return current;
}

// Arrow items: Left, Right or Enter on them step; Up and Down go back to
// item 0.
intptr_t arrowKeys(FeMenu *menu, int32_t &key, int32_t leftItem, int32_t rightItem, int32_t &compared, const Page &page,
                   bool onlyHumans) {
    // The return value is kMenuStay on every path. Callers learn that the key was used from key
    // being 0, and must test it before their own handling.
    const int32_t sel = menu->selection;
    if (sel != leftItem && sel != rightItem)
        return kMenuStay;
    // The pointer is moved along with the selection so that both agree on the current item.
    if (key == kKeyUp || key == kKeyDown) {
        Sfx_PlayMenu(kEffectClick, kLoud);
        menu->selection = kItemFirst;
        Mouse_PointAtItem(menu);
        key = 0;
        return kMenuStay;
    }
    int32_t direction = 0;
    if (key == kKeyLeft || (key == kKeyEnter && sel == leftItem))
        direction = -1;
    else if (key == kKeyRight || (key == kKeyEnter && sel == rightItem))
        direction = 1;
    // Keys that do not step are left in place for the page and the menu engine.
    if (direction == 0)
        return kMenuStay;
    Sfx_PlayMenu(kEffectClick, kLoud);
    compared = stepCompared(page.cars, page.n, Statdisp_LocalCar(page.cars, page.n), compared, direction, onlyHumans);
    key = 0;
    return kMenuStay;
}

// ---- race results ----

struct RaceState {
    int32_t local, compared;
    char recordLine[kLine];
    bool hasRecord;
};

void buildTopLine(RaceState &s) {
    // Called before the page opens and again after a top-ten entry, so that a record just set
    // appears without leaving the page.
    s.hasRecord = Stattool_TopRecordLine(trackSlot(), GameSetup_gData.laps, s.recordLine) != 0;
}

// A racer's name over its car's name.
void drawNameAndCar(const carObj *cars, int32_t index, int32_t x, int32_t y, int32_t pitch) {
    drawText(racerName(cars, index), x, y, nameColour(cars[index]));
    drawText(Stattool_CarName(carId(cars[index])), x, y + pitch, 2);
}

void drawTopSpeed(const carObj *cars, int32_t index, int32_t x, int32_t y) {
    char speed[kLine];
    Stattool_TopSpeed(cars, index, speed);
    drawText(speed, x, y, 2);
}

// One row of the standings and knockout lists: the racer's name and a
// value in the right-hand column.
void drawRacerRow(const carObj *cars, int32_t index, int32_t y, const char *value, int32_t justify) {
    drawText(racerName(cars, index), 110, y, nameColour(cars[index]));
    drawText(value, 420, y, 4, justify);
}

void drawRacerColumn(const carObj *cars, int32_t index, int32_t x, bool compared) {
    const carObj &car = cars[index];
    drawNameAndCar(cars, index, x, 110, 30);
    // A car that did not finish gets a text instead of its place, and neither a time nor a top
    // speed is drawn.
    if (!finished(car)) {
        drawText(Text_Get(inKnockout() ? kTextKnockedOut : kTextNotFinished), x, 170, 4);
        return;
    }
    // The place text follows directly from the position: place 3 is text 648 + 3 = 651.
    drawText(Text_Get(kTextPlaces + position(car)), x, 170, 4);
    char time[kLine], line[2 * kLine + 8];
    Stattool_FormatTime(Stattool_RaceTime(car), time);
    const int32_t place = Statdisp_gTopTenPlaces[std::clamp(index, 0, kStatdispCars - 1)];
    // A top-ten place is added in brackets after the time; 0 means that the car did not enter the
    // list.
    if (place >= 1 && place <= 10)
        std::snprintf(line, sizeof line, "%s (%s)", time,
                      Text_Get((compared ? kTextComparedPlaces : kTextPlaces) + place));
    else
        std::snprintf(line, sizeof line, "%s", time);
    drawText(line, x, 200, 2);
    drawTopSpeed(cars, index, x, 230);
}

void drawLapsTitle() {
    char title[kLine];
    // Swedish puts the word before the number; the other languages put the number first.
    if (settings().language == kLanguageSwedish)
        std::snprintf(title, sizeof title, "%s %d", Text_Get(kTextLaps), int(GameSetup_gData.laps));
    else
        std::snprintf(title, sizeof title, "%d %s", int(GameSetup_gData.laps), Text_Get(kTextLaps));
    Fe_DrawText(title, Text_GetX(kTextLaps), Text_GetY(kTextLaps), Text_GetFont(kTextLaps), Text_GetJustify(kTextLaps),
                Text_GetColour(kTextLaps));
}

void drawRaceResults(const Page &page) {
    const auto &s = *static_cast<const RaceState *>(page.state);
    drawLanguageShape("meg");
    drawLapsTitle();
    drawRacerColumn(page.cars, s.local, 60, false);
    // The right-hand column stays empty when there is no one to compare with or when the choice is
    // the local car itself.
    if (s.compared >= 0 && s.compared != s.local)
        drawRacerColumn(page.cars, s.compared, 340, true);
    if (s.hasRecord) {
        drawLabel(kTextTrackRecord);
        drawText(s.recordLine, Text_GetX(kTextTrackRecord), Text_GetY(kTextTrackRecord) + kRowPitch, 2);
    }
}

void raceFirstFrame(const Page &page) {
    auto &s = *static_cast<RaceState *>(page.state);
    if (!Statdisp_gWinnerShow)
        return;
    // Cleared before the top-ten check, which can wait on name prompts. From here on, reopening
    // the page for the same race neither asks again nor shows the winner again.
    Statdisp_gWinnerShow = 0;
    if (Statchk_TopTen(page.cars, page.n, Statdisp_gTopTenPlaces))
        buildTopLine(s);
}

intptr_t raceKey(const Page &page, int32_t &key) {
    FeMenu *menu = page.menu;
    auto &s = *static_cast<RaceState *>(page.state);
    // The same limit as for the disabled arrow items: with two cars there is no third one to step
    // to.
    if (page.n >= 3) {
        arrowKeys(menu, key, kRaceArrowLeft, kRaceArrowRight, s.compared, page, false);
        if (key == 0)
            return kMenuStay;
    }
    if (enterOn(menu, key, kRaceAgain)) {
        // Another race follows, so the once-per-race work must be due again. The key itself passes
        // on to the menu engine, which does the move.
        Statdisp_ResetOnce();
    } else if (enterOn(menu, key, kRaceReplay)) {
        // The player returns to the results of the same race after a replay, so its bookkeeping is
        // marked as done.
        Statdisp_gKnockoutDue = Statdisp_gPointsDue = Statdisp_gWinnerShow = 0;
        Sfx_PlayMenu(kEffectClick, kLoud);
        // The key is used up here, because in a linked game replayOrSave returns kMenuStay and
        // runPage would otherwise hand Enter to the menu as well.
        key = 0;
        return replayOrSave();
    } else if (enterOn(menu, key, kRaceRecords)) {
        leaveToRecords();
        // A page result can also be the address of the menu to open next.
        return reinterpret_cast<intptr_t>(&Menu_gRecordView);
    } else if (enterOn(menu, key, kItemFirst)) {
        Statdisp_gPointsDue = Statdisp_gWinnerShow = 0;
    }
    return kMenuStay;
}

// Chooses the opponent shown first: the best computer car for a single player, the best other
// human when several play. Modes 2 and 3 do not fall back to a computer car, so -1 is possible
// there and leaves the column empty.
int32_t firstComparedForRace(const carObj *cars, int32_t n, int32_t local) {
    switch (linkMode()) {
    case 0: return Statdisp_BestComputer(cars, n);
    case 1: return humansRaced() >= 2 ? Statdisp_BestOtherHuman(cars, n, local) : Statdisp_BestComputer(cars, n);
    case 2:
    case 3: return Statdisp_BestOtherHuman(cars, n, local);
    default: {
        const int32_t other = Statdisp_BestOtherHuman(cars, n, local);
        return other >= 0 ? other : Statdisp_BestComputer(cars, n);
    }
    }
}

// ---- lap results ----

struct LapState {
    int32_t local, second;
    int32_t recordCar, recordLap;
    // Set by Statdisp_LapResults before the page opens; lapFirstFrame then stores the record named
    // by recordCar and recordLap.
    bool recordDue;
    char bestLine[kLine];
    bool hasBest;
};

void buildBestLine(LapState &s) { s.hasBest = Stattool_BestLapLine(trackSlot(), s.bestLine) != 0; }

void drawLapColumn(const carObj *cars, int32_t index, int32_t x) {
    const carObj &car = cars[index];
    // The lap count is limited to the size of lapTimes, so a longer race shows only the laps that
    // are stored.
    const int32_t laps = std::clamp<int32_t>(GameSetup_gData.laps, 0, kCarLapRecords);
    const int32_t top = Stattool_LapTableTop();
    if (!finished(car)) {
        drawText(Text_Get(inKnockout() ? kTextKnockedOut : kTextNotFinished), x, top + 60 + kRowPitch, 4);
    } else {
        char time[kLine];
        // Only the lap index is wanted here; the text written into time is replaced in the loop.
        const int32_t best = Stattool_BestLap(cars, index, time);
        for (int32_t lap = 0; lap < laps; ++lap) {
            Stattool_FormatTime(car.lapTimes[lap], time);
            // Lap 0 is drawn at top + 60 + 26, level with number 1 from Statdisp_DrawPlaces, which
            // puts number i at its y + 26 * i. The best lap stands out by colour 4.
            drawText(time, x, top + 60 + kRowPitch * (lap + 1), lap == best ? 4 : 2);
        }
    }
    drawNameAndCar(cars, index, x, 300, kRowPitch);
    drawTopSpeed(cars, index, x, 352);
}

void drawLapResults(const Page &page) {
    const auto &s = *static_cast<const LapState *>(page.state);
    drawLanguageShape("meg");
    drawLapsTitle();
    Statdisp_DrawPlaces(1, std::clamp<int32_t>(GameSetup_gData.laps, 0, kCarLapRecords), 50,
                        Stattool_LapTableTop() + 60);
    drawLapColumn(page.cars, s.local, 100);
    if (s.second >= 0 && s.second != s.local)
        drawLapColumn(page.cars, s.second, 360);
    if (s.hasBest) {
        drawLabel(kTextBestLap);
        drawText(s.bestLine, Text_GetX(kTextBestLap), Text_GetY(kTextBestLap) + kRowPitch, 2);
    }
}

void lapFirstFrame(const Page &page) {
    auto &s = *static_cast<LapState *>(page.state);
    if (!s.recordDue)
        return;
    // The record is stored before the best-lap line is built again, so the page shows the new
    // holder from the next frame on.
    Statchk_SaveBestLap(page.cars, s.recordCar, s.recordLap, s.recordCar + 1);
    Statdisp_gBestLapCheck = 0;
    buildBestLine(s);
}

intptr_t lapKey(const Page &page, int32_t &key) {
    FeMenu *menu = page.menu;
    auto &s = *static_cast<LapState *>(page.state);
    if (humansRaced() > 2) {
        arrowKeys(menu, key, kLapArrowLeft, kLapArrowRight, s.second, page, true);
        if (key == 0)
            return kMenuStay;
    }
    if (enterOn(menu, key, kLapReplay)) {
        // Playback returns to this page, and the best lap of the same race must not be checked a
        // second time.
        Statdisp_gBestLapCheck = 0;
        Sfx_PlayMenu(kEffectClick, kLoud);
        key = 0;
        return replayOrSave();
    }
    if (enterOn(menu, key, kLapAgain)) {
        Statdisp_ResetOnce();
    } else if (enterOn(menu, key, kLapRecords)) {
        leaveToRecords();
        return reinterpret_cast<intptr_t>(&Menu_gRecordView);
    } else if (enterOn(menu, key, kLapBack)) {
        // Going back shows the race results again, so their points, elimination and winner show
        // are marked as done for this race.
        Statdisp_gBestLapCheck = Statdisp_gPointsDue = Statdisp_gKnockoutDue = Statdisp_gWinnerShow = 0;
    } else if (enterOn(menu, key, kItemFirst)) {
        // In a tournament or knockout more pages of the same race follow, and those pages do the
        // reset when they are left. A single race ends here, so everything becomes due again.
        if (inTournament() || inKnockout())
            Statdisp_gPointsDue = Statdisp_gBestLapCheck = 0;
        else
            Statdisp_ResetOnce();
    }
    return kMenuStay;
}

// Unlike the race results, this falls back to whoever came second, human or not. If that is the
// local car, drawLapResults leaves the second column out.
int32_t secondForLaps(const carObj *cars, int32_t n, int32_t local) {
    int32_t order[kStatdispCars];
    Statdisp_PositionList(cars, n, order);
    const int32_t second = n >= 2 ? order[1] : -1;
    switch (linkMode()) {
    case 0: return second;
    case 1: return humansRaced() >= 2 ? Statdisp_BestOtherHuman(cars, n, local) : second;
    case 2:
    case 3: return Statdisp_BestOtherHuman(cars, n, local);
    default: {
        const int32_t other = Statdisp_BestOtherHuman(cars, n, local);
        return other >= 0 ? other : second;
    }
    }
}

// ---- tournament pages ----

struct StandingsState {
    // Car indexes by rising points, so the leader is the last entry; readers count from the end.
    int32_t order[kStatdispCars];
};

const int16_t *tournamentPoints() {
    // Without a running tournament the standings are drawn from zeros, so callers need no null
    // test.
    static const int16_t kNone[8] = {};
    return Stattool_gCurTournament ? Stattool_gCurTournament->points : kNone;
}

void drawStandings(const Page &page) {
    const auto &s = *static_cast<const StandingsState *>(page.state);
    const int32_t n = std::min(page.n, 8);
    Statdisp_DrawPlaces(1, n, 90, 84);
    for (int32_t row = 0; row < n; ++row) {
        // Turns the rising order round: with 8 cars, row 0 shows order[7], the leader, and row 7
        // shows order[0].
        const int32_t racer = s.order[n - 1 - row];
        char points[16];
        std::snprintf(points, sizeof points, "%d", int(tournamentPoints()[racer]));
        // Row 0 at 110 lies level with place number 1, which Statdisp_DrawPlaces puts at 84 + 26.
        drawRacerRow(page.cars, racer, 110 + kRowPitch * row, points, kJustifyRightShadow);
    }
}

intptr_t standingsKey(const Page &page, int32_t &key) {
    FeMenu *menu = page.menu;
    const auto &s = *static_cast<const StandingsState *>(page.state);
    if (enterOn(menu, key, kItemFirst)) {
        Statdisp_ResetOnce();
        int32_t order[8];
        // Eight entries are handed over whatever the field size, so racers beyond it keep their
        // own index: with 6 cars, entries 6 and 7 are 6 and 7.
        for (int32_t k = 0; k < 8; ++k)
            order[k] = k < page.n ? s.order[k] : k;
        Stattool_SetPositions(order);
    } else if (enterOn(menu, key, kPageBack)) {
        Statdisp_gBestLapCheck = Statdisp_gPointsDue = Statdisp_gWinnerShow = 0;
    } else if (enterOn(menu, key, kPageReplay)) {
        Statdisp_gBestLapCheck = Statdisp_gPointsDue = Statdisp_gWinnerShow = 0;
        key = 0;
        return replayOrSave();
    }
    return kMenuStay;
}

void tournamentFirstFrame(const Page &page) {
    if (!Statdisp_gTournamentSpeech)
        return;
    Statdisp_gTournamentSpeech = 0;
    const char *cues[3] = {};
    const int32_t count = Statdisp_TournamentCues(page.cars, page.n, cues);
    // The cues run from first place to third, each waiting for the one before, so the page can be
    // held up for several clips.
    for (int32_t k = 0; k < count; ++k)
        playSpeechInTurn(cues[k]);
}

intptr_t tournamentEndKey(const Page &page, int32_t &key) {
    FeMenu *menu = page.menu;
    const auto &s = *static_cast<const StandingsState *>(page.state);
    if (enterOn(menu, key, kItemFirst)) {
        Statdisp_ResetOnce();
        const int32_t local = Statdisp_LocalCar(page.cars, page.n);
        const int32_t n = page.n;
        // The bonus has to be worked out before the tournament is cleared. First place earns 3,
        // second 2 and third 1, provided the local car finished the last race.
        uint8_t bonus = 0;
        if (finished(page.cars[local])) {
            if (n >= 1 && s.order[n - 1] == local)
                bonus = 3;
            else if (n >= 2 && s.order[n - 2] == local)
                bonus = 2;
            else if (n >= 3 && s.order[n - 3] == local)
                bonus = 1;
        }
        Stattool_ClearTournament();
        Statdisp_gTournamentSpeech = 1;
        // The larger value is kept, so a weaker tournament later on does not take away cars
        // already earned: 3 followed by 1 stays 3.
        settings().bonusCars = std::max(settings().bonusCars, bonus);
        // Both the settings and the race setup return to a single race; otherwise the next race
        // would still count as part of a series.
        settings().raceType = 0;
        GameSetup_gData.raceKind = 0;
    } else if (enterOn(menu, key, kPageBack)) {
        Statdisp_gBestLapCheck = Statdisp_gPointsDue = Statdisp_gWinnerShow = 0;
    } else if (enterOn(menu, key, kPageReplay)) {
        Statdisp_gPointsDue = Statdisp_gBestLapCheck = Statdisp_gWinnerShow = 0;
        key = 0;
        return replayOrSave();
    }
    return kMenuStay;
}

// ---- knockout pages ----

int32_t stillInCount() {
    int32_t n = 0;
    for (int32_t r = 0; r < kKnockoutRacers && Stattool_gKnockout; ++r)
        n += Stattool_gKnockout[r] ? 1 : 0;
    return n;
}

int32_t localPlayerNumber() { return oneMachine() ? 0 : GameSetup_gData.localPlayer; }

void drawKnockout(const Page &page) {
    int32_t order[kStatdispCars];
    Statdisp_PositionList(page.cars, page.n, order);
    // Places up to the cut are through. On one machine that is all but the last place, so 5 cars
    // give a cut of 4; in a linked game several players can drop out at once, so the flags are
    // counted.
    const int32_t cut = linked() ? stillInCount() : page.n - 1;
    Statdisp_DrawPlaces(1, page.n, 90, 84);
    for (int32_t k = 0; k < page.n; ++k) {
        const int32_t c = order[k];
        if (c < 0)
            continue;
        const carObj &car = page.cars[c];
        int32_t text;
        // Being above the cut is not enough for the through text, since the car must also have
        // finished. Below the cut, only a car with status 1 is shown as not finished.
        if (k + 1 <= cut)
            text = finished(car) ? kTextThrough : status(car) == kStatusSpecial ? kTextKnockedOut : kTextNotFinished;
        else
            text = status(car) == kStatusOut ? kTextNotFinished : kTextKnockedOut;
        drawRacerRow(page.cars, c, 84 + kRowPitch * (k + 1), Text_Get(text), kJustifyLeftShadow);
    }
}

void knockoutResultsFirstFrame(const Page &page) {
    if (!Statdisp_gKnockoutSpeech)
        return;
    // Cleared before the cues play, so returning to the page stays silent until
    // Statdisp_ResetOnce. A null cue is skipped, and often just one of the two is heard.
    Statdisp_gKnockoutSpeech = 0;
    playSpeechInTurn(Statdisp_EliminatedCue(page.cars, page.n));
    playSpeechInTurn(Statdisp_SurvivorCue(page.cars, page.n));
}

void knockoutFinalFirstFrame(const Page &page) {
    if (!Statdisp_gKnockoutSpeech)
        return;
    Statdisp_gKnockoutSpeech = 0;
    playSpeechInTurn(Statdisp_EliminatedCue(page.cars, page.n));
    playSpeechInTurn(Statdisp_KnockoutWinnerCue(page.cars, page.n));
}

void endTheKnockout() {
    Stattool_EndKnockout();
    settings().raceType = 0;
    GameSetup_gData.raceKind = 0;
}

// Hands Enter on an item to the menu engine.
intptr_t enterItem(FeMenu *menu, int32_t item) {
    menu->selection = int16_t(item);
    return Menu_HandleKey(menu, kKeyEnter);
}

intptr_t knockoutPoll(const Page &page) {
    if (!linked())
        return kMenuStay;
    // Action 1 asks without waiting for an answer, which makes it fit for every frame. 3 means
    // that the game is being left, and 4 that all go on to the next race.
    const int32_t agreed = Statdisp_KnockoutAgree(1);
    if (agreed == 3) {
        gEndAnswered = true;
        // The knockout may already have been closed, and it must not be ended twice.
        if (Stattool_gKnockout)
            endTheKnockout();
        Statdisp_ResetOnce();
        return enterItem(page.menu, kKnockoutEnd);
    }
    if (agreed == 4) {
        Statdisp_ResetOnce();
        return enterItem(page.menu, kItemFirst);
    }
    return kMenuStay;
}

// Player 2 takes player 1's place once player 1 is out of a two-player
// knockout.
void movePlayerTwoUp(carObj *passtats) {
    FeSettings &s = settings();
    if (!(s.gameMode == 1 && humansRaced() == 2 && Stattool_gKnockout && !Stattool_gKnockout[0] &&
          Stattool_gKnockout[1] && Stattool_gKnockoutFresh))
        return;
    std::memcpy(s.p1Name, s.p2Name, sizeof s.p1Name);
    std::memcpy(s.racerNames[0], s.racerNames[1], sizeof s.racerNames[0]);
    if (passtats)
        std::swap(passtats[0].racePosition, passtats[1].racePosition);
    // The move is allowed once per elimination; doing it again would swap the positions back.
    Stattool_gKnockoutFresh = 0;
}

intptr_t knockoutResultsKey(const Page &page, int32_t &key) {
    FeMenu *menu = page.menu;
    if (enterOn(menu, key, kItemFirst)) {
        Stattool_ResetSplitNames(0);
        movePlayerTwoUp(static_cast<carObj *>(Trvx_gPassStats));
        // Action 4 blocks until the other side has answered. If the answer is to leave, the
        // selection is moved to the end item, so that the Enter handed on below ends the knockout
        // instead of continuing it.
        if (linked() && Statdisp_KnockoutAgree(4) == 3) {
            gEndAnswered = true;
            menu->selection = int16_t(kKnockoutEnd);
            endTheKnockout();
        }
        Statdisp_ResetOnce();
        // Enter is given to the menu engine here, with the selection that may just have changed;
        // key is 0 so that runPage does not give it a second time.
        key = 0;
        return Menu_HandleKey(menu, kKeyEnter);
    }
    if (enterOn(menu, key, kKnockoutEnd) && !gEndAnswered) {
        // On a no, the selection goes back to the first item and the key is dropped, so the menu
        // does not carry out the end item.
        if (!Dialog_AskYesNo(kTextEndKnockout)) {
            menu->selection = kItemFirst;
            key = 0;
            return kMenuStay;
        }
        gEndAnswered = true;
        Stattool_ResetSplitNames(1);
        // The other machines are told before the local knockout is closed. The key stays Enter,
        // and the menu engine then leaves the page through the end item.
        if (linked())
            Statdisp_KnockoutAgree(3);
        endTheKnockout();
        Statdisp_ResetOnce();
    } else if (enterOn(menu, key, kKnockoutSave)) {
        key = 0;
        Replay_SaveDialog();
    }
    return kMenuStay;
}

intptr_t knockoutFinalKey(const Page &page, int32_t &key) {
    FeMenu *menu = page.menu;
    if (enterOn(menu, key, kItemFirst)) {
        Stattool_ResetSplitNames(1);
        Statdisp_ResetOnce();
        settings().raceType = 0;
        GameSetup_gData.raceKind = 0;
        // The running knockout is closed here only from track slot 7 on.
        if (Stattool_gKnockout && trackSlot() >= 7)
            Stattool_EndKnockout();
        const int32_t local = Statdisp_LocalCar(page.cars, page.n);
        // Winning takes both a finish and first place, and sets the lowest bit of bonusTracks.
        // Otherwise the track choice falls back to the first one.
        if (finished(page.cars[local]) && position(page.cars[local]) == 1) {
            settings().bonusTracks |= 1;
        } else {
            GameSetup_gData.track = 0;
            settings().trackSlot = 0;
        }
        key = 0;
        // The knockout is over: the post-race screens end here.
        return kMenuEnd;
    }
    if (enterOn(menu, key, kKnockoutBack)) {
        // The speech flag is cleared too, so coming back to this page does not repeat the winner's
        // cue.
        Statdisp_gKnockoutDue = Statdisp_gBestLapCheck = Statdisp_gWinnerShow = Statdisp_gKnockoutSpeech = 0;
    } else if (enterOn(menu, key, kKnockoutSave)) {
        key = 0;
        Replay_SaveDialog();
    }
    return kMenuStay;
}

bool replayPlayback() { return GameSetup_gData.gameMode == 2; }

}  // namespace

// ---- helpers ----

void Statdisp_ResetOnce() {
    Statdisp_gWinnerShow = Statdisp_gBestLapCheck = Statdisp_gPointsDue = 1;
    Statdisp_gKnockoutDue = Statdisp_gKnockoutSpeech = 1;
    Statdisp_gHistoryDue = 1;
    gComparedRace = gComparedLap = -1;
    gEndAnswered = false;
}

// Gives each car exactly one place even when the recorded positions clash or are missing, so for n
// cars no -1 is left. Positions {2, 2, 0} give {1, 0, 2}: car 0 keeps second place, and cars 1 and
// 2 fill the free ones in turn.
void Statdisp_PositionList(const carObj *cars, int32_t n, int32_t *order) {
    std::fill(order, order + n, -1);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t p = position(cars[i]);
        // The first car to claim a place keeps it; a later one with the same place waits for the
        // second pass.
        if (p >= 1 && p <= n && order[p - 1] < 0)
            order[p - 1] = i;
    }
    // Cars without a place of their own follow in index order.
    for (int32_t i = 0; i < n; ++i) {
        if (std::find(order, order + n, i) != order + n)
            continue;
        int32_t *free = std::find(order, order + n, -1);
        if (free != order + n)
            *free = i;
    }
}

// The index of the car that this machine's player drove, always within 0 to n - 1 for n of 1 or
// more.
int32_t Statdisp_LocalCar(const carObj *cars, int32_t n) {
    if (linked())
        return std::clamp<int32_t>(GameSetup_gData.localPlayer, 0, n - 1);
    // With one human left in split screen the player can be in car 1; a computer driver in car 0
    // is the sign of it.
    if (splitScreen() && humansRaced() < 2 && n > 1 && !isHuman(cars[0]))
        return 1;
    return 0;
}

// Takes the first human other than local in finishing order, or -1 when there is none.
int32_t Statdisp_BestOtherHuman(const carObj *cars, int32_t n, int32_t local) {
    int32_t order[kStatdispCars];
    Statdisp_PositionList(cars, n, order);
    for (int32_t k = 0; k < n; ++k)
        if (order[k] >= 0 && order[k] != local && isHuman(cars[order[k]]))
            return order[k];
    return -1;
}

int32_t Statdisp_BestComputer(const carObj *cars, int32_t n) {
    int32_t order[kStatdispCars];
    Statdisp_PositionList(cars, n, order);
    for (int32_t k = 0; k < n; ++k)
        if (order[k] >= 0 && !isHuman(cars[order[k]]))
            return order[k];
    return -1;
}

// Works on an order with rising points, where a later entry ranks higher. Cars with different
// points are left as they are.
void Statdisp_TieBreak(const carObj *cars, const int16_t *points, int32_t *order, int32_t n) {
    for (int32_t j = 1; j <= n - 2; ++j)
        for (int32_t i = n - 1; i >= j; --i) {
            const int32_t a = order[i - 1], b = order[i];
            if (points[a] != points[b] || !isHuman(cars[a]))
                continue;
            // A human moves above a computer car with equal points, and above a human who placed
            // worse. With equal points, a human in place 2 standing just before a human in place 4
            // is swapped behind, which is the better rank.
            const bool better = position(cars[a]) < position(cars[b]);
            if (!isHuman(cars[b]) || better)
                std::swap(order[i - 1], order[i]);
        }
}

void Statdisp_PointsOrder(const carObj *cars, int32_t n, int32_t *order) {
    // The tournament keeps points for 8 racers, so only the first min(n, 8) entries of order are
    // written.
    n = std::min(n, 8);
    const int16_t *points = tournamentPoints();
    Stattool_CreateIndex(n, points, order);
    Statdisp_TieBreak(cars, points, order, n);
}

int32_t Statdisp_EliminatedCar(const carObj *cars, int32_t n) {
    int32_t order[kStatdispCars];
    Statdisp_PositionList(cars, n, order);
    if (linked()) {
        // The places behind those still in belong to the racers who are out, so the count is also
        // the index of the first of them: with 3 still in among 4 cars it is order[3]. If nobody
        // dropped out, the index equals n and the result is -1.
        const int32_t at = stillInCount();
        return at >= 0 && at < n ? order[at] : -1;
    }
    return n >= 1 ? order[n - 1] : -1;
}

namespace {

// The cue of a table row: one player (or the local player of a linked
// game), player 1 and player 2 of two on one machine; null for a car the
// row does not speak for.
const char *cueFor(const carObj *cars, int32_t n, int32_t car, const char *one, const char *first, const char *second) {
    // Computer cars and cars that did not finish get no cue, whichever row of the table is asked
    // for.
    if (car < 0 || car >= n || !isHuman(cars[car]) || !finished(cars[car]))
        return nullptr;
    if (splitScreen() && humansRaced() >= 2)
        return car == 0 ? first : car == 1 ? second : nullptr;
    return car == Statdisp_LocalCar(cars, n) ? one : nullptr;
}

}  // namespace

// The presentation is for a human who finished first against at least one other car. A linked
// machine shows it only to its own player, so the losers go straight to the results.
int32_t Statdisp_WinnerShown(const carObj *cars, int32_t n) {
    if (n < 2)
        return 0;
    int32_t order[kStatdispCars];
    Statdisp_PositionList(cars, n, order);
    const int32_t winner = order[0];
    if (winner < 0 || !isHuman(cars[winner]) || !finished(cars[winner]))
        return 0;
    if (linked() && winner != Statdisp_LocalCar(cars, n))
        return 0;
    if (splitScreen() && winner > 1)
        return 0;
    return 1;
}

const char *Statdisp_WinnerCue(const carObj *cars, int32_t n) {
    if (!Statdisp_WinnerShown(cars, n))
        return nullptr;
    int32_t order[kStatdispCars];
    Statdisp_PositionList(cars, n, order);
    if (splitScreen() && humansRaced() >= 2)
        return order[0] == 0 ? "c01" : "c02";
    return "c00";
}

const char *Statdisp_KnockoutWinnerCue(const carObj *cars, int32_t n) {
    int32_t order[kStatdispCars];
    Statdisp_PositionList(cars, n, order);
    return n >= 1 ? cueFor(cars, n, order[0], "c24", "c25", "c26") : nullptr;
}

const char *Statdisp_EliminatedCue(const carObj *cars, int32_t n) {
    return cueFor(cars, n, Statdisp_EliminatedCar(cars, n), "c27", "c28", "c29");
}

const char *Statdisp_SurvivorCue(const carObj *cars, int32_t n) {
    // Track slot 6 has its own set of survivor cues, and each choice below names the normal cue
    // first.
    const bool slotSix = trackSlot() == 6;
    const auto pick = [slotSix](const char *normal, const char *six) { return slotSix ? six : normal; };
    const int32_t out = Statdisp_EliminatedCar(cars, n);
    const auto survived = [&](int32_t car) {
        return car >= 0 && car < n && car != out && isHuman(cars[car]) && finished(cars[car]);
    };
    if (splitScreen() && humansRaced() >= 2) {
        // Player 1 may have gone out in an earlier race, so the knockout flag is looked at as well
        // as this race's eliminated car.
        const bool playerOneOut = out == 0 || (Stattool_gKnockout && !Stattool_gKnockout[0]);
        // The order of the tests matters: both through has to be ruled out before the cues that
        // speak of a single player.
        if (survived(0) && survived(1))
            return pick("c33", "c37");
        if (playerOneOut && survived(1))
            return pick("c32", "c36");
        if (survived(0))
            return pick("c31", "c35");
        return nullptr;
    }
    if (linked()) {
        const int32_t local = Statdisp_LocalCar(cars, n);
        return survived(local) && carId(cars[local]) != kSpecialCar ? pick("c30", "c34") : nullptr;
    }
    return survived(0) ? pick("c30", "c34") : nullptr;
}

int32_t Statdisp_TournamentCues(const carObj *cars, int32_t n, const char *cues[3]) {
    static constexpr const char *kCues[3][3] = {{"c12", "c13", "c14"}, {"c15", "c16", "c17"}, {"c18", "c19", "c20"}};
    int32_t order[kStatdispCars];
    Statdisp_PointsOrder(cars, n, order);
    const int32_t m = std::min(n, 8);
    int32_t count = 0;
    // Walks from the leader down. The cues are packed without gaps, so the caller needs only the
    // count. If player 2 of two on one machine is second, rank 1 gives "c17".
    for (int32_t rank = 0; rank < 3 && rank < m; ++rank)
        if (const char *cue = cueFor(cars, n, order[m - 1 - rank], kCues[rank][0], kCues[rank][1], kCues[rank][2]))
            cues[count++] = cue;
    return count;
}

void Statdisp_LoadPicture(const carObj *cars, int32_t kind) {
    // In remote mode the track picture is replaced by the plain page picture, which needs no file
    // of its own.
    if (kind == kPictureTrack && remote())
        kind = kPicturePage;
    char path[kPathSize];
    int32_t x = 0, y = 0;
    const char *tag = nullptr;
    if (kind == kPicturePage) {
        // This picture comes from the menu background already in memory, so nothing is loaded and
        // nothing has to be freed.
        FeScreen_LoadPictureTag(Menu_gBackground, "omg6", 13, 0);
        return;
    }
    if (kind == kPictureWinner) {
        int32_t order[kStatdispCars];
        const int32_t n = std::clamp<int32_t>(Stattool_RacerCount(), 1, kStatdispCars);
        Statdisp_PositionList(cars, n, order);
        // Without a winner the id becomes 12, which the range check below rejects, and the picture
        // is left as it was.
        const int32_t id = order[0] >= 0 ? carId(cars[order[0]]) : 12;
        if (id < 0 || id >= 12)
            return;
        // The winner's picture is the showroom's first picture of its car.
        char stem[kStattoolNameSize];
        Showroom_PictureName(id, 0, stem, sizeof stem);
        std::snprintf(path, sizeof path, "%s%s.qfs", InstallText_Line(kInstallCarPictureFolder), stem);
        tag = "car6";
        x = Showroom_PictureOffset(id);
    } else {
        char name[kStattoolNameSize];
        Stattool_RecPictureName(trackSlot(), name);
        std::snprintf(path, sizeof path, "%s%s.qfs", InstallText_Line(kInstallScreensFolder), name);
        tag = "rec6";
        x = Stattool_TrackPictureOffset(trackSlot());
        y = 25;
    }
    Statdisp_FreePicture();
    gPicture = loadshapes(path, 0);
    // The file is needed only while the shape goes into the texture, so it is released straight
    // afterwards. A missing file skips the upload.
    if (gPicture)
        FeScreen_LoadPictureTag(gPicture, tag, x, y);
    Statdisp_FreePicture();
}

void Statdisp_FreePicture() {
    if (gPicture)
        freemem(gPicture);
    // Resetting the pointer makes repeated calls harmless; both Statdisp_LoadPicture and the page
    // loop call this on the way out.
    gPicture = nullptr;
}

void Statdisp_DrawPlaces(int32_t first, int32_t last, int32_t x, int32_t y) {
    const bool french = settings().language == kLanguageFrench;
    for (int32_t i = first; i <= last; ++i) {
        char number[16];
        if (french)
            std::snprintf(number, sizeof number, "%d", int(i));
        else
            std::snprintf(number, sizeof number, "%d.", int(i));
        // The row follows from the number itself, so number 1 lies one pitch below y. Callers pass
        // a y that is 26 above their first row.
        Fe_DrawText(number, x, y + kRowPitch * i, 18, kJustifyRightShadow, 2);
    }
}

void Statdisp_DrawTrackName() {
    Fe_DrawText(Text_Get(kTextTrackNames + trackSlot()), 604, 40, 18, kJustifyRightShadow, 4);
}

// ---- the winner presentation ----

void Statdisp_WinnerShow(FeMenu *, const carObj *cars) {
    const int32_t n = std::clamp<int32_t>(Stattool_RacerCount(), 1, kStatdispCars);
    if (!Statdisp_WinnerShown(cars, n))
        return;
    FeMenu *menu = &Menu_gVictory;
    Menu_EnterScreen(menu);
    Statdisp_LoadPicture(cars, kPictureWinner);
    int32_t order[kStatdispCars];
    Statdisp_PositionList(cars, n, order);
    const int32_t id = carId(cars[order[0]]);
    const char *cue = Statdisp_WinnerCue(cars, n);
    uint32_t clock = 0, lastKey = 0;
    int32_t frame = 0;
    bool spoken = false;
    for (;;) {
        clock += elapsedticks();
        ++frame;
        FeScreen_BeginIfOpen();
        Fe_DrawShape("back", kDrawOpaqueAtPos, 0, 0);
        // Ids from 12 on need bonus cars: with bonusCars at 2, ids 12 and 13 have a plate and 14
        // does not. The last test keeps the id inside the table of 15.
        if (id >= 0 && id < 12 + settings().bonusCars && id < 15)
            Fe_DrawShape(kVictoryTags[id], kDrawKeyedAtPos, 0, 0);
        drawLanguageShape("con");
        Statdisp_DrawTrackName();
        // Only ids 0 to 11 have a picture and an offset, so the tables below are read only when
        // the id is known to be in range.
        const bool picture = remote() || (id >= 0 && id < 12);
        const int32_t px = remote() || !picture ? 0 : kWinnerPulseX[id];
        const int32_t py = remote() || !picture ? 0 : kWinnerPulseY[id];
        presentPage(picture, clock, px, py);
        Feaudio_Service();
        Mouse_Update();
        // The cue waits until frame 17, by which time the page is on screen. The spoken flag is
        // set even without a cue, because the timed exit below depends on it.
        if (frame >= kWinnerSpeechFrame && !spoken && !remote()) {
            spoken = true;
            if (cue)
                Feaudio_PlayStream(cue);
        }
        const int32_t key = Fe_ReadKey();
        // A key counts only after kFeKeyRepeatTicks without one. As lastKey is renewed on each
        // frame with a key down, a key still held from the race does not close the page.
        const bool keyTaken = key != 0 && clock >= lastKey + kFeKeyRepeatTicks;
        // The page closes by itself after 1280 ticks, but not before the cue has had its turn;
        // remote mode has no cue to wait for.
        if (keyTaken || (clock > kWinnerPageTicks && (spoken || remote()))) {
            if (keyTaken && key == kKeyEnter)
                Menu_HandleKey(menu, kKeyEnter);
            break;
        }
        if (key != 0)
            lastKey = clock;
    }
    FeScreen_StopPulse();
    Statdisp_FreePicture();
}

// ---- the linked knockout ----

namespace {

constexpr int16_t kStatusGoOn = 1, kStatusReady = 2, kStatusQuit = 22;
// Results of Statdisp_KnockoutAgree. Its action argument uses 3 and 4 in the same sense, leave and
// go on, while 1 is the poll of every frame.
constexpr int32_t kAgreeStay = 0, kAgreeLeave = 3, kAgreeGoOn = 4;

void sendStatus(int16_t code) {
    const StatusPacket packet{kPacketStatus, 0, code};
    Packet_Send(nullptr, &packet, int32_t(sizeof packet));
}

bool networkLink() { return linkMode() == 4; }
bool linkGone() { return Packet_gLinkLost.load() != 0 || Packet_gCommState == 0; }
bool isOut(int32_t player) {
    return Stattool_gKnockout && player >= 0 && player < kKnockoutRacers && Stattool_gKnockout[player] == 0;
}

// Any other player's last code on the host is this one.
bool anyReply(int16_t code) {
    const int32_t players = std::clamp<int32_t>(humansRaced(), 0, 8);
    // Player 0 is the host itself, so the search starts at 1.
    for (int32_t p = 1; p < players; ++p)
        if (Packet_gNodeReply[p].load() == code)
            return true;
    return false;
}

// Every machine meets at the two barriers of the results exchange.
int32_t goOn() {
    Dialog_DrawMessage(kTextAgreeWait);
    Packet_Sync(0, kStatusGoOn);
    Packet_Sync(38400, 15);
    // The link can drop while waiting at the barriers, so it is checked afterwards and the result
    // becomes leave instead of go on.
    return linkGone() ? kAgreeLeave : kAgreeGoOn;
}

// Says this machine is ready and waits for the other side's answer: a
// client for the host's go-on, the host of a two-machine link for player
// 1's ready. True when agreed, false when the game is to be left. The code
// is only read: the barrier that follows takes it.
bool readyAndWait(bool client) {
    Dialog_DrawMessage(kTextAgreeWait);
    sendStatus(kStatusReady);
    // There is no time limit here: the wait ends with the expected code, with a quit, or with the
    // loss of the link. polltasks has to run on each turn so that other work goes on during the
    // wait.
    for (;;) {
        polltasks(0);
        if (linkGone())
            return false;
        const int16_t code = client ? Packet_gStatusCode.load() : Packet_gNodeReply[1].load();
        if (code == kStatusQuit)
            return false;
        if (code == (client ? kStatusGoOn : kStatusReady))
            return true;
    }
}

// The host's side once agreed (action 4) or on its every-frame check.
int32_t hostAgree(int32_t action) {
    const int32_t players = std::clamp<int32_t>(humansRaced(), 0, 8);
    if (action == 1) {
        if (networkLink()) {
            for (int32_t p = 1; p < players; ++p)
                if (Packet_gNodeState[p] != 0) {
                    // A network node with a state other than 0 ends the knockout for the whole
                    // group, so the host passes the quit on before it leaves.
                    sendStatus(kStatusQuit);
                    return kAgreeLeave;
                }
        } else if (Packet_gNodeReply[1].load() == kStatusQuit) {
            return kAgreeLeave;
        }
        // Out of the knockout, the host follows the first player to go on.
        return isOut(0) && anyReply(kStatusReady) ? goOn() : kAgreeStay;
    }
    return action == 4 ? goOn() : kAgreeStay;
}

int32_t clientAgree(int32_t action) {
    const int16_t code = Packet_gStatusCode.load();
    if (code == kStatusQuit)
        return kAgreeLeave;
    // The host's code alone does not move a player who is still in; that takes the player's own
    // action 4. A client that is out follows at once.
    if ((code == kStatusGoOn || code == kStatusReady) && (action == 4 || isOut(GameSetup_gData.localPlayer))) {
        // A host that only says it is ready still needs an answer, so the same code is sent back
        // before the barrier.
        if (code == kStatusReady)
            sendStatus(kStatusReady);
        return goOn();
    }
    return kAgreeStay;
}

}  // namespace

// The single entry for agreeing on the next step between linked machines. Action 1 polls, 2 only
// reads the host's code, 3 leaves and 4 goes on, waiting for the others if needed. The result is 0
// to stay, 3 to leave or 4 to go on.
int32_t Statdisp_KnockoutAgree(int32_t action) {
    const int32_t players = std::clamp<int32_t>(humansRaced(), 0, kKnockoutRacers);
    if (action == 4 && Stattool_gKnockout) {
        bool everyHumanOut = true;
        for (int32_t p = 0; p < players; ++p)
            everyHumanOut = everyHumanOut && Stattool_gKnockout[p] == 0;
        // When the last humans are out there is no race to start together, so the machines need
        // not meet at the barriers.
        if (everyHumanOut)
            return kAgreeGoOn;
    }
    const bool client = GameSetup_gData.localPlayer != 0;
    if (action == 3) {
        // A network client just leaves; the others tell everyone.
        if (client && networkLink()) {
            // The leaving client marks its own link as lost and already reported. If the link is
            // gone anyway, both values are left alone.
            if (!Packet_gLinkLost.load()) {
                Packet_gLinkLossReported = 1;
                Packet_gLinkLost = 1;
            }
        } else {
            sendStatus(kStatusQuit);
        }
        return kAgreeLeave;
    }
    // The host of a network game skips this wait and goes to the barriers through hostAgree.
    // Clients and the host of a two-machine link must have their answer first.
    if (action == 4 && (client || !networkLink()) && !readyAndWait(client))
        return kAgreeLeave;
    if (action == 2) {
        if (!client)
            return kAgreeStay;
        const int16_t code = Packet_gStatusCode.load();
        return code == kStatusQuit                           ? kAgreeLeave
               : code == kStatusGoOn || code == kStatusReady ? kAgreeGoOn
                                                             : kAgreeStay;
    }
    return client ? clientAgree(action) : hostAgree(action);
}

// ---- the screens ----

intptr_t Statdisp_RaceResults(FeMenu *menu) {
    // The screens are reached again after a replay has been asked for; the race code has to take
    // over before anything is drawn or counted.
    if (replayPlayback())
        return kMenuRace;
    // Old places are wiped only for a new race, so coming back from another page keeps the
    // brackets behind the times.
    if (Statdisp_gWinnerShow)
        std::fill(std::begin(Statdisp_gTopTenPlaces), std::end(Statdisp_gTopTenPlaces), 0);
    // The shared results block is created and zeroed when there is none, so the code behind these
    // screens finds a full set of car records.
    if (!Trvx_gPassStats) {
        const int32_t size = kStatdispCars * int32_t(sizeof(carObj));
        Trvx_gPassStats = allocmem("dumicars", size, 0);
        if (Trvx_gPassStats)
            std::memset(Trvx_gPassStats, 0, size_t(size));
    }
    startMusic(true);
    int32_t n = 0;
    std::vector<carObj> cars = copyResults(n);
    // The points are counted before any page is shown, and the flag is cleared right away, because
    // this function runs again each time the player returns to the page.
    if (Statdisp_gPointsDue && inTournament()) {
        Statchk_TournamentPoints(cars.data());
        Statdisp_gPointsDue = 0;
    }
    if (Statdisp_gKnockoutDue && inKnockout()) {
        Statchk_Knockout(cars.data());
        Statdisp_gKnockoutDue = 0;
    }
    if (Statdisp_gHistoryDue && settings().keepRecords == 1) {
        Prhstat_AddRace(cars.data());
        Statdisp_gHistoryDue = 0;
    }
    // The flag is left set here on purpose: raceFirstFrame still needs it for the top-ten check
    // and clears it then.
    if (Statdisp_gWinnerShow)
        Statdisp_WinnerShow(&Menu_gVictory, cars.data());

    menuFlags(menu, kRaceAgain);
    remoteFlags(menu, kRaceReplay, kRaceRecords);
    setLabel(menu, kRaceReplay, oneMachine() ? 641 : kTextSaveReplay);
    setDisabled(menu, kRaceArrowLeft, n < 3);
    setDisabled(menu, kRaceArrowRight, n < 3);

    RaceState state{};
    state.local = Statdisp_LocalCar(cars.data(), n);
    // The choice from an earlier visit is kept if it still fits the number of cars.
    if (gComparedRace < 0 || gComparedRace >= n)
        gComparedRace = firstComparedForRace(cars.data(), n, state.local);
    state.compared = gComparedRace;
    buildTopLine(state);
    Page page{menu, '1', kPicturePage, cars.data(), n, drawRaceResults, raceFirstFrame, raceKey, nullptr, &state};
    const intptr_t result = runPage(page);
    // Saved after the page ends, since the arrows change only the copy in the state.
    gComparedRace = state.compared;
    return result;
}

intptr_t Statdisp_LapResults(FeMenu *menu) {
    if (replayPlayback())
        return kMenuRace;
    int32_t n = 0;
    std::vector<carObj> cars = copyResults(n);
    if (!remote() && !Front_gMusicPlaying)
        startMusic(false);
    setLabel(menu, kItemFirst, inTournament() || inKnockout() ? 684 : oneMachine() ? 685 : 686);
    setLabel(menu, kLapReplay, oneMachine() ? 688 : kTextSaveReplayLap);
    menuFlags(menu, kLapAgain);
    remoteFlags(menu, kLapReplay, -1);
    const bool arrows = humansRaced() > 2;
    setDisabled(menu, kLapArrowLeft, !arrows);
    setDisabled(menu, kLapArrowRight, !arrows);

    LapState state{};
    state.local = Statdisp_LocalCar(cars.data(), n);
    if (gComparedLap < 0 || gComparedLap >= n)
        gComparedLap = secondForLaps(cars.data(), n, state.local);
    state.second = gComparedLap;
    buildBestLine(state);
    // The record is only looked for here. Storing it and asking the name wait for the first frame,
    // when the page is visible.
    if (Statdisp_gBestLapCheck)
        state.recordDue = Statchk_CheckBestLap(cars.data(), n, &state.recordCar, &state.recordLap) != 0;
    Page page{menu, '2', kPicturePage, cars.data(), n, drawLapResults, lapFirstFrame, lapKey, nullptr, &state};
    const intptr_t result = runPage(page);
    gComparedLap = state.second;
    return result;
}

intptr_t Statdisp_TournamentStandings(FeMenu *menu) {
    if (replayPlayback())
        return kMenuRace;
    int32_t n = 0;
    std::vector<carObj> cars = copyResults(n);
    const int32_t done = Stattool_TournamentTracksDone();
    setLabel(menu, kItemFirst, done > 6 ? 704 : linked() ? 706 : 705);
    setLabel(menu, kPageReplay, oneMachine() ? 708 : kTextSaveReplayStandings);
    remoteFlags(menu, kPageReplay, -1);
    StandingsState state{};
    // The order is worked out once and kept in the state, so standingsKey hands on the same
    // ranking that was drawn.
    Statdisp_PointsOrder(cars.data(), n, state.order);
    Page page{menu, '3', kPictureTrack, cars.data(), n, drawStandings, nullptr, standingsKey, nullptr, &state};
    return runPage(page);
}

intptr_t Statdisp_TournamentEnd(FeMenu *menu) {
    if (replayPlayback())
        return kMenuRace;
    int32_t n = 0;
    std::vector<carObj> cars = copyResults(n);
    setLabel(menu, kItemFirst, linked() ? 718 : 705);
    setLabel(menu, kPageReplay, oneMachine() ? 720 : kTextSaveReplayFinal);
    remoteFlags(menu, kPageReplay, -1);
    StandingsState state{};
    // tournamentEndKey clears the tournament while this page is still open, so the ranking used
    // for the bonus must not depend on it any more.
    Statdisp_PointsOrder(cars.data(), n, state.order);
    Page page{menu,    '4',   kPictureTrack, cars.data(), n, drawStandings, tournamentFirstFrame, tournamentEndKey,
              nullptr, &state};
    return runPage(page);
}

intptr_t Statdisp_KnockoutResults(FeMenu *menu) {
    if (replayPlayback())
        return kMenuRace;
    int32_t n = 0;
    std::vector<carObj> cars = copyResults(n);
    int32_t order[kStatdispCars];
    Statdisp_PositionList(cars.data(), n, order);
    const int32_t local = localPlayerNumber();
    const int32_t next = local < n ? order[local] : -1;
    const bool nextOut = next >= 0 && status(cars[next]) == kStatusOut;
    int32_t label = 732;
    if (oneMachine())
        label = Statdisp_EliminatedCar(cars.data(), n) == local || nextOut ? 733 : 732;
    else
        label = nextOut ? 734 : 732;
    setLabel(menu, kItemFirst, label);
    remoteFlags(menu, kKnockoutSave, -1);
    // This is the one page with a per-frame poll, so a decision on another machine can end it
    // without a key here.
    Page page{menu,
              '6',
              kPictureTrack,
              cars.data(),
              n,
              drawKnockout,
              knockoutResultsFirstFrame,
              knockoutResultsKey,
              knockoutPoll,
              nullptr};
    return runPage(page);
}

intptr_t Statdisp_KnockoutFinal(FeMenu *menu) {
    if (replayPlayback())
        return kMenuRace;
    int32_t n = 0;
    std::vector<carObj> cars = copyResults(n);
    remoteFlags(menu, kKnockoutSave, -1);
    // No state and no poll are needed: the rows come straight from the cars, and the knockout is
    // decided by the time this page opens.
    Page page{menu,    '5',    kPictureTrack, cars.data(), n, drawKnockout, knockoutFinalFirstFrame, knockoutFinalKey,
              nullptr, nullptr};
    return runPage(page);
}
