// The front end's modal boxes.
#include "dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/audio.h"
#include "core/core.h"
#include "fefont.h"
#include "fekeys.h"
#include "fescreen.h"
#include "feshape.h"
#include "front.h"
#include "language.h"
#include "menu.h"
#include "mouse.h"
#include "texttable.h"

// Draws modal boxes into the canvas and, for those that wait, runs the loop inside the call until
// it is answered or times out. Apart from the picker, they copy the canvas with saveScreen, draw
// through Dialog_DrawPanel and end in closeScreen, which puts the copy back. Both text boxes share
// runEntry and EntryText. The wait box is split over two calls, and the bitmap returned by the
// first must reach the second to be restored and freed. The picker keeps only the strip of canvas
// beneath its panel. Several boxes turn FeScreen_gPointerOn off and leave it at 1.
int32_t Dialog_gTimeout = kDialogTimeout;
uint32_t Dialog_gWaitStart;
// The rows stand in the order of the language ids, because Dialog_AskYesNo indexes them with
// language().
const char Dialog_gYesLetters[kLanguageCount][2] = {{'Y', 'y'}, {'J', 'j'}, {'O', 'o'},
                                                    {'S', 's'}, {'S', 's'}, {'J', 'j'}};

namespace {

// A size id from kFeFontSizes, not a slot number. The panel and the measurements taken after it
// both rely on this font being current.
constexpr int32_t kFont = 18;
constexpr uint32_t kPanelColour = 0xFF080808;
constexpr int32_t kPanelLevel = 180;
constexpr int32_t kLineGap = 30;
constexpr uint32_t kWaitBoxTicks = 150;
constexpr int32_t kFailedDeadline = 256;
constexpr int32_t kBlinkTicks = 15;

constexpr int32_t kTextYes = 762;
constexpr int32_t kTextNo = 763;
constexpr int32_t kTextDefaultCup = 764;
constexpr int32_t kTextNameEntry = 743;
constexpr int32_t kTextMusicCopy = 780;
constexpr int32_t kTextMusicOff = 781;
constexpr int32_t kTextConnectionFailed = 771;
constexpr int32_t kTextBack = 119;

constexpr int32_t kEffectChoose = 0;
constexpr int32_t kEffectMove = 1;
constexpr int32_t kEffectCancel = 3;
constexpr int32_t kLoud = 127;
// Used when the mouse pointer changes the Yes/No selection; moves made by key play at kLoud.
constexpr int32_t kQuiet = 45;

constexpr int32_t kYesX = 280;
constexpr int32_t kNoX = 360;
constexpr int32_t kButtonHeight = 28;

// The picker.
constexpr int32_t kPickRows = 8;
constexpr int32_t kPickTop = 98;
constexpr int32_t kPickRowHeight = 22;
constexpr int32_t kPickTextX = 488;
constexpr int32_t kTabX = 620;
// The y of the first letter of the vertical tab label, one entry for each language id.
constexpr int32_t kTabY[kLanguageCount] = {118, 118, 108, 118, 108, 118};
constexpr int32_t kKeyRepeatTicks = 15;

int32_t screenWidth() { return Raster_gScreenWidth; }
int32_t screenHeight() { return Raster_gScreenHeight; }

// Draws one bitmap opaque into another, leaving the drawing target as it was.
void copyBitmap(WIND *to, WIND *from, int32_t x = 0, int32_t y = 0) {
    if (!to || !from)
        return;
    // Selecting another bitmap changes the drawing target for everyone, so the state is saved
    // first and restored after the copy.
    WIND state[2];
    savescreenstate(state);
    selectwindow(to);
    drawopaque(windowshape(from), x, y);
    restorescreenstate(state);
}

// A copy of the canvas, owned by the box until it closes.
WIND *saveScreen() {
    DEBUG_SOURCE();
    // The caller owns this bitmap and has to hand it to closeScreen, which frees it.
    WIND *saved = newwindowdefault(screenWidth(), screenHeight(), 0);
    copyBitmap(saved, FeScreen_gCanvas);
    return saved;
}

// The canvas presented as it now stands. Our device draws only into the back
// buffer, so "straight onto the visible screen" is one presented frame.
void presentCanvas() {
    if (!FeScreen_gCanvas)
        return;
    FeScreen_BeginFrame();
    FeScreen_Show();
}

// The saved screen back into the canvas and onto the screen; the bitmap goes.
void closeScreen(WIND *saved) {
    // The copy must be back in the canvas before the frame is presented, and the bitmap can be
    // freed only after both.
    copyBitmap(FeScreen_gCanvas, saved);
    presentCanvas();
    freewindow(saved);
}

// Empties the key queue so that the key press that opened a box does not also answer it. Audio is
// serviced once for each key thrown away.
void drainKeys() {
    while (Fe_PollKey() != 0)
        Feaudio_Service();
}

// An id that fails the check counts as language 0, so the tables indexed by language are not read
// with an unchecked setting.
int32_t language() { return Language_IsValid(Front_gSettings.language) ? Front_gSettings.language : 0; }

// Gives null while no pointer file is loaded; Dialog_DrawPanel then leaves out the bar and the
// badge but still draws the text.
const ShapeHeader *pointerShape(const char *tag) {
    return Mouse_gPointerFile ? lookupshape(Mouse_gPointerFile, tag) : nullptr;
}

// ---- text entry ----

bool refusedInFileName(int32_t key) {
    // Whatever is not in this list passes, including control keys; EntryText::key decides
    // afterwards whether such a code edits the text.
    static constexpr int32_t kRefused[] = {0x20, 0x2A, 0x2F, 0x3F, 0x3C, 0x3E, 0x22, 0x3A, 0x5C, 0x7C, 0x2E};
    return std::find(std::begin(kRefused), std::end(kRefused), key) != std::end(kRefused);
}

// The upper limit keeps an accepted code within one byte, so storing it as a char in
// EntryText::key drops no bits.
bool printable(int32_t key) { return key >= 0x20 && key <= 0xFE; }

// The edited text and its rules, shared by both entry boxes.
struct EntryText {
    char work[kDialogTextRoom + 1] = {};
    // Always the length of the text as well as the insertion point: characters are added and
    // removed only at the end.
    int32_t cursor = 0;
    int32_t max = 0;
    int32_t mode = kDialogNameMode;
    // Set by the caller before the loop when the text is a default one. The first accepted key
    // then replaces the whole text instead of extending it.
    bool isDefault = false;

