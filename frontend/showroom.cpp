// The car showroom's three screens.
#include "showroom.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "audio/audio.h"
#include "core/core.h"
#include "fefont.h"
#include "fekeys.h"
#include "fescreen.h"
#include "feshape.h"
#include "front.h"
#include "installtext.h"
#include "language.h"
#include "menu.h"
#include "showdct.h"
#include "texttable.h"

namespace {

constexpr size_t kPathSize = 260;
constexpr int32_t kEffectClick = 0;
constexpr int32_t kEffectOpen = 2;
constexpr int32_t kEffectLeave = 3;
constexpr int32_t kLoud = 127;
constexpr int32_t kMenuMusic = 18;
// Shown in the value rows a page does not fill, and in the last label row of the second page.
constexpr int32_t kNoText = 346;

// The information page's items.
constexpr int32_t kInfoCar = 0;
constexpr int32_t kInfoPage = 1;
constexpr int32_t kInfoMovie = 4;
// Labels are items 6 to 13 and values 14 to 20; Showroom_SetPage relies on both runs being
// unbroken.
constexpr int32_t kInfoLabels = 6;  // eight labels, then seven values
constexpr int32_t kInfoValues = kInfoLabels + 8;
// The gallery's items.
constexpr int32_t kPicturesPicture = 0;
constexpr int32_t kPicturesCar = 1;
constexpr int32_t kHistoryCar = 0;

// Narration waits this long after a page opens or its car changes.
constexpr int32_t kInfoNarrationFrames = 35;
constexpr uint32_t kInfoNarrationTicks = 120;
constexpr uint32_t kHistoryNarrationTicks = 160;
constexpr uint32_t kPictureSettleTicks = 30;

// The number of a car's first value text on a page; the others follow it. Slot 0 uses 393 to 399
// on the first page. The cars' blocks do not lie in slot order, so a slot's block cannot be
// computed from its neighbour's.
constexpr int16_t kGeneralValues[kShowroomCars] = {393, 400, 463, 407, 449, 456, 414, 421, 428, 470, 435, 442};
constexpr int16_t kPerformanceValues[kShowroomCars] = {576, 581, 626, 586, 616, 621, 591, 596, 601, 631, 606, 611};
constexpr int16_t kMechanicalValues[kShowroomCars] = {485, 492, 555, 499, 541, 548, 506, 513, 520, 562, 527, 534};
constexpr int16_t kPageLabels[kShowroomPages][8] = {{385, 386, 387, 388, 389, 390, 391, 392},
                                                    {569, 570, 571, 572, 573, 574, 575, 346},
                                                    {477, 478, 479, 480, 481, 482, 483, 484}};
// Has to agree with the block sizes in the tables above: a larger count would show the next
// block's texts.
constexpr int32_t kPageValueCount[kShowroomPages] = {7, 5, 7};
constexpr const char *kPageShapes[kShowroomPages] = {"gnrl", "perf", "mech"};

// Cars that share a history repeat the same entry: slots 1 and 2, 3 to 5, 7 and 8, 9 and 10. The
// history tables below and the steps in Showroom_HistoryStep must keep the same groups.
constexpr int16_t kHistoryHeadings[kShowroomCars] = {787, 802, 802, 790, 790, 790, 793, 796, 796, 799, 799, 805};
// The number in the clip's name, matching the digit in kHistoryTags; 5 is not used.
constexpr int32_t kNarrationIndex[kShowroomCars] = {0, 1, 1, 2, 2, 2, 3, 4, 4, 6, 6, 7};
constexpr int16_t kHistoryFirst[kShowroomCars] = {814, 825, 825, 808, 808, 808, 837, 820, 820, 831, 831, 841};
constexpr int32_t kHistoryLines[kShowroomCars] = {6, 6, 6, 6, 6, 6, 4, 5, 5, 6, 6, 4};
constexpr int32_t kPictureOffsets[kShowroomCars] = {13, 76, 76, 12, 12, 12, 11, 54, 54, 14, 14, 71};

// The demo data's names of each slot's files.
constexpr const char *kPictureStems[kShowroomCars] = {"shp00", "shp01", "shp02", "shp03", "shp04", "shp05",
                                                      "shp06", "shp07", "shp08", "shp09", "shp10", "shp11"};
constexpr const char *kSlideTags[kShowroomCars] = {"shi00", "shi01", "shi02", "shi03", "shi04", "shi05",
                                                   "shi06", "shi07", "shi08", "shi09", "shi10", "shi11"};
constexpr const char *kHistoryTags[kShowroomCars] = {"shh0", "shh1", "shh1", "shh2", "shh2", "shh2",
                                                     "shh3", "shh4", "shh4", "shh6", "shh6", "shh7"};
constexpr const char *kMovieNames[kShowroomCars] = {"car00", "car01", "car02", "car03", "car04", "car05",
                                                    "car06", "car07", "car08", "car09", "car10", ""};

// The history pages' language pictures (Swedish shows the Spanish one).
constexpr const char *kLanguagePictures[kLanguageCount] = {"engl", "germ", "fren", "span", "itly", "span"};

// A slot outside the table becomes slot 0, so the lookups built on this stay in range.
int32_t validSlot(int32_t slot) { return slot >= 0 && slot < kShowroomCars ? slot : 0; }

// The settings field the showroom starts from and stores back: player 2's
// car when it was entered from the main menu's player 2 car item.
uint8_t &shownCar() {
    FeSettings &s = Front_gSettings;
    return Menu_gMainMenu.selection == kMainPlayer2Car ? s.p2Car : s.p1Car;
}

// The settings may hold a car number the showroom has no slot for; it then starts at slot 0.
int32_t startCar() {
    const int32_t car = shownCar();
    return car < kShowroomCars ? car : 0;
}

// Adding count before the second remainder handles a step below zero, as % keeps the sign in C++:
// -1 of 12 gives (-1 + 12) % 12 = 11.
int32_t wrap(int32_t value, int32_t count) { return (value % count + count) % count; }

// Keys the screen does not take go to the menu engine; the car chosen here
// stays when the screen is left.
intptr_t passKey(FeMenu *menu, int32_t key) {
    const intptr_t result = Menu_HandleKey(menu, key);
    return result == kMenuBackRestore ? kMenuBack : result;
}

// Common exit of the information and history screens: it ends the narration and stores the car,
// whichever key closed the screen.
intptr_t leave(int32_t car, intptr_t result) {
    Feaudio_gStopRequest = 1;
    shownCar() = uint8_t(car);
    return result;
}

// A narration clip played once, a while after it was armed.
struct Narration {
    uint32_t armedAt = 0;
    int32_t frames = 0;
    bool pending = true;
    // Also asks for the clip now playing to stop, so the old car's narration does not run on under
    // the new page.
    void arm() {
        Feaudio_gStopRequest = 1;
        armedAt = Timer_gTicks.load();
        frames = 0;
        pending = true;
    }
    void play(const char *clip, int32_t minFrames, uint32_t minTicks) {
        // Both waits must be over. The tick difference is unsigned and so survives a wrap of the
        // counter.
        if (!pending || frames < minFrames || Timer_gTicks.load() - armedAt <= minTicks)
            return;
        // Cleared first, so one arming gives one clip however often this is called.
        pending = false;
        Feaudio_PlayStream(clip);
        flushkeys();
    }
};

// The one gallery picture kept in memory and the name it was loaded under; Showroom_LoadPicture
// and Showroom_FreePicture change the two together.
ShapeFile *Showroom_gPicture = nullptr;
char Showroom_gPictureName[16];

// Takes the car's first gallery picture, and from its file the shape the information page pulses
// in. The file is freed at once; if it cannot be loaded, nothing is changed.
void loadCarPicture(int32_t slot) {
    char stem[16], path[kPathSize];
    Showroom_PictureName(slot, 0, stem, sizeof stem);
    std::snprintf(path, sizeof path, "%s%s.qfs", InstallText_Line(kInstallCarPictureFolder), stem);
    if (ShapeFile *file = loadshapes(path, 0)) {
        FeScreen_LoadPictureTag(file, "car6", Showroom_PictureOffset(slot), 0);
        freemem(file);
    }
}

void playMovie(int32_t slot) {
    Sfx_PlayMenu(kEffectOpen, kLoud);
    Feaudio_gStopRequest = 1;
    Feaudio_Service();
    // The music stream is stopped and closed before the movie opens its own streams, and it has to
    // be open again before the menu music is started.
    Audio_StopMusic();
    Audio_CloseMusicStream();
    char name[32];
    std::snprintf(name, sizeof name, "%s.dct", Showroom_MovieName(slot));
    SHOWDCT(name, 0);
    Audio_OpenFrontEndMusicStream();
    Audio_StartFrontEndMusic(kMenuMusic, Sfx_gMusicVolume);
}

void setBackground(FeMenu *menu, const char *name) {
    menu->background = name;
    Menu_EnterScreen(menu);
}

// The history page: the language picture, the slot's headings and its
// lines two by two, each pair broken once where it is too wide.
void drawHistory(FeMenu *menu, int32_t car, const char *language) {
    FeScreen_BeginFrame();
    Fe_DrawShape(language, kDrawOpaqueAtPos, 0, 0);
    // Three headings with consecutive text numbers, each placed by its own text entry.
    for (int32_t row = 0; row < 3; ++row)
        Fe_DrawItemText(kHistoryHeadings[car] + row, Text_GetX(kHistoryHeadings[car] + row),
                        Text_GetY(kHistoryHeadings[car] + row), 0);
    // Lines two by two, each pair broken once where it is too wide.
    const int32_t first = kHistoryFirst[car], x = Text_GetX(first);
    int32_t y = Text_GetY(first);
    // Selected before any line is split, because the width functions take no font argument.
    Fe_SelectFont(Text_GetFont(first));
    for (int32_t line = 0; line < kHistoryLines[car]; line += 2) {
        char joined[512];
        if (line + 1 < kHistoryLines[car])
            Showroom_JoinWords(joined, sizeof joined, Text_Get(first + line), Text_Get(first + line + 1));
        else
            std::snprintf(joined, sizeof joined, "%s", Text_Get(first + line));
        // The left margin x is kept free on the right side too, with 5 pixels to spare.
        const int32_t split = Showroom_SplitLine(joined, kFeScreenWidth - 2 * x - 5);
        // Read before the terminator is written below. A split at the end of the text means that
        // it was not broken.
        const bool broken = joined[split] != 0;
        joined[split] = 0;
        Fe_DrawText(joined, x, y, Text_GetFont(first), Text_GetJustify(first), Text_GetColour(first));
        // The second part starts one past the split, which skips the space.
        if (broken)
            Fe_DrawText(joined + split + 1, x, y + 49, Text_GetFont(first), Text_GetJustify(first),
                        Text_GetColour(first));
        // A pair takes two rows of 49 pixels whether or not it was broken, so the next pair's
        // place does not depend on the text.
        y += 98;
    }
    Menu_DrawItems(menu);
    Fe_EndFrame();
}

}  // namespace

