/*
 * Reads template and tagged headers into SndSample records and then finds where their sample bytes
 * lie. Reading starts from a zeroed record, so data stays null until one of the relocate functions
 * runs; both lead to place(), which does the range check. The format fields must be filled before
 * that, because place() sizes the sample from them. Reading reports 0 or a negative status, while
 * relocating gives 8 or -7.
 */
#include "audio/sampleheader.h"

#include <cstring>

#include "core/core.h"

namespace {

// Loop values below -1 count as -1.
int32_t loopvalue(int32_t v) { return v < -1 ? -1 : v; }

// Points the sample at `pos` of the `size` bytes at region, when it lies
// there (wholly, for a sound played from memory).
int32_t place(SndSample *s, const uint8_t *region, int64_t size, int64_t pos, bool inMemory) {
    s->data = nullptr;
    s->dataBytes = 0;
    if (!region || pos < 0 || pos > size) {
        // Only a sound played from memory fails here; any other gets 8 with data left null.
        return inMemory ? -7 : 8;
    }
    // samplebytes gives 0 for a codec without a fixed size, which then passes on its position
    // alone. 100 frames of 16-bit stereo take 400 bytes, so position 700 of 1000 fails.
    if (inMemory && pos + samplebytes(*s) > size)
        return -7;
    s->data = region + pos;
    s->dataBytes = static_cast<int32_t>(size - pos);
    return 8;
}

}  // namespace

void readtemplate(const uint8_t *b, SndSample *out) {
    SndSample s{};
    // The remaining fields are read even when the magic or version is wrong; only status tells.
    s.status = std::memcmp(b, "TMpl", 4) != 0 ? -7 : b[4] != 0 ? -11 : 0;
    s.bits = b[5];
    s.channels = b[6];
    s.codec = b[7];
    s.rate = static_cast<int32_t>(loadle16(b + 10));
    s.frameCount = loadles32(b + 12);
    s.loopStart = loopvalue(loadles32(b + 16));
    s.loopEnd = loopvalue(loadles32(b + 20));
    s.hasDataField = true;
    s.dataOffset = loadle32(b + kTemplateDataField);
    *out = s;
}

int32_t readtag(const uint8_t *bytes, int32_t size, int32_t at, SndTag *out) {
    if (at < 0 || at >= size)
        return -7;
    SndTag t{};
    t.tag = bytes[at];
    if (t.tag >= 0xFC) {
        t.valuePos = t.next = at + 1;
        *out = t;
        return 0;
    }
    int64_t pos = int64_t{at} + 1;
    if (pos >= size)
        return -7;
    int64_t length = bytes[pos++];
    if (length == 0xFF) {
        if (pos + 4 > size)
            return -7;
        length = loadbe32(bytes + pos);
        pos += 4;
    }
    // Compared with the bytes left, so after it pos + length is at most size and the casts below
    // lose nothing.
    if (length > size - pos)
        return -7;
    t.valuePos = static_cast<int32_t>(pos);
    t.length = static_cast<int32_t>(length);
    t.next = static_cast<int32_t>(pos + length);
    *out = t;
    return 0;
}

int32_t tagvalue(const uint8_t *bytes, const SndTag &tag) {
    if (tag.length <= 0)
        return 0;
    if (tag.length >= 4)
        return static_cast<int32_t>(loadbe32(bytes + tag.valuePos + tag.length - 4));
    const uint8_t *at = bytes + tag.valuePos;
    const int32_t bits = 8 * tag.length;
    const auto v = static_cast<int32_t>(tag.length == 1 ? at[0] : tag.length == 2 ? loadbe16(at) : loadbe24(at));
    // Sign extension: the single byte 0xFF is 255, at least 128, so it becomes 255 - 256 = -1.
    return v >= (1 << (bits - 1)) ? v - (1 << bits) : v;
}

int32_t readtaggedheader(const uint8_t *bytes, int32_t size, SndSample *out, int32_t *length) {
    SndSample s{};
    s.bits = 16;
    s.channels = 1;
    s.rate = 22050;
    s.loopStart = s.loopEnd = -1;
    for (int32_t at = 0;;) {
        SndTag t{};
        if (readtag(bytes, size, at, &t) < 0)
            return -7;
        // next is always past the entry just read, so the loop ends at an end tag or fails at the
        // end of the bytes.
        at = t.next;
        const int32_t v = tagvalue(bytes, t);
        switch (t.tag) {
        case 0x81: s.bits = v; break;
        case 0x82: s.channels = v; break;
        case 0x83: s.codec = v; break;
        case 0x84: s.rate = v; break;
        case 0x85: s.frameCount = v; break;
        case 0x86: s.loopStart = loopvalue(v); break;
        case 0x87: s.loopEnd = loopvalue(v); break;
        case 0x88: s.dataOffset = static_cast<uint32_t>(v); break;
        case 0x8A: s.hasDataField = true; break;
        case 0x91: s.quality = v; break;
        case 0x92: s.kind = v; break;
        case 0xFE:
        case 0xFF:
            *out = s;
            if (length)
                *length = at;
            return 0;
        default: break;
        }
    }
}

int64_t samplebytes(const SndSample &s) {
    if (s.frameCount <= 0)
        return 0;
    if (s.codec == 0 && (s.bits == 8 || s.bits == 16))
        return int64_t{s.frameCount} * s.channels * (s.bits / 8);
    // Blocks of 28 frames take 15 bytes per channel, rounded up: 29 mono frames need 2 blocks, 30
    // bytes.
    if (s.codec == 7)
        return (int64_t{s.frameCount} + 27) / 28 * 15 * s.channels;
    return 0;
}

int64_t silencebytes(int32_t codec, int32_t channels, int32_t bits, int32_t frames) {
    const int64_t n = frames > 0 ? frames : 0;
    switch (codec) {
    case 7: return 8 + (n + 27) / 28 * 15 * (channels == 2 ? 2 : 1);
    case 2: return 8 + (channels == 2 ? n : (n + 1) / 2);
    case 8:
    case 9: return 0;
    default: return n * channels * (bits == 8 ? 1 : 2);
    }
}

int32_t relocatetemplate(SndSample *t, const SndDataArea &area, int64_t fieldPos, bool inMemory) {
    if (area.base)
        return place(t, area.base, area.size, t->dataOffset, inMemory);
    // Without a base the offset is signed and may point back: field position 100 with offset -60
    // gives 40.
    return place(t, area.image, area.imageSize, fieldPos + static_cast<int32_t>(t->dataOffset), inMemory);
}

int32_t relocatetaggedheader(SndSample *h, const SndDataArea &area, bool inMemory) {
    if (!h->hasDataField || !area.base) {
        h->data = nullptr;
        h->dataBytes = 0;
        return 8;
    }
    return place(h, area.base, area.size, h->dataOffset, inMemory);
}
