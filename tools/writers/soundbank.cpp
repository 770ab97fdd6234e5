/*
 * Turns patch descriptions into the bytes of a sound bank in two passes. bankBytes first has
 * buildpatl or buildpt lay out a patch, while the sample bytes collect in one shared list and a
 * Fixup marks the field that will point at them. Once the patches stand in the image the samples
 * are placed, and only then are the marked fields filled, because the sample positions depend on
 * the size of all patches. Links inside a patch are distances from the field that holds them, so a
 * finished patch can be copied to another place unchanged. The demo bank at the end feeds
 * synthesised sounds through the same path.
 */
#include "tools/writers/soundbank.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/core.h"

namespace writers {

namespace {

void putle(std::vector<uint8_t> &v, size_t at, uint32_t x, int n) { putlittleendian(v.data() + at, x, n); }

void putbe(std::vector<uint8_t> &v, size_t at, uint32_t x, int n) { putbigendian(v.data() + at, x, n); }

void appendle(std::vector<uint8_t> &v, uint32_t x, int n) {
    v.resize(v.size() + n);
    putle(v, v.size() - n, x, n);
}

// The entry is the tag byte, a length byte and then the value, so it takes 2 + bytes bytes. The
// value ends the vector, which lets buildpt find a four-byte value just written at size() - 4.
void appendtag(std::vector<uint8_t> &v, const Tag &t) {
    v.push_back(t.tag);
    v.push_back(static_cast<uint8_t>(t.bytes));
    v.resize(v.size() + t.bytes);
    putbe(v, v.size() - t.bytes, static_cast<uint32_t>(t.value), t.bytes);
}

// Pads by the vector's own length, so positions are aligned relative to the start of the image or
// data block; `to` must not be 0.
void align(std::vector<uint8_t> &v, size_t to) {
    while (v.size() % to)
        v.push_back(0);
}

// A place in a patch that names one of the bank's samples.
struct Fixup {
    // bankBytes adds the patch's place in the image to this.
    size_t pos;  // in the patch
    bool tagged;  // a big-endian tag value, else a template's data field
    size_t sample;
};

struct Built {
    std::vector<uint8_t> bytes;
    std::vector<Fixup> fixups;
};

// Appends a table to the patch and returns its position.
size_t appendtable(std::vector<uint8_t> &bytes, const std::vector<uint8_t> &table) {
    const size_t at = bytes.size();
    bytes.insert(bytes.end(), table.begin(), table.end());
    return at;
}

// The header and the fixed 68-byte regions come first, then the curves and envelopes they point
// at. With two regions the fixed part is 16 + 2 * 68 = 152 bytes, so the first table lands at 152.
// Fields are addressed by index, not by pointer, since appending a table may move the vector's
// storage. The region count and a region's envelope length are stored in one byte, so neither may
// pass 255.
Built buildpatl(const PatlPatch &p, std::vector<std::vector<uint8_t>> &samples) {
    constexpr size_t kHeader = 16, kRegion = 68;
    Built b;
    auto &v = b.bytes;
    v.assign(kHeader + kRegion * p.regions.size(), 0);
    std::memcpy(v.data(), "PATl", 4);
    v[4] = p.version;
    v[6] = p.playMode;
    v[7] = static_cast<uint8_t>(p.regions.size());
    putle(v, 8, static_cast<uint16_t>(p.tuning), 2);
    v[10] = p.pan;
    v[11] = p.volume;
    // The distance from this field at 12 to the first region at 16, which is 4.
    putle(v, 12, static_cast<uint32_t>(kHeader - 12), 4);
    for (size_t i = 0; i < p.regions.size(); ++i) {
        const PatlRegion &r = p.regions[i];
        const size_t at = kHeader + kRegion * i;
        const uint8_t bytes[] = {r.velocityLow, r.velocityHigh, r.noteLow, r.noteHigh};
        std::memcpy(v.data() + at, bytes, 4);
        putle(v, at + 4, r.voiceMask, 4);
        v[at + 8] = r.voices;
        v[at + 9] = r.root;
        v[at + 10] = static_cast<uint8_t>(r.envelope.size());
        v[at + 12] = r.defaultBend;
        v[at + 13] = r.bendRange;
        v[at + 14] = r.send;
        v[at + 15] = r.priority;
        v[at + 16] = r.pan;
        v[at + 17] = r.panRange;
        v[at + 18] = r.volume;
        v[at + 19] = r.volumeRange;
        putle(v, at + 20, static_cast<uint16_t>(r.tuning), 2);
        putle(v, at + 22, r.pitchRange, 2);
        const std::vector<uint8_t> *curves[3] = {&r.levelCurve, &r.panCurve, &r.bendCurve};
        for (int c = 0; c < 3; ++c) {
            // A missing curve leaves its offset at 0, which no real table can have because tables
            // lie behind the field.
            if (curves[c]->empty())
                continue;
            const size_t field = at + 24 + 4 * c;
            const size_t table = appendtable(v, *curves[c]);
            putle(v, field, static_cast<uint32_t>(table - field), 4);
        }
        // Eight bytes a point; the number of points went into byte 10 of the region.
        std::vector<uint8_t> envelope;
        for (const auto &[ticks, level] : r.envelope) {
            appendle(envelope, static_cast<uint32_t>(ticks), 4);
            appendle(envelope, static_cast<uint32_t>(level), 4);
        }
        const size_t table = appendtable(v, envelope);
        putle(v, at + 36, static_cast<uint32_t>(table - (at + 36)), 4);
        // The 28 template bytes fill the region from 40 to its end at 68. The data offset is 0 for
        // now.
        const std::vector<uint8_t> t = templateBytes(r.sample, 0);
        std::memcpy(v.data() + at + 40, t.data(), t.size());
        // Byte 24 of the template is its data field. The index is taken before the push, so it is
        // the one the sample is about to get.
        b.fixups.push_back({at + 40 + 24, false, samples.size()});
        samples.push_back(r.sample.data);
    }
    return b;
}

// Regions have no fixed size here: they are runs of tags closed by 0xFE, or by 0xFF after the last
// one. The tables follow after that 0xFF, so their offsets can only be written at the end.
Built buildpt(const PtPatch &p, std::vector<std::vector<uint8_t>> &samples) {
    Built b;
    auto &v = b.bytes;
    v = {'P', 'T', p.version, static_cast<uint8_t>(p.longHeader ? 2 : 0)};
    if (p.longHeader)
        v.resize(8, 0);
    // Each table's offset field, to be filled once the tables are placed.
    std::vector<std::pair<size_t, const std::vector<uint8_t> *>> links;
    for (size_t i = 0; i < p.regions.size(); ++i) {
        const PtRegion &r = p.regions[i];
        for (const Tag &t : r.tags)
            appendtag(v, t);
        // Writes the tag with a four-byte zero and remembers where that value stands. The table is
        // kept by pointer, which holds because the patch is not changed during the build.
        for (const auto &[tag, table] : r.tables) {
            appendtag(v, {tag, 0, 4});
            links.push_back({v.size() - 4, &table});
        }
        if (r.withHeader) {
            v.push_back(0xFD);
            for (const Tag &t : r.header)
                appendtag(v, t);
            // A streamed region ends here without a fixup and without adding to the sample list.
            if (r.streamed) {
                v.push_back(i + 1 == p.regions.size() ? 0xFF : 0xFE);
                continue;
            }
            appendtag(v, {0x88, 0, 4});
            b.fixups.push_back({v.size() - 4, true, samples.size()});
            samples.push_back(r.data);
            appendtag(v, {0x8A, 0, 4});
        }
        v.push_back(i + 1 == p.regions.size() ? 0xFF : 0xFE);
    }
    if (p.regions.empty())
        v.push_back(0xFF);
    // The offset counts from the value field itself: a table at 50 named by a field at 20 is
    // stored as 30. It is big-endian, unlike the offsets of a PATl patch.
    for (const auto &[field, table] : links) {
        const size_t at = appendtable(v, *table);
        putbe(v, field, static_cast<uint32_t>(at - field), 4);
    }
    return b;
}

}  // namespace

// The top 24 bits of the state, divided by 2^23, run from 0 to just under 2, so the result can be
// -1 but stays below 1. The caller owns the state, and the same seed repeats the same sequence.
double noise(uint32_t &state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
}

PatlPatch oneshot(const std::vector<int16_t> &samples) {
    PatlPatch p;
    PatlRegion r;
    r.sample.data = pcm16(samples);
    p.regions.push_back(r);
    return p;
}

// A count set by hand wins, even 0. Otherwise it is worked out for codec 0 only: 4000 bytes of
// 16-bit stereo are 4000 / 4 = 1000 frames. Other codecs give 0, so their count must be set.
int32_t SoundSample::frameCount() const {
    if (frames >= 0)
        return frames;
    const int32_t frameBytes = channels * (bits == 8 ? 1 : 2);
    return codec == 0 && frameBytes > 0 ? static_cast<int32_t>(data.size()) / frameBytes : 0;
}

std::vector<uint8_t> pcm16(const std::vector<int16_t> &samples) {
    std::vector<uint8_t> out(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        putle(out, 2 * i, static_cast<uint16_t>(samples[i]), 2);
    return out;
}

std::vector<uint8_t> pcm8(const std::vector<int8_t> &samples) {
    return std::vector<uint8_t>(samples.begin(), samples.end());
}

// Bytes 8 and 9 stay 0, as does the rest of a magic shorter than four characters. The rate has two
// bytes, so it must not exceed 65535; a loop position of -1 is stored as 0xFFFFFFFF.
std::vector<uint8_t> templateBytes(const SoundSample &s, uint32_t dataOffset) {
    std::vector<uint8_t> t(28, 0);
    std::memcpy(t.data(), s.magic.data(), std::min<size_t>(4, s.magic.size()));
    t[4] = s.version;
    t[5] = s.bits;
    t[6] = s.channels;
    t[7] = s.codec;
    putle(t, 10, static_cast<uint32_t>(s.rate), 2);
    putle(t, 12, static_cast<uint32_t>(s.frameCount()), 4);
    putle(t, 16, static_cast<uint32_t>(s.loopStart), 4);
    putle(t, 20, static_cast<uint32_t>(s.loopEnd), 4);
    putle(t, 24, dataOffset, 4);
    return t;
}

BankFile bankBytes(const Bank &bank) {
    // Version 0 has a fixed table of 128 slots: unused ones stay 0 and patches past the 128th are
    // left out. From version 2 on the header is 12 bytes long, to hold the size written at the
    // end.
    const size_t count = bank.version == 0 ? 128 : bank.patches.size();
    const size_t table = bank.version >= 2 ? 12 : 8;
    BankFile file;
    auto &image = file.image;
    image.assign(table + 4 * count, 0);
    std::memcpy(image.data(), "BNKl", 4);
    image[4] = bank.version;
    putle(image, 6, static_cast<uint32_t>(count), 2);
    std::vector<std::vector<uint8_t>> samples;
    struct Placed {
        size_t at;
        std::vector<Fixup> fixups;
    };
    std::vector<Placed> placed;
    for (size_t i = 0; i < bank.patches.size() && i < count; ++i) {
        Built built;
        if (const auto *patl = std::get_if<PatlPatch>(&bank.patches[i]))
            built = buildpatl(*patl, samples);
        else if (const auto *pt = std::get_if<PtPatch>(&bank.patches[i]))
            built = buildpt(*pt, samples);
        else
            continue;
        align(image, 4);
        const size_t at = image.size();
        image.insert(image.end(), built.bytes.begin(), built.bytes.end());
        // Slots count from themselves too. With five patches in version 2 the table ends at 12 +
        // 20 = 32, so slot 0 at 12 holds 20 for a patch at 32. An empty patch skips this and keeps
        // 0.
        putle(image, table + 4 * i, static_cast<uint32_t>(at - (table + 4 * i)), 4);
        placed.push_back({at, std::move(built.fixups)});
    }
    // The samples, each on an even position.
    std::vector<uint8_t> &area = bank.samples == SampleData::Separate ? file.data : image;
    // Positions in the chosen area, under the same indices as the fixups use.
    std::vector<size_t> where;
    for (const auto &s : samples) {
        align(area, 2);
        where.push_back(area.size());
        area.insert(area.end(), s.begin(), s.end());
    }
    for (const Placed &p : placed) {
        for (const Fixup &f : p.fixups) {
            const size_t field = p.at + f.pos;
            size_t value = where[f.sample];
            // Tagged fields keep the position from the start of the area in this mode as well;
            // only template fields become relative. The samples lie behind the patches, so the
            // difference is positive.
            if (bank.samples == SampleData::FieldRelative && !f.tagged)
                value -= field;
            if (f.tagged)
                putbe(image, field, static_cast<uint32_t>(value), 4);
            else
                putle(image, field, static_cast<uint32_t>(value), 4);
        }
    }
    // Has to come last, when the image has its final length. Separate samples are not counted.
    if (bank.version >= 2)
        putle(image, 8, static_cast<uint32_t>(image.size()), 4);
    return file;
}

// The sample list and the fixups are dropped, which loses nothing for streamed regions because
// they add to neither.
std::vector<uint8_t> ptPatchBytes(const PtPatch &patch) {
    std::vector<std::vector<uint8_t>> samples;
    return buildpt(patch, samples).bytes;
}

bool writeBank(const std::string &path, const Bank &bank) {
    const BankFile file = bankBytes(bank);
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(file.image.data(), 1, file.image.size(), f) == file.image.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts because buffered bytes may fail only then.
    return std::fclose(f) == 0 && ok;
}

Bank demoFrontEndBank() {
    constexpr double kPi = 3.14159265358979323846;
    // The click and the whoosh draw from this one state in turn, so changing the length of the
    // click also changes the noise of the whoosh.
    uint32_t seed = 12345;
    Bank bank;
    // A short click for moving between items.
    bank.patches.push_back(oneshot(synthesise(0.03, [&](double t) {
        return std::sin(2 * kPi * 2400 * t) * std::exp(-t * 180) + 0.3 * noise(seed) * std::exp(-t * 400);
    })));
    // A bright two-tone blip for choosing an item.
    bank.patches.push_back(oneshot(synthesise(0.16, [&](double t) {
        const double f = t < 0.06 ? 1320 : 1760;
        return 0.8 * std::sin(2 * kPi * f * t) * std::exp(-t * 14);
    })));
    // A chime for confirming.
    bank.patches.push_back(oneshot(synthesise(0.6, [&](double t) {
        return (0.6 * std::sin(2 * kPi * 880 * t) + 0.3 * std::sin(2 * kPi * 1760 * t) +
                0.1 * std::sin(2 * kPi * 2640 * t)) *
               std::exp(-t * 6);
    })));
    // A whoosh for changing screens: noise swelling and fading, low-passed.
    double low = 0.0;
    bank.patches.push_back(oneshot(synthesise(0.5, [&](double t) {
        // The filter opens from 0.02 to 0.22 at 0.25 s and closes again. `low` lives outside the
        // function because it must carry over from one sample to the next.
        const double cut = 0.02 + 0.2 * std::sin(kPi * t / 0.5);
        low += cut * (noise(seed) - low);
        return 2.5 * low * std::sin(kPi * t / 0.5);
    })));
    // A tick in tagged form: a low and a high region by key, looped as
    // the menus' ticker.
    PtPatch tick;
    for (int high = 0; high < 2; ++high) {
        PtRegion r;
        // The two regions meet without gap or overlap, at keys 0..60 and 61..127.
        r.tags = {{3, high ? 61 : 0, 1}, {4, high ? 127 : 60, 1}, {12, high ? 80 : 48, 1}};
        const double f = high ? 3000 : 1500;
        const std::vector<int16_t> s = synthesise(0.05, [&](double t) { return std::sin(2 * kPi * f * t) * 0.5; });
        // 0.05 s makes 1102 samples, so these say 1102 frames and a last frame of 1101.
        r.header = {{0x85, static_cast<int32_t>(s.size()), 4},
                    {0x86, 0, 1},
                    {0x87, static_cast<int32_t>(s.size()) - 1, 4}};
        r.data = pcm16(s);
        tick.regions.push_back(r);
    }
    bank.patches.push_back(tick);
    return bank;
}

bool writeDemoSoundBanks(const std::string &root) {
    const std::filesystem::path folder = std::filesystem::path(root) / kDemoSoundFolder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return !error && writeBank((folder / "fesfx.bnk").string(), demoFrontEndBank());
}

}  // namespace writers