    // Loads the text cut to the limit and puts the cursor at its end. With limit 8 and a text of
    // 12 characters, 8 are copied and cursor becomes 8; a limit of 60 is clamped to 49. isDefault
    // is left as the caller set it.
    void start(const char *text, int32_t limit) {
        max = std::clamp(limit, 0, kDialogTextRoom);
        std::strncpy(work, text ? text : "", size_t(max));
        // strncpy writes no terminator when the text fills the limit, so it is set here before
        // strlen reads the buffer.
        work[max] = 0;
        cursor = int32_t(std::strlen(work));
    }
    // Resets only the cursor and the flag; the terminator written at the end of key() is what
    // actually empties the text.
    void clear() {
        cursor = 0;
        isDefault = false;
    }
    // One key that passed the filter.
    void key(int32_t code) {
        // Backspace removes a whole default text at once, but only one character of a text the
        // user has typed.
        if (code == kKeyBackspace && cursor > 0) {
            if (isDefault)
                clear();
            else
                --cursor;
        } else if (printable(code) && cursor < max) {
            if (isDefault)
                clear();
            work[cursor++] = char(code);
        } else if (isDefault) {
            // Reached by a default text when neither case above applies, for instance when it
            // already fills the limit. With max 8 and a default of 8 characters, typing A clears
            // the text and leaves just A.
            clear();
            if (printable(code) && max > 0)
                work[cursor++] = char(code);
        }
        work[cursor] = 0;
    }
    // The filter for keys other than Enter and Escape, which runEntry handles first. A mode that
    // is neither name nor file lets every key through.
    bool accepts(int32_t code) const {
        if (mode == kDialogNameMode)
            return Dialog_IsNameChar(code) != 0;
        if (mode == kDialogFileMode)
            return !refusedInFileName(code);
        return true;
    }
};

enum class EntryKind { Text, Name };

// The entry loop of both boxes; 1 for Enter, 0 for Escape.
int32_t runEntry(EntryText &entry, EntryKind kind, const char *prompt) {
    // The copy is taken once, before anything is drawn, and each redraw starts from it. Without
    // that, the translucent panel would darken and old letters would stay visible.
    WIND *saved = saveScreen();
    drainKeys();
    bool mark = false, redraw = true, ready = true;
    int32_t result = -1;
    uint32_t blink = 0;
    // Called for its side effect: the time spent before the loop is thrown away, so the first
    // blink is not cut short.
    elapsedticks();
    while (result < 0) {
        Feaudio_Service();
        if (redraw) {
            if (kind == EntryKind::Name)
                FeScreen_BeginFrame();
            else
                FeScreen_BeginIfOpen();
            copyBitmap(FeScreen_gCanvas, saved);
            if (kind == EntryKind::Text) {
                const char *lines[2] = {prompt, entry.work};
                const int32_t y = Dialog_DrawPanel(2, lines);
                // The mark is drawn apart from the centred text, at the centre plus half the
                // text's width, so the text stays still while it blinks. textwidth measures in the
                // current font, which Dialog_DrawPanel has just selected.
                if (mark)
                    Fe_DrawText("_", screenWidth() / 2 + textwidth(entry.work) / 2, y, kFont, kJustifyLeft, 2);
            } else {
                const char *lines[2] = {prompt, ""};
                const int32_t y = Dialog_DrawPanel(2, lines);
                // Room for 49 characters, the mark and the terminator.
                char shown[kDialogTextRoom + 2];
                std::snprintf(shown, sizeof shown, "%s%s", entry.work, mark ? "_" : "");
                Fe_DrawText(shown, screenWidth() / 2 - textwidth(shown) / 2, y, kFont, kJustifyLeft, 2);
            }
            Fe_EndFrame();
            redraw = false;
        }
        const int32_t key = Fe_PollKey();
        // A key counts only if the previous poll found none, so a key reported on several passes
        // in a row acts once.
        if (key != 0 && ready) {
            if (key == kKeyEnter) {
                result = 1;
            } else if (key == kKeyEscape) {
                result = 0;
            } else if (entry.accepts(key)) {
                entry.key(key);
                redraw = true;
            }
        }
        ready = key == 0;
        // Ticks add up over the passes and the mark flips once 15 have gathered, which asks for a
        // redraw even when no key is pressed.
        blink += elapsedticks();
        if (blink >= uint32_t(kBlinkTicks)) {
            blink = 0;
            mark = !mark;
            redraw = true;
        }
    }
    closeScreen(saved);
    return result;
}

// ---- the picker ----

struct Picker {
    const char *const *list;
    int32_t last;
    // An index into the list, or -1 while the tab at the right edge is selected. When it is not -1
    // it lies within the eight rows that start at top.
    int32_t selection;
    int32_t top = 0;
    // The entry that was selected when the tab took over. top does not change while the tab is
    // selected, so this entry is still visible when toggleTab returns to it.
    int32_t remembered = 0;
    const char *panelTag;
    WIND *strip = nullptr;
    // The screen x of the strip's left column, needed to put the strip back in the place it was
    // copied from.
    int32_t stripX = 0;

