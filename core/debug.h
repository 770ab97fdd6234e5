// Fatal errors and the debug console.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>

struct CriticalRecord;

// The last recorded source location, reported by a fatal error while
// Debug_gShowSource is set. Callers record it with DEBUG_SOURCE() before
// every allocation and every fatal error.
// Atomics: the asynchronous reader's thread allocates too.
extern std::atomic<const char *> Debug_gSourceFile;
extern std::atomic<int32_t> Debug_gSourceLine;
// Nonzero until start-up is complete: fatal messages carry the location.
extern int32_t Debug_gShowSource;
// Set by the first fatal error (on any thread, with an atomic exchange
// through std::atomic_ref); never cleared.
extern int32_t Debug_gInFatal;
// Run before the box: the display closes itself and may return a lock to
// leave after the box; the timer stops its callbacks.
extern CriticalRecord *(*Debug_gAbortLockHook)();
extern void (*Debug_gAbortHook)();

#define DEBUG_SOURCE() (Debug_gSourceFile = __FILE__, Debug_gSourceLine = __LINE__)
#define FATALERROR(...) (DEBUG_SOURCE(), fatalerror(__VA_ARGS__))

// Formats the message, shows it in a box and ends the process with code 1.
// Returns at once only when a fatal error is already being reported.
[[gnu::format(printf, 1, 2)]] void fatalerror(const char *format, ...);

// The text of a fatal message: the formatted message, then the location line
// while the flag is set and a location is recorded; cut to fit the buffer.
constexpr int kFatalMessageSize = 512;
[[gnu::format(printf, 2, 0)]] void formatfatalmessage(char (&message)[kFatalMessageSize], const char *format,
                                                      va_list args);

// The 80 x 25 debug console, two bytes a cell (character low, attribute
// high); written at a debug level of 2 or more, never shown. The cells and
// the write position are guarded by the console lock (debugprintf,
// debugclear); the level is set at start-up only.
constexpr int kDebugConsoleColumns = 80;
constexpr int kDebugConsoleRows = 25;
constexpr int kDebugConsoleBytes = kDebugConsoleColumns * kDebugConsoleRows * 2;
extern int32_t Debug_gLevel;
extern uint8_t Debug_gConsole[kDebugConsoleBytes];
extern int32_t Debug_gConsoleOffset;  // write position in bytes
extern uint8_t Debug_gConsoleAttribute;

[[gnu::format(printf, 1, 2)]] void debugprintf(const char *format, ...);
void debugwrite(const char *text);
void debugscroll();
void debugclear();

// The network layers' packet-trace entry: nothing is traced.
int32_t packettrace(const char *name, const void *tag, const void *data, int32_t length, int32_t attention,
                    int32_t channel);
