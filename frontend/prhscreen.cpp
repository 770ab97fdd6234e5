// The race-history screen and its graph.
#include "prhscreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/audio.h"
#include "core/core.h"
#include "display/display.h"
#include "fefont.h"
#include "fekeys.h"
#include "fescreen.h"
#include "feshape.h"
#include "front.h"
#include "language.h"
#include "menu.h"
#include "mouse.h"
#include "prhstat.h"
#include "stattool.h"
#include "texttable.h"
#include "trkstat.h"

namespace {

// Draws a car's last ten races as a line graph and lets the player step through track, lap count,
// car and plotted value. Prhstat_Screen keeps those four choices in locals, loads the ten entries
// into one block and redraws the frame on each pass of its loop; a step changes a choice and
// reloads the block before the next frame. Prhstat_DrawGraph takes one value from each entry, gets
// the axis limits from Prhstat_GraphRange and places the values linearly between them. The choices
// start from the front end's settings but are not written back to them here.
constexpr int32_t kLoud = 127;
constexpr int32_t kEffectClick = 0;
constexpr int32_t kEntries = 10;
constexpr int32_t kKinds = 4;
constexpr int32_t kKindCounter = 0, kKindBestLap = 1, kKindSpeed = 3;
// Lap and race times are in ticks, 64 to the second, so the time axes are rounded to whole
// seconds.
constexpr int32_t kSecond = 64;
// Divisors that turn 16.16 metres per second into display units: 65536 / 3.6 = 18204 for one km/h
// and 65536 * 0.44704 = 29297 for one mph.
constexpr int32_t kKmh = 18204, kMph = 29297;

constexpr int32_t kTextLaps = 696;
constexpr int32_t kTextReverse = 13;
// The first of four consecutive texts, as is kTextUnits: the kind is added to it, so kind 3 has
// title 199 and unit text 203.
constexpr int32_t kTextKindTitles = 196;
constexpr int32_t kTextUnits = 200;
constexpr int32_t kTextHeading = 204;
constexpr int32_t kTextLatest = 205, kTextOldest = 206;

// Positions in the menu. They must stay consecutive, because the screen tests for a steppable item
// with a range from kItemTrack to kItemKind.
constexpr int32_t kItemTrack = 0, kItemLaps = 1, kItemCar = 2, kItemKind = 3;

// The graph's frame.
constexpr int32_t kLeft = 243, kRight = 627, kBottom = 432, kTop = 143;
constexpr uint32_t kGrey = 0xAAAAAA, kYellow = 0xFFFF50;

FeSettings &settings() { return Front_gSettings; }

int32_t valueOf(const PrhEntry &e, int32_t kind) {
    switch (kind) {
    case kKindCounter: return e.counter;
    case kKindBestLap: return e.bestLap;
    case 2: return e.raceTime;
    default: return e.topSpeed;
    }
}

// Integer division truncates toward zero, which would move a negative low limit inward; floor and
// ceil move both limits outward whatever the sign.
int32_t floorDiv(int32_t a, int32_t b) { return int32_t(std::floor(double(a) / b)); }
int32_t ceilDiv(int32_t a, int32_t b) { return int32_t(std::ceil(double(a) / b)); }

// Times and speeds: whole steps outward, then a span the axis reads well.
void roundBySteps(int32_t step, int32_t *low, int32_t *high) {
    *low = floorDiv(*low, step) * step;
    *high = ceilDiv(*high, step) * step;
    // Worked in seconds, 4000 to 4300 ticks first becomes 3968 to 4352, a span of 6 steps, and the
    // top then rises to 3968 + 10 * 64 = 4608. Spans of 1 and 2 stay as they are. From 11 up the
    // span goes to the next ten above it: 23 becomes 30, and so does an exact 20.
    const int32_t span = (*high - *low) / step;
    if (span == 0)
        *high += step;
    else if (span >= 3 && span <= 5)
        *high = *low + 5 * step;
    else if (span >= 6 && span <= 10)
        *high = *low + 10 * step;
    else if (span >= 11)
        *high = *low + (int32_t(std::floor(span * 0.1)) + 1) * 10 * step;
}

int32_t speedUnit() { return settings().units == 1 ? kKmh : kMph; }

void rangeLabel(int32_t kind, int32_t value, char *out, size_t size) {
    if (kind == kKindCounter)
        std::snprintf(out, size, "%d", int(value));
    else if (kind == kKindSpeed)
        std::snprintf(out, size, "%5.0f", double(value) / speedUnit());
    else
        Stattool_FormatTime(value, out);
}

void drawGrid() {
    const uint32_t grey = rgbtopixel(kGrey);
    for (int32_t j = 1; j <= 10; ++j) {
        const auto y = int32_t((0.9 - 0.06 * j) * 480.0);
        drawline(kLeft, y, kRight, y, grey);
    }
    // The columns are 640 / 15 = 42.67 pixels apart, the same as the 384 / 9 between two plotted
    // races, so each race falls on a column or on the left axis.
    for (int32_t j = 1; j <= 9; ++j) {
        const auto x = int32_t((0.38 + j / 15.0) * 640.0);
        drawline(x, kBottom, x, kTop, grey);
    }
    const uint32_t yellow = rgbtopixel(kYellow);
    fillrect(241, 143, 5, 294, yellow);
    fillrect(243, 432, 384, 5, yellow);
}

void drawKindTitle(int32_t kind) {
    const char *title = Text_Get(kTextKindTitles + kind);
    const int32_t language = settings().language;
    // These titles are drawn in two pieces, at x 198 and 224, cut at their first blank. A title
    // without a blank is drawn whole even in these languages.
    const bool split = (kind == 1 && (language == kLanguageGerman || language == kLanguageFrench)) ||
                       (kind == 0 && language == kLanguageItalian);
    const char *blank = split ? std::strchr(title, ' ') : nullptr;
    if (!blank) {
        Fe_DrawSpacedText(title, 224, 167, 16, kJustifyLeftShadow, 4);
        return;
    }
    char first[64] = {};
    std::snprintf(first, sizeof first, "%.*s", int(blank - title), title);
    Fe_DrawSpacedText(first, 198, 167, 16, kJustifyLeftShadow, 4);
    Fe_DrawSpacedText(blank + 1, 224, 167, 16, kJustifyLeftShadow, 4);
}

void drawTitle(int32_t laps, int32_t car) {
    char title[128];
    // Swedish puts the word before the number; the other languages put the number first.
    const bool swedish = settings().language == kLanguageSwedish;
    const char *lapsText = Text_Get(kTextLaps);
    if (settings().reverseTrack == 1) {
        if (swedish)
            std::snprintf(title, sizeof title, "%s %d (%s)", lapsText, int(laps), Text_Get(kTextReverse));
        else
            std::snprintf(title, sizeof title, "%d %s (%s)", int(laps), lapsText, Text_Get(kTextReverse));
    } else if (swedish) {
        std::snprintf(title, sizeof title, "%s %d", lapsText, int(laps));
    } else {
        std::snprintf(title, sizeof title, "%d %s", int(laps), lapsText);
    }
    Fe_DrawText(title, 243, 60, 18, kJustifyLeftShadow, 4);
    Fe_DrawText(Stattool_RecordCarName(car), 627, 60, 18, kJustifyRightShadow, 2);
}

int32_t stepWithin(int32_t value, int32_t direction, int32_t count) {
    // Wraps at both ends. The remainder keeps the sign in C++, so count is added before the second
    // one: from 0 back by one of 4 gives (-1 + 4) % 4 = 3.
    return ((std::clamp(value, 0, count - 1) + direction) % count + count) % count;
}

// At most 12 + 3 = 15 cars, which is kPrhCars, so a stepped car stays within the cars that a
// history file holds.
int32_t carCount() { return 12 + std::min<int32_t>(settings().bonusCars, 3); }

}  // namespace

