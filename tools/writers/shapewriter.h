// Writer of shape files: a directory of four-character names, each naming a
// 16-byte shape header with its pixel rows and a chain of attachments
// (palettes, rectangles), optionally packed as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

using Bytes = std::vector<uint8_t>;

// One header of a chain with the bytes that follow it.
struct ShapeBlock {
    uint8_t format = 0;
    uint16_t width = 0, height = 0;
    int16_t xcentre = 0, ycentre = 0;
    uint32_t position = 0;  // packed: x in bits 0-11, y in bits 16-27, flags elsewhere
    Bytes body;  // rows, palette entries, or rectangle values from byte 8 on
};

struct ShapeEntrySpec {
    std::string name;  // four characters
    ShapeBlock shape;
    std::vector<ShapeBlock> attachments;  // in chain order
};

// The packed position word for x and y (signed 12-bit each) and flag bits.
uint32_t shapePosition(int32_t x, int32_t y, uint32_t flags = 0);

// Bytes of one row of a format at a width (padded formats to 16 bits).
size_t shapeRowBytes(uint8_t format, uint16_t width);

// An image from one value per pixel, row by row: palette indices for the 1-,
// 4- and 8-bit formats, the pixel value for 16-bit formats, 0xAARRGGBB for
// 24 and 32 bits (24 drops alpha). At 4 bits the first pixel of a byte goes
// in its low nibble, at 1 bit in its top bit. Throws std::invalid_argument when the
// count is not width * height or the format has no pixels.
ShapeBlock shapeImage(uint8_t format, uint16_t width, uint16_t height, const std::vector<uint32_t> &pixels);

// A palette attachment of the code (0x22, 0x23, 0x24, 0x29, 0x2A, 0x2C,
// 0x2D) from 0xAARRGGBB colours; one entry per colour.
ShapeBlock shapePalette(uint8_t code, const std::vector<uint32_t> &argb);

// A rectangle attachment carrying 32-bit values from its eighth byte on.
ShapeBlock shapeRectangle(const std::vector<int32_t> &values);

// The whole file: directory, then each entry's chain, every header on a
// four-byte boundary. Throws std::invalid_argument for a name that is not
// four characters.
Bytes writeShapeFile(const std::vector<ShapeEntrySpec> &entries);

// The same, packed with one of the compressors' methods.
Bytes writeShapeFilePacked(const std::vector<ShapeEntrySpec> &entries, uint8_t method);

}  // namespace writers

namespace writers {

// The demo data set's race shape files under root: the loading picture
// "gamedata/art/Load.qfs" (one 5-6-5 shape per language tag) and the race
// art "gamedata/art/fxtext.fsh" (the HUD's members of hudwriter.h, glyphs
// drawn from the DejaVu faces, then the track texture set of
// texturewriter.h). False when a file cannot be written or a face cannot be
// read.
bool writeDemoShapeFiles(const std::string &root);

}  // namespace writers
