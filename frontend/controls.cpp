// The front end's control bindings: making and naming them, capturing a
// key, button or axis into a key item, removing duplicates, the analog
// flags, joystick calibration and the two-player key screen.
#include "controls.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "audio/audio.h"
#include "controls_internal.h"
#include "core/core.h"
#include "fefont.h"
#include "fekeys.h"
#include "fescreen.h"
#include "feshape.h"
#include "front.h"
#include "language.h"
#include "mainmenu.h"
#include "menu.h"
#include "mouse.h"
#include "texttable.h"
#include "unbuilt.h"

// Packs each control into one number whose low byte is its kind and whose upper bytes name the
// key, button or axis, and keeps these in the front end's settings. A capture lets go of old
// input, samples the sticks at rest, waits for a key or stick movement, clears clashing slots and
// then stores the result. Calibration supplies the thresholds that analog bindings carry. The key
// screen picks the column that a two-player capture edits, through controlsPlayer. The waiting
// loops block their caller until input arrives.
int32_t Controls_gBackgroundDrawn;

namespace {

constexpr int32_t kSlotSteer = 0;
constexpr int32_t kSlotThrottle = 2;
constexpr int32_t kSlotBrake = 3;
constexpr int32_t kSlots = 10;
constexpr uint8_t kInfoAnalogClear = 0x04;  // bit of the stick's information flags byte
// How far an axis must leave its resting value to be captured, on the scale of readAxis, where raw
// values are divided by 256.
constexpr int32_t kMoveThreshold = 64;
// Ticks after an accepted key during which Controls_KeyScreen ignores further ones.
constexpr int32_t kKeyRepeatTicks = 15;

constexpr int32_t kScanEscape = 0x01;
constexpr int32_t kScanEnter = 0x1C;
constexpr int32_t kScanSpace = 0x39;
constexpr int32_t kScanUp = 0x48;
constexpr int32_t kScanLeft = 0x4B;
constexpr int32_t kScanRight = 0x4D;
constexpr int32_t kScanDown = 0x50;
constexpr int32_t kScanF1 = 0x3B;
constexpr int32_t kScanF10 = 0x44;

constexpr int32_t kTextPrompt = 288;
constexpr int32_t kTextKeyLabel = 288;
constexpr int32_t kTextStick = 289;
constexpr int32_t kTextButton = 290;
constexpr int32_t kTextAxis = 291;
constexpr int32_t kTextTwoPlayerPrompt = 309;
constexpr int32_t kTextUnset = 310;
constexpr int32_t kTextChooseColumn = 311;
// Pixels from the first player's column to the second's.
constexpr int32_t kSecondColumn = 138;

struct KeyNameEntry {
    int32_t scan;
    int32_t text;
};
// Keys that are shown by a text from the table; Controls_KeyName shows other keys by their
// character.
constexpr KeyNameEntry kKeyNames[] = {{14, 304}, {15, 305}, {28, 293}, {57, 292}, {71, 296},
                                      {72, 300}, {73, 298}, {75, 302}, {76, 306}, {77, 303},
                                      {79, 297}, {80, 301}, {81, 299}, {82, 294}, {83, 295}};

FeSettings &settings() { return Front_gSettings; }

// 0 for an Analog binding on a stick whose information says so, else 1.
uint8_t analogFlag(ControlBinding binding) {
    if (Controls_LowByte(binding) != kControlAnalog)
        return 1;
    auto stick = static_cast<InputDeviceId>(binding >> 28);
    const JoystickInfo *info = zqInput_GetJoystickInfo(stick, nullptr, nullptr);
    return info && !(info->kind & kInfoAnalogClear) ? 0 : 1;
}

// An analog binding holds, from the low byte up: kind, full threshold, start threshold, then four
// bits of axis and four of stick. Start is where the movement begins to count and full is its far
// end, so start above full means movement towards lower values.
uint32_t fullOf(ControlBinding b) { return (b >> 8) & 0xFF; }
uint32_t startOf(ControlBinding b) { return (b >> 16) & 0xFF; }
uint32_t axisOf(ControlBinding b) { return (b >> 24) & 0x0F; }
uint32_t stickOf(ControlBinding b) { return b >> 28; }

ControlBinding analogBinding(int32_t stick, int32_t axis, int32_t start, int32_t full) {
    // Clamping keeps a threshold from spilling into the neighbouring fields. Stick 1, axis 2,
    // start 20 and full 236 give 0x1214EC00 plus the kind.
    const auto byte = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return kBindingAnalog | byte(full) << 8 | byte(start) << 16 | static_cast<uint32_t>(axis & 0x0F) << 24 |
           static_cast<uint32_t>(stick & 0x0F) << 28;
}

// The slots of the binding set the duplicates are looked for in.
int32_t bindingSet(ControlBinding **out) {
    FeSettings &s = settings();
    if (s.gameMode == 1) {
        for (int32_t slot = 0; slot < kSlots; ++slot)
            for (int32_t column = 0; column < 2; ++column)
                out[slot * 2 + column] = &s.splitBindings[slot][column];
        return kSlots * 2;
    }
    for (int32_t slot = 0; slot < kSlots; ++slot)
        out[slot] = &s.soloBindings[slot];
    return kSlots;
}

// Tells whether two bindings of one axis overlap. The halves of a centred stick, say 115 to 0 and
// 140 to 255, share no value and may both stay; 20 to 236 and 236 to 20 do share and count as the
// same control.
bool sharesThreshold(ControlBinding a, ControlBinding b) {
    return startOf(a) == startOf(b) || startOf(a) == fullOf(b) || fullOf(a) == startOf(b) || fullOf(a) == fullOf(b);
}

// When axes is given it is written in either case, with 0 for an absent stick, so callers can test
// its bits without a further check.
bool present(int32_t stick, uint32_t *axes = nullptr) {
    uint32_t buttons = 0, axisMask = 0;
    const bool there = zqInput_GetJoystickInfo(static_cast<InputDeviceId>(stick), &buttons, &axisMask) != nullptr;
    if (axes)
        *axes = there ? axisMask : 0;
    return there;
}

int32_t readAxis(int32_t stick, int32_t axis) { return std::max(0, Controls_ReadAxis(stick, axis) / 256); }

// Blocks until no present stick has a button down, keeping the audio serviced meanwhile. Without
// it a button still held would be captured at once as the next binding.
void waitButtonsReleased() {
    for (;;) {
        bool held = false;
        for (int32_t stick = 0; stick < kCalSticks; ++stick)
            held = held || (present(stick) && Controls_ReadButtons(stick) != 0);
        if (!held)
            return;
        Feaudio_Service();
    }
}

// The binding slot an item edits: its column 1 while the two-player
// menu shows the right column.
ControlBinding *slotOf(const FeMenuItem *item) {
    auto *slot = reinterpret_cast<ControlBinding *>(item->edited);
    if (item->action == kActionKeyTwo && settings().controlsPlayer == 1)
        ++slot;
    return slot;
}

// The accept items are enabled when each slot, in both columns for two players, has a binding.
// This has to be worked out again after a capture, since removing a duplicate may have emptied
// another slot.
void enableAccept(FeMenu *menu, bool twoPlayers) {
    bool all = true;
    FeSettings &s = settings();
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        all = all && (twoPlayers ? s.splitBindings[slot][0] && s.splitBindings[slot][1] : s.soloBindings[slot] != 0);
    }
    for (int32_t i = 0; FeMenuItem *it = Menu_Item(menu, i); ++i)
        if (it->flags & kMenuItemAccept)
            it->flags = all ? it->flags & ~kMenuItemDisabled : it->flags | kMenuItemDisabled;
}

