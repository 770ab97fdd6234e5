// Fonts and text drawing: FNTF images, the current font's state, the
// character readers, glyph lookup, measuring and drawing text.
#include "font.h"

#include <cstring>

#include "byteorder.h"
#include "debug.h"
#include "memory.h"
#include "raster.h"

FontState Font_gState;

namespace {

FontState &st = Font_gState;

// Full-width (Shift-JIS) forms of 0x20..0x7F. The punctuation takes the
// matching symbols of the first row; DEL, which has none, becomes the
// full-width space.
struct FullWidthTable {
    // Codes not listed below stay 0. Digits and letters are handled before the lookup in
    // fullwidthcode, and readchar2 does not ask for control codes.
    uint16_t code[128] = {};
    constexpr FullWidthTable() {
        constexpr struct {
            char ascii;
            uint16_t code;
        } punct[] = {
            {' ', 0x8140},  {'!', 0x8149},  {'"', 0x8168}, {'#', 0x8194},    {'$', 0x8190}, {'%', 0x8193},
            {'&', 0x8195},  {'\'', 0x8166}, {'(', 0x8169}, {')', 0x816A},    {'*', 0x8196}, {'+', 0x817B},
            {',', 0x8143},  {'-', 0x817C},  {'.', 0x8144}, {'/', 0x815E},    {':', 0x8146}, {';', 0x8147},
            {'<', 0x8183},  {'=', 0x8181},  {'>', 0x8184}, {'?', 0x8148},    {'@', 0x8197}, {'[', 0x816D},
            {'\\', 0x815F}, {']', 0x816E},  {'^', 0x814F}, {'_', 0x8151},    {'`', 0x814D}, {'{', 0x816F},
            {'|', 0x8162},  {'}', 0x8170},  {'~', 0x8160}, {'\x7F', 0x8140},
        };
        for (const auto &p : punct)
            code[uint8_t(p.ascii)] = p.code;
    }
};
constexpr FullWidthTable kFullWidth;

FontHeader readheader(const void *image) {
    FontHeader h;
    // Copied bytewise, so the image needs no particular alignment.
    std::memcpy(&h, image, sizeof h);
    return h;
}

ShapeHeader readsheet(const ShapeHeader *sheet) {
    ShapeHeader h;
    std::memcpy(&h, sheet, sizeof h);
    return h;
}

int32_t sheetrowbytes(const ShapeHeader &sheet) {
    const int32_t bits = shapeformat(&sheet) == kShape1 ? 1 : 4;
    // Rounded up to whole bytes: 10 one-bit pixels take 2 bytes, 5 four-bit pixels take 3.
    return (int32_t(sheet.width) * bits + 7) / 8;
}

const uint8_t *sheetpixels(const ShapeHeader *sheet) {
    return reinterpret_cast<const uint8_t *>(sheet) + sizeof(ShapeHeader);
}

// The bytes the image may use: the rest of the memory block it lies in (a
// loaded font file), else what its own size field says.
size_t imageextent(const void *image) {
    // Counts from the image to the end of the block's requested size, so a font may start part way
    // into a block.
    if (const MemBlock *block = findblockcontaining(image)) {
        const auto *end = static_cast<const uint8_t *>(block->data) + block->requested;
        return size_t(end - static_cast<const uint8_t *>(image));
    }
    uint32_t size;
    std::memcpy(&size, static_cast<const uint8_t *>(image) + 4, sizeof size);
    return size;
}

bool glyphinsheet(const GlyphRecord &g) {
    // fontimagecheck does not look at glyph rectangles; this test keeps the renderers from reading
    // outside the sheet.
    return int32_t(g.sx) + g.width <= st.sheetwidth && int32_t(g.sy) + g.height <= st.sheetheight;
}

int32_t kernadjust(uint32_t first, uint32_t second) {
    // The first matching pair wins; later duplicates have no effect. The search is linear and runs
    // for each glyph found.
    for (int32_t i = 0; i < st.kerncount; ++i)
        if (st.kerning[i].first == first && st.kerning[i].second == second)
            return st.kerning[i].adjust;
    return 0;
}

// Fills the 16 premultiplied entries from the foreground colour, and for
// indexed targets the 16 x 256 table of nearest palette indices.
void buildblend() {
    uint32_t *entries = reinterpret_cast<uint32_t *>(st.blend);
    const uint32_t fg = pixeltorgb(st.foreground);
    for (uint32_t i = 0; i < 16; ++i) {
        // Colours are scaled by the same level as alpha, so no channel exceeds it. Level 8 of pure
        // red gives alpha 136 and red 136.
        const uint32_t a = 255 * i / 15;
        const uint32_t r = ((fg >> 16) & 0xFF) * i / 15;
        const uint32_t g = ((fg >> 8) & 0xFF) * i / 15;
        const uint32_t b = (fg & 0xFF) * i / 15;
        entries[i] = a << 24 | r << 16 | g << 8 | b;
    }
    // Deeper targets blend from the 16 entries directly, and the index table is left untouched.
    if (Raster_gWindow.depth > 8)
        return;
    // The 16 entries of 4 bytes fill the first 64 bytes; 16 rows of 256 palette indices follow,
    // one row per coverage level.
    uint8_t *table = st.blend + 64;
    for (int32_t i = 0; i < 16; ++i) {
        const uint32_t e = entries[i];
        const uint32_t a = e >> 24;
        for (int32_t d = 0; d < 256; ++d) {
            // Level 0 must keep the index itself; a nearest-colour search could return another
            // index of the same colour.
            if (a == 0) {
                table[i * 256 + d] = uint8_t(d);
                continue;
            }
            // The table holds the palette as it was when built. After a palette change
            // settextblend rebuilds it, while settextcolours with unchanged colours returns early.
            const uint32_t dc = Raster_gPalette[d];
            uint32_t out = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                // The entry is already multiplied, so only the background is weighted: 136 over
                // 200 at alpha 136 gives 136 + 93 = 229.
                const uint32_t v = ((e >> shift) & 0xFF) + ((dc >> shift) & 0xFF) * (255 - a) / 255;
                out |= (v > 255 ? 255 : v) << shift;
            }
            table[i * 256 + d] = uint8_t(rgbtopixel(out));
        }
    }
}

