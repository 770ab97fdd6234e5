/*
 * Turns a patch in a bank image into an owned SndPatch record. preparepatch picks a reader by
 * magic: readpatl walks a fixed table of regions, while readtagged scans a tag stream, gathers
 * values in one TaggedRegion and lets finishregion check them when the region closes. Both build a
 * local patch and hand it over only on success, so a failed read leaves the caller's pointer as it
 * was. Envelopes are copied, but curves, tremolo and vibrato stay pointers into the image, so
 * rebasepatch must run when the image moves.
 */
#include "audio/patch.h"

#include <algorithm>
#include <cstring>

#include "core/core.h"

namespace {

constexpr int32_t kPatlHeaderBytes = 16;
constexpr int32_t kPatlRegionBytes = 68;
constexpr int32_t kCurveBytes = 128;
constexpr int32_t kSegmentBytes = 8;

// The bank image with bounds checks: every read of the patch goes through it.
struct Image {
    const uint8_t *bytes;
    int64_t size;
    // Testing pos against size first keeps size - pos from going negative, and no sum is formed
    // that could overflow. With size 100, pos 90 passes for n 10 and fails for 11.
    bool holds(int64_t pos, int64_t n) const { return pos >= 0 && n >= 0 && pos <= size && n <= size - pos; }
    // Unchecked: the caller must have had holds confirm the bytes first.
    int32_t le32(int64_t pos) const { return loadles32(bytes + pos); }
    int32_t le16(int64_t pos) const { return loadles16(bytes + pos); }
};

// A table `n` bytes long at field + offset (an offset of 0 is no table): 0
// with the address, or -7 outside the image.
int32_t tableat(const Image &img, int64_t field, int32_t offset, int64_t n, const uint8_t **out) {
    *out = nullptr;
    if (offset == 0)
        return 0;
    // The offset is signed and counts from its own field: field 100 with offset -40 gives 60.
    // holds turns down a sum before the image.
    const int64_t pos = field + offset;
    if (!img.holds(pos, n))
        return -7;
    *out = img.bytes + pos;
    return 0;
}

int32_t readenvelope(const Image &img, int64_t pos, int32_t count, std::vector<SndEnvelopeSegment> *out) {
    // A count of 0 still reads one segment, so the envelope is never empty.
    const int32_t segments = std::max(count, 1);
    if (!img.holds(pos, int64_t{segments} * kSegmentBytes))
        return -7;
    // Sized only after the check, so a huge count in the bank fails before it can cause a huge
    // allocation.
    out->resize(static_cast<size_t>(segments));
    for (int32_t i = 0; i < segments; ++i)
        (*out)[i] = {img.le32(pos + i * kSegmentBytes), img.le32(pos + i * kSegmentBytes + 4)};
    return 0;
}

// The caller has already checked the region's 68 bytes, so fixed fields are read directly; only
// what the offsets lead to is checked here.
int32_t readpatlregion(const Image &img, int64_t r, const SndDataArea &area, bool inMemory, SndRegion *out) {
    const uint8_t *b = img.bytes + r;
    SndRegion g{};
    g.velocityLow = b[0];
    g.velocityHigh = b[1];
    g.noteLow = b[2];
    g.noteHigh = b[3];
    g.voiceMask = loadle32(b + 4);
    g.voices = b[8];
    g.root = b[9];
    g.envelopeCount = b[10];
    g.defaultBend = b[12];
    g.bendRange = b[13];
    g.send = b[14];
    g.priority = b[15];
    g.pan = b[16];
    g.panRange = b[17];
    g.volume = b[18];
    g.volumeRange = b[19];
    g.tuning = img.le16(r + 20);
    g.pitchRange = static_cast<int32_t>(loadle16(b + 22));
    g.playMode = 1;
    g.blockRate = 15;
    g.envelopeStart = 127;
    g.panScale = 1;
    // Curves may be missing (offset 0 leaves null), but the envelope offset is followed whatever
    // its value.
    if (tableat(img, r + 24, img.le32(r + 24), kCurveBytes, &g.levelCurve) < 0 ||
        tableat(img, r + 28, img.le32(r + 28), kCurveBytes, &g.panCurve) < 0 ||
        tableat(img, r + 32, img.le32(r + 32), kCurveBytes, &g.bendCurve) < 0 ||
        readenvelope(img, r + 36 + img.le32(r + 36), g.envelopeCount, &g.envelope) < 0)
        return -7;
    g.hasSample = true;
    readtemplate(b + 40, &g.sample);
    // A template of another magic or version is refused when played.
    if (g.sample.status == 0 && relocatetemplate(&g.sample, area, r + 40 + kTemplateDataField, inMemory) < 0)
        return -7;
    *out = std::move(g);
    return 0;
}

int32_t readpatl(const Image &img, int64_t at, const SndDataArea &area, std::unique_ptr<SndPatch> *out) {
    if (!img.holds(at, kPatlHeaderBytes))
        return -7;
    const uint8_t *b = img.bytes + at;
    if (b[5] != 0)
        return -1;  // marked prepared
    auto patch = std::make_unique<SndPatch>();
    patch->kind = SndPatchKind::Patl;
    patch->version = b[4];
    patch->playMode = b[6];
    patch->tuning = img.le16(at + 8);
    patch->pan = b[10];
    patch->volume = b[11];
    const int32_t count = b[7];
    // The offset counts from byte 12 of the patch: with the patch at 0 and an offset of 4, three
    // regions fill bytes 16 to 219.
    const int64_t table = at + 12 + img.le32(at + 12);
    if (!img.holds(table, int64_t{count} * kPatlRegionBytes))
        return -7;
    patch->regions.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        if (readpatlregion(img, table + int64_t{i} * kPatlRegionBytes, area, patch->playMode == 1, &patch->regions[i]) <
            0)
            return -7;
    *out = std::move(patch);
    return 8;
}

// A "PT" region's values as its tags leave them, with the offsets of its
// tables still to be checked when the region ends.
struct TaggedRegion {
    SndRegion region;
    // Table lengths such as tremoloPeriod have tags of their own, which may follow the table's
    // tag, so only positions are kept until the region ends.
    bool hasLevelCurve, hasPanCurve, hasBendCurve, hasEnvelope, hasTremolo, hasVibrato;
    int64_t levelCurve, panCurve, bendCurve, envelope, tremolo, vibrato;
    int64_t header;
};

// Values that return to their defaults at the start of every region.
void regiondefaults(TaggedRegion *t) {
    SndRegion &g = t->region;
    // These three carry over from one region to the next, so they are saved across the reset that
    // clears everything else, sharedPitchDraws included.
    const int32_t playMode = g.playMode, blockRate = g.blockRate, shared = g.sharedPitchRange;
    *t = TaggedRegion{};
    g.playMode = playMode;
    g.blockRate = blockRate;
    g.sharedPitchRange = shared;
    g.velocityHigh = g.noteHigh = 127;
    g.voiceMask = 0xFFFFFFFF;
    g.root = 60;
    g.envelopeCount = 1;
    g.voices = 1;
    g.pan = 64;
    g.volume = 127;
    g.envelopeStart = 127;
    g.panScale = 1;
}

void settagvalue(TaggedRegion *t, int32_t tag, int32_t v, int64_t valuePos) {
    SndRegion &g = t->region;
    // Table tags hold an offset from the position of their own value: a value of 40 stored at 200
    // puts the table at 240. Other tags ignore pos.
    const int64_t pos = valuePos + v;
    switch (tag) {
    case 0: g.playMode = v; break;
    case 1: g.velocityLow = v; break;
    case 2: g.velocityHigh = v; break;
    case 3: g.noteLow = v; break;
    case 4: g.noteHigh = v; break;
    case 5: g.voiceMask = static_cast<uint32_t>(v); break;
    case 6: g.priority = v; break;
    case 7: g.root = v; break;
    case 9: g.envelopeCount = v; break;
    case 10: g.bendRange = v; break;
    case 11: g.voices = v; break;
    case 12: g.pan = v; break;
    case 13: g.panRange = v; break;
    case 14: g.volume = v; break;
    case 15: g.volumeRange = v; break;
    case 16: g.tuning = v; break;
    case 17: g.pitchRange = v; break;
    case 18: t->hasLevelCurve = true, t->levelCurve = pos; break;
    case 19: g.send = v; break;
    case 21: t->hasPanCurve = true, t->panCurve = pos; break;
    case 23: t->hasBendCurve = true, t->bendCurve = pos; break;
    case 25: t->hasEnvelope = true, t->envelope = pos; break;
    case 27: g.blockRate = v; break;
    case 28: g.envelopeStart = v; break;
    case 29: t->hasTremolo = true, t->tremolo = pos; break;
    case 30: g.tremoloPeriod = v; break;
    case 31: g.tremoloRandom = v; break;
    case 32: t->hasVibrato = true, t->vibrato = pos; break;
    case 33: g.vibratoPeriod = v; break;
    case 34: g.vibratoDepth = v; break;
    case 35: g.vibratoRandom = v; break;
    case 36:
        g.sharedPitchRange = v;
        g.sharedPitchDraws.push_back(v);
        break;
    case 37: g.panScale = v; break;
    default: break;  // 8, 20, 22, 24, 26: read, not used
    }
}

// Clears ok for a table outside the image and never sets it, so one flag gathers several calls. A
// missing table gives null without failing.
const uint8_t *checked(const Image &img, bool has, int64_t pos, int64_t n, bool *ok) {
    if (!has)
        return nullptr;
    if (!img.holds(pos, n)) {
        *ok = false;
        return nullptr;
    }
    return img.bytes + pos;
}

// Checks the region's tables and reads its sample header: -7 when any lies
// outside the image.
int32_t finishregion(const Image &img, TaggedRegion *t, const SndDataArea &area) {
    SndRegion &g = t->region;
    bool ok = true;
    g.levelCurve = checked(img, t->hasLevelCurve, t->levelCurve, kCurveBytes, &ok);
    g.panCurve = checked(img, t->hasPanCurve, t->panCurve, kCurveBytes, &ok);
    g.bendCurve = checked(img, t->hasBendCurve, t->bendCurve, kCurveBytes, &ok);
    // A period of 0 or less counts as no table, here and for vibrato, so the pointer is null
    // whenever there are no entries.
    g.tremolo = reinterpret_cast<const int8_t *>(
        checked(img, t->hasTremolo && g.tremoloPeriod > 0, t->tremolo, g.tremoloPeriod, &ok));
    g.vibrato = checked(img, t->hasVibrato && g.vibratoPeriod > 0, t->vibrato, g.vibratoPeriod, &ok);
    if (!ok)
        return -7;
    if (t->hasEnvelope) {
        if (readenvelope(img, t->envelope, g.envelopeCount, &g.envelope) < 0)
            return -7;
    } else {
        // Held at full level for ever.
        g.envelope = {{-1, 127}};
    }
    if (!g.hasSample)
        return 0;
    int32_t length = 0;
    if (readtaggedheader(img.bytes + t->header, static_cast<int32_t>(img.size - t->header), &g.sample, &length) < 0)
        return -7;
    return relocatetaggedheader(&g.sample, area, g.playMode == 1) < 0 ? -7 : 0;
}

int32_t readtagged(const Image &img, int64_t at, const SndDataArea &area, std::unique_ptr<SndPatch> *out) {
    if (!img.holds(at, 4))
        return -7;
    const uint8_t *b = img.bytes + at;
    if (b[3] & 1)
        return -1;  // marked prepared
    auto patch = std::make_unique<SndPatch>();
    patch->kind = SndPatchKind::Tagged;
    patch->version = b[2];
    patch->playMode = 1;
    TaggedRegion t{};
    t.region.playMode = 1;
    t.region.blockRate = 15;
    regiondefaults(&t);
    bool headers = false;
    const auto size = static_cast<int32_t>(std::min<int64_t>(img.size, INT32_MAX));
    // Flag bit 1 selects an 8-byte header instead of 4. Only 4 bytes were checked above; the pos
    // test in the loop covers the rest and keeps the 32-bit cast in range.
    for (int64_t pos = at + ((b[3] & 2) ? 8 : 4);;) {
        SndTag tag{};
        if (pos > size || readtag(img.bytes, size, static_cast<int32_t>(pos), &tag) < 0)
            return -7;
        pos = tag.next;
        if (tag.tag <= 37 && tag.length <= 4) {
            settagvalue(&t, tag.tag, tagvalue(img.bytes, tag), tag.valuePos);
        } else if (tag.tag == 0xFD) {
            t.region.hasSample = true;
            // The sample header begins right after this tag. The scan runs on through its bytes
            // until a 0xFE or 0xFF tag closes the region.
            t.header = tag.next;
            headers = true;
        } else if (tag.tag == 0xFE || tag.tag == 0xFF) {
            if (finishregion(img, &t, area) < 0)
                return -7;
            // Both tags store a region, so a stream with one 0xFE and the final 0xFF yields two.
            patch->regions.push_back(std::move(t.region));
            // The move leaves the plain integers readable, which regiondefaults relies on to carry
            // its three values over.
            regiondefaults(&t);
            if (tag.tag == 0xFF)
                break;
        }
    }
    if (!headers)
        return -1;
    *out = std::move(patch);
    return 8;
}

void rebase(const uint8_t *&p, uintptr_t from, uintptr_t to, std::ptrdiff_t delta) {
    // Compared as integers because the pointer may belong to another buffer. The end is exclusive:
    // for 100 bytes at 1000 and delta 500, 1040 becomes 1540 and 1100 stays. A negative delta
    // works by unsigned wrap-around.
    const auto at = reinterpret_cast<uintptr_t>(p);
    if (p && at >= from && at < to)
        p = reinterpret_cast<const uint8_t *>(at + static_cast<uintptr_t>(delta));
}

}  // namespace

