// The window thread, its message loop and handler table, and the key queue.
#include "winthread.h"

#include <atomic>
#include <bit>
#include <cstring>

#include "display/display.h"
#include "keyboard.h"
#include "platform/platform.h"
#include "raster.h"
#include "tasks.h"

uint8_t Keys_gDown[kKeysDownSize];

namespace {

// ---- handler table ----

std::atomic<CriticalRecord *> handlerLock{nullptr};
MessageHandler handlers[kMessageHandlerCapacity];
int32_t handlerCount = 0;

// Messages compare by their signed 32-bit difference.
int32_t compareMessages(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }

// The index of the message's entry, or of the entry it would go before.
int32_t findHandler(uint32_t message, bool *found) {
    int32_t low = 0, high = handlerCount;
    while (low < high) {
        int32_t mid = (low + high) / 2;
        int32_t order = compareMessages(message, handlers[mid].message);
        if (order == 0) {
            *found = true;
            return mid;
        }
        if (order < 0)
            high = mid;
        else
            low = mid + 1;
    }
    *found = false;
    return low;
}

class HandlerLock {
public:
    HandlerLock() : cs_(sharedcritical(handlerLock)) { entercritical(cs_); }
    ~HandlerLock() { leavecritical(cs_); }
    HandlerLock(const HandlerLock &) = delete;
    HandlerLock &operator=(const HandlerLock &) = delete;

private:
    CriticalRecord *cs_;
};

// ---- key table and queue ----

std::atomic<CriticalRecord *> keyLock{nullptr};
KeyQueueEntry keyRing[kKeyQueueSize];
// Entries ever written and read; their difference is the fill.
uint32_t keyWritten = 0;
uint32_t keyRead = 0;
std::atomic<int32_t> rawKeyMode{0};

void setKeyDown(int32_t scanCode, uint8_t value) {
    std::atomic_ref<uint8_t>(Keys_gDown[scanCode & (kKeysDownSize - 1)]).store(value);
}

void resetKeyQueue() {
    CriticalRecord *cs = sharedcritical(keyLock);
    entercritical(cs);
    keyWritten = keyRead = 0;
    leavecritical(cs);
}

// ---- window state ----

std::atomic<FocusCallback> focusCallback{nullptr};
std::atomic<int32_t> destroyRequest{0};
// The hand-over event, published by the window thread while it waits.
std::atomic<EventHandle> startEvent{0};
ThreadRecord windowThread;
bool builtInHandlersRegistered = false;
// The window the calling window thread made.
thread_local SDL_Window *threadWindow = nullptr;

SDL_Window *windowHandle() { return std::atomic_ref<SDL_Window *>(Display_gObject.window).load(); }
void setWindowHandle(SDL_Window *window) { std::atomic_ref<SDL_Window *>(Display_gObject.window).store(window); }

bool isGameWindow(void *window) { return window && window == windowHandle(); }

// Repeat count of a key message, at most the ring's size.
int32_t repeatCount(int32_t lParam) {
    int32_t count = lParam & 0xFFFF;
    return count > kKeyQueueSize ? kKeyQueueSize : count;
}
int32_t messageScanCode(int32_t lParam) { return (lParam >> 16) & 0x7F; }
int32_t extendedFlag(int32_t lParam) { return (lParam >> 24) & 1; }

void queueRepeated(int32_t keyCode, int32_t lParam) {
    for (int32_t n = repeatCount(lParam); n > 0; --n)
        keyqueueput(keyCode, messageScanCode(lParam), extendedFlag(lParam));
}

// ---- built-in handlers ----

int32_t onfocusgained(DisplayObject *display, void *window, uint32_t, uint32_t, int32_t, int32_t *) {
    if (isGameWindow(window)) {
        if (FocusCallback callback = focusCallback.load())
            callback(1);
        std::atomic_ref<int32_t>(display->active).store(1);
    }
    return 0;
}

int32_t onfocuslost(DisplayObject *, void *window, uint32_t, uint32_t, int32_t, int32_t *) {
    if (isGameWindow(window)) {
        if (FocusCallback callback = focusCallback.load())
            callback(0);
        clearkeysdown();
    }
    return 0;
}

int32_t ondestroy(DisplayObject *display, void *, uint32_t, uint32_t, int32_t, int32_t *) {
    std::atomic_ref<SDL_Window *>(display->window).store(nullptr);
    return 0;
}

int32_t onkeydown(DisplayObject *, void *, uint32_t message, uint32_t wParam, int32_t lParam, int32_t *) {
    setKeyDown(messageScanCode(lParam), 1);
    if (rawKeyMode.load()) {
        queueRepeated(0, lParam);
        return 1;
    }
    int32_t keyCode = translatekey(message, wParam);
    if (!keyCode)
        return 0;
    queueRepeated(keyCode, lParam);
    return 1;
}

int32_t onkeyup(DisplayObject *, void *, uint32_t, uint32_t, int32_t lParam, int32_t *) {
    setKeyDown(messageScanCode(lParam), 0);
    return 0;
}

int32_t onchar(DisplayObject *, void *, uint32_t, uint32_t wParam, int32_t lParam, int32_t *) {
    queueRepeated(static_cast<int32_t>(wParam & 0xFFFF), lParam);
    return 1;
}

int32_t oncloserequest(DisplayObject *, void *, uint32_t, uint32_t, int32_t, int32_t *) {
    destroyRequest = 1;
    return 1;
}

void registerBuiltInHandlers() {
    setmessagehandler(kWmRestored, onfocusgained);
    setmessagehandler(kWmMinimized, onfocuslost);
    setmessagehandler(kWmDestroy, ondestroy);
    setmessagehandler(kWmKeyDown, onkeydown);
    setmessagehandler(kWmKeyUp, onkeyup);
    setmessagehandler(kWmChar, onchar);
    setmessagehandler(kWmCloseRequest, oncloserequest);
}

// ---- the thread ----

// The user closed the window: the process ends from the thread that polls
// the tasks, as every other way out does.
int32_t quittask(int32_t, int32_t) {
    releasewindow();
    removetask(quittask);
    platformExitProcess(0);
}

void waitPolling(bool (*done)()) {
    while (!done()) {
        polltasks(0);
        threadsleep(0);
    }
}

void windowThreadMain() {
    Display_gObject.originX = 0;
    Display_gObject.originY = 0;
    SDL_Window *made = createGameWindow(windowproc);
    threadWindow = made;
    hw3dinit();

    // Hand over: the main thread opens the 3D window while this one waits.
    EventHandle event = eventcreate();
    startEvent = event;
    eventwait(event);
    eventclose(event);
    setWindowHandle(made);
    destroyRequest = 0;
    startEvent = 0;

    while (windowHandle() == made) {
        WinMessage msg;
        if (winGetMessage(&msg, made, 0, 0) == 0) {
            addtask(quittask, 1, 10);
        } else {
            HandlerLock lock;
            winDispatchMessage(&msg);
        }
        if (destroyRequest.exchange(0)) {
            releasedisplay(&Display_gObject);
            winDestroyWindow(made);
        }
    }
}

// A window thread that was told to close still destroys its window after
// the handle reads 0; SDL keeps no lock over its window list, so the next
// window is made only once that thread has ended.
void endWindowThread() {
    if (!windowThread.handle)
        return;
    waitPolling([] { return osWaitForObject(windowThread.handle, 0) != OsWaitTimeout; });
    osCloseObject(windowThread.handle);
    windowThread.handle = 0;
}

}  // namespace