    void drawStrip() const {
        if (strip)
            drawopaque(windowshape(strip), stripX, 0);
    }
    void drawRows(int32_t dx, bool highlight) const {
        // The test against last stops short lists early, and with an empty list, where last is -1,
        // nothing is drawn.
        for (int32_t r = 0; r < kPickRows && top + r <= last; ++r)
            Fe_DrawText(list[top + r], kPickTextX + dx, kPickTop + kPickRowHeight * r, kFont, kJustifyLeft,
                        highlight && top + r == selection ? 2 : 0);
    }
    void drawArrows(int32_t x, int32_t mode) const {
        // An arrow appears only if entries are hidden on that side. With 10 entries last is 9, so
        // the down arrow shows at top 0, where 7 is below 9, and is gone at top 2.
        if (top != 0)
            Fe_DrawShape("uppd", mode, x, 0);
        if (top + kPickRows - 1 < last)
            Fe_DrawShape("dwnd", mode, x, 0);
    }
    void drawTab(int32_t dx, int32_t colour) const {
        Fe_DrawSpacedText(Text_Get(kTextBack), kTabX + dx, kTabY[language()], kFont, kJustifyLeft, colour);
    }
    void placePointer() const {
        // Puts the pointer on what the keys selected, or the next mouse check would select the row
        // under its old position. 109 is the middle of the first row: 98 plus half of 22. The
        // point used for the tab lies inside the tab's mouse area.
        if (selection < 0)
            Mouse_SetPos(610, 260);
        else
            Mouse_SetPos(550, 109 + kPickRowHeight * (selection - top));
    }
    // Up or Down; false when nothing changed (a mouse-made move then asks
    // no redraw).
    bool up() {
        // Coming from the tab, the first visible row is selected instead of the remembered one,
        // and no sound is played.
        if (selection < 0) {
            selection = top;
            return true;
        }
        if (selection == 0)
            return false;
        --selection;
        Sfx_PlayMenu(kEffectMove, kLoud);
        // Scrolls by one only when the selection has moved above the first visible row.
        top = std::min(top, selection);
        return true;
    }
    bool down() {
        if (selection < 0) {
            selection = top;
            return true;
        }
        if (selection >= last)
            return false;
        ++selection;
        Sfx_PlayMenu(kEffectMove, kLoud);
        // Keeps the selection on the last visible row: moving from 7 to 8 with top 0 gives top 1,
        // so entries 1 to 8 show.
        if (selection > top + kPickRows - 1)
            top = selection - (kPickRows - 1);
        return true;
    }
    void toggleTab() {
        if (selection >= 0) {
            remembered = selection;
            selection = -1;
        } else {
            selection = remembered;
        }
        Sfx_PlayMenu(kEffectMove, kLoud);
    }
};

}  // namespace