const char *Showroom_PictureStem(int32_t slot) { return kPictureStems[validSlot(slot)]; }
const char *Showroom_SlideTag(int32_t slot) { return kSlideTags[validSlot(slot)]; }
const char *Showroom_HistoryTag(int32_t slot) { return kHistoryTags[validSlot(slot)]; }
const char *Showroom_MovieName(int32_t slot) { return kMovieNames[validSlot(slot)]; }
int32_t Showroom_PictureOffset(int32_t slot) { return kPictureOffsets[validSlot(slot)]; }
// Slots 3 and 5 have seven gallery pictures, the others eight.
int32_t Showroom_PictureCount(int32_t slot) { return slot == 3 || slot == 5 ? 7 : 8; }

// Picture 0 has the bare stem and later ones add their number plus one: slot 3 gives "shp03", then
// "shp032" up to "shp037". No name ends in an added 1.
void Showroom_PictureName(int32_t slot, int32_t number, char *out, size_t size) {
    if (number > 0)
        std::snprintf(out, size, "%s%d", Showroom_PictureStem(slot), number + 1);
    else
        std::snprintf(out, size, "%s", Showroom_PictureStem(slot));
}

// Pages count from 1, and a page out of range is taken as the first. Page 2 of slot 3 gives 586.
int32_t Showroom_PageFirstValue(int32_t page, int32_t slot) {
    const int16_t *firsts[kShowroomPages] = {kGeneralValues, kPerformanceValues, kMechanicalValues};
    return firsts[page >= 1 && page <= kShowroomPages ? page - 1 : 0][validSlot(slot)];
}

