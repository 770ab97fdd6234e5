// The game window on SDL and its window messages.
#include "gamewindow.h"
#include "gamewindow_internal.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "startup.h"

WinWindowProc Platform_gWindowProc = nullptr;
std::atomic<SDL_TimerID> Platform_gQuitWatchdog{0};
std::atomic<int32_t> Platform_gViewportDirty{0};
std::atomic<double> Platform_gPixelScale{1.0};

namespace {

constexpr const char *kTitle = "Tarvex";
constexpr Uint32 kWindowFlags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
static_assert(kWindowFlags == 0x2022);
constexpr Uint32 kQuitWatchdogMs = 2500;

// Events this layer pushes into SDL's queue and turns back into messages.
// SDL hands out event types up to 0xFFFF only, so a posted message whose
// type would lie above that travels as a private event carrying its number.
constexpr Uint32 kEventCharacter = 1;
constexpr Uint32 kEventDestroy = 2;
constexpr Uint32 kEventPostedWide = 3;
constexpr Uint32 kPostedTypeBase = 0x8000;
constexpr Uint32 kPostedTypeOffset = 0x7C00;
constexpr Uint32 kLastDeliveredType = SDL_LASTEVENT;

// The layout of a private event inside SDL_Event: the user-event code field
// at byte 12, then two words at bytes 16 and 20.
struct PrivateEvent {
    Uint32 type;
    Uint32 timestamp;
    Uint32 windowID;
    int32_t code;
    uint32_t word16;
    int32_t word20;
};
static_assert(sizeof(PrivateEvent) <= sizeof(SDL_Event));
static_assert(offsetof(SDL_UserEvent, code) == offsetof(PrivateEvent, code));

// Variables written here and read by other threads without a lock.
template <class T, class V>
void storeShared(T &variable, V value) {
    std::atomic_ref<T>(variable).store(static_cast<T>(value));
}

bool pushPrivate(const PrivateEvent &p) {
    SDL_Event ev;
    std::memset(&ev, 0, sizeof ev);
    std::memcpy(&ev, &p, sizeof p);
    return SDL_PushEvent(&ev) == 1;
}

PrivateEvent asPrivate(const SDL_Event &ev) {
    PrivateEvent p;
    std::memcpy(&p, &ev, sizeof p);
    return p;
}

// lParam of the latest key message; character messages from text input
// carry it.
int32_t lastKeyLParam = 0;

// SDL scancode -> PC scan code, for SDL scancodes 0..99.
constexpr uint8_t kScanCodes[100] = {
    0x00, 0x00, 0x00, 0x00, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x02, 0x03, 0x04, 0x05,
    0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x1C, 0x01, 0x0E, 0x0F, 0x39, 0x0C, 0x0D, 0x1A, 0x1B, 0x2B, 0x00,
    0x27, 0x28, 0x29, 0x33, 0x34, 0x35, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44,
    0x57, 0x58, 0x37, 0x46, 0x59, 0x52, 0x47, 0x49, 0x53, 0x4F, 0x51, 0x4D, 0x4B, 0x50, 0x48, 0x45, 0x35,
    0x37, 0x4A, 0x4E, 0x1C, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53,
};

bool isControlKey(SDL_Keycode key) { return (key >= 8 && key <= 31) || key == SDLK_KP_ENTER; }

bool dataFolderExists(const char *name) {
    struct stat st;
    return stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

// One line on standard error (the box's line breaks become blanks), then
// the box.
void showError(const char *text) {
    std::string line = text;
    for (char &c : line)
        if (c == '\n')
            c = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kTitle, text, nullptr);
}

// SDL's video drivers that show nothing to the player. When no display
// opens, SDL falls back to "offscreen" by itself; a window there would run
// the game unseen. They serve only when named in SDL_VIDEODRIVER (tests).
bool showsNothing(const char *driver) {
    return driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

bool videoDriverNamed() {
    const char *named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return named && *named;
}

// Why no window can be shown, with SDL's own words for each driver that
// would show one; empty when the current driver shows a window.
std::string noScreenReason() {
    const char *current = SDL_GetCurrentVideoDriver();
    if (!showsNothing(current) || videoDriverNamed())
        return {};
    std::string fallback = current;
    SDL_VideoQuit();
    std::string reason;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char *driver = SDL_GetVideoDriver(i);
        if (showsNothing(driver) || SDL_strcasecmp(driver, "evdev") == 0)
            continue;
        if (SDL_VideoInit(driver) == 0)
            return {};  // a display has come up meanwhile
        reason += (reason.empty() ? "" : "; ") + std::string(driver) + ": " + SDL_GetError();
    }
    return "no display to show it on (" + reason + "), only SDL's \"" + fallback +
           "\" driver, which shows nothing; set DISPLAY or WAYLAND_DISPLAY";
}

void setWindowIcon(SDL_Window *window) {
    std::vector<uint32_t> pixels(kWinIconPixels);
    winDecodeIcon(kWinIconStream, kWinIconStreamLength, pixels.data());
    SDL_Surface *icon = SDL_CreateRGBSurfaceFrom(pixels.data(), kWinIconSide, kWinIconSide, 32, kWinIconSide * 4, 0xFF,
                                                 0xFF00, 0xFF0000, 0xFF000000);
    if (!icon)
        return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

void cancelQuitWatchdog() {
    SDL_TimerID id = Platform_gQuitWatchdog.exchange(0);
    if (id)
        SDL_RemoveTimer(id);
}

void armQuitWatchdog() {
    cancelQuitWatchdog();
    Platform_gQuitWatchdog = SDL_AddTimer(kQuitWatchdogMs, quitWatchdogCallback, nullptr);
}

void toggleFullScreen() {
    SDL_Window *window = Platform_gWindow.load();
    if (!window)
        return;
    if (SDL_GetWindowFlags(window) & Config_gFullScreenFlags)
        SDL_SetWindowFullscreen(window, 0);
    else
        SDL_SetWindowFullscreen(window, Config_gFullScreenFlags);
}

void storeResize(int32_t width, int32_t height) {
    Platform_gViewportDirty = 1;
    double scale = Platform_gPixelScale;
    storeShared(Config_gWindowWidth, static_cast<int32_t>(width * scale));
    storeShared(Config_gWindowHeight, static_cast<int32_t>(height * scale));
}

void fillMessage(WinMessage *msg, uint32_t message, uint32_t wParam, int32_t lParam) {
    msg->message = message;
    msg->wParam = wParam;
    msg->lParam = lParam;
}

// One SDL event into a message; false when the event gives none.
bool translateEvent(const SDL_Event &ev, WinMessage *msg) {
    switch (ev.type) {
    case SDL_WINDOWEVENT:
        switch (ev.window.event) {
        case SDL_WINDOWEVENT_RESIZED: storeResize(ev.window.data1, ev.window.data2); return false;
        case SDL_WINDOWEVENT_MINIMIZED: fillMessage(msg, kWmMinimized, 0, 0); return true;
        case SDL_WINDOWEVENT_RESTORED: fillMessage(msg, kWmRestored, 0, 0); return true;
        default: fillMessage(msg, kWmNull, 0, 0); return true;
        }
    case kEventDestroy: fillMessage(msg, kWmDestroy, 0, 0); return true;
    case kEventCharacter: {
        PrivateEvent p = asPrivate(ev);
        fillMessage(msg, kWmChar, p.word16, p.word20);
        return true;
    }
    case kEventPostedWide: {
        PrivateEvent p = asPrivate(ev);
        fillMessage(msg, p.word16, 0, p.code);
        return true;
    }
    case SDL_TEXTINPUT: {
        int32_t first = static_cast<int8_t>(ev.text.text[0]);
        fillMessage(msg, kWmChar, static_cast<uint32_t>(first), lastKeyLParam);
        return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_Keysym &key = ev.key.keysym;
        if (ev.type == SDL_KEYDOWN && key.sym == SDLK_RETURN && (key.mod & KMOD_LALT)) {
            if (!ev.key.repeat)
                toggleFullScreen();
            return false;
        }
        uint32_t vk = winVirtualKey(key.sym);
        int32_t lParam = winKeyLParam(winScanCode(key.scancode));
        lastKeyLParam = lParam;
        fillMessage(msg, ev.type == SDL_KEYDOWN ? kWmKeyDown : kWmKeyUp, vk, lParam);
        // The character of a control key follows its key-down.
        if (ev.type == SDL_KEYDOWN && isControlKey(key.sym))
            pushPrivate({kEventCharacter, 0, 0, 0, vk, lParam});
        return true;
    }
    default:
        if (ev.type >= kPostedTypeBase) {
            fillMessage(msg, ev.type - kPostedTypeOffset, 0, ev.user.code);
            return true;
        }
        return false;
    }
}

}  // namespace

const uint8_t kWinIconStream[] = {
    0x95, 0x66, 0x60, 0x84, 0x00, 0x06, 0x89, 0x66, 0x00, 0x01, 0x84, 0x11, 0x10, 0x00, 0x87, 0x66, 0x60, 0x01, 0x12,
    0x84, 0x22, 0x21, 0x10, 0x06, 0x86, 0x66, 0x01, 0x12, 0x86, 0x22, 0x21, 0x10, 0x85, 0x66, 0x60, 0x11, 0x88, 0x22,
    0x11, 0x06, 0x84, 0x66, 0x01, 0x8A, 0x22, 0x10, 0x83, 0x66, 0x60, 0x11, 0x8A, 0x22, 0x11, 0x06, 0x82, 0x66, 0x00,
    0x12, 0x8A, 0x22, 0x21, 0x00, 0x82, 0x66, 0x04, 0x8C, 0x44, 0x40, 0x82, 0x66, 0x04, 0x8C, 0x44, 0x40, 0x66, 0x60,
    0x50, 0x00, 0x55, 0x50, 0x00, 0x55, 0x50, 0x00, 0x55, 0x50, 0x00, 0x55, 0x50, 0x00, 0x06, 0x60, 0x50, 0x00, 0x55,
    0x50, 0x00, 0x55, 0x50, 0x00, 0x55, 0x50, 0x00, 0x55, 0x50, 0x00, 0x06, 0x60, 0x50, 0x00, 0x55, 0x50, 0x00, 0x55,
    0x50, 0x00, 0x55, 0x50, 0x00, 0x55, 0x50, 0x00, 0x06, 0x60, 0x05, 0x55, 0x00, 0x05, 0x55, 0x00, 0x05, 0x55, 0x00,
    0x05, 0x55, 0x00, 0x05, 0x55, 0x06, 0x60, 0x05, 0x55, 0x00, 0x05, 0x55, 0x00, 0x05, 0x55, 0x00, 0x05, 0x55, 0x00,
    0x05, 0x55, 0x06, 0x60, 0x05, 0x55, 0x00, 0x05, 0x55, 0x00, 0x05, 0x55, 0x00, 0x05, 0x55, 0x00, 0x05, 0x55, 0x06,
    0x60, 0x50, 0x00, 0x55, 0x50, 0x00, 0x55, 0x50, 0x00, 0x55, 0x50, 0x00, 0x55, 0x50, 0x00, 0x06, 0x60, 0x50, 0x00,
    0x55, 0x50, 0x00, 0x55, 0x50, 0x00, 0x55, 0x50, 0x00, 0x55, 0x50, 0x00, 0x06, 0x60, 0x50, 0x00, 0x55, 0x50, 0x00,
    0x55, 0x50, 0x00, 0x55, 0x50, 0x00, 0x55, 0x50, 0x00, 0x06, 0x60, 0x05, 0x55, 0x00, 0x05, 0x55, 0x00, 0x05, 0x55,
    0x00, 0x05, 0x55, 0x00, 0x05, 0x55, 0x06, 0x66, 0x04, 0x8C, 0x44, 0x40, 0x82, 0x66, 0x04, 0x8C, 0x44, 0x40, 0x82,
    0x66, 0x00, 0x12, 0x8A, 0x22, 0x21, 0x00, 0x82, 0x66, 0x60, 0x11, 0x8A, 0x22, 0x11, 0x06, 0x83, 0x66, 0x01, 0x8A,
    0x22, 0x10, 0x84, 0x66, 0x60, 0x11, 0x88, 0x22, 0x11, 0x06, 0x85, 0x66, 0x01, 0x12, 0x86, 0x22, 0x21, 0x10, 0x86,
    0x66, 0x60, 0x01, 0x12, 0x84, 0x22, 0x21, 0x10, 0x06, 0x87, 0x66, 0x00, 0x01, 0x84, 0x11, 0x10, 0x00, 0x89, 0x66,
    0x60, 0x84, 0x00, 0x06, 0x95, 0x66,
};
const size_t kWinIconStreamLength = sizeof kWinIconStream;

int winDecodeIcon(const uint8_t *stream, size_t length, uint32_t *pixels) {
    static constexpr uint32_t kPalette[8] = {0xFF000000, 0xFF000080, 0xFF0000FF, 0xFFC0C0C0,
                                             0xFF00FFFF, 0xFFFFFFFF, 0x00000000, 0xFF008080};
    int filled = 0;
    auto putPair = [&](uint8_t pair) {
        for (uint8_t colour : {static_cast<uint8_t>(pair >> 4), static_cast<uint8_t>(pair & 0x0F)})
            if (filled < kWinIconPixels)
                pixels[filled++] = kPalette[colour & 7];
    };
    for (size_t i = 0; i < length && filled < kWinIconPixels; ++i) {
        uint8_t b = stream[i];
        if (!(b & 0x80)) {
            putPair(b);
            continue;
        }
        if (++i >= length)
            break;
        for (int n = b & 0x7F; n > 0; --n)
            putPair(stream[i]);
    }
    return filled;
}

uint8_t winScanCode(SDL_Scancode scancode) { return scancode >= 0 && scancode < 100 ? kScanCodes[scancode] : 0; }

uint32_t winVirtualKey(SDL_Keycode key) {
    if (key >= 'a' && key <= 'z')
        return static_cast<uint32_t>(key - 'a' + 'A');
    switch (key) {
    case SDLK_EQUALS: return 0xBB;
    case SDLK_MINUS: return 0xBD;
    case SDLK_PERIOD: return 0xBE;
    case SDLK_QUOTE: return 0xDE;
    case SDLK_BACKQUOTE: return 0xC0;
    case SDLK_DELETE: return 0x2E;
    case SDLK_KP_ENTER: return 0x0D;
    case SDLK_KP_DIVIDE: return 0x6F;
    case SDLK_KP_MULTIPLY: return 0x6A;
    case SDLK_KP_MINUS: return 0x6D;
    case SDLK_KP_PLUS: return 0x6B;
    case SDLK_KP_0: return 0x60;
    case SDLK_KP_PERIOD: return 0x6E;
    case SDLK_INSERT: return 0x2D;
    case SDLK_HOME: return 0x24;
    case SDLK_END: return 0x23;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_RIGHT: return 0x27;
    case SDLK_LEFT: return 0x25;
    case SDLK_DOWN: return 0x28;
    case SDLK_UP: return 0x26;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 0x10;
    default: break;
    }
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return static_cast<uint32_t>(0x61 + (key - SDLK_KP_1));
    // Keys named by a character keep it; the rest have no virtual key.
    if (key >= 0 && !(key & SDLK_SCANCODE_MASK))
        return static_cast<uint32_t>(key);
    return 0;
}

void formatWindowError(char *buffer, size_t size, const char *error) {
    std::snprintf(buffer, size, "Cannot create window: %s\nCheck the OpenGL drivers and the game settings!", error);
}

SDL_Window *createGameWindow(WinWindowProc windowProc) {
    if (!dataFolderExists("gamedata") || !dataFolderExists("fedata")) {
        showError("Can't find \"gamedata\" and/or \"fedata\" directories in current working directory!");
        platformExitProcess(-1);
    }
    std::string noScreen = noScreenReason();
    if (!noScreen.empty()) {
        // No box either: without a display SDL would fork a helper to try.
        std::fprintf(stderr, "Cannot create window: %s\n", noScreen.c_str());
        platformExitProcess(1);
    }
    Uint32 flags = kWindowFlags;
    if (Config_gStartInFullScreen)
        flags |= Config_gFullScreenFlags;
    SDL_Window *window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Config_gWindowWidth,
                                          Config_gWindowHeight, flags);
    if (!window) {
        const char *error = SDL_GetError();
        std::vector<char> text(std::strlen(error) + 71);
        formatWindowError(text.data(), text.size(), error);
        showError(text.data());
        // A window that cannot be made is a failed start, not a clean exit.
        platformExitProcess(1);
    }
    Platform_gWindow.store(window);
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    storeShared(Config_gWindowWidth, width);
    storeShared(Config_gWindowHeight, height);
    setWindowIcon(window);
    Platform_gWindowProc = windowProc;
    return window;
}