void Dialog_InitTimeout() { Dialog_gTimeout = kDialogTimeout; }

int32_t Dialog_DrawPanel(int32_t count, const char *const *lines) {
    Fe_SelectFont(kFont);
    int32_t widest = (count > 0 ? textwidth(lines[0]) : 0) + 60;
    for (int32_t i = 1; i < count; ++i)
        widest = std::max(widest, textwidth(lines[i]));
    const int32_t w = widest + 30;
    // With fewer than two lines there is no body, only the bar and the title.
    const int32_t h = count >= 2 ? kLineGap * count : 0;
    const int32_t x = (screenWidth() - w) / 2;
    const int32_t y = (screenHeight() - h) / 2;

    FeScreen_BeginIfOpen();
    if (h > 0) {
        DEBUG_SOURCE();
        // The panel colour is filled into a temporary bitmap because it has to be blended over the
        // canvas, not painted on it. If the bitmap cannot be made, the lines are drawn without a
        // background.
        if (WIND *back = newwindowdefault(w, h, 0)) {
            WIND state[2];
            savescreenstate(state);
            selectwindow(back);
            fillclip(rgbtopixel(kPanelColour));
            // The previous target has to be back before the blend, which would otherwise draw the
            // bitmap into itself.
            restorescreenstate(state);
            drawtranslucent(windowshape(back), x, y, kPanelLevel);
            freewindow(back);
        }
    }
    if (const ShapeHeader *bar = pointerShape("dbar")) {
        setclip(x + 20, 0, screenWidth(), screenHeight());
        drawalpha(bar, x + w - 315, y - 31);
        // The clip is opened to the full screen, not to what the caller had set; a caller with its
        // own clip must set it again.
        setclip(0, 0, screenWidth(), screenHeight());
    }
    if (const ShapeHeader *badge = pointerShape("dlog"))
        drawalphacentred(badge, x - 164, y - 142);
    if (count > 0)
        Fe_DrawText(lines[0], x + 60 + (w - 60) / 2, y - 25, kFont, kJustifyCentre, 0);
    for (int32_t i = 1; i < count; ++i)
        Fe_DrawText(lines[i], x + w / 2, y + 15 + kLineGap * (i - 1), kFont, kJustifyCentre, 2);
    return y + 15;
}