// ---- window ----

WindowHandle openwindow(int32_t, int32_t, int32_t mode) {
    sharedcritical(handlerLock);
    if (!builtInHandlersRegistered) {
        keyqueueinit();
        resetKeyQueue();
        registerBuiltInHandlers();
        builtInHandlersRegistered = true;
    }
    if (windowHandle() && Display_gObject.windowed != static_cast<uint8_t>(mode))
        return reinterpret_cast<WindowHandle>(intptr_t{1});

    // A window already open goes before the next one is made: with SDL on X11
    // one thread creating a window while another waits on events can leave
    // the creation waiting for ever for an event the other thread took.
    if (windowHandle()) {
        hw3dclosewindow();
        closewindow();
    }
    endWindowThread();

    Display_gObject.windowed = static_cast<uint8_t>(mode);
    std::atomic_ref<int32_t>(Display_gObject.active).store(1);
    if (!threadcreate(windowThreadMain, 0, 1, &windowThread))
        return nullptr;
    waitPolling([] { return startEvent.load() != 0; });

    hw3dopenwindow(1, 2, 1);

    eventset(startEvent.load());
    waitPolling([] { return startEvent.load() == 0; });
    return windowHandle();
}

void closewindow() {
    if (!windowHandle())
        return;
    postwindowmessage(kWmCloseRequest, 0, 0);
    waitPolling([] { return windowHandle() == nullptr; });
}

// ---- handlers ----

int32_t setmessagehandler(uint32_t message, MessageHandlerFn handler) {
    HandlerLock lock;
    bool found = false;
    int32_t at = findHandler(message, &found);
    if (!handler) {
        if (!found)
            return 0;
        std::memmove(&handlers[at], &handlers[at + 1], sizeof handlers[0] * (handlerCount - at - 1));
        --handlerCount;
        return 1;
    }
    if (found) {
        handlers[at].handler = handler;
        return 1;
    }
    if (handlerCount >= kMessageHandlerCapacity)
        return 0;
    std::memmove(&handlers[at + 1], &handlers[at], sizeof handlers[0] * (handlerCount - at));
    handlers[at] = {message, handler};
    ++handlerCount;
    return 1;
}