int32_t Showroom_HistoryHeading(int32_t slot) { return kHistoryHeadings[validSlot(slot)]; }

// The line count is optional: a null pointer skips it.
int32_t Showroom_HistoryText(int32_t slot, int32_t *lines) {
    if (lines)
        *lines = kHistoryLines[validSlot(slot)];
    return kHistoryFirst[validSlot(slot)];
}

int32_t Showroom_NarrationIndex(int32_t slot) { return kNarrationIndex[validSlot(slot)]; }

// Rewrites the labels of the menu's items in place; an item the menu lacks is skipped. For page 2
// of slot 3, the values are texts 586 to 590 and the last two rows get kNoText.
void Showroom_SetPage(FeMenu *menu, int32_t page, int32_t slot) {
    const int32_t p = page >= 1 && page <= kShowroomPages ? page - 1 : 0;
    const int32_t first = Showroom_PageFirstValue(page, slot);
    for (int32_t i = 0; i < 8; ++i)
        if (FeMenuItem *label = Menu_Item(menu, kInfoLabels + i))
            label->label = kPageLabels[p][i];
    for (int32_t i = 0; i < 7; ++i)
        if (FeMenuItem *value = Menu_Item(menu, kInfoValues + i))
            value->label = int16_t(i < kPageValueCount[p] ? first + i : kNoText);
}