uint8_t *pixelat(const WIND &w, int32_t x, int32_t y) { return w.pixels + w.rows[y] + w.columns[x]; }

// One premultiplied entry over a 15- or 16-bit pixel.
uint16_t blend16(uint32_t entry, uint16_t d, bool is565) {
    const uint32_t a = entry >> 24;
    const uint32_t k = 255 - a;
    uint32_t r, g, b;
    if (is565) {
        r = ((d >> 11) & 31) << 3;
        g = ((d >> 5) & 63) << 2;
    } else {
        r = ((d >> 10) & 31) << 3;
        g = ((d >> 5) & 31) << 3;
    }
    b = (d & 31) << 3;
    // With at most 3/256 of the background left, it is dropped altogether.
    if (a >= 252) {
        r = g = b = 0;
    } else {
        r = (r * k) >> 8;
        g = (g * k) >> 8;
        b = (b * k) >> 8;
    }
    // The sums need no clamp: an entry channel is at most a, and the reduced background at most
    // 255 - a.
    r += (entry >> 16) & 0xFF;
    g += (entry >> 8) & 0xFF;
    b += entry & 0xFF;
    if (is565)
        return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    const uint32_t v = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    // In 15-bit mode the top bit is set on every colour but black, which is stored as 0.
    return uint16_t(v ? 0x8000 | v : 0);
}

void drawglyph4fast16(const WIND &w, int32_t x, int32_t y, const uint8_t *src, int32_t bytes, int32_t height,
                      int32_t rowbytes) {
    const uint32_t *entries = reinterpret_cast<const uint32_t *>(st.blend);
    const bool is565 = w.depth == 16;
    // Writes straight to the window without clipping, so drawglyph4 must have found the whole box
    // inside.
    for (int32_t row = 0; row < height; ++row, src += rowbytes) {
        uint8_t *dst = pixelat(w, x, y + row);
        for (int32_t i = 0; i < bytes * 2; ++i, dst += 2) {
            const uint32_t entry = entries[(i & 1) ? src[i >> 1] & 15 : src[i >> 1] >> 4];
            // Level 1 already has alpha 17, so this skips just level 0. The high half of a byte is
            // the left pixel.
            if ((entry >> 24) < 16)
                continue;
            uint16_t d;
            std::memcpy(&d, dst, 2);
            d = blend16(entry, d, is565);
            std::memcpy(dst, &d, 2);
        }
    }
}

}  // namespace

uint16_t fullwidthcode(uint8_t c) {
    if (c >= '0' && c <= '9')
        return uint16_t(0x824F + (c - '0'));
    if (c >= 'A' && c <= 'Z')
        return uint16_t(0x8260 + (c - 'A'));
    if (c >= 'a' && c <= 'z')
        return uint16_t(0x8281 + (c - 'a'));
    // Bytes from 128 up come back unchanged.
    return c < 128 ? kFullWidth.code[c] : c;
}

