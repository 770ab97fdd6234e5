// Bounds checks of the track files: every offset, count and index read from
// a ".col", ".trk" or ".dis" is tested against the bytes that hold it and
// the tables it names before anything reads through it.
#pragma once

#include <cstdint>

// The first problem found in a track file, as a line of text.
struct TrackCheck {
    char why[200] = {};
    // Records the problem (the first one stays); always false.
    [[gnu::format(printf, 2, 3)]] bool fail(const char *format, ...);
    bool failed() const { return why[0] != 0; }
};

// Bytes of a file image that reads are checked against.
struct ImageSpan {
    const uint8_t *base;
    int64_t size;
    bool fits(int64_t at, int64_t length) const { return at >= 0 && length >= 0 && at <= size - length; }
    const uint8_t *at(int64_t offset) const { return base + offset; }
};