void showPrompt(bool twoPlayers) {
    if (!FeScreen_gOpen)
        return;
    if (twoPlayers) {
        const char *text = Text_Get(kTextTwoPlayerPrompt);
        Fe_SelectFont(Text_GetFont(kTextTwoPlayerPrompt));
        // Measured after the font is selected; a text 100 wide is drawn from 360, centred on 410.
        const int32_t width = text ? textwidth(text) : 0;
        Fe_DrawText(text, 410 - width / 2, Text_GetY(kTextTwoPlayerPrompt), Text_GetFont(kTextTwoPlayerPrompt),
                    kJustifyLeftShadow, Text_GetHighlight(kTextTwoPlayerPrompt));
    } else {
        Fe_DrawItemText(kTextPrompt, Text_GetX(kTextPrompt), Text_GetY(kTextPrompt), 1);
    }
    Fe_EndFrame();
}

// One binding's label and number or name at x.
void drawOne(ControlBinding b, int32_t x, int32_t y, int32_t font, int32_t colour) {
    const bool wide = font == 18;
    int32_t gap = wide ? 10 : 6;
    int32_t offset = wide ? 80 : 66;
    // The Swedish labels get a wider offset and a narrower gap: 80 becomes 88 and 10 becomes 8.
    if (settings().language == kLanguageSwedish) {
        offset = static_cast<int32_t>(std::lround(offset * 1.1));
        gap = static_cast<int32_t>(std::lround(gap * 0.8));
    }
    const auto labelled = [&](int32_t text, int32_t lx, const char *value) {
        const char *label = Text_Get(text);
        Fe_DrawText(label, lx, y, font, kJustifyLeft, colour);
        if (!value)
            return;
        // textwidth needs the right font selected, or the value would not sit directly after its
        // label.
        Fe_SelectFont(font);
        Fe_DrawText(value, lx + (label ? textwidth(label) : 0) + gap, y, font, kJustifyLeft, colour);
    };
    char first[16], second[16];
    switch (Controls_LowByte(b)) {
    case kBindingAnalog:
        // Sticks are counted from 0 in the binding and from 1 on the screen; the axis number is
        // shown as stored.
        std::snprintf(first, sizeof first, "%d", int32_t(stickOf(b)) + 1);
        std::snprintf(second, sizeof second, "%d", int32_t(axisOf(b)));
        labelled(kTextStick, x, first);
        labelled(kTextAxis, x + offset, second);
        break;
    case kBindingButton:
        std::snprintf(first, sizeof first, "%d", int32_t(b >> 24) + 1);
        // Button 0 is shown as A, button 2 as C. The stick of a button binding starts at bit 24,
        // not at bit 28 as for an axis.
        std::snprintf(second, sizeof second, "%c", char(65 + ((b >> 8) & 0xFF)));
        labelled(kTextStick, x, first);
        labelled(kTextButton, x + offset, second);
        break;
    case kBindingKeyboard:
        labelled(kTextKeyLabel, x, nullptr);
        Fe_DrawText(Controls_KeyName(b, first), x + offset, y, font, kJustifyLeft, colour);
        break;
    // An empty slot is 0 and ends up here, as does a kind not listed above.
    default: labelled(kTextUnset, x, nullptr); break;
    }
}

}  // namespace