uint32_t readchar1(const uint8_t **text) { return *(*text)++; }

uint32_t readchar2(const uint8_t **text) {
    const uint8_t c = **text;
    if (c >= 0x80) {
        // A lead byte right before the terminator ends the text there.
        if ((*text)[1] == 0) {
            ++*text;
            return 0;
        }
        const uint32_t code = uint32_t(c) << 8 | (*text)[1];
        *text += 2;
        return code;
    }
    ++*text;
    // A space becomes 0x8140 here, so drawtext looks it up as an ordinary glyph. Control codes
    // such as newline pass through as they are.
    if (c >= 0x20)
        return fullwidthcode(c);
    return c;
}

bool fontimagecheck(const void *image, size_t len) {
    if (!image || len < kFontHeaderSize)
        return false;
    const FontHeader h = readheader(image);
    if (h.magic != kFontMagic || h.size < kFontHeaderSize || h.size > len)
        return false;
    const size_t size = h.size;
    // Offsets are checked against the size first, and the length against what remains, so the
    // subtraction cannot go below 0.
    if (h.glyphs > size || size_t(h.count) * kGlyphRecordSize > size - h.glyphs)
        return false;
    if (h.sheet > size || sizeof(ShapeHeader) > size - h.sheet)
        return false;
    const ShapeHeader sheet =
        readsheet(reinterpret_cast<const ShapeHeader *>(static_cast<const uint8_t *>(image) + h.sheet));
    if (shapeformat(&sheet) != kShape1 && shapeformat(&sheet) != kShape4)
        return false;
    // The glyph sheet's pixel rows must fit between its header and the end of the image.
    const size_t rows = size_t(sheetrowbytes(sheet)) * sheet.height;
    return rows <= size - h.sheet - sizeof(ShapeHeader);
}

int32_t setfont(const void *image) {
    // A rejected image leaves the current font and its state as they were.
    if (!image || !fontimagecheck(image, imageextent(image)))
        return 0;
    const FontHeader h = readheader(image);
    const auto *base = static_cast<const uint8_t *>(image);
    // The state points into the image instead of copying it, so the image must stay in memory
    // while the font is in use.
    st.font = static_cast<const FontHeader *>(image);
    st.xoffset = h.xoffset;
    st.yoffset = h.yoffset;
    st.lineheight1 = h.lineheight1;
    st.lineheight2 = h.lineheight2;
    st.lineheight = st.lineheightcopy = st.lineheight1 + st.lineheight2;
    st.antialias = 1;
    st.version = 100;
    st.count = h.count;
    st.glyphs = reinterpret_cast<const GlyphRecord *>(base + h.glyphs);
    st.sheet = reinterpret_cast<const ShapeHeader *>(base + h.sheet);
    const ShapeHeader sheet = readsheet(st.sheet);
    st.sheetwidth = sheet.width;
    st.sheetheight = sheet.height;
    st.bits = shapeformat(&sheet) == kShape1 ? 1 : 4;
    st.rowbytes = sheetrowbytes(sheet);
    // Colours and kerning are reset, so callers set them after choosing the font. The text
    // position is kept.
    st.foreground = st.background = 0;
    st.kerncount = 0;
    st.kerning = nullptr;
    st.beforestring = st.afterstring = st.beforeglyph = nullptr;
    // Two-byte reading is chosen by the flag, by more glyphs than one byte can number, or by a
    // first glyph code above 255.
    const bool wide = (h.flags & kFontCodeMask) == kFontDoubleByte || h.count > 255 ||
                      (h.count > 0 && loadle16(base + h.glyphs) > 255);
    st.reader = wide ? readchar2 : readchar1;
    // Comes last because it depends on the bit depth and foreground set above.
    settextblend();
    return 1;
}

void settextblend() {
    // The table is allocated once and reused by later fonts. If allocation fails, blend stays null
    // and drawglyph4 draws nothing, while one-bit fonts do not need it.
    if (!st.blend) {
        DEBUG_SOURCE();
        st.blend = static_cast<uint8_t *>(galloc(kTextBlendSize));
        st.blendsize = st.blend ? kTextBlendSize : 0;
        // Until colours are set on an indexed target its rows leave every
        // pixel as it is.
        if (st.blend)
            for (int32_t i = 0; i < 16; ++i)
                for (int32_t d = 0; d < 256; ++d)
                    st.blend[64 + i * 256 + d] = uint8_t(d);
    }
    if (st.blend)
        buildblend();
    st.renderer = st.bits == 1 ? drawglyph1 : drawglyph4;
}