void Dialog_MessageBox(int32_t text) {
    // The third line is prepared in every case but drawn only for the music message, where count
    // becomes 3.
    const char *lines[3] = {"", Text_Get(text), Text_Get(kTextMusicOff)};
    int32_t count = 2;
    if (text == kTextMusicCopy) {
        count = 3;
        // Changes the shared timeout for this one box, 350 to 700; the halving after the loop
        // brings it back to 350. Both ways out of the loop pass that line, and a new exit must do
        // so too.
        Dialog_gTimeout *= 2;
    }
    FeScreen_gPointerOn = 0;
    WIND *saved = saveScreen();
    Dialog_DrawPanel(count, lines);
    Fe_EndFrame();
    drainKeys();
    // Starts the timing after the panel is drawn, so saving and drawing do not use up display
    // time.
    elapsedticks();
    int32_t waited = 0;
    for (;;) {
        if (Fe_PollKey() != 0)
            break;
        waited += int32_t(elapsedticks());
        if (waited >= Dialog_gTimeout)
            break;
        Feaudio_Service();
    }
    if (text == kTextMusicCopy)
        Dialog_gTimeout /= 2;
    FeScreen_gPointerOn = 1;
    closeScreen(saved);
}

void Dialog_DrawMessage(int32_t text) {
    const char *lines[2] = {"", Text_Get(text)};
    Dialog_DrawPanel(2, lines);
}

WIND *Dialog_OpenWaitBox(int32_t first, int32_t second) {
    FeScreen_gPointerOn = 0;
    WIND *saved = saveScreen();
    FeScreen_BeginIfOpen();
    const char *lines[2] = {Text_Get(first), Text_Get(second)};
    Dialog_DrawPanel(2, lines);
    Fe_EndFrame();
    Dialog_gWaitStart = Timer_gTicks;
    return saved;
}

void Dialog_CloseWaitBox(WIND *saved, int32_t failed) {
    // Holds a box that would close too soon: opened at tick 1000, it stays until tick 1150. A
    // longer attempt passes straight through.
    while (Timer_gTicks - Dialog_gWaitStart < kWaitBoxTicks)
        polltasks(0);
    // The wait box has to go before the message box opens, because that box saves the canvas
    // itself and would bring the old panel back when it closes.
    closeScreen(saved);
    if (failed) {
        Dialog_MessageBox(kTextConnectionFailed);
        setdeadline(kFailedDeadline);
    }
    FeScreen_gPointerOn = 1;
}

int32_t Dialog_AskYesNo(int32_t text) { return Dialog_AskYesNo(1, &text); }

int32_t Dialog_AskYesNo(int32_t count, const int32_t *texts) {
    count = std::max(count, 0);
    DEBUG_SOURCE();
    // One entry more than the texts, for the empty last line; this also keeps the size above zero
    // when count is 0.
    auto **lines = static_cast<const char **>(allocmem("DialogArgv", int32_t(sizeof(char *)) * (count + 1), 0));
    if (!lines)
        FATALERROR("Dialog_AskYesNo: NO MEMORY FOR THE LINES");
    for (int32_t i = 0; i < count; ++i)
        lines[i] = Text_Get(texts[i]);
    lines[count] = "";
    // The widths below are measured in the current font, so the dialog font has to be selected
    // first; they set the buttons' mouse areas.
    Fe_SelectFont(kFont);
    const int32_t yesWidth = textwidth(Text_Get(kTextYes));
    const int32_t noWidth = textwidth(Text_Get(kTextNo));
    WIND *saved = saveScreen();
    drainKeys();

    // Selection and answer share their values, 1 for yes and 0 for no, so Enter returns the
    // selection as it is. It starts on No, and buttonY is filled by the first redraw before the
    // mouse test uses it.
    int32_t selection = 0, answer = -1, buttonY = 0;
    bool redraw = true, ready = true;
    const char *yes = Dialog_gYesLetters[language()];
    while (answer < 0) {
        Feaudio_Service();
        if (redraw) {
            FeScreen_BeginIfOpen();
            copyBitmap(FeScreen_gCanvas, saved);
            buttonY = Dialog_DrawPanel(count + 1, lines);
            Fe_DrawText(Text_Get(kTextYes), kYesX, buttonY, kFont, kJustifyCentre, selection == 1 ? 2 : 1);
            Fe_DrawText(Text_Get(kTextNo), kNoX, buttonY, kFont, kJustifyCentre, selection == 0 ? 2 : 1);
            Fe_EndFrame();
            redraw = false;
        } else {
            Mouse_Update();
        }
        int32_t pointed = -1;
        if (Mouse_InRect(kYesX - yesWidth / 2, buttonY, yesWidth, kButtonHeight))
            pointed = 1;
        else if (Mouse_InRect(kNoX - noWidth / 2, buttonY, noWidth, kButtonHeight))
            pointed = 0;
        // Acts only when the pointer means a change, so resting on the selected button causes no
        // sound and no redraw.
        if (pointed >= 0 && pointed != selection) {
            selection = pointed;
            Sfx_PlayMenu(kEffectMove, kQuiet);
            redraw = true;
        }
        const int32_t key = Fe_PollKey();
        if (key != 0 && ready) {
            // N and Escape answer no in every language; only the yes letters depend on the
            // language.
            if (key == 'N' || key == 'n' || key == kKeyEscape) {
                Sfx_PlayMenu(kEffectChoose, kLoud);
                answer = 0;
            } else if (key == yes[0] || key == yes[1]) {
                Sfx_PlayMenu(kEffectChoose, kLoud);
                answer = 1;
            } else if (key == kKeyLeft || key == kKeyRight) {
                Sfx_PlayMenu(kEffectMove, kLoud);
                selection = 1 - selection;
                redraw = true;
            } else if (key == kKeyEnter) {
                Sfx_PlayMenu(kEffectChoose, kLoud);
                answer = selection;
            }
        }
        ready = key == 0;
    }
    closeScreen(saved);
    freemem(lines);
    return answer;
}