ControlBinding Controls_MakeBinding(int32_t kind, int32_t value) {
    // The kind is sign-extended before it is added, so a negative one borrows from the value:
    // value 5 with kind 2 gives 0x502, with kind -1 it gives 0x4FF.
    return static_cast<ControlBinding>(value) * 256 + static_cast<ControlBinding>(static_cast<int8_t>(kind));
}

uint32_t Controls_LowByte(ControlBinding binding) { return binding & 0xFF; }

// The flags are a snapshot of the bindings and the stick information, so they have to be refreshed
// after either changes. They are first set to 1, which is what the second player's flags keep
// outside game mode 1.
void Controls_RefreshAnalogFlags() {
    FeSettings &s = Front_gSettings;
    s.p1AnalogSteer = s.p1AnalogGas = s.p1AnalogBrake = 1;
    s.p2AnalogSteer = s.p2AnalogGas = s.p2AnalogBrake = 1;
    if (s.gameMode == 1) {
        s.p1AnalogSteer = analogFlag(s.splitBindings[kSlotSteer][0]);
        s.p1AnalogGas = analogFlag(s.splitBindings[kSlotThrottle][0]);
        s.p1AnalogBrake = analogFlag(s.splitBindings[kSlotBrake][0]);
        s.p2AnalogSteer = analogFlag(s.splitBindings[kSlotSteer][1]);
        s.p2AnalogGas = analogFlag(s.splitBindings[kSlotThrottle][1]);
        s.p2AnalogBrake = analogFlag(s.splitBindings[kSlotBrake][1]);
        return;
    }
    s.p1AnalogSteer = analogFlag(s.soloBindings[kSlotSteer]);
    s.p1AnalogGas = analogFlag(s.soloBindings[kSlotThrottle]);
    s.p1AnalogBrake = analogFlag(s.soloBindings[kSlotBrake]);
}

