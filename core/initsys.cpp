// The library start-up.
#include "initsys.h"

#include "cpu.h"
#include "crc.h"
#include "display/display.h"
#include "fixmath.h"
#include "font.h"
#include "keyboard.h"
#include "platform/platform.h"
#include "prompt.h"
#include "promptdraw.h"
#include "raster.h"
#include "thread.h"
#include "timer.h"
#include "zqinput.h"

namespace {

constexpr int32_t kKeyboardTypeNeedingRemap = 7;
constexpr int32_t kRemapSubtypeFirst = 0xD01;
constexpr int32_t kRemapSubtypeLast = 0xD04;
constexpr int32_t kControlP = 0x10;
constexpr int32_t kControlX = 0x18;

// The palette the library starts with stands for the default one: a
// palette change here only counts and keeps the entries.
void setdefaultpalette() {
    uint8_t rgb[256 * 3];
    getpalette(0, 256, rgb);
    setpalette(0, 256, rgb);
}

bool textStateMade = false;

void freetextstate() {
    freetextblend();
    Font_gState = FontState{};
}

// Once: a clear font state, cleared again at exit with the blend table freed.
void inittextstate() {
    if (textStateMade)
        return;
    textStateMade = true;
    Font_gState = FontState{};
    registerExitCallback(freetextstate);
}

}  // namespace

int32_t checkkeyboardtype() {
    // The platform's translate entry stands for the keyboard-type query.
    int32_t type = winTranslateMessage(nullptr);
    int32_t subtype = winTranslateMessage(nullptr);
    // No remap table is carried: no keyboard here reports the type that
    // would need one.
    return type == kKeyboardTypeNeedingRemap && subtype >= kRemapSubtypeFirst && subtype <= kRemapSubtypeLast;
}

void sethotkeys() {
    sethotkey(kControlP, pauseprompt);
    sethotkey(kControlX, exitprompt);
}

void initsystem() {
    threadinit();
    if (!Raster_gScreenOpen)
        initgraphics(Raster_gScreenWidth, Raster_gScreenHeight, Raster_gScreenDepth);
    if (!Raster_gScreenOpen)
        return;
    setdefaultpalette();
    starttimer(Timer_gRate);
    detectcpu();
    inittextstate();
    setfont(Font_gBuiltin.data());
    // No target is selected yet: the colours are those of the screen's format.
    settextcolours(rgbtopixelofdepth(0xFFFFFFFF, Raster_gScreenDepth),
                   rgbtopixelofdepth(0xFF000000, Raster_gScreenDepth));
    installpromptdrawing();
    zqInput_InitMouse();
    rawkeyson();
    checkkeyboardtype();
    setkeyhook(hotkeygetkey);
    sethotkeys();
    installcrchook();
    setfieldofview(30, 20, Raster_gScreenWidth, Raster_gScreenHeight);
    setviewcentre(0, 0);
}
