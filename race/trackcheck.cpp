// Bounds checks of the track files.
#include "trackcheck.h"

#include <cstdarg>
#include <cstdio>

// Cuts the text to 199 characters and stores '?' for an empty one, so failed() still answers true.
bool TrackCheck::fail(const char *format, ...) {
    if (failed())
        return false;
    va_list args;
    va_start(args, format);
    std::vsnprintf(why, sizeof why, format, args);
    va_end(args);
    if (!failed())
        why[0] = '?';
    return false;
}
