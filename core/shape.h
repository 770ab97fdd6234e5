// Shapes and pixel-format conversion.
//
// A shape file is a directory of shapes found by four-character names. A
// shape is a 16-byte ShapeHeader followed by its pixel rows and a chain of
// attachments (palettes, rectangles), each itself a ShapeHeader reached by
// the signed 24-bit offset in the upper bits of the previous header's first
// word. Pixels convert between formats a row at a time through a matrix of
// row converters, or a whole shape at a time into a new block.
//
// All layouts are little-endian, as the data files are.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "shape layouts are read in place");

// ShapeFormat codes.
constexpr uint8_t kShape1 = 0x79;  // 1-bit
constexpr uint8_t kShape4 = 0x7A;  // 4-bit palette indices, first pixel in the low nibble
constexpr uint8_t kShape8 = 0x7B;  // 8-bit palette indices
constexpr uint8_t kShape1555 = 0x7E;  // 1-5-5-5, top bit set for opaque
constexpr uint8_t kShape565 = 0x78;  // 5-6-5
constexpr uint8_t kShape24 = 0x7F;  // B, G, R bytes
constexpr uint8_t kShape8888 = 0x7D;  // bytes B, G, R, A
constexpr uint8_t kShape4444 = 0x6D;  // alpha 12-15, red 8-11, green 4-7, blue 0-3
constexpr uint8_t kShapePad4 = 0x40;  // the padded formats: rows rounded to 16 bits
constexpr uint8_t kShapePad8 = 0x41;
constexpr uint8_t kShapePad15 = 0x42;  // 1-5-5-5 with red and blue swapped
constexpr uint8_t kShapePad24 = 0x43;
constexpr uint8_t kShapePad1 = 0x44;
constexpr uint8_t kPal666 = 0x22;  // palette: R, G, B bytes of 6-bit values
constexpr uint8_t kPal15Swapped = 0x23;  // palette: 1-5-5-5, red and blue swapped
constexpr uint8_t kPal24 = 0x24;  // palette: R, G, B bytes
constexpr uint8_t kPal565 = 0x29;  // palette: 5-6-5
constexpr uint8_t kPal8888 = 0x2A;  // palette: B, G, R, A
constexpr uint8_t kPal565A = 0x2C;  // palette: 5-6-5 low half, alpha in the top byte
constexpr uint8_t kPal1555 = 0x2D;  // palette: 1-5-5-5
constexpr uint8_t kPal2E = 0x2E;  // palette kind recognised, never converted
constexpr uint8_t kShapeRect = 0x7C;  // rectangle attachment: 32-bit values from byte 8

constexpr uint32_t kConvertedTag = 0x43534850;  // "CSHP", big-endian, after converted pixels

// The 16-byte header in front of every shape and attachment. Headers sit at
// any byte offset inside a file, so the record is byte-aligned.
struct __attribute__((packed)) ShapeHeader {
    uint32_t code;  // format in bits 0-7, next attachment offset (signed) in bits 8-31
    uint16_t width;  // pixels (a palette: its entry count)
    uint16_t height;
    int16_t xcentre, ycentre;
    uint32_t position;  // x in bits 0-11, y in bits 16-27 (signed 12-bit); other bits are flags
};
static_assert(sizeof(ShapeHeader) == 16);

inline uint8_t shapeformat(const ShapeHeader *s) { return uint8_t(s->code); }
inline int32_t shapenext(const ShapeHeader *s) { return int32_t(s->code) >> 8; }
inline int32_t shapeposx(const ShapeHeader *s) { return int32_t(s->position << 20) >> 20; }
inline int32_t shapeposy(const ShapeHeader *s) { return int32_t(s->position << 4) >> 20; }
// Pixel fields. Colours are 0x..RRGGBB; the 16-bit forms keep their fields
// where their formats put them.
// The colour cut to 5-6-5, and to 5-5-5 with the top bit clear.
inline uint32_t colour565(uint32_t c) { return ((c >> 8) & 0xF800) | ((c >> 5) & 0x7E0) | ((c >> 3) & 0x1F); }
inline uint32_t colour555(uint32_t c) { return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F); }
// 5-6-5 and 1-5-5-5 fields widened to 0x00RRGGBB by shifting.
inline uint32_t fields565(uint32_t v) { return ((v >> 11) & 31) << 19 | ((v >> 5) & 63) << 10 | (v & 31) << 3; }
inline uint32_t fields1555(uint32_t v) { return ((v >> 10) & 31) << 19 | ((v >> 5) & 31) << 11 | (v & 31) << 3; }
// Red and the upper five green bits move down one place; the top bit is 0.
inline uint32_t from565to555(uint32_t v) { return ((v >> 1) & 0x7FE0) | (v & 0x1F); }