void Prhstat_GraphRange(int32_t kind, const int32_t *values, int32_t n, int32_t *low, int32_t *high) {
    *low = *high = 0;
    if (n <= 0)
        return;
    int32_t order[kEntries];
    // Caps n to the size of the index array; values past the tenth are ignored.
    n = std::min(n, kEntries);
    Stattool_nCreateIndex(n, values, order);
    *low = values[order[0]];
    *high = values[order[n - 1]];
    if (kind == kKindCounter) {
        // Widens the difference to 5, 10 or 20 where it falls just short: counts from 3 to 10
        // differ by 7, so the axis runs from 3 to 13. Differences of 1, 2, 5, 10 and from 20 up
        // are kept, and 0 becomes 1 so that Prhstat_DrawGraph has no zero to divide by.
        const int32_t d = *high - *low;
        if (d == 0)
            *high += 1;
        else if (d == 3 || d == 4)
            *high = *low + 5;
        else if (d >= 6 && d <= 9)
            *high = *low + 10;
        else if (d >= 11 && d <= 19)
            *high = *low + 20;
        return;
    }
    roundBySteps(kind == kKindSpeed ? speedUnit() : kSecond, low, high);
}

int32_t Prhstat_DrawGraph(FeMenu *, const PrhEntry *entries, int32_t kind) {
    kind = std::clamp(kind, 0, kKinds - 1);
    drawGrid();
    drawKindTitle(kind);
    Fe_DrawText(Text_Get(kTextOldest), 243, 441, 18, kJustifyLeftShadow, 4);
    Fe_DrawText(Text_Get(kTextLatest), 627, 441, 18, kJustifyRightShadow, 4);
    Fe_DrawText(Text_Get(kTextUnits + kind), 243, Text_GetY(kTextHeading) + 25, 18, kJustifyLeftShadow, 5);
    // Entries are packed with the most recent first, so the first one with a zero best lap ends
    // the history, whichever kind is plotted.
    int32_t n = 0;
    while (n < kEntries && entries[n].bestLap != 0)
        ++n;
    if (n == 0)
        return 0;
    int32_t values[kEntries];
    for (int32_t i = 0; i < n; ++i)
        values[i] = valueOf(entries[i], kind);
    int32_t low = 0, high = 0;
    Prhstat_GraphRange(kind, values, n, &low, &high);
    char label[32];
    rangeLabel(kind, low, label, sizeof label);
    Fe_DrawText(label, 236, 432, 18, kJustifyRight, 4);
    rangeLabel(kind, high, label, sizeof label);
    Fe_DrawText(label, 236, 134, 18, kJustifyRight, 4);
    const uint32_t yellow = rgbtopixel(kYellow);
    int32_t lastX = 0, lastY = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Entry 0 is the latest race and goes furthest right, while the oldest sits on the left
        // axis. Ten races reach x 627; with three, the latest is at 2 * 42.67 + 243.2, which is
        // 328.
        const auto x = int32_t((n - 1 - i) * 384 * (1.0 / 9) + 243.2);
        // The low limit maps to y 432 and the high one to 144, with a value halfway at 288. The
        // division relies on high being above low, which Prhstat_GraphRange ensures.
        const auto y = int32_t(std::floor(432.0 - 288.0 * (double(values[i]) - low) / (double(high) - low)));
        if (i > 0)
            drawline(lastX, lastY, x, y, yellow);
        lastX = x;
        lastY = y;
    }
    // A second pass, so that the dots lie over all line segments. Its x and y must match those of
    // the first pass.
    for (int32_t i = 0; i < n; ++i) {
        const auto x = int32_t((n - 1 - i) * 384 * (1.0 / 9) + 243.2);
        const auto y = int32_t(std::floor(432.0 - 288.0 * (double(values[i]) - low) / (double(high) - low)));
        Fe_DrawShape("dot ", kDrawOpaqueAt, x - 3, y - 3);
    }
    return 1;
}

