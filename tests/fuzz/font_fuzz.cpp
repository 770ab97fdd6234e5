// seeds: fedata/pc/fonts/*.ffn
// Font images: the image check, then an accepted font made current and used
// for measuring and drawing text (single-byte and double-byte codes, every
// byte value) onto 16- and 32-bit targets.
#include <string>

#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::startmemory();
    static const bool screen = [] {
        setscreensize(640, 480, 16);
        return true;
    }();
    (void)screen;
    if (!fontimagecheck(data, size))
        return 0;
    void *block = fuzz::inputblock(data, size);
    if (!block)
        return 0;
    std::string text;
    for (int c = 1; c < 256; ++c)
        text += char(c);
    text += "Tarvex \x81\x40\x82\xA0";
    const WIND kept = Raster_gWindow;
    if (setfont(block)) {
        textwidth(text.c_str());
        fontlineheight();
        for (int32_t depth : {16, 32}) {
            WIND *w = newwindow(64, 24, depth, 0);
            if (w && selectwindow(w)) {
                settextcolours(0xFFFF, 0);
                drawtextat(text.c_str(), -5, 3);
                drawtextat("Ag", 60, 20);
            }
            freewindow(w);
        }
    }
    Raster_gWindow = kept;
    setfont(Font_gBuiltin.data());
    freemem(block);
    return 0;
}