void freetextblend() {
    if (st.blend)
        gfree(st.blend);
    st.blend = nullptr;
    st.blendsize = 0;
    // Without a renderer drawtext still moves the pen but draws nothing, until settextblend runs
    // again.
    st.renderer = nullptr;
}

void savefontstate(FontState *out) { *out = st; }

void restorefontstate(const FontState *saved) {
    // There is one blend table; a saved copy of its address may be stale.
    uint8_t *blend = st.blend;
    const int32_t blendsize = st.blendsize;
    st = *saved;
    st.blend = blend;
    st.blendsize = blendsize;
    // The kept table was built for the colours in force before the restore, so it is rebuilt for
    // the restored ones.
    if (st.font)
        settextblend();
}

void settextcolours(uint32_t foreground, uint32_t background) {
    if (foreground == st.foreground && background == st.background)
        return;
    st.foreground = foreground;
    st.background = background;
    // Without a table the colours are just stored; settextblend uses them when it creates one.
    if (st.blend)
        buildblend();
}

void settextposition(int32_t x, int32_t y) {
    st.textx = x;
    st.texty = y;
}

void setkerning(const KernPair *pairs, int32_t count) {
    // The pairs are not copied, so the array must outlive its use. A count of 0 or less, or a null
    // array, turns kerning off, and setfont clears it too.
    st.kerning = count > 0 ? pairs : nullptr;
    st.kerncount = pairs && count > 0 ? count : 0;
}

int32_t fontlineheight() { return st.lineheight; }

const GlyphRecord *findglyph(uint32_t code) {
    if (!st.glyphs)
        return nullptr;
    const GlyphRecord *table = st.glyphs;
    // Tries the place a code has when the table runs without gaps from 32: code 65 at index 33.
    // The 64-bit subtraction keeps large codes from wrapping.
    if (code >= 32 && int64_t(code) - 32 < st.count && table[code - 32].code == code)
        return &table[code - 32];
    const GlyphRecord *base = table;
    // Binary search, so the table must be sorted by ascending code. n counts the entries left: of
    // 5 the middle is index 2, and going right leaves (5 - 1) / 2 = 2.
    for (int32_t n = st.count; n != 0; n /= 2) {
        const GlyphRecord *middle = base + n / 2;
        if (middle->code == code)
            return middle;
        if (code > middle->code) {
            base = middle + 1;
            --n;
        }
    }
    return nullptr;
}

void drawtext(const char *text) {
    if (!st.font || !text)
        return;
    const GlyphRecord *space = findglyph(32);
    const int32_t spaceadvance = space ? space->advance : 0;
    int32_t penx = st.textx + st.xoffset;
    int32_t peny = st.texty + st.yoffset;
    const auto *p = reinterpret_cast<const uint8_t *>(text);
    uint32_t previous = 0;
    for (uint32_t code; (code = st.reader(&p)) != 0; previous = code) {
        if (code == 10) {
            peny += st.lineheight;
            penx = st.textx;
        } else if (code <= 32) {
            penx += spaceadvance;
        } else if (const GlyphRecord *g = findglyph(code)) {
            // Kerning shifts the pen before drawing, so it moves this glyph and what follows. A
            // code without a glyph draws nothing and takes no width, yet still counts as the
            // previous character.
            penx += kernadjust(previous, code);
            if (st.renderer && glyphinsheet(*g))
                st.renderer(penx + g->xoffset, peny + g->yoffset, st.sheet, g->sx, g->sy, g->width, g->height,
                            st.rowbytes);
            penx += g->advance;
        }
    }
    // The pen is written back less the font's offsets, so the next drawtext continues where this
    // one ended.
    st.textx = penx - st.xoffset;
    st.texty = peny - st.yoffset;
}

void drawtextat(const char *text, int32_t x, int32_t y) {
    settextposition(x, y);
    drawtext(text);
}

void drawcentredtext(const char *text, int32_t y) {
    const int32_t width = textwidth(text);
    // The position is saved and put back, so centred text does not disturb text that is being
    // drawn in sequence.
    const int32_t x = st.textx, ty = st.texty;
    settextposition((Raster_gScreenWidth - width) / 2, y);
    drawtext(text);
    settextposition(x, ty);
}

