/*
 * Builds shape files in memory and saves the demo's two, Load.qfs and fxtext.fsh. The shape
 * functions turn plain values into ShapeBlocks; writeShapeFile lays these out behind a directory
 * and links each entry's image to its attachments; packing, where used, runs on the finished
 * bytes. Numbers go out through putle, and fields whose value is known only later start as zero
 * and are patched by setle. Bad formats, pixel counts, palette codes or names throw
 * std::invalid_argument, while a failed HUD drawing or save makes writeDemoShapeFiles return
 * false.
 */
#include "tools/writers/shapewriter.h"

#include "core/core.h"
#include "tools/writers/bytebuffer.h"
#include "tools/writers/compress.h"
#include "tools/writers/fontwriter.h"
#include "tools/writers/hudwriter.h"
#include "tools/writers/loadingart.h"
#include "tools/writers/texturewriter.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace writers {

namespace {

// Emits the low byte first whatever the host's byte order: 0x1234 in two bytes goes out as 34 12.
void putle(Bytes &out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Overwrites in place and never grows the buffer, so the bytes must have been reserved there
// before.
void setle(Bytes &out, size_t at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + i] = uint8_t(value >> (8 * i));
}

// Bits a pixel takes in a row (15-bit pixels take 16); 0 for codes without pixels.
int rowbits(uint8_t format) {
    switch (format) {
    case 0x79:
    case 0x44: return 1;
    case 0x7A:
    case 0x40: return 4;
    case 0x7B:
    case 0x41: return 8;
    case 0x7E:
    case 0x42:
    case 0x78:
    case 0x6D: return 16;
    case 0x7F:
    case 0x43: return 24;
    case 0x7D: return 32;
    default: return 0;
    }
}

bool padded(uint8_t format) { return format >= 0x40 && format <= 0x44; }

uint32_t to565(uint32_t c) { return ((c >> 8) & 0xF800) | ((c >> 5) & 0x7E0) | ((c >> 3) & 0x1F); }
// Alpha shrinks to one bit, set for any non-zero alpha. 0xFFD02828 gives 0xE8A5 here and 0xD145 in
// to565.
uint32_t to1555(uint32_t c) {
    return ((c >> 24) ? 0x8000 : 0) | ((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F);
}

void putheader(Bytes &out, const ShapeBlock &b) {
    // The format stays in the low byte and the offset takes the upper 24 bits, so the last header
    // of a chain, which is never patched, keeps offset 0.
    putle(out, b.format, 4);  // the next offset is filled in once the chain is laid out
    putle(out, b.width, 2);
    putle(out, b.height, 2);
    putle(out, uint16_t(b.xcentre), 2);
    putle(out, uint16_t(b.ycentre), 2);
    putle(out, b.position, 4);
}

void align4(Bytes &out) {
    while (out.size() % 4)
        out.push_back(0);
}

}  // namespace

uint32_t shapePosition(int32_t x, int32_t y, uint32_t flags) {
    // The masks keep a negative coordinate from spilling into its neighbours: x = -1 becomes
    // 0xFFF. Flag bits that overlap x or y are dropped.
    return (flags & 0xF000F000u) | (uint32_t(x) & 0xFFF) | (uint32_t(y) & 0xFFF) << 16;
}

size_t shapeRowBytes(uint8_t format, uint16_t width) {
    const size_t bits = size_t(width) * rowbits(format);
    // Five 4-bit pixels need 20 bits: 4 bytes in padded format 0x40, but 3 bytes in 0x7A.
    return padded(format) ? (bits + 15) / 16 * 2 : (bits + 7) / 8;
}

ShapeBlock shapeImage(uint8_t format, uint16_t width, uint16_t height, const std::vector<uint32_t> &pixels) {
    const int bits = rowbits(format);
    if (bits == 0 || pixels.size() != size_t(width) * height)
        throw std::invalid_argument("shape image: format or pixel count");
    ShapeBlock b;
    b.format = format;
    b.width = width;
    b.height = height;
    const size_t pitch = shapeRowBytes(format, width);
    // The rows must start as zeros, since the 1- and 4-bit cases below OR their pixels in; row
    // padding stays zero too.
    b.body.assign(pitch * height, 0);
    for (size_t y = 0; y < height; ++y) {
        uint8_t *row = b.body.data() + y * pitch;
        for (size_t x = 0; x < width; ++x) {
            const uint32_t v = pixels[y * width + x];
            switch (bits) {
            case 1: row[x / 8] |= uint8_t((v & 1) << (7 - x % 8)); break;
            case 4: row[x / 2] |= uint8_t((v & 15) << (x % 2 ? 4 : 0)); break;
            case 8: row[x] = uint8_t(v); break;
            case 16:
                row[2 * x] = uint8_t(v);
                row[2 * x + 1] = uint8_t(v >> 8);
                break;
            case 24:
                for (int k = 0; k < 3; ++k)
                    row[3 * x + k] = uint8_t(v >> (8 * k));
                break;
            case 32:
                for (int k = 0; k < 4; ++k)
                    row[4 * x + k] = uint8_t(v >> (8 * k));
                break;
            }
        }
    }
    return b;
}

ShapeBlock shapePalette(uint8_t code, const std::vector<uint32_t> &argb) {
    ShapeBlock b;
    b.format = code;
    b.width = uint16_t(argb.size());
    b.height = 1;
    for (uint32_t c : argb) {
        const uint8_t r = uint8_t(c >> 16), g = uint8_t(c >> 8), bl = uint8_t(c);
        const uint32_t c555 = to1555(c);
        switch (code) {
        case 0x24: b.body.insert(b.body.end(), {r, g, bl}); break;
        case 0x22: b.body.insert(b.body.end(), {uint8_t(r >> 2), uint8_t(g >> 2), uint8_t(bl >> 2)}); break;
        case 0x29: putle(b.body, to565(c), 2); break;
        case 0x2D: putle(b.body, c555, 2); break;
        // Keeps alpha and green of the 1555 value and swaps red with blue: 0xE8A5 becomes 0x94BA.
        case 0x23: putle(b.body, (c555 & 0x83E0) | (c555 >> 10 & 0x1F) | (c555 & 0x1F) << 10, 2); break;
        case 0x2A: putle(b.body, c, 4); break;
        case 0x2C: putle(b.body, (c & 0xFF000000u) | to565(c), 4); break;
        default: throw std::invalid_argument("shape palette: code");
        }
    }
    return b;
}

ShapeBlock shapeRectangle(const std::vector<int32_t> &values) {
    ShapeBlock b;
    b.format = 0x7C;
    // The values start inside the header, over its centre and position.
    Bytes raw;
    for (int32_t v : values)
        putle(raw, uint32_t(v), 4);
    // Fewer than two values are padded with zeros, so that both words read below exist.
    while (raw.size() < 8)
        raw.push_back(0);
    auto word = [&](size_t at) { return loadle32(raw.data() + at); };
    // The first value is split over the two centre fields and the second fills the position, so
    // the header writer emits them unchanged as header bytes 8 to 15. With {640, 480}, xcentre is
    // 640, ycentre 0 and position 480, and the body is empty.
    b.xcentre = int16_t(word(0) & 0xFFFF);
    b.ycentre = int16_t(word(0) >> 16);
    b.position = word(4);
    b.body.assign(raw.begin() + 8, raw.end());
    return b;
}

Bytes writeShapeFile(const std::vector<ShapeEntrySpec> &entries) {
    Bytes out{'T', 'V', 'X', 'S'};
    putle(out, 0, 4);  // total size, below
    putle(out, entries.size(), 4);
    putle(out, 0, 4);
    for (const auto &e : entries) {
        if (e.name.size() != 4)
            throw std::invalid_argument("shape name must be four characters");
        out.insert(out.end(), e.name.begin(), e.name.end());
        putle(out, 0, 4);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        align4(out);
        // The directory starts at byte 16 with 8 bytes per entry, name then offset, so entry 0's
        // offset lies at byte 20. It counts from the start of the file.
        setle(out, 16 + 8 * i + 4, out.size(), 4);
        // SIZE_MAX means no header has been placed yet for this entry; resetting it here keeps one
        // entry's chain from linking to the next.
        size_t previous = SIZE_MAX;
        auto place = [&](const ShapeBlock &b) {
            align4(out);
            if (previous != SIZE_MAX) {
                // The distance runs from header to header and includes padding: a 10-byte body
                // gives 16 + 10 = 26, aligned to 28. ORing in out[previous] preserves the format
                // byte.
                const uint32_t next = uint32_t(out.size() - previous);
                setle(out, previous, (next << 8) | out[previous], 4);
            }
            previous = out.size();
            putheader(out, b);
            out.insert(out.end(), b.body.begin(), b.body.end());
        };
        place(entries[i].shape);
        for (const auto &a : entries[i].attachments)
            place(a);
    }
    // Patched last, when the size is final; a packed file therefore carries its unpacked size
    // here.
    setle(out, 4, out.size(), 4);
    return out;
}

Bytes writeShapeFilePacked(const std::vector<ShapeEntrySpec> &entries, uint8_t method) {
    return packWith(method, writeShapeFile(entries));
}

}  // namespace writers