// Clears each slot of the current set that clashes with the binding. A new binding must be stored
// after this call, or it would find and clear itself.
void Controls_RemoveDuplicate(ControlBinding binding) {
    if (binding == 0)
        return;
    ControlBinding *slots[kSlots * 2];
    const int32_t count = bindingSet(slots);
    const uint32_t kind = Controls_LowByte(binding);
    for (int32_t i = 0; i < count; ++i) {
        ControlBinding &b = *slots[i];
        if (kind == kControlKey) {
            // The top byte, a key's character, is left out, so that one key giving two different
            // characters still counts as the same key.
            if ((b & 0xFFFFFF) == (binding & 0xFFFFFF))
                b = 0;
            continue;
        }
        // Analog bindings need not be equal to clash: the same stick and axis with one threshold
        // in common is enough.
        const bool sameAxis = kind == kBindingAnalog && Controls_LowByte(b) == kBindingAnalog &&
                              stickOf(b) == stickOf(binding) && axisOf(b) == axisOf(binding) &&
                              sharesThreshold(b, binding);
        if (b == binding || sameAxis)
            b = 0;
    }
}

// out needs room for two chars and is written just when the key is not in the table, so callers
// must use the returned pointer.
const char *Controls_KeyName(ControlBinding binding, char *out) {
    const int32_t scan = static_cast<int32_t>((binding >> 8) & 0xFF);
    for (const KeyNameEntry &e : kKeyNames)
        if (e.scan == scan)
            return Text_Get(e.text);
    std::snprintf(out, 2, "%c", std::toupper(static_cast<unsigned char>(binding >> 24)));
    return out;
}

ControlBinding Controls_KeyBinding(uint32_t entry) {
    const uint32_t code = entry & 0xFFFF;
    const uint32_t scan = (entry >> 16) & 0xFF;
    // Enter, Escape, F1 to F10 and entries without a code cannot be bound; 0 tells the capture
    // loop to go on waiting.
    if (code == 0 || code == kKeyEnter || code == kKeyEscape || (scan >= kScanF1 && scan <= kScanF10))
        return 0;
    // Upper case makes a and A the same binding: a with scan code 0x1E gives 0x41001E00 plus the
    // kind.
    const auto character = static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(code & 0xFF)));
    return character << 24 | scan << 8 | kBindingKeyboard;
}