// The names are three characters and a terminator, which fills out exactly. Slot 3 gives "030";
// slot 7 gives "070", or "120" in English when units is 1.
void Showroom_InfoClip(int32_t slot, int32_t language, int32_t units, char out[4]) {
    const int32_t number = slot == 7 && language == kLanguageEnglish && units == 1 ? 12 : validSlot(slot);
    std::snprintf(out, 4, "%02d0", number);
}

// Goes through the shared index, so cars with one history get one clip: slots 9 and 10 both give
// "h60".
void Showroom_HistoryClip(int32_t slot, char out[4]) {
    std::snprintf(out, 4, "h%d0", kNarrationIndex[validSlot(slot)]);
}

void Showroom_JoinWords(char *out, size_t size, const char *a, const char *b) {
    std::snprintf(out, size, "%s %s", a, b);
}

// Gives the index of the last space whose left part fits, or the length when the whole text fits
// or no such space exists. If "one two" fits but "one two three" does not, the result is 7. The
// part after the split is not measured.
int32_t Showroom_SplitLine(const char *text, int32_t width) {
    const auto length = int32_t(std::strlen(text));
    if (textwidth(text) <= width)
        return length;
    // Stops above 0, so a leading space cannot produce an empty first part.
    for (int32_t at = length - 1; at > 0; --at)
        if (text[at] == ' ' && textwidthn(text, at) <= width)
            return at;
    return length;
}

int32_t Showroom_HistoryStep(int32_t slot, int32_t direction) {
    slot = validSlot(slot);
    // Going left from slot 5 moves to 3 and then to 2; from slot 0 it wraps to 11.
    if (direction < 0) {
        // From the last car of a shared history to its first, then back one.
        for (const auto &[last, first] : {std::pair{2, 1}, {5, 3}, {8, 7}, {10, 9}})
            if (slot == last)
                slot = first;
        return wrap(slot - 1, kShowroomCars);
    }
    // The mirror of the case above: right from slot 3 moves to 5 and then to 6, and slot 11 wraps
    // to 0.
    for (const auto &[first, last] : {std::pair{1, 2}, {3, 5}, {7, 8}, {9, 10}})
        if (slot == first)
            slot = last;
    return wrap(slot + 1, kShowroomCars);
}