namespace writers {

namespace {

const char *const kLanguageTags[] = {"engl", "germ", "fren", "span", "itly", "swed"};

ShapeEntrySpec loadingPicture(int language) {
    std::vector<uint32_t> px(320 * 40);
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < 320; ++x) {
            // Red rises from 0 to 31 across the width and green from 0 to 63 down the height,
            // while blue is 5 per language, at most 25, so the six pictures differ.
            const uint32_t r = (x * 31 / 319) & 31, g = (y * 63 / 39) & 63, b = uint32_t(language * 5) & 31;
            px[y * 320 + x] = r << 11 | g << 5 | b;
        }
    ShapeEntrySpec e;
    e.name = kLanguageTags[language];
    e.shape = shapeImage(0x78, 320, 40, px);
    e.shape.position = shapePosition(160, 420);
    return e;
}

}  // namespace

bool writeDemoShapeFiles(const std::string &root) {
    std::vector<ShapeEntrySpec> loading;
    for (int language = 0; language < 6; ++language)
        loading.push_back(loadingPicture(language));
    std::vector<ShapeEntrySpec> race;
    std::string faceError;
    // The HUD art comes first because it can fail, and returning here leaves both files unwritten.
    if (!hudRaceArtEntries(kDejaVuFolder, race, faceError)) {
        std::fprintf(stderr, "HUD art: %s\n", faceError.c_str());
        return false;
    }
    for (ShapeEntrySpec &e : raceTextureEntries())
        race.push_back(std::move(e));
    for (ShapeEntrySpec &e : pauseArtEntries(kDejaVuFolder))
        race.push_back(std::move(e));
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(root) / "gamedata/art", error);
    return saveBytes(root + "/gamedata/art/Load.qfs", writeShapeFilePacked(loading, 0x30)) &&
           saveBytes(root + "/gamedata/art/fxtext.fsh", writeShapeFile(race));
}

}  // namespace writers