// rest must hold the axis values from before the user was asked to move. Sticks are tried in
// order, buttons before axes, and the first match wins; 0 means nothing happened yet.
ControlBinding Controls_PollJoystickBinding(const int32_t rest[kCalSticks][kCalAxes]) {
    const FeSettings &s = settings();
    for (int32_t stick = 0; stick < kCalSticks; ++stick) {
        uint32_t axes = 0;
        if (!present(stick, &axes))
            continue;
        const uint32_t buttons = Controls_ReadButtons(stick);
        for (int32_t j = 0; j < 32; ++j) {
            if (buttons & (1u << j)) {
                // Waits here so that the same press does not also act on the menu after the
                // capture.
                waitButtonsReleased();
                return static_cast<uint32_t>(stick) << 24 | static_cast<uint32_t>(j) << 8 | kBindingButton;
            }
        }
        for (int32_t axis = 0; axis < kCalAxes; ++axis) {
            if (!(axes & (1u << axis)))
                continue;
            const int32_t v = readAxis(stick, axis), r = rest[stick][axis];
            // An axis resting at 193 or above, such as a released pedal, has its whole travel
            // below it and gets fixed thresholds of 236 to 20. Other axes use their calibrated
            // lower half: from a rest of 128, a reading of 63 is enough to be taken.
            if (v < r - kMoveThreshold)
                return r >= 193 ? analogBinding(stick, axis, 236, 20)
                                : analogBinding(stick, axis, s.calMid1[stick][axis], s.calLow[stick][axis]);
            // The mirror case: an axis resting below 64 gets 20 to 236, and other axes their
            // calibrated upper half.
            if (v > r + kMoveThreshold)
                return r < 64 ? analogBinding(stick, axis, 20, 236)
                              : analogBinding(stick, axis, s.calMid2[stick][axis], s.calHigh[stick][axis]);
        }
    }
    return 0;
}

// Runs until a binding is made or Escape is pressed. An item without an edited slot is ignored.
void Controls_CaptureBinding(FeMenu *menu, const FeMenuItem *item) {
    if (!item || !item->edited)
        return;
    const bool twoPlayers = item->action == kActionKeyTwo;
    ControlBinding *slot = slotOf(item);
    // Kept so that Escape can put it back; other slots are not touched before a new binding has
    // been made.
    const ControlBinding old = *slot;
    *slot = 0;
    waitButtonsReleased();
    // Sampled once the buttons are up; movement during the capture is measured against these
    // values.
    int32_t rest[kCalSticks][kCalAxes] = {};
    for (int32_t stick = 0; stick < kCalSticks; ++stick)
        if (present(stick))
            for (int32_t axis = 0; axis < kCalAxes; ++axis)
                rest[stick][axis] = readAxis(stick, axis);
    // The Enter key or click that opened the item has to end first, and the queue is emptied after
    // it, so that neither is taken as the user's answer.
    while (keydown(kScanEnter) || Mouse_TakeClick())
        Feaudio_Service();
    flushkeys();
    showPrompt(twoPlayers);
    ControlBinding made = 0;
    while (made == 0) {
        Feaudio_Service();
        // Reads one queued key per pass. A key that cannot be bound leaves made at 0, so the
        // sticks are still polled in the same pass.
        if (const uint32_t entry = keyqueueget()) {
            if ((entry & 0xFFFF) == kKeyEscape) {
                *slot = old;
                return;
            }
            made = Controls_KeyBinding(entry);
        } else {
            ++Fe_gIdleKeyReads;
        }
        if (made == 0)
            made = Controls_PollJoystickBinding(rest);
    }
    Sfx_PlayMenu(0, 127);
    // The edited slot is still 0 here, so clearing duplicates cannot touch the new binding, which
    // is stored just afterwards.
    Controls_RemoveDuplicate(made);
    *slot = made;
    enableAccept(menu, twoPlayers);
}