// Waits for the next SDL event by polling. SDL's blocking wait makes every
// push from another thread send an X event to the window the waiter named
// when it began to wait; once that window is destroyed (a window thread
// that ended, a window opened again) the send is an X protocol error that
// ends the process.
namespace {
bool nextEvent(SDL_Event *ev) {
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return false;
    while (!SDL_PollEvent(ev))
        SDL_Delay(1);
    return true;
}
}  // namespace

int32_t winGetMessage(WinMessage *msg, SDL_Window *, uint32_t, uint32_t) {
    std::memset(msg, 0, sizeof *msg);
    for (;;) {
        SDL_Event ev;
        if (!nextEvent(&ev))
            return -1;
        if (ev.type == SDL_QUIT) {
            armQuitWatchdog();
            return 0;
        }
        if (translateEvent(ev, msg))
            return 1;
    }
}

int32_t winTranslateMessage(const WinMessage *) { return 0; }

int32_t winDispatchMessage(const WinMessage *msg) {
    if (Platform_gWindowProc)
        Platform_gWindowProc(Platform_gWindow.load(), msg->message, msg->wParam, msg->lParam);
    return 0;
}

int32_t winPostMessage(SDL_Window *, uint32_t message, uint32_t, int32_t lParam) {
    if (message < kWmPostFirst || message > kWmPostLast)
        return 0;
    Uint32 type = message + kPostedTypeOffset;
    if (type > kLastDeliveredType)
        return pushPrivate({kEventPostedWide, 0, 0, lParam, message, 0});
    SDL_Event ev;
    std::memset(&ev, 0, sizeof ev);
    ev.type = type;
    ev.user.code = lParam;
    return SDL_PushEvent(&ev) == 1;
}

int32_t winDestroyWindow(SDL_Window *) {
    cancelQuitWatchdog();
    return pushPrivate({kEventDestroy, 0, 0, 0, 0, 0});
}

int32_t winDefWindowProc(SDL_Window *, uint32_t message, uint32_t, int32_t) {
    if (message == kWmDestroy) {
        if (SDL_Window *w = Platform_gWindow.exchange(nullptr))
            SDL_DestroyWindow(w);
    }
    return 0;
}

int32_t winMessageBox(SDL_Window *, const char *text, const char *caption, uint32_t type) {
    const SDL_MessageBoxButtonData buttons[2] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"},
                                                 {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2, "Cancel"}};
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_WARNING;
    data.window = nullptr;
    data.title = caption;
    data.message = text;
    data.numbuttons = (type & 1) ? 2 : 1;
    data.buttons = buttons;
    int pressed = 1;
    // Without a display no box can be shown; asking SDL anyway forks a child
    // to try, which can hang in a process whose other threads hold locks.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return 1;
    if (SDL_ShowMessageBox(&data, &pressed) < 0)
        return 1;
    return pressed;
}
