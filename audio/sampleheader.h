// The two sample header forms that start a mixer channel: the 28-byte
// "TMpl" template embedded in every region of a "PATl" patch, and the tagged
// header of a "PT" patch region or a stream. Both are read into one record;
// preparing a header finds its sample data in the bank, bounds checked,
// without writing into the file's bytes.
#pragma once

#include <cstdint>

constexpr int32_t kTemplateBytes = 28;
constexpr int32_t kTemplateDataField = 24;

struct SndSample {
    // Templates: 0, or the code playing it gives (-7 bad magic, -11 bad
    // version).
    int32_t status;
    int32_t bits;  // 8 or 16
    int32_t channels;  // 1 or 2
    int32_t codec;
    int32_t rate;  // Hz
    int32_t frameCount;
    int32_t loopStart, loopEnd;  // -1 or more
    int32_t quality;  // tag 0x91
    int32_t kind;  // tag 0x92: 0 plain, 1 surround
    bool hasDataField;  // a template always; a tagged header with tag 0x8A
    uint32_t dataOffset;  // the template's data field, or tag 0x88
    // Set by preparing: the sample data and how many bytes may be read there
    // (null and 0 until then, or when nothing lies there).
    const uint8_t *data;
    int32_t dataBytes;
};

// Where a bank's sample data lie: `size` bytes at base; with no base, a
// template's offset counts from its own data field in the bank image.
struct SndDataArea {
    const uint8_t *base;
    int32_t size;
    const uint8_t *image;
    int32_t imageSize;
};

// Reads the 28 bytes of a template.
void readtemplate(const uint8_t *bytes, SndSample *out);
// Reads a tagged header from the `size` bytes at bytes, up to its end tag
// (0xFE or 0xFF), with the defaults for missing tags: 0, or -7 when an entry
// runs past the bytes or no end tag comes. *length gets the bytes read up to
// and including the end tag.
int32_t readtaggedheader(const uint8_t *bytes, int32_t size, SndSample *out, int32_t *length);

// A tag entry of a tagged header or patch: the tag byte, then (except for
// the markers 0xFC to 0xFF) a length byte, or 0xFF and a 4-byte big-endian
// length, and the value. 0 with the entry read, -7 when it runs past end.
struct SndTag {
    uint8_t tag;
    int32_t valuePos;  // offset of the value from the bytes' start
    int32_t length;
    int32_t next;  // offset of the next entry
};
int32_t readtag(const uint8_t *bytes, int32_t size, int32_t at, SndTag *out);
// The value as a big-endian number: signed for 1 to 3 bytes; of a longer
// value, its last four bytes.
int32_t tagvalue(const uint8_t *bytes, const SndTag &tag);

// Bytes a sample's frames take in memory (0 when its codec has no fixed
// size: the frame codec).
int64_t samplebytes(const SndSample &s);
// The silence that fills `frames` frames in the sample's own coding.
int64_t silencebytes(int32_t codec, int32_t channels, int32_t bits, int32_t frames);

// Finds a template's sample data: fieldPos is where its data field lies in
// the bank image. With inMemory, the data must lie wholly in the area. 8,
// or -7 for data outside.
int32_t relocatetemplate(SndSample *t, const SndDataArea &area, int64_t fieldPos, bool inMemory);
// The same for a tagged header: base + tag 0x88; a header without tag 0x8A
// (or a bank without a base) has no data.
int32_t relocatetaggedheader(SndSample *h, const SndDataArea &area, bool inMemory);