int32_t Dialog_EnterText(char *buffer, int32_t prompt, int32_t max, int32_t mode) {
    FeScreen_gPointerOn = 0;
    EntryText entry;
    entry.mode = mode;
    // Both the default player names and the default cup text count as defaults. The buffer must
    // hold a terminated string, since strcmp reads it.
    entry.isDefault = Dialog_IsDefaultName(buffer) || std::strcmp(buffer, Text_Get(kTextDefaultCup)) == 0;
    entry.start(buffer, max);
    int32_t result = runEntry(entry, EntryKind::Text, Text_Get(prompt));
    if (result == 1) {
        // cursor + 1 bytes include the terminator. Escape leaves the buffer alone, while Enter on
        // an empty text stores the empty string and then returns 0.
        std::memcpy(buffer, entry.work, size_t(entry.cursor) + 1);
        if (buffer[0] == 0)
            result = 0;
    }
    FeScreen_gPointerOn = 1;
    return result;
}

int32_t Dialog_EnterName(char *buffer, const char *prompt, int32_t max) {
    FeScreen_gPointerOn = 0;
    EntryText entry;
    entry.mode = kDialogNameMode;
    entry.isDefault = Dialog_IsDefaultName(buffer) != 0;
    entry.start(buffer, max);
    const int32_t result = runEntry(entry, EntryKind::Name, prompt ? prompt : "");
    if (result == 1)
        std::memcpy(buffer, entry.work, size_t(entry.cursor) + 1);
    // Runs after Escape as well, so a buffer that came in blank leaves with the default name even
    // when the result is 0.
    Dialog_FixName(buffer);
    FeScreen_gPointerOn = 1;
    return result;
}

int32_t Dialog_EnterPlayerName() {
    FeSettings &s = Front_gSettings;
    // The edit works on a copy, so cancelling leaves the settings as they were. The last byte is
    // forced to zero because the stored field may fill its array.
    char name[sizeof s.p1Name];
    std::memcpy(name, s.p1Name, sizeof name);
    name[sizeof name - 1] = 0;
    if (!Dialog_EnterText(name, kTextNameEntry, int32_t(sizeof name) - 1, kDialogNameMode))
        return 0;
    Dialog_FixName(name);
    std::memcpy(s.p1Name, name, sizeof name);
    return 1;
}

void Dialog_FixName(char *name) {
    if (!name)
        return;
    // Any character other than a space ends the check and keeps the name; an empty string skips
    // the loop and gets the default.
    for (const char *c = name; *c; ++c)
        if (*c != ' ')
            return;
    Front_DefaultName(1, name);
}

