// Fatal errors and the debug console.
#include "debug.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/platform.h"
#include "thread.h"

// Reports fatal errors and keeps a text console in memory. A fatal error builds its message from
// the format and the last recorded source location, runs the hooks, shows the box and ends the
// process. Console text passes from debugprintf through debugwrite, which stores printable
// characters and leaves control codes to controlCharacter; all of them share one write offset and
// attribute.
std::atomic<const char *> Debug_gSourceFile = nullptr;
std::atomic<int32_t> Debug_gSourceLine = 0;
int32_t Debug_gShowSource = 1;
int32_t Debug_gInFatal = 0;
CriticalRecord *(*Debug_gAbortLockHook)() = nullptr;
void (*Debug_gAbortHook)() = nullptr;

int32_t Debug_gLevel = 2;
uint8_t Debug_gConsole[kDebugConsoleBytes];
int32_t Debug_gConsoleOffset = 12 * kDebugConsoleColumns * 2;
uint8_t Debug_gConsoleAttribute = 7;

namespace {

constexpr const char *kFatalCaption = "Abort message:";
// OK and Cancel, exclamation, system-modal, foreground.
constexpr uint32_t kFatalBoxType = 0x11031;
constexpr int kRowBytes = kDebugConsoleColumns * 2;
constexpr int kLastRowOffset = kDebugConsoleBytes - kRowBytes;
constexpr int kTabWidth = 8;

// Entered twice by one thread when a form feed clears inside a write.
std::recursive_mutex &consoleLock() {
    static std::recursive_mutex lock;
    return lock;
}

bool consoleActive() { return Debug_gLevel >= 2; }

void controlCharacter(unsigned char c) {
    int32_t &offset = Debug_gConsoleOffset;
    switch (c) {
    // Steps back one cell without erasing it and stops at the first.
    case 8: offset = offset >= 2 ? offset - 2 : 0; break;
    case 9: {
        int32_t rowStart = offset - offset % kRowBytes;
        int32_t column = (offset % kRowBytes) / 2;
        // Column 10 moves to 16. From column 72 on, the result is the start of the next row,
        // possibly just past the buffer, which the next printable character resolves by scrolling.
        offset = rowStart + (column / kTabWidth + 1) * kTabWidth * 2;
        break;
    }
    case 10:
        offset = offset - offset % kRowBytes + kRowBytes;
        debugscroll();
        break;
    case 11: offset = 0; break;
    case 12:
        debugclear();
        offset = 0;
        break;
    default: break;
    }
}

}  // namespace

void formatfatalmessage(char (&message)[kFatalMessageSize], const char *format, va_list args) {
    message[0] = '\0';
    if (format)
        std::vsnprintf(message, sizeof message, format, args);
    // Loaded once, so the pointer tested is the one printed even if another thread records a new
    // location.
    const char *file = Debug_gSourceFile;
    if (Debug_gShowSource && file) {
        char location[128];
        std::snprintf(location, sizeof location, "FILE %s LINE %d\n", file, Debug_gSourceLine.load());
        size_t used = std::strlen(message);
        std::snprintf(message + used, sizeof message - used, "%s", location);
    }
}

void fatalerror(const char *format, ...) {
    // The exchange lets just one caller through. An error raised by a hook below also returns here
    // at once instead of recursing.
    if (std::atomic_ref<int32_t>(Debug_gInFatal).exchange(1))
        return;
    char message[kFatalMessageSize];
    va_list args;
    va_start(args, format);
    formatfatalmessage(message, format, args);
    va_end(args);

    // The lock handed back stays held while the box is up and is left only afterwards.
    CriticalRecord *held = Debug_gAbortLockHook ? Debug_gAbortLockHook() : nullptr;
    if (Debug_gAbortHook)
        Debug_gAbortHook();
    // Seen even where no box can be shown.
    std::fputs(message, stderr);
    std::fflush(stderr);
    // Which button is pressed does not matter.
    winMessageBox(nullptr, message, kFatalCaption, kFatalBoxType);
    leavecritical(held);
    platformExitProcess(1);
}

void debugprintf(const char *format, ...) {
    if (!consoleActive())
        return;
    // debugwrite takes no lock itself, so this one covers the whole text. Text beyond 255
    // characters is cut.
    std::lock_guard guard(consoleLock());
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    debugwrite(text);
}

void debugwrite(const char *text) {
    if (!consoleActive())
        return;
    bool attributeNext = false;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        unsigned char c = *p;
        // The byte after code 14 is taken as the attribute whatever its value, so it is tested
        // before the printable and control ranges.
        if (attributeNext) {
            Debug_gConsoleAttribute = c;
            attributeNext = false;
        } else if (c >= 32) {
            // Filling the last cell leaves the offset at the buffer's end; scrolling is put off
            // until another character needs the room.
            debugscroll();
            Debug_gConsole[Debug_gConsoleOffset] = c;
            Debug_gConsole[Debug_gConsoleOffset + 1] = Debug_gConsoleAttribute;
            Debug_gConsoleOffset += 2;
        } else if (c == 14) {
            attributeNext = true;
        } else {
            controlCharacter(c);
        }
    }
}

void debugscroll() {
    if (Debug_gConsoleOffset < kDebugConsoleBytes)
        return;
    // Moves rows 1 to 24 up by 160 bytes. The ranges overlap, which memmove allows and memcpy does
    // not.
    std::memmove(Debug_gConsole, Debug_gConsole + kRowBytes, kLastRowOffset);
    std::memset(Debug_gConsole + kLastRowOffset, 0, kRowBytes);
    Debug_gConsoleOffset = kLastRowOffset;
}

// Leaves the write offset alone; the form feed case resets it separately.
void debugclear() {
    if (!consoleActive())
        return;
    std::lock_guard guard(consoleLock());
    std::memset(Debug_gConsole, 0, sizeof Debug_gConsole);
}

int32_t packettrace(const char *, const void *, const void *, int32_t, int32_t, int32_t) { return 0; }