MessageHandlerFn getmessagehandler(uint32_t message) {
    HandlerLock lock;
    bool found = false;
    int32_t at = findHandler(message, &found);
    return found ? handlers[at].handler : nullptr;
}

int32_t windowproc(SDL_Window *window, uint32_t message, uint32_t wParam, int32_t lParam) {
    MessageHandlerFn handler = getmessagehandler(message);
    int32_t result = 0;
    if (handler && handler(&Display_gObject, window, message, wParam, lParam, &result))
        return result;
    // After a re-opening the platform's window is the new one: the thread of
    // the old window destroys its own, not the one that replaced it.
    SDL_Window *platformWindow = Platform_gWindow.load();
    if (message == kWmDestroy && threadWindow && threadWindow != platformWindow) {
        SDL_DestroyWindow(threadWindow);
        threadWindow = nullptr;
        return 0;
    }
    return winDefWindowProc(window, message, wParam, lParam);
}

int32_t postwindowmessage(uint32_t message, int32_t lParam, uint32_t wParam) {
    SDL_Window *window = windowHandle();
    if (!window)
        return 0;
    return winPostMessage(window, message, wParam, lParam) ? 1 : 0;
}

void setfocuscallback(FocusCallback callback) { focusCallback = callback; }

int32_t windowactive() { return windowHandle() && std::atomic_ref<int32_t>(Display_gObject.active).load() ? 1 : 0; }

WindowHandle getwindowhandle() { return windowHandle(); }

// ---- keys ----

void keyqueueinit() { sharedcritical(keyLock); }

void keyqueueput(int32_t keyCode, int32_t scanCode, int32_t extended) {
    CriticalRecord *cs = sharedcritical(keyLock);
    entercritical(cs);
    if (keyWritten - keyRead >= static_cast<uint32_t>(kKeyQueueSize))
        ++keyRead;
    keyRing[keyWritten % kKeyQueueSize] = {static_cast<uint8_t>(extended), static_cast<uint8_t>(scanCode),
                                           static_cast<uint16_t>(keyCode)};
    ++keyWritten;
    leavecritical(cs);
}

KeyCode keyqueueget() {
    CriticalRecord *cs = sharedcritical(keyLock);
    for (;;) {
        entercritical(cs);
        if (keyRead == keyWritten) {
            leavecritical(cs);
            return 0;
        }
        KeyQueueEntry entry = keyRing[keyRead % kKeyQueueSize];
        ++keyRead;
        leavecritical(cs);
        int32_t keyCode = entry.keyCode ? entry.keyCode : scantokey(entry.scanCode, entry.extended) & 0xFFFF;
        if (keyCode)
            return static_cast<int32_t>(entry.scanCode) << 16 | keyCode;
    }
}

void setrawkeymode(int32_t on) { rawKeyMode = on; }

int32_t rawkeymode() { return rawKeyMode.load(); }

void clearkeysdown() {
    for (int32_t scan = 0; scan < kKeysDownSize; ++scan)
        setKeyDown(scan, 0);
}

int32_t translatekey(uint32_t message, uint32_t virtualKey) {
    constexpr uint32_t kWmSysKeyDown = 0x104;
    if (message != kWmKeyDown && message != kWmSysKeyDown)
        return 0;
    if (virtualKey >= 0x70 && virtualKey <= 0x79)
        return static_cast<int32_t>(0x3B + virtualKey - 0x70) << 8;
    switch (virtualKey) {
    case 0x21: return 0x4900;
    case 0x22: return 0x5100;
    case 0x23: return 0x4F00;
    case 0x24: return 0x4700;
    case 0x25: return 0x4B00;
    case 0x26: return 0x4800;
    case 0x27: return 0x4D00;
    case 0x28: return 0x5000;
    case 0x2D: return 0x5200;
    case 0x2E: return 0x5300;
    case 0x60: return 0x5200;
    case 0x61: return 'Z';
    case 0x62: return 'X';
    case 0x63: return 'G';
    case 0x64: return 'A';
    case 0x65: return 0x4C00;
    case 0x66: return 'D';
    case 0x67: return 'Q';
    case 0x68: return 'W';
    case 0x69: return 'E';
    case 0x7A: return 0x8700;
    case 0x7B: return 0x8800;
    default: return 0;
    }
}

int32_t countbits(uint32_t value) { return std::popcount(value); }