int32_t Dialog_IsDefaultName(const char *name) {
    if (!name)
        return 0;
    char one[9], two[9];
    Front_DefaultName(1, one);
    Front_DefaultName(2, two);
    // The match is exact, so a default name with different case or an added space counts as the
    // user's own.
    return std::strcmp(name, one) == 0 || std::strcmp(name, two) == 0 ? 1 : 0;
}

int32_t Dialog_IsNameChar(int32_t key) {
    static constexpr int32_t kLatin[] = {0x91, 0x92, 0xA1, 0xB0, 0xBF, 0xC1, 0xE1, 0xC4, 0xE4,
                                         0xC5, 0xE5, 0xC7, 0xE7, 0xC9, 0xE9, 0xCD, 0xED, 0xD1,
                                         0xF1, 0xD3, 0xF3, 0xD6, 0xF6, 0xDA, 0xFA, 0xDC, 0xFC};
    // The editing keys must pass this filter, because runEntry asks it before EntryText::key sees
    // the key.
    if (key == kKeyBackspace || key == kKeyDelete)
        return 1;
    // Within the range 0x20 to 0x7E this leaves out 0x23 to 0x25, 0x3C to 0x3E, 0x40, 0x5E and
    // 0x7E. Higher codes pass only if kLatin lists them.
    if ((key >= 0x20 && key <= 0x22) || (key >= 0x26 && key <= 0x3B) || key == 0x3F || (key >= 0x41 && key <= 0x5D) ||
        (key >= 0x5F && key <= 0x7D))
        return 1;
    return std::find(std::begin(kLatin), std::end(kLatin), key) != std::end(kLatin) ? 1 : 0;
}