void Controls_DrawBinding(const FeMenuItem *item, int32_t x, int32_t highlighted) {
    if (!item || !item->edited)
        return;
    const auto *slots = reinterpret_cast<const ControlBinding *>(item->edited);
    const int32_t font = Text_GetFont(item->label), y = Text_GetY(item->label);
    // A two-player item's edited pointer leads to a pair of bindings, one per column; the
    // highlight goes to the column that controlsPlayer selects.
    const int32_t columns = item->action == kActionKeyTwo ? 2 : 1;
    for (int32_t column = 0; column < columns; ++column) {
        const bool lit = highlighted && (columns == 1 || column == settings().controlsPlayer);
        const int32_t colour = lit ? Text_GetHighlight(item->label) : Text_GetColour(item->label);
        drawOne(slots[column], x + column * kSecondColumn, y, font, colour);
    }
}

// Reports input without consuming clicks: the count is read and left as it is. Until the
// background has been drawn the answer is 0.
int32_t Controls_AnyInput() {
    if (!Controls_gBackgroundDrawn)
        return 0;
    if (Fe_JoystickKeys())
        return 1;
    for (int32_t scan : {kScanEscape, kScanSpace, kScanEnter, kScanUp, kScanDown, kScanLeft, kScanRight})
        if (keydown(scan))
            return 1;
    return Mouse_gClicks > 0 ? 1 : 0;
}

void Controls_StoreCalibration(const int32_t lowest[kCalSticks][kCalAxes], const int32_t highest[kCalSticks][kCalAxes],
                               const int32_t rest[kCalSticks][kCalAxes]) {
    FeSettings &s = settings();
    for (int32_t stick = 0; stick < kCalSticks; ++stick)
        for (int32_t axis = 0; axis < kCalAxes; ++axis) {
            // An axis never read keeps its calibration.
            if (lowest[stick][axis] > highest[stick][axis])
                continue;
            const int32_t r = rest[stick][axis];
            // The thresholds sit a tenth of the way from rest to each extreme and leave a dead
            // zone between them: rest 128 with extremes 8 and 248 gives 116 and 140.
            s.calMid1[stick][axis] = int16_t(std::clamp((9 * r + lowest[stick][axis]) / 10, 0, 255));
            s.calMid2[stick][axis] = int16_t(std::clamp((9 * r + highest[stick][axis]) / 10, 0, 255));
            s.calLow[stick][axis] = int16_t(std::clamp(lowest[stick][axis], 0, 255));
            s.calHigh[stick][axis] = int16_t(std::clamp(highest[stick][axis], 0, 255));
        }
    for (ControlBinding &b : s.soloBindings) {
        if (Controls_LowByte(b) != kBindingAnalog)
            continue;
        const int32_t stick = int32_t(stickOf(b)), axis = int32_t(axisOf(b));
        // Both fields are four bits wide and can hold up to 15, so they are checked before they
        // index the calibration arrays.
        if (stick >= kCalSticks || axis >= kCalAxes)
            continue;
        // The order of the old thresholds tells the direction, which is kept while the values are
        // replaced. Bindings captured with the fixed 20 and 236 are rewritten as well.
        b = startOf(b) >= fullOf(b) ? analogBinding(stick, axis, s.calMid1[stick][axis], s.calLow[stick][axis])
                                    : analogBinding(stick, axis, s.calMid2[stick][axis], s.calHigh[stick][axis]);
    }
}

