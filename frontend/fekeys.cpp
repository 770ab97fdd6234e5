// Reading keys in the front end.
#include "fekeys.h"

#include <array>
#include <cstdio>
#include <initializer_list>

#include "audio/audio.h"
#include "core/core.h"
#include "dialog.h"
#include "display/display.h"
#include "fescreen.h"
#include "front.h"
#include "mainmenu.h"
#include "menu.h"
#include "mouse.h"
#include "unbuilt.h"

// Turns queued keys, mouse clicks and joysticks into one stream of key codes for the front end.
// Fe_ReadKey and Fe_PollKey both do the per-frame chores, take a click first, then the key queue,
// and fall back on the joysticks when the queue gives nothing and their shared deadline has
// passed. Fe_ReadKey also feeds queued keys to the two code recognisers, which keep their progress
// in globals between keys and act on cheat flags, cars and settings. FeKeyGate sits on top and
// spaces out the keys a screen gets.
uint32_t Fe_gJoyDeadline;
uint32_t Fe_gIdleKeyReads;
int32_t Fe_gShotCount;
int32_t Fe_gCodeAccepted;
int32_t Fe_gCodeProgress[kTypedCodeCount];
FeCarCodeState Fe_gCarCodeState;

namespace {

constexpr int32_t kScanTab = 0x0F;
constexpr int32_t kScanP = 0x19;
constexpr int32_t kScanLeftShift = 0x2A;
constexpr int32_t kScanRightShift = 0x36;
constexpr int32_t kScanAlt = 0x38;
constexpr int32_t kScanF10 = 0x44;
constexpr int32_t kKeyF10 = kScanF10 << 8;
constexpr uint32_t kPollJoyTicks = 40;
constexpr uint32_t kReadJoyTicks = 30;
constexpr int32_t kAxisHigh = 192;
constexpr int32_t kAxisLow = 64;
constexpr int32_t kEffectCode = 5;
constexpr int32_t kCodeVolume = 127;
constexpr int32_t kCodeMessage = 846;

// ---- the typed codes ----
//
// The codes are kept as the upper-case characters plus an offset, so that
// they cannot be read from the program as words; a stored 0 ends a code.

constexpr uint8_t kCodeOffset = 0x5B;
constexpr size_t kCodeRoom = 16;
using StoredCode = std::array<uint8_t, kCodeRoom>;

template <size_t N>
constexpr StoredCode stored(const char (&plain)[N]) {
    // N counts the terminating zero, so a 15-character code fills the array and still ends in a
    // stored 0. Fe_TypedCodeKey relies on that 0 to stop.
    static_assert(N <= kCodeRoom, "a typed code has at most 15 characters");
    StoredCode code{};
    for (size_t i = 0; i + 1 < N; ++i)
        code[i] = uint8_t(plain[i] + kCodeOffset);
    return code;
}

// The order is tied to applyCode: the index of a code here is its case number there.
constexpr StoredCode kTypedCodes[kTypedCodeCount] = {
    stored("GOLDCUP"),    stored("SILVERCUP"), stored("BRONZECUP"),  stored("HIDDENROAD"), stored("NIGHTOWL"),
    stored("FEATHER"),    stored("TINKERER"),  stored("RUBBERBAND"), stored("DEADEND"),    stored("MAGNETIC"),
    stored("TOYTOWN"),    stored("RUSHHOUR"),  stored("BIGRIG"),     stored("SCHOOLRUN"),  stored("TAXIRANK"),
    stored("BLUELIGHTS"), stored("PHANTOM"),
};
// The car code: these two letters, then the car's number in two digits.
constexpr uint8_t kCarCodePrefix[2] = {'C' + kCodeOffset, 'X' + kCodeOffset};

constexpr int32_t kCarCodeFirst = 18;
constexpr int32_t kCarCodeLast = 51;
constexpr int32_t kCarCodeStandIn = 20;
constexpr int32_t kCarCodeStandInFor[] = {18, 22, 24, 25, 29, 30, 32};

int32_t upperCase(int32_t key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

bool isDigit(int32_t key) { return key >= '0' && key <= '9'; }

bool shiftHeld() { return keydown(kScanLeftShift) || keydown(kScanRightShift); }

void setFlags(std::initializer_list<int32_t> flags) {
    for (int32_t f : flags)
        Front_gCheatFlag[f] = 1;
}

void overrideCars(int32_t car) { Front_gCheatCar1 = Front_gCheatCar2 = car; }

// A bonus car count raised to at least count; a raise gives player 1 the car.
void unlockBonusCars(int32_t count, int32_t car) {
    FeSettings &s = Front_gSettings;
    // A smaller count never takes a larger one back: with 3 cars open, a call for 2 changes
    // nothing, player 1's car included.
    if (s.bonusCars < count) {
        s.bonusCars = uint8_t(count);
        s.p1Car = uint8_t(car);
    }
}

void applyCode(int32_t code) {
    FeSettings &s = Front_gSettings;
    switch (code) {
    case 0: unlockBonusCars(3, 14); break;
    case 1: unlockBonusCars(2, 13); break;
    case 2:
        if (s.bonusCars == 0) {
            s.bonusCars = 1;
            s.p1Car = 12;
        }
        break;
    case 3:
        s.bonusTracks |= 1;
        s.trackSlot = 7;
        Menu_RefreshItems();
        break;
    case 4:
        Dialog_MessageBox(kCodeMessage);
        setFlags({4});
        break;
    case 5: setFlags({7}); break;
    case 6:
        s.hiddenOptions = 1;
        Mainmenu_gShowHiddenItem = 1;
        break;
    case 7: setFlags({5}); break;
    case 8: break;
    case 9: setFlags({2}); break;
    case 10: setFlags({3}); break;
    case 11: setFlags({0}); break;
    case 12:
        overrideCars(43);
        setFlags({0});
        break;
    case 13:
        setFlags({4, 0});
        overrideCars(42);
        break;
    case 14:
        setFlags({4, 0});
        overrideCars(20);
        break;
    case 15:
        setFlags({4, 0});
        overrideCars(35);
        break;
    case 16: setFlags({1}); break;
    default: break;
    }
}

// Steps through C, X, digit, digit; a wrong key drops back to state 0. For C X 4 3 the first digit
// stores 40, and the second makes it 43.
void carCodeKey(int32_t key) {
    FeCarCodeState &c = Fe_gCarCodeState;
    switch (c.state) {
    case 0: c.state = key + kCodeOffset == kCarCodePrefix[0] ? 1 : 0; return;
    case 1: c.state = key + kCodeOffset == kCarCodePrefix[1] ? 2 : 0; return;
    case 2:
        if (!isDigit(key)) {
            c.state = 0;
            return;
        }
        c.number = (key - '0') * 10;
        c.state = 3;
        return;
    default: break;
    }
    c.state = 0;
    if (!isDigit(key))
        return;
    int32_t number = c.number + key - '0';
    for (int32_t n : kCarCodeStandInFor)
        if (number == n)
            number = kCarCodeStandIn;
    if (number < kCarCodeFirst || number > kCarCodeLast)
        return;
    Sfx_PlayMenu(kEffectCode, kCodeVolume);
    overrideCars(number);
}

uint32_t ticksNow() { return Timer_gTicks.load(); }

// The signed difference survives a wrap of the tick counter: a deadline of 0xFFFFFFF0 seen at tick
// 0x10 gives 32, which is past. Equal ticks are not yet past.
bool pastDeadline() { return int32_t(ticksNow() - Fe_gJoyDeadline) > 0; }

// The next key of the queue: its code, and its scan code.
int32_t nextKey(int32_t *scan) {
    const KeyCode entry = keyqueueget();
    if (scan)
        *scan = (entry >> 16) & 0xFF;
    return entry & 0xFFFF;
}

int32_t takeClick() {
    if (!Mouse_gClicks)
        return 0;
    // Clearing the whole count folds several clicks between two polls into one Enter.
    Mouse_gClicks = 0;
    return kKeyEnter;
}

}  // namespace

int32_t Fe_PollKey() {
    Feaudio_Service();
    Fe_CheckScreenshot();
    if (takeClick())
        return kKeyEnter;
    int32_t key = nextKey(nullptr);
    if (key == 0 && pastDeadline()) {
        Fe_gJoyDeadline = ticksNow() + kPollJoyTicks;
        key = Fe_JoystickKeys();
    }
    if (key == 0)
        ++Fe_gIdleKeyReads;
    return key;
}

int32_t Fe_ReadKey() {
    Fe_CheckScreenshot();
    Feaudio_Service();
    if (takeClick())
        return kKeyEnter;
    int32_t scan = 0;
    int32_t key = nextKey(&scan);
    // The scan code catches F10 whatever the low word holds. The flush then drops the keys waiting
    // behind it, so repeats of a held F10 do not pile up.
    if (scan == kScanF10 || key == kKeyF10) {
        FeScreen_StepGamma(shiftHeld() ? 1 : 0);
        flushkeys();
        return 0;
    }
    // Fed before the joysticks are read, so that their arrows and Enter cannot break off a
    // half-typed code.
    Fe_TypedCodeKey(key);
    if (key == 0 && pastDeadline()) {
        Fe_gJoyDeadline = ticksNow() + kReadJoyTicks;
        key = Fe_JoystickKeys();
    }
    // Further keys of the frame are only typed.
    for (int32_t more; (more = nextKey(nullptr)) != 0;)
        Fe_TypedCodeKey(more);
    if (key == 0)
        ++Fe_gIdleKeyReads;
    return key;
}

void Fe_CheckScreenshot() {
    if (!keydown(kScanAlt) || !keydown(kScanP))
        return;
    ++Fe_gShotCount;
    char name[24];
    std::snprintf(name, sizeof name, "scn%04d.tga", Fe_gShotCount);
    WIND saved[2];
    savescreenstate(saved);
    if (setfrontwindow())
        savewindowtga(name);
    restorescreenstate(saved);
}

int32_t Fe_JoystickKeys() {
    if (keydown(kScanTab))
        return 0;
    const FeSettings &s = Front_gSettings;
    // Stick 0 goes first; stick 1 counts only when stick 0 gives no key. Within a stick the
    // vertical axis beats the horizontal one, and either beats a button. An x of 50000 gives 195,
    // so right; 16384 gives 64, so left.
    for (int32_t stick = 0; stick < 2; ++stick) {
        if (!s.joyButtons[stick])
            continue;
        uint32_t buttons = 0;
        int32_t x = 0, y = 0;
        if (!zqInput_ReadJoystick(InputDeviceId(stick), &buttons, &x, &y, nullptr, nullptr, nullptr, nullptr, nullptr))
            continue;
        int32_t key = buttons ? kKeyEnter : 0;
        if (s.joyAxes[stick] & 1) {
            if (x / 256 >= kAxisHigh)
                key = kKeyRight;
            else if (x / 256 <= kAxisLow)
                key = kKeyLeft;
        }
        if (s.joyAxes[stick] & 2) {
            if (y / 256 >= kAxisHigh)
                key = kKeyDown;
            else if (y / 256 <= kAxisLow)
                key = kKeyUp;
        }
        if (key)
            return key;
    }
    return 0;
}

void Fe_TypedCodeKey(int32_t key) {
    const FeSettings &s = Front_gSettings;
    if (key == 0 || s.gameMode > 1 || s.raceType != 0)
        return;
    key = upperCase(key);
    carCodeKey(key);
    for (int32_t c = 0; c < kTypedCodeCount; ++c) {
        int32_t &progress = Fe_gCodeProgress[c];
        // Each code is matched on its own, so one key can advance several. The sum is compared as
        // an int, so a key such as 0x4800 cannot wrap round to a stored byte.
        if (key + kCodeOffset != kTypedCodes[c][size_t(progress)]) {
            progress = 0;
            continue;
        }
        ++progress;
        if (kTypedCodes[c][size_t(progress)] == 0) {
            progress = 0;
            Sfx_PlayMenu(kEffectCode, kCodeVolume);
            Fe_gCodeAccepted = 1;
            applyCode(c);
        }
    }
}

int32_t FeKeyGate::next() {
    count += elapsedticks();
    const int32_t key = Fe_ReadKey();
    // The key is already off the queue here, so one that comes too soon is lost, not delayed.
    // After a key at count 100 the next is taken from 115 on.
    if (key == 0 || count < deadline)
        return 0;
    deadline = count + kFeKeyRepeatTicks;
    return key;
}

int32_t FeKeyGate::afterPointer(FeMenu *menu) {
    Mouse_Update();
    Mouse_HitTest(menu);
    return next();
}
