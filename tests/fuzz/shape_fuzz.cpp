// seeds: gamedata/art/*.fsh gamedata/art/*.qfs fedata/pc/screens/*.qfs
// Shape files (packed ones unpacked first): the file check, then every
// shape of an accepted file looked up, its palettes read, converted to every
// format and drawn with every blit onto targets of each depth.
#include <vector>

#include "fuzzsupport.h"
#include "tools/testsupport/blitall.h"

namespace {

const uint8_t kTargets[] = {kShape4, kShape8, kShape1555, kShape565, kShape24, kShape8888, kShape4444, kShapePad15};

void exercise(const ShapeFile *file) {
    uint32_t buffer[256];
    for (int32_t i = 0; i < shapecount(file); ++i) {
        const ShapeHeader *s = shapebyindex(file, i);
        if (!s)
            __builtin_trap();
        uint32_t name;
        std::memcpy(&name, &file->entries[i].name, 4);
        lookupshape(file, &name);
        findshaperect(s);
        shapepalette32(s, buffer);
        uint16_t buffer16[256];
        shapepalette16(s, buffer16);
        shapepalette565a(s, buffer);
        if (formatindex(shapeformat(s)) < 0 || s->width > 64 || s->height > 64)
            continue;
        testsupport::drawWithEveryBlit(s);
        for (uint8_t t : kTargets)
            freemem(convertshape(s, t, int32_t(t & 1)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::startmemory();
    static const bool screen = [] {
        setscreensize(640, 480, 16);
        for (uint32_t &c : Raster_gPalette)
            c = 0xFF404040;
        Raster_gConvertPalette = Raster_gPalette;
        return true;
    }();
    (void)screen;
    std::vector<uint8_t> unpacked;
    if (uint32_t n = packedsize(data, size); n > 0 && n <= (4u << 20)) {
        unpacked.resize(n);
        if (unpack(data, size, unpacked.data(), n) != n)
            return 0;
        data = unpacked.data();
        size = n;
    }
    if (!shapefilecheck(data, size))
        return 0;
    void *block = fuzz::inputblock(data, size);
    if (!block)
        return 0;
    exercise(static_cast<const ShapeFile *>(block));
    freemem(block);
    return 0;
}
