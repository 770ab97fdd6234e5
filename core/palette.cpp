// Palettes: the race palette, its ranges and the remap block.
#include "palette.h"

#include <cstddef>
#include <cstring>

#include "debug.h"
#include "display/display.h"
#include "memory.h"

PaletteState Palette_gState;

namespace {

constexpr int32_t kRangeEnd = 255;  // the cursor stops here: 254 is the last ranged index
constexpr int32_t kPaletteEntries = 256;

// Bytes of one entry of the palette kinds read here, 0 for the others.
int32_t entrybytes(uint8_t format) {
    switch (format) {
    case kPal666:
    case kPal24: return 3;
    case kPal8888: return 4;
    default: return 0;
    }
}

// Whether the 256 entries behind the header at offset lie inside the file.
bool entriesfit(size_t length, uint32_t offset, int32_t bytes) {
    return length >= sizeof(ShapeHeader) && offset <= length - sizeof(ShapeHeader) &&
           length - sizeof(ShapeHeader) - offset >= size_t(kPaletteEntries) * bytes;
}

void copypalette(const uint8_t *entries, uint8_t format, uint8_t *out) {
    if (format == kPal8888) {
        for (int32_t i = 0; i < kPaletteEntries; ++i) {
            out[3 * i] = entries[4 * i + 2];
            out[3 * i + 1] = entries[4 * i + 1];
            out[3 * i + 2] = entries[4 * i];
        }
        return;
    }
    std::memcpy(out, entries, 3 * kPaletteEntries);
    if (format == kPal666)
        for (int32_t i = 0; i < 3 * kPaletteEntries; ++i)
            out[i] = uint8_t(out[i] * 4);
}

}  // namespace

void Palette_DefineRange(int32_t n, int32_t count, int32_t flag) {
    if (n < 0 || n >= kPaletteRanges)
        return;
    PaletteState &s = Palette_gState;
    if (s.cursor + count > kRangeEnd)
        count = kRangeEnd - s.cursor;
    s.ranges[n] = {flag & 1, count, 0};
    s.cursor += count;
}

void Palette_Init() {
    Color_ClearUsed();
    PaletteState &s = Palette_gState;
    std::memset(s.current, 0, sizeof s.current);
    std::memset(s.second, 0, sizeof s.second);
    s.secondValues[0] = s.secondValues[1] = 0;
    DEBUG_SOURCE();
    s.remaptable = static_cast<uint8_t *>(allocmem("remaptable", kRemapTableSize, 0));
    s.remapValue = 16;
    for (PaletteRange &r : s.ranges)
        r.count = 0;
    s.cursor = 0;
    Palette_DefineRange(0, 26, 0);
    Palette_DefineRange(1, 120, 0);
    Palette_DefineRange(2, 108, 1);
    Palette_DefineRange(3, 0, 0);
}

uint8_t *Palette_Get() { return Palette_gState.current; }

void Palette_FreeRemapTable() {
    freemem(Palette_gState.remaptable);
    Palette_gState.remaptable = nullptr;
}

int32_t Palette_FromShapeFile(const ShapeFile *file, uint8_t *out) {
    const size_t length = shapefilelength(file);
    if (length < offsetof(ShapeFile, entries))
        return 0;
    // The directory, each palette's header and its 256 entries are checked
    // against the file: a damaged file reads nothing past its end.
    const size_t room = (length - offsetof(ShapeFile, entries)) / sizeof(ShapeEntry);
    // A negative count is an empty directory, not one as long as the file.
    const int32_t count = shapecount(file) < 0 ? 0 : shapecount(file);
    for (int32_t i = size_t(count) > room ? int32_t(room) - 1 : count - 1; i >= 0; --i) {
        const uint32_t offset = file->entries[i].offset;
        if (!entriesfit(length, offset, 0))
            continue;
        const ShapeHeader *h = shapebyindex(file, i);
        const int32_t bytes = entrybytes(shapeformat(h));
        if (!bytes || !entriesfit(length, offset, bytes))
            continue;
        copypalette(reinterpret_cast<const uint8_t *>(h + 1), shapeformat(h), out);
        return h->xcentre;
    }
    return 0;
}