intptr_t Controls_Calibrate(FeMenu *menu) {
    Menu_EnterScreen(menu);
    Mouse_SetPos(320, 200);
    flushkeys();
    int32_t lowest[kCalSticks][kCalAxes], highest[kCalSticks][kCalAxes], rest[kCalSticks][kCalAxes] = {};
    uint32_t axes[kCalSticks] = {};
    for (int32_t stick = 0; stick < kCalSticks; ++stick) {
        present(stick, &axes[stick]);
        for (int32_t axis = 0; axis < kCalAxes; ++axis) {
            // Starting with lowest above highest marks an axis as unread;
            // Controls_StoreCalibration skips such an axis, and the first reading sets both
            // limits.
            lowest[stick][axis] = 255;
            highest[stick][axis] = 0;
        }
    }
    for (;;) {
        FeScreen_BeginFrame();
        Fe_DrawShape(menu->panel, kDrawOpaqueAtPos, 0, 0);
        Menu_DrawItems(menu);
        for (int32_t stick = 0; stick < kCalSticks; ++stick)
            for (int32_t axis = 0; axis < kCalAxes; ++axis) {
                // The mask was taken before the loop, so a stick connected while the screen is
                // open is not read.
                if (!(axes[stick] & (1u << axis)))
                    continue;
                const int32_t v = readAxis(stick, axis);
                // The last reading before leaving becomes the resting value, so the stick has to
                // be let go before the key is pressed.
                rest[stick][axis] = v;
                lowest[stick][axis] = std::min(lowest[stick][axis], v);
                highest[stick][axis] = std::min(std::max(highest[stick][axis], v), 256);
                if (stick == 0) {
                    // Only the first stick is drawn, one row of 45 pixels per axis: axis 2 is at
                    // 330, with its marker moving right as the reading grows.
                    const int32_t y = 240 + 45 * axis;
                    Fe_DrawShape("cali", kDrawAlphaAt, 192, y);
                    Fe_DrawShape("ctab", kDrawAlphaAt, 188 + v, y);
                }
            }
        Fe_EndFrame();
        const int32_t key = Fe_ReadKey();
        // Both keys leave the loop, and in either case the readings are stored.
        if (key == kKeyEnter || key == kKeyEscape)
            break;
    }
    Controls_StoreCalibration(lowest, highest, rest);
    return kMenuBack;
}

intptr_t Controls_KeyScreen(FeMenu *menu) {
    FeSettings &s = settings();
    Menu_EnterScreen(menu);
    uint32_t count = 0, deadline = 0;
    int32_t lastX = Mouse_gX, lastY = Mouse_gY;
    bool redraw = true;
    for (;;) {
        // Adds up the ticks since the last pass, as the clock for the key delay.
        count += elapsedticks();
        if (Mainmenu_AnimateBackground(menu, 0) || redraw) {
            Menu_BeginScreenFrame(menu);
            Fe_DrawItemText(kTextChooseColumn, s.language == kLanguageFrench ? 300 : 363, 77, 0);
            Fe_EndFrame();
            redraw = false;
        }
        Mouse_Update();
        if (Mouse_HitTest(menu))
            redraw = true;
        // The pointer picks the column only when it moves, so that the
        // arrow keys' choice holds while it rests.
        const bool moved = Mouse_gX != lastX || Mouse_gY != lastY;
        lastX = Mouse_gX;
        lastY = Mouse_gY;
        // The rectangle covers x from 505 to the right edge of a 640-wide screen, the second
        // player's column.
        const int32_t column = Mouse_InRect(505, 0, 135, 480) ? 1 : 0;
        if (moved && column != s.controlsPlayer) {
            s.controlsPlayer = uint8_t(column);
            Sfx_PlayMenu(1, 45);
            redraw = true;
        }
        const int32_t key = Fe_ReadKey();
        // The key has already been read at this point, so one that comes too early is dropped and
        // not kept for later.
        if (key == 0 || count < deadline)
            continue;
        deadline = count + kKeyRepeatTicks;
        redraw = true;
        // On the ten binding rows left and right switch the column; on other rows they go to
        // Menu_HandleKey like the remaining keys.
        if (menu->selection >= 0 && menu->selection < kSlots && (key == kKeyLeft || key == kKeyRight)) {
            Sfx_PlayMenu(0, 127);
            s.controlsPlayer ^= 1;
            Mouse_PointAtItem(menu);
            // Placing the pointer on the item may have moved it. Taking over the new position
            // keeps the next pass from seeing this as the user's movement and choosing the column
            // again.
            lastX = Mouse_gX;
            lastY = Mouse_gY;
            continue;
        }
        // A result of 0 keeps the screen open; anything else ends it and goes back to the caller.
        if (const intptr_t result = Menu_HandleKey(menu, key))
            return result;
    }
}