// The gallery calls this on every pass, so a name already loaded returns at once. The result
// belongs to this module and stays valid until another name is loaded or Showroom_FreePicture is
// called.
ShapeFile *Showroom_LoadPicture(const char *name) {
    // The pointer is tested too, since a failed load leaves its name behind with a null picture;
    // such a name is tried again.
    if (Showroom_gPicture && std::strcmp(name, Showroom_gPictureName) == 0)
        return Showroom_gPicture;
    // The old picture goes first, so two are not held in memory together.
    Showroom_FreePicture();
    char path[kPathSize];
    std::snprintf(path, sizeof path, "%s%s.qfs", InstallText_Line(kInstallCarPictureFolder), name);
    Showroom_gPicture = loadshapes(path, 0);
    std::snprintf(Showroom_gPictureName, sizeof Showroom_gPictureName, "%s", name);
    // The new picture settles before keys are taken again.
    const uint32_t start = Timer_gTicks.load();
    while (Timer_gTicks.load() - start < kPictureSettleTicks)
        polltasks(0);
    return Showroom_gPicture;
}

// Clears the pointer and the name, so calling it again or with nothing loaded does no harm.
void Showroom_FreePicture() {
    if (Showroom_gPicture)
        freemem(Showroom_gPicture);
    Showroom_gPicture = nullptr;
    Showroom_gPictureName[0] = 0;
}

intptr_t Showroom_CarInfo(FeMenu *menu) {
    int32_t car = startCar();
    int32_t page = 1;
    // Brings labels, background and car picture in line with the current page and car; it captures
    // by reference, so it sees later changes to both.
    const auto refresh = [&] {
        Showroom_SetPage(menu, page, car);
        setBackground(menu, Showroom_SlideTag(car));
        loadCarPicture(car);
    };
    refresh();
    Narration narration;
    narration.arm();
    FeKeyGate keys;
    intptr_t result = kMenuStay;
    // Drawn while the picture pulses in, until the narration's frames are
    // counted, and after each key.
    bool redraw = true;
    while (result == kMenuStay) {
        // Set on each pass, so the item follows the car: it is disabled while the car's movie name
        // is empty.
        if (FeMenuItem *movie = Menu_Item(menu, kInfoMovie))
            movie->flags = uint8_t(Showroom_MovieName(car)[0] ? movie->flags & ~kMenuItemDisabled
                                                              : movie->flags | kMenuItemDisabled);
        // The narration waits for 35 drawn frames, and they are counted in this block. Drawing
        // must therefore go on until then even when the pulse has finished.
        if (redraw || narration.frames < kInfoNarrationFrames) {
            FeScreen_BeginFrame();
            Fe_DrawShape("back", kDrawOpaqueAtPos, 0, 0);
            Fe_DrawShape(kPageShapes[page - 1], kDrawKeyedAtPos, 0, 0);
            redraw = FeScreen_DrawPulse(10, Timer_gTicks.load(), 0, 120) != 0;
            Menu_DrawItems(menu);
            Fe_EndFrame();
            ++narration.frames;
        }
        char clip[4];
        // Rebuilt on each pass, so the clip matches the car, language and units at the moment it
        // starts.
        Showroom_InfoClip(car, Front_gSettings.language, Front_gSettings.units, clip);
        narration.play(clip, kInfoNarrationFrames, kInfoNarrationTicks);

        const int32_t key = keys.next();
        if (key == 0)
            continue;
        redraw = true;
        const int32_t item = menu->selection;
        // On the car and page items Enter steps forward like the right arrow.
        const bool step = key == kKeyLeft || key == kKeyRight || key == kKeyEnter;
        // Handled here rather than by passKey; the car chosen is still stored by leave.
        if (key == kKeyEscape) {
            Sfx_PlayMenu(kEffectLeave, kLoud);
            result = kMenuBack;
        } else if (step && (item == kInfoCar || item == kInfoPage)) {
            const int32_t direction = key == kKeyLeft ? -1 : 1;
            if (item == kInfoCar)
                car = wrap(car + direction, kShowroomCars);
            else
                page = wrap(page - 1 + direction, kShowroomPages) + 1;
            Sfx_PlayMenu(kEffectClick, kLoud);
            refresh();
            narration.arm();
        } else if (key == kKeyEnter && item == kInfoMovie) {
            playMovie(car);
            // The movie player frees every texture when it sets up and cleans up, so the screen's
            // pictures are loaded again. The narration is not armed again.
            refresh();
        } else {
            result = passKey(menu, key);
        }
    }
    return leave(car, result);
}