int32_t Dialog_PickFromList(const char *const *list, int32_t style) {
    // A null list is treated as an empty one: the picker still opens, with the tab selected and no
    // rows.
    static const char *const kNone[] = {nullptr};
    if (!list)
        list = kNone;
    int32_t count = 0;
    while (list[count])
        ++count;
    // The values follow the order of Picker's fields. An empty list gives last -1 and selection
    // -1.
    Picker p{list, count - 1, count ? 0 : -1, 0, 0, style == 1 ? "memc" : "bsld", nullptr, 0};
    FeScreen_gPointerOn = 0;

    // The strip of the screen the panel covers, kept to draw under it.
    const ShapeHeader *panel = Menu_gBackground ? lookupshape(Menu_gBackground, p.panelTag) : nullptr;
    const int32_t width = panel ? panel->width : 190;
    // Without the panel shape, a strip 190 wide at the right edge is assumed, which starts at x
    // 450 on a 640-wide screen.
    p.stripX = panel ? shapeposx(panel) : screenWidth() - width;
    presentCanvas();
    DEBUG_SOURCE();
    p.strip = newwindowdefault(width, screenHeight(), 0);
    // The negative offset shifts the canvas left so that screen column stripX lands in column 0 of
    // the strip.
    copyBitmap(p.strip, FeScreen_gCanvas, -p.stripX, 0);

    // Slides the panel in by 8 pixels a frame. From 190 the last offset is 6, and the next loop
    // draws the panel in its final place.
    for (int32_t o = width; o >= 0; o -= 8) {
        FeScreen_BeginIfOpen();
        p.drawStrip();
        Fe_DrawShape(p.panelTag, kDrawAlphaCentred, o, 0);
        p.drawRows(o, false);
        Fe_EndFrame();
    }
    for (int32_t t = 40; t >= 0; t -= 4) {
        FeScreen_BeginIfOpen();
        p.drawStrip();
        Fe_DrawShape(p.panelTag, kDrawAlphaAtPos, 0, 0);
        p.drawRows(0, false);
        Fe_DrawShape("tsld", kDrawAlphaCentred, t, 0);
        p.drawTab(t, 0);
        if (p.top + kPickRows - 1 < p.last)
            Fe_DrawShape("dwnd", kDrawAlphaCentred, t + 2, 0);
        Fe_EndFrame();
    }

    FeScreen_gPointerOn = 1;
    p.placePointer();
    // The rows span y 98 to 274, and the bounds reach a little beyond them on both sides. That
    // margin lets the pointer rest above or below the rows, which the loop turns into scrolling.
    zqInput_SetMouseBounds(450, 85, 640, 295);
    uint32_t now = 0, keyDeadline = 0;
    int32_t lastKey = 0;
    bool redraw = true, done = false;
    elapsedticks();
    while (!done) {
        Feaudio_Service();
        now += elapsedticks();
        if (redraw) {
            FeScreen_BeginIfOpen();
            p.drawStrip();
            Fe_DrawShape(p.panelTag, kDrawAlphaAtPos, 0, 0);
            p.drawRows(0, true);
            Fe_DrawShape("tsld", kDrawAlphaAtPos, 0, 0);
            p.drawTab(0, p.selection == -1 ? 2 : 0);
            p.drawArrows(2, kDrawAlphaCentred);
            Fe_EndFrame();
            redraw = false;
        }
        Mouse_Update();
        int32_t key = Fe_ReadKey();
        bool byMouse = false;
        // The mouse is looked at only when no key came in, so a key press wins over a resting
        // pointer.
        if (key == 0) {
            if (Mouse_InRect(600, 0, 40, 480)) {
                if (p.selection != -1) {
                    p.remembered = p.selection;
                    p.selection = -1;
                    Sfx_PlayMenu(kEffectMove, kLoud);
                    redraw = true;
                }
            } else {
                const int32_t row = Mouse_RowAt(kPickTop, kPickRowHeight);
                // A pointer above or below the rows is turned into an Up or Down key, so it
                // scrolls through the same code and at the same repeat rate as the keyboard.
                if (row < 0 && count) {
                    key = kKeyUp;
                    byMouse = true;
                } else if (row >= kPickRows && count) {
                    key = kKeyDown;
                    byMouse = true;
                } else if (row >= 0 && row < kPickRows && p.top + row <= p.last && p.top + row != p.selection) {
                    p.selection = p.top + row;
                    Sfx_PlayMenu(kEffectMove, kLoud);
                    redraw = true;
                }
            }
        }
        // One limit for real and mouse-made keys: after a key taken at tick 100, the next is taken
        // at 115 or later. Keys arriving earlier are dropped.
        if (key == 0 || now < keyDeadline)
            continue;
        keyDeadline = now + kKeyRepeatTicks;
        redraw = true;
        lastKey = key;
        switch (key) {
        case kKeyTab:
        case kKeyLeft:
        case kKeyRight:
            if (count)
                p.toggleTab();
            break;
        case kKeyUp:
            // At the end of the list a mouse-made move changes nothing, and cancelling the redraw
            // avoids drawing the same picture again while the pointer rests there.
            if (count && !p.up() && byMouse)
                redraw = false;
            break;
        case kKeyDown:
            if (count && !p.down() && byMouse)
                redraw = false;
            break;
        case kKeyEnter:
            Sfx_PlayMenu(kEffectChoose, kLoud);
            done = true;
            break;
        case kKeyEscape:
            Sfx_PlayMenu(kEffectCancel, kLoud);
            done = true;
            break;
        default: break;
        }
        // Moving the pointer after a mouse-made scroll would pull it back into the rows and stop
        // the scrolling.
        if (!byMouse && !done)
            p.placePointer();
    }

    FeScreen_gPointerOn = 0;
    // Each frame puts the strip back first, so the canvas is restored as the panel leaves. At
    // offset 204 the row text starts at x 692, beyond a 640-wide screen.
    for (int32_t o = 0; o <= 204; o += 12) {
        FeScreen_BeginIfOpen();
        p.drawStrip();
        Fe_DrawShape(p.panelTag, kDrawAlphaCentred, o, 0);
        p.drawRows(o, false);
        Fe_DrawShape("tsld", kDrawAlphaCentred, o, 0);
        p.drawArrows(o + 2, kDrawAlphaCentred);
        Fe_EndFrame();
    }
    FeScreen_gPointerOn = 1;
    zqInput_SetMouseBounds(0, 0, screenWidth(), screenHeight());
    freewindow(p.strip);
    // Enter on the tab means back and gives -1, like Escape; lastKey tells Escape apart when a row
    // is still selected.
    if (lastKey == kKeyEscape || p.selection < 0 || p.selection > p.last)
        return -1;
    return p.selection;
}