int32_t textwidthn(const char *text, int32_t n) {
    if (!st.font || !text)
        return 0;
    const auto *p = reinterpret_cast<const uint8_t *>(text);
    int32_t width = 0;
    uint32_t previous = 0;
    // n counts characters, not bytes; a two-byte code counts once. Newlines get no special
    // treatment, so the widths of several lines add up.
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t code = st.reader(&p);
        if (code == 0)
            break;
        if (const GlyphRecord *g = findglyph(code))
            width += kernadjust(previous, code) + g->advance;
        previous = code;
    }
    return width;
}

int32_t textwidth(const char *text) { return textwidthn(text, 256); }

void drawglyph1(int32_t x, int32_t y, const ShapeHeader *sheet, int32_t sx, int32_t sy, int32_t width, int32_t height,
                int32_t rowbytes) {
    const WIND &w = Raster_gWindow;
    if (w.depth != 8 && w.depth != 15 && w.depth != 16 && w.depth != 24 && w.depth != 32)
        return;
    // Clips in glyph coordinates: a glyph at x = -3 in a window starting at 0 begins with column
    // 3. The window's right and bottom edges are exclusive, and a glyph wholly outside leaves an
    // empty loop.
    const int32_t c0 = x < w.x0 ? w.x0 - x : 0;
    const int32_t c1 = x + width > w.x1 ? w.x1 - x : width;
    const int32_t r0 = y < w.y0 ? w.y0 - y : 0;
    const int32_t r1 = y + height > w.y1 ? w.y1 - y : height;
    const uint8_t *src = sheetpixels(sheet) + size_t(sy) * rowbytes;
    for (int32_t row = r0; row < r1; ++row) {
        const uint8_t *line = src + size_t(row) * rowbytes;
        for (int32_t col = c0; col < c1; ++col) {
            const int32_t bit = sx + col;
            // The leftmost pixel is the top bit: sheet column 10 is byte 1, mask 0x20.
            if (line[bit >> 3] & (0x80 >> (bit & 7)))
                plotpixel(x + col, y + row, st.foreground);
        }
    }
}

void blendglyphrow8(const uint8_t *src, uint8_t *dst, int32_t count, const uint8_t *table) {
    int32_t i = 0;
    for (; i + 4 <= count; i += 4, src += 2, dst += 4) {
        dst[0] = table[(src[0] >> 4) * 256 + dst[0]];
        dst[1] = table[(src[0] & 15) * 256 + dst[1]];
        dst[2] = table[(src[1] >> 4) * 256 + dst[2]];
        dst[3] = table[(src[1] & 15) * 256 + dst[3]];
    }
    // Finishes two pixels at a time, so count must be even; drawglyph4 passes twice a byte count.
    for (; i < count; i += 2, ++src, dst += 2) {
        dst[0] = table[(src[0] >> 4) * 256 + dst[0]];
        dst[1] = table[(src[0] & 15) * 256 + dst[1]];
    }
}

void drawglyph4(int32_t x, int32_t y, const ShapeHeader *sheet, int32_t sx, int32_t sy, int32_t width, int32_t height,
                int32_t rowbytes) {
    if (!st.blend)
        return;
    const WIND &w = Raster_gWindow;
    // Source bytes hold two pixels, so a glyph has to begin at an even sheet column.
    const uint8_t *src = sheetpixels(sheet) + size_t(sy) * rowbytes + sx / 2;
    // Rounded up: a width of 5 takes 3 bytes and draws 6 pixels.
    const int32_t bytes = (width + 1) / 2;
    // Whole source bytes are drawn, so the box tested is the drawn one.
    const bool inside = x >= w.x0 && x + bytes * 2 <= w.x1 && y >= w.y0 && y + height <= w.y1;
    // The direct paths do no clipping, hence both conditions. Glyphs that cross the window edge,
    // and other depths or buffers, go pixel by pixel below.
    if (w.buffer == kBufferBitmap && inside) {
        if (w.depth == 15 || w.depth == 16) {
            drawglyph4fast16(w, x, y, src, bytes, height, rowbytes);
            return;
        }
        if (w.depth == 8) {
            for (int32_t row = 0; row < height; ++row)
                blendglyphrow8(src + size_t(row) * rowbytes, pixelat(w, x, y + row), bytes * 2, st.blend + 64);
            return;
        }
    }
    const uint32_t *entries = reinterpret_cast<const uint32_t *>(st.blend);
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t *line = src + size_t(row) * rowbytes;
        for (int32_t col = 0; col < bytes * 2; ++col) {
            const uint32_t c = (col & 1) ? line[col >> 1] & 15 : line[col >> 1] >> 4;
            // Level 0 is fully transparent and can be skipped.
            if (c)
                plotpixelrgba(x + col, y + row, entries[c]);
        }
    }
}