intptr_t Showroom_CarHistory(FeMenu *menu) {
    int32_t car = startCar();
    const FeSettings &s = Front_gSettings;
    // A language number out of range shows the first picture. It is chosen once, on entry.
    const char *language = kLanguagePictures[Language_IsValid(s.language) ? s.language : 0];
    setBackground(menu, Showroom_HistoryTag(car));
    Narration narration;
    narration.arm();
    FeKeyGate keys;
    intptr_t result = kMenuStay;
    bool redraw = true;
    while (result == kMenuStay) {
        if (redraw)
            drawHistory(menu, car, language);
        // Nothing moves on this page, so it is drawn on entry and after a key.
        redraw = false;
        char clip[4];
        Showroom_HistoryClip(car, clip);
        // No minimum of frames, since this screen does not count them; the delay is in ticks
        // alone.
        narration.play(clip, 0, kHistoryNarrationTicks);

        const int32_t key = keys.next();
        if (key == 0)
            continue;
        redraw = true;
        const bool step = key == kKeyLeft || key == kKeyRight || key == kKeyEnter;
        if (step && menu->selection == kHistoryCar) {
            // Steps by history rather than by car, so Showroom_HistoryStep does the wrapping here.
            car = Showroom_HistoryStep(car, key == kKeyLeft ? -1 : 1);
            Sfx_PlayMenu(kEffectClick, kLoud);
            setBackground(menu, Showroom_HistoryTag(car));
            narration.arm();
        } else {
            result = passKey(menu, key);
        }
    }
    return leave(car, result);
}

intptr_t Showroom_CarPictures(FeMenu *menu) {
    int32_t car = startCar();
    int32_t picture = 0;
    Menu_EnterScreen(menu);
    FeKeyGate keys;
    intptr_t result = kMenuStay;
    while (result == kMenuStay) {
        char name[16];
        Showroom_PictureName(car, picture, name, sizeof name);
        ShapeFile *file = Showroom_LoadPicture(name);
        FeScreen_BeginFrame();
        // A picture that could not be loaded leaves the menu items still drawn, so the screen can
        // be used and left.
        if (file)
            Fe_DrawShapeMode(lookupshape(file, "back"), kDrawOpaqueAtPos, 0, 0);
        Menu_DrawItems(menu);
        Fe_EndFrame();

        const int32_t key = keys.next();
        if (key == 0)
            continue;
        const int32_t item = menu->selection;
        const bool step = key == kKeyLeft || key == kKeyRight || key == kKeyEnter;
        if (step && (item == kPicturesPicture || item == kPicturesCar)) {
            const int32_t direction = key == kKeyLeft ? -1 : 1;
            if (item == kPicturesPicture) {
                picture = wrap(picture + direction, Showroom_PictureCount(car));
            } else {
                car = wrap(car + direction, kShowroomCars);
                // The new car may have fewer pictures: going from slot 2 to slot 3 with picture 7
                // showing starts again at picture 0, as slot 3 ends at 6.
                if (picture >= Showroom_PictureCount(car))
                    picture = 0;
            }
            Sfx_PlayMenu(kEffectClick, kLoud);
        } else {
            result = passKey(menu, key);
        }
    }
    Showroom_FreePicture();
    // The car menus show the car chosen here.
    shownCar() = uint8_t(car);
    Menu_RefreshItems();
    return result;
}