// Rewrites the position, keeping the flag bits 12-15 and 28-31.
void setshapepos(ShapeHeader *s, int32_t x, int32_t y);

// A loaded shape file: 16 bytes of header, then count entries of 8 bytes.
struct __attribute__((packed)) ShapeEntry {
    uint32_t name;  // four characters, compared as one 32-bit value
    uint32_t offset;  // of the entry's ShapeHeader from the file's start
};
static_assert(sizeof(ShapeEntry) == 8);

struct __attribute__((packed)) ShapeFile {
    uint8_t ident[8];  // not read by the library
    int32_t count;
    uint32_t reserved;
    ShapeEntry entries[1];  // count of them
};
static_assert(offsetof(ShapeFile, entries) == 16);

// Bits per pixel of a code as the library counts them (its top bit masked
// off; 15 for the 1-5-5-5 formats), 0 for codes without pixels.
int32_t shapebits(uint8_t format);
// Palette attachment codes (0x22, 0x23, 0x24, 0x29, 0x2A, 0x2C, 0x2D, 0x2E).
bool ispaletteformat(uint8_t format);
// Bytes of one entry of a palette attachment of that code, 0 for others.
int32_t paletteentrybytes(uint8_t format);

// Loading: the name gets ".fsh" when it has no extension; a purgeable block
// of that name still in memory is claimed; the file is loaded with unpacking.
// A file whose directory or attachment chains do not fit its length is
// refused (null, no block left), as a missing file is.
ShapeFile *loadshapes(const char *name, uint32_t flags);
ShapeFile *loadshapeschecked(const char *name, uint32_t flags);
// Whether a shape-file image of len bytes is sound: the directory, every
// entry's header with its pixels or palette entries, and every attachment
// chain lie inside it, and no chain comes back on itself.
bool shapefilecheck(const void *data, size_t len);
// Bytes of a loaded file (the memory block holding it, from the file's
// start), 0 when it lies in no block. Readers that take a fixed amount from
// an entry (256 palette entries) bound themselves with it.
size_t shapefilelength(const ShapeFile *file);

int32_t shapecount(const ShapeFile *file);
ShapeHeader *shapebyindex(const ShapeFile *file, int32_t index);
ShapeHeader *lookupshape(const ShapeFile *file, const void *name);
ShapeHeader *getshape(const ShapeFile *file, const void *name);

ShapeHeader *shapepalette(const ShapeHeader *shape);
// The values of the first rectangle attachment: little-endian 32-bit words
// from 8 bytes into its header, at any alignment (read them with loadle32).
const uint8_t *findshaperect(const ShapeHeader *shape);
int32_t shapepitch(const ShapeHeader *shape);

// Palette state of the converters: the 16-bit colours prepared for a 15- or
// 16-bit target.
extern uint16_t Raster_gPalette16[256];
// The current 32-bit palette of the index converters, initially Raster_gPalette.
extern const uint32_t *Raster_gConvertPalette;

// A shape's palette in three forms. buffer has room for 256 entries; the
// result is the buffer (an attachment's entries are copied into it, since
// they may stand at any alignment in the file) or Raster_gPalette.
const uint32_t *shapepalette32(const ShapeHeader *shape, uint32_t *buffer);
// 256 16-bit 5-6-5 colours.
const uint16_t *shapepalette16(const ShapeHeader *shape, uint16_t *buffer);
// 5-6-5 in the low half, alpha in the top byte.
const uint32_t *shapepalette565a(const ShapeHeader *shape, uint32_t *buffer);

// Converter matrix index of a format, -1 when it has none.
int32_t formatindex(uint8_t format);

using RowConverter = void (*)(const void *src, void *dst, int32_t pixels);
// The converter that takes a shape's rows straight to the target format
// (null when that takes more than one step), preparing the palettes.
RowConverter getrowconverter(const ShapeHeader *shape, uint8_t target, int32_t keyed);
// The whole shape in the target format, in a new block "%dto%d" ending with
// the "CSHP" tag; null when memory runs out or a format has no converter.
ShapeHeader *convertshape(const ShapeHeader *shape, uint8_t target, int32_t keyed);

int32_t highbit(int32_t x);