intptr_t Prhstat_Screen(FeMenu *menu) {
    Menu_EnterScreen(menu);
    FeSettings &s = settings();
    // A car beyond those offered falls back to car 0, and a lap count other than 2 or 8 becomes 4.
    int32_t car = s.p1Car < carCount() ? s.p1Car : 0;
    int32_t slot = std::clamp<int32_t>(s.trackSlot, 0, Trkstat_TrackCount() - 1);
    int32_t laps = s.lapCount == 2 || s.lapCount == 8 ? s.lapCount : 4;
    int32_t kind = 0;
    auto *entries = static_cast<PrhEntry *>(allocmem("prhdata", kEntries * int32_t(sizeof(PrhEntry)), 0));
    if (!entries)
        return kMenuBack;
    // The result can be ignored: Prhstat_LoadCar empties the ten entries first, so a failed load
    // shows a graph without races.
    const auto load = [&] { Prhstat_LoadCar(entries, slot, car, laps, s.reverseTrack == 1 ? 1 : 0); };
    load();
    FeKeyGate keys;
    intptr_t result = kMenuStay;
    while (result == kMenuStay) {
        FeScreen_BeginIfOpen();
        Fe_DrawShape(menu->panel, kDrawOpaqueAtPos, 0, 0);
        Fe_DrawItemText(kTextHeading, Text_GetX(kTextHeading), Text_GetY(kTextHeading), 0);
        drawTitle(laps, car);
        Prhstat_DrawGraph(menu, entries, kind);
        Menu_DrawItems(menu);
        Fe_EndFrame();
        Feaudio_Service();
        const int32_t key = keys.afterPointer(menu);
        if (key == 0)
            continue;
        // Enter steps forward, as Right does. On these four items it therefore does not reach
        // Menu_HandleKey, whose result is what ends the loop.
        const bool step = key == kKeyLeft || key == kKeyRight || key == kKeyEnter;
        const int32_t direction = key == kKeyLeft ? -1 : 1;
        const int32_t selected = menu->selection;
        if (step && selected >= kItemTrack && selected <= kItemKind) {
            if (selected == kItemTrack)
                slot = Trkstat_StepTrack(slot, direction);
            else if (selected == kItemLaps)
                laps = Trkstat_StepLaps(laps, direction);
            else if (selected == kItemCar)
                car = stepWithin(car, direction, carCount());
            else
                kind = stepWithin(kind, direction, kKinds);
            Sfx_PlayMenu(kEffectClick, kLoud);
            Feaudio_Service();
            load();
        } else {
            result = Menu_HandleKey(menu, key);
        }
    }
    // The loop has no other exit than its condition, so the block is freed on every way out once
    // it has been allocated.
    freemem(entries);
    return result;
}