int32_t preparepatch(const uint8_t *image, int32_t imageSize, int64_t at, const SndDataArea &area,
                     std::unique_ptr<SndPatch> *out) {
    const Image img{image, imageSize};
    if (!img.holds(at, 2))
        return -7;
    if (img.holds(at, 4) && std::memcmp(image + at, "PATl", 4) == 0)
        return readpatl(img, at, area, out);
    if (std::memcmp(image + at, "PT", 2) == 0)
        return readtagged(img, at, area, out);
    return -1;
}

int32_t patchformat(const SndPatch &patch, uint8_t out[kPatchFormatBytes]) {
    std::memset(out, 0, kPatchFormatBytes);
    // readpatl accepts a region count of 0, so there may be no first region; the summary then
    // stays all zero.
    if (patch.regions.empty())
        return 0;
    const SndRegion &r = patch.regions[0];
    out[0] = patch.kind == SndPatchKind::Tagged ? static_cast<uint8_t>(r.send) : 0;
    out[1] = static_cast<uint8_t>(r.sample.bits);
    out[2] = static_cast<uint8_t>(r.sample.codec);
    out[3] = static_cast<uint8_t>(r.sample.channels);
    putlittleendian(out + 4, static_cast<uint32_t>(r.sample.rate), 4);
    return 0;
}

void rebasepatch(SndPatch *patch, const uint8_t *oldImage, int32_t oldSize, std::ptrdiff_t delta) {
    const auto from = reinterpret_cast<uintptr_t>(oldImage);
    const uintptr_t to = from + static_cast<uintptr_t>(oldSize);
    for (SndRegion &g : patch->regions) {
        rebase(g.levelCurve, from, to, delta);
        rebase(g.panCurve, from, to, delta);
        rebase(g.bendCurve, from, to, delta);
        rebase(g.vibrato, from, to, delta);
        rebase(g.sample.data, from, to, delta);
        // rebase takes a reference to a uint8_t pointer, so tremolo passes through a local of that
        // type.
        const auto *tremolo = reinterpret_cast<const uint8_t *>(g.tremolo);
        rebase(tremolo, from, to, delta);
        g.tremolo = reinterpret_cast<const int8_t *>(tremolo);
    }
}
