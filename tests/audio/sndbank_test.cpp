// Sample headers, patches and banks read from the writer's files: their
// fields, where their sample data are found, and damaged files refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/patch.h"
#include "audio/sampleheader.h"
#include "audio/sndbank.h"
#include "tools/testsupport/testsupport.h"
#include "tools/writers/soundbank.h"

namespace {

using writers::Tag;

// Joins header entries into one byte run in the order given. An entry is normally a tag byte, a
// length byte and that many value bytes, but nothing is checked or added, so a test can also write
// single-byte tags, the long length form or bytes after the end tag.
std::vector<uint8_t> tags(std::initializer_list<std::vector<uint8_t>> entries) {
    std::vector<uint8_t> out;
    for (const auto &e : entries)
        out.insert(out.end(), e.begin(), e.end());
    return out;
}

TEST(SampleHeaders, TaggedFieldsWithTheirDefaultsAndSignedValues) {
    SndSample s{};
    // Receives the number of header bytes read, end tag included: here 1 tag, 1 length, 4 value
    // bytes and the closing 0xFF make 7.
    int32_t length = 0;
    // Only the data field: 16-bit mono PCM at 22050 Hz with no frames.
    const std::vector<uint8_t> bare = {0x8A, 4, 0, 0, 0, 0, 0xFF};
    ASSERT_EQ(readtaggedheader(bare.data(), 7, &s, &length), 0);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(s.bits, 16);
    EXPECT_EQ(s.channels, 1);
    EXPECT_EQ(s.codec, 0);
    EXPECT_EQ(s.rate, 22050);
    EXPECT_EQ(s.frameCount, 0);
    EXPECT_EQ(s.loopStart, -1);
    EXPECT_EQ(s.loopEnd, -1);
    EXPECT_TRUE(s.hasDataField);

    // Values are big-endian and signed at their own width, so 0xAC44 in two bytes is 44100 - 65536
    // = -21436. In the long form, 0xFF is followed by a four-byte length, here 3, and the value
    // 0x010000 is 65536 frames. No 0x8A entry is present, so hasDataField must go back to false
    // although s still holds the first read.
    const std::vector<uint8_t> full = tags({
        {0x84, 2, 0xAC, 0x44},  // two bytes read signed
        {0xFC},  // skipped, no length
        {0x40, 3, 9, 9, 9},  // tags below 0x80 are skipped
        {0x99, 1, 7},  // and tags not listed
        {0x81, 1, 8},
        {0x82, 1, 2},
        {0x83, 1, 7},
        {0x85, 0xFF, 0, 0, 0, 3, 0x01, 0x00, 0x00},  // the long length form
        {0x86, 1, 0xFB},  // -5 counts as -1
        {0x87, 2, 0x01, 0x00},
        {0x88, 4, 0, 0, 0x12, 0x34},
        {0x91, 1, 30},
        {0x92, 1, 1},
        {0xFE},
        {0x81, 1, 16},  // after the end: not read
    });
    ASSERT_EQ(readtaggedheader(full.data(), static_cast<int32_t>(full.size()), &s, &length), 0);
    EXPECT_EQ(s.rate, -21436);
    EXPECT_EQ(s.bits, 8);
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.codec, 7);
    EXPECT_EQ(s.frameCount, 65536);
    EXPECT_EQ(s.loopStart, -1);
    EXPECT_EQ(s.loopEnd, 256);
    EXPECT_EQ(s.dataOffset, 0x1234u);
    EXPECT_EQ(s.quality, 30);
    EXPECT_EQ(s.kind, 1);
    EXPECT_FALSE(s.hasDataField);
    // The three bytes of the entry after 0xFE are not counted.
    EXPECT_EQ(length, static_cast<int32_t>(full.size()) - 3);
    // A leading zero byte keeps the same rate positive: 0x00AC44 is 44100. The length output is
    // optional, and null is passed for it here.
    const std::vector<uint8_t> rate3 = {0x84, 3, 0x00, 0xAC, 0x44, 0xFF};
    ASSERT_EQ(readtaggedheader(rate3.data(), 6, &s, nullptr), 0);
    EXPECT_EQ(s.rate, 44100);

    // Entries that run past the bytes, and no end tag.
    for (const std::vector<uint8_t> &bad : {std::vector<uint8_t>{0x84, 4, 0, 0}, {0x85, 0xFF, 0, 0}, {0x81, 1, 8}, {}})
        EXPECT_EQ(readtaggedheader(bad.data(), static_cast<int32_t>(bad.size()), &s, nullptr), -7);
}

TEST(SampleHeaders, TemplatesAreReadWithTheirMagicAndVersionKeptForThePlay) {
    writers::SoundSample t;
    t.bits = 8;
    t.channels = 2;
    t.rate = 11025;
    t.frames = 500;
    t.loopStart = -7;
    t.loopEnd = 400;
    SndSample s{};
    // The reader gets a pointer without a size, so the caller must make sure a whole template is
    // there. The result comes back in status, and any negative loop start, here -7, is stored as
    // -1.
    readtemplate(writers::templateBytes(t, 0x40).data(), &s);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.bits, 8);
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.rate, 11025);
    EXPECT_EQ(s.frameCount, 500);
    EXPECT_EQ(s.loopStart, -1);
    EXPECT_EQ(s.loopEnd, 400);
    EXPECT_EQ(s.dataOffset, 0x40u);
    t.version = 1;
    readtemplate(writers::templateBytes(t, 0).data(), &s);
    EXPECT_EQ(s.status, -11);
    // The version is still the refused 1, yet the status changes from -11 to -7, so the magic is
    // checked before the version.
    t.magic = "TMpX";
    readtemplate(writers::templateBytes(t, 0).data(), &s);
    EXPECT_EQ(s.status, -7);
}

// Arguments are codec, channels, bits and frames. Codec 7 takes 15 bytes per channel for each
// started block of 28 frames after 8 bytes of header, so 29 stereo frames need 2 blocks: 8 + 2 *
// 30 = 68. Codec 2 packs two values in a byte, rounded up: 5 mono frames give 8 + 3. Codec 8 gives
// 0, and plain PCM is frames * channels * bytes per value.
TEST(SampleHeaders, SilenceInEachCoding) {
    EXPECT_EQ(silencebytes(7, 2, 16, 29), 8 + 2 * 30);
    EXPECT_EQ(silencebytes(7, 1, 16, 28), 8 + 15);
    EXPECT_EQ(silencebytes(2, 1, 16, 5), 8 + 3);
    EXPECT_EQ(silencebytes(2, 2, 16, 5), 8 + 5);
    EXPECT_EQ(silencebytes(8, 1, 16, 500), 0);
    EXPECT_EQ(silencebytes(0, 2, 16, 10), 40);
    EXPECT_EQ(silencebytes(0, 1, 8, 10), 10);
}

// Makes a repeatable test signal between -10000 and 9999. The seed shifts its start, so samples
// with different seeds differ and a mixed-up pointer fails the byte comparison.
std::vector<int16_t> waveform(int n, int seed) {
    std::vector<int16_t> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<int16_t>((i * 311 + seed * 977) % 20000 - 10000);
    return v;
}

// Builds the smallest useful patch, one region holding the samples as 16-bit PCM, with everything
// else left at the writer's defaults for the tests to change.
writers::PatlPatch patl(const std::vector<int16_t> &samples) {
    writers::PatlPatch p;
    writers::PatlRegion r;
    r.sample.data = writers::pcm16(samples);
    p.regions.push_back(r);
    return p;
}

// Keeps the file's bytes together with the record read from them, because the record's sample
// pointers lead into those buffers. The bank may be used only while its file is alive. Moving the
// struct keeps the pointers good, since a moved vector hands over its buffer; a copied file would
// have a new one.
struct Opened {
    writers::BankFile file;
    SndBankRecord bank{};
    int32_t result = 0;
};

// Writes the bank and reads it back with the base that suits where its samples lie: the image
// itself, the separate data file, or null when offsets count from their own fields. With a null
// base the size passed is still that of the image.
Opened open(const writers::Bank &b) {
    Opened o;
    o.file = writers::bankBytes(b);
    const bool separate = b.samples == writers::SampleData::Separate;
    const uint8_t *base = b.samples == writers::SampleData::InImage ? o.file.image.data()
                          : separate                                ? o.file.data.data()
                                                                    : nullptr;
    const auto baseSize = static_cast<int32_t>(separate ? o.file.data.size() : o.file.image.size());
    o.result = readbank(o.file.image.data(), static_cast<int32_t>(o.file.image.size()), base, baseSize, &o.bank);
    return o;
}

// Runs all nine pairs of version and sample place. The empty middle patch keeps its index with a
// null pointer and is left out of the prepared count, so 2 of 3 are prepared. Version 0 has a
// table of 128 entries however few are used, so callers must not take the table size as the number
// of sounds.
TEST(Banks, EveryVersionAndEveryPlaceOfTheSampleDataFindsTheSamples) {
    const std::vector<int16_t> a = waveform(300, 1), b = waveform(77, 2);
    for (uint8_t version : {0, 1, 2}) {
        for (auto where :
             {writers::SampleData::InImage, writers::SampleData::Separate, writers::SampleData::FieldRelative}) {
            writers::Bank bank;
            bank.version = version;
            bank.samples = where;
            bank.patches = {patl(a), {}, patl(b)};
            const Opened o = open(bank);
            ASSERT_EQ(o.result, 8) << int(version);
            ASSERT_EQ(o.bank.patches.size(), version == 0 ? 128u : 3u);
            EXPECT_EQ(o.bank.prepared, 2);
            EXPECT_EQ(o.bank.patches[1], nullptr);
            for (int i : {0, 2}) {
                const std::vector<int16_t> &want = i == 0 ? a : b;
                const SndSample &s = o.bank.patches[i]->regions.at(0).sample;
                ASSERT_NE(s.data, nullptr);
                EXPECT_EQ(s.frameCount, static_cast<int32_t>(want.size()));
                // The byte count may be larger than the frames need, so only a lower bound holds.
                EXPECT_GE(s.dataBytes, static_cast<int32_t>(2 * want.size()));
                EXPECT_EQ(std::memcmp(s.data, writers::pcm16(want).data(), 2 * want.size()), 0);
            }
        }
    }
    // A bank whose entries are all empty is no error, but it returns 7 instead of 8.
    writers::Bank empty;
    empty.patches = {{}, {}};
    EXPECT_EQ(open(empty).result, 7);
}

// Writes values that differ from one another, so that a field read from the wrong offset shows up.
// The tuning of -30 also needs a signed read.
TEST(Banks, PatlRegionsKeepTheirValuesCurvesAndEnvelope) {
    writers::PatlPatch p = patl(waveform(50, 3));
    p.tuning = -30;
    p.pan = 70;
    p.volume = 100;
    p.playMode = 1;
    writers::PatlRegion &r = p.regions[0];
    r.velocityLow = 10;
    r.noteHigh = 72;
    r.voiceMask = 0x00F0;
    r.voices = 2;
    r.root = 48;
    r.bendRange = 2;
    r.priority = 90;
    r.tuning = 15;
    r.pitchRange = 300;
    // The two curves are filled with different numbers so that one cannot pass for the other. The
    // pan curve is left out and must come back as null.
    r.levelCurve.assign(128, 5);
    r.bendCurve.assign(128, 9);
    r.envelope = {{10, 127}, {20, 0}};
    writers::Bank bank;
    bank.patches = {p};
    const Opened o = open(bank);
    ASSERT_EQ(o.result, 8);
    const SndPatch &patch = *o.bank.patches[0];
    EXPECT_EQ(patch.kind, SndPatchKind::Patl);
    EXPECT_EQ(patch.version, 1);
    EXPECT_EQ(patch.tuning, -30);
    EXPECT_EQ(patch.pan, 70);
    EXPECT_EQ(patch.volume, 100);
    const SndRegion &g = patch.regions.at(0);
    EXPECT_EQ(g.velocityLow, 10);
    EXPECT_EQ(g.noteHigh, 72);
    EXPECT_EQ(g.voiceMask, 0xF0u);
    EXPECT_EQ(g.voices, 2);
    EXPECT_EQ(g.root, 48);
    EXPECT_EQ(g.priority, 90);
    EXPECT_EQ(g.tuning, 15);
    EXPECT_EQ(g.pitchRange, 300);
    ASSERT_NE(g.levelCurve, nullptr);
    EXPECT_EQ(g.levelCurve[127], 5);
    EXPECT_EQ(g.panCurve, nullptr);
    ASSERT_NE(g.bendCurve, nullptr);
    EXPECT_EQ(g.bendCurve[0], 9);
    ASSERT_EQ(g.envelope.size(), 2u);
    EXPECT_EQ(g.envelope[1].ticks, 20);
    EXPECT_EQ(g.envelope[1].level, 0);
    EXPECT_EQ(g.envelopeCount, 2);
}

TEST(Banks, PtRegionsTakeTheirTagsWithDefaultsAndTablesFromOffsets) {
    writers::PtPatch pt;
    writers::PtRegion first;
    // Each entry is a tag, a value and its width in bytes. Tag 36, for instance, stores the shared
    // pitch range 50 in two bytes.
    first.tags = {{0, 2, 1}, {27, 30, 1}, {36, 50, 2}, {1, 20, 1}, {12, 10, 1}, {37, 3, 1}, {9, 2, 1}};
    // Tables are stored apart from the tags and found through offsets. The 16 envelope bytes make
    // two points of two four-byte words each, and the bytes 0, 0, 0, 5 read as 0x05000000.
    first.tables = {{18, std::vector<uint8_t>(128, 1)},
                    {25, {0, 0, 0, 5, 0, 0, 0, 100, 0, 0, 0, 9, 0, 0, 0, 0}},
                    {29, {127, 100, 50}}};
    first.tags.push_back({30, 3, 1});
    // Eight bits and 1000 frames in mono match the 1000 data bytes below, which leaves the reader
    // no reason to refuse the length.
    first.header = {{0x81, 8, 1}, {0x85, 1000, 4}};
    first.data = std::vector<uint8_t>(1000, 0x11);
    writers::PtRegion second;
    // Gives only one tag of its own, so whatever else the second region holds is either carried
    // over from the first or a default.
    second.tags = {{3, 40, 1}};
    // Three bytes are needed for the rate, as two would be read as a negative number.
    second.header = {{0x84, 44100, 3}};
    second.data = writers::pcm16(waveform(10, 4));
    pt.regions = {first, second};
    writers::Bank bank;
    bank.patches = {pt};
    const Opened o = open(bank);
    ASSERT_EQ(o.result, 8);
    const SndPatch &patch = *o.bank.patches[0];
    ASSERT_EQ(patch.kind, SndPatchKind::Tagged);
    ASSERT_EQ(patch.regions.size(), 2u);
    const SndRegion &a = patch.regions[0], &b = patch.regions[1];
    EXPECT_EQ(a.playMode, 2);
    EXPECT_EQ(a.blockRate, 30);
    EXPECT_EQ(a.sharedPitchRange, 50);
    EXPECT_EQ(a.sharedPitchDraws, std::vector<int32_t>{50});
    EXPECT_EQ(a.velocityLow, 20);
    EXPECT_EQ(a.pan, 10);
    EXPECT_EQ(a.panScale, 3);
    ASSERT_NE(a.levelCurve, nullptr);
    EXPECT_EQ(a.levelCurve[5], 1);
    ASSERT_EQ(a.envelope.size(), 2u);
    EXPECT_EQ(a.envelope[0].ticks, 0x05000000);  // the envelope's words are little-endian
    ASSERT_NE(a.tremolo, nullptr);
    EXPECT_EQ(a.tremolo[2], 50);
    EXPECT_EQ(a.sample.bits, 8);
    EXPECT_EQ(a.sample.frameCount, 1000);
    // Play mode, block rate and the shared range carry on to the next
    // region; everything else returns to its default.
    EXPECT_EQ(b.playMode, 2);
    EXPECT_EQ(b.blockRate, 30);
    EXPECT_EQ(b.sharedPitchRange, 50);
    // The range carries on, but a draw is recorded only for the region that has the tag itself.
    EXPECT_TRUE(b.sharedPitchDraws.empty());
    EXPECT_EQ(b.velocityLow, 0);
    EXPECT_EQ(b.noteLow, 40);
    EXPECT_EQ(b.pan, 64);
    EXPECT_EQ(b.panScale, 1);
    EXPECT_EQ(b.levelCurve, nullptr);
    // Without an envelope table a region gets a single point at full level 127, with -1 for its
    // ticks.
    ASSERT_EQ(b.envelope.size(), 1u);
    EXPECT_EQ(b.envelope[0].ticks, -1);
    EXPECT_EQ(b.envelope[0].level, 127);
    EXPECT_EQ(b.sample.rate, 44100);
    ASSERT_NE(b.sample.data, nullptr);
    EXPECT_EQ(std::memcmp(b.sample.data, second.data.data(), second.data.size()), 0);
}

// One patch that cannot be prepared refuses the whole bank, even when the patch before it is good.
// The result is then -1, unlike the -7 and -11 given for damage to the bank's own layout.
TEST(Banks, PatchesThatCannotBePreparedRefuseTheBank) {
    writers::PtPatch noHeader;
    noHeader.regions.resize(1);
    noHeader.regions[0].withHeader = false;
    writers::Bank bank;
    bank.patches = {patl(waveform(10, 1)), noHeader};
    EXPECT_EQ(open(bank).result, -1);

    bank.patches = {patl(waveform(10, 1))};
    // With a single patch in the table, the patch begins at byte 16, after 12 bytes of bank header
    // and one four-byte entry. The edits below count from there.
    writers::BankFile file = writers::bankBytes(bank);
    SndBankRecord record{};
    file.image[16 + 5] = 1;  // the patch marked prepared in the file
    EXPECT_EQ(readbank(file.image.data(), static_cast<int32_t>(file.image.size()), file.image.data(),
                       static_cast<int32_t>(file.image.size()), &record),
              -1);
    std::memcpy(file.image.data() + 16, "XXXX", 4);  // another magic
    EXPECT_EQ(readbank(file.image.data(), static_cast<int32_t>(file.image.size()), file.image.data(),
                       static_cast<int32_t>(file.image.size()), &record),
              -1);
}

// Overwrites four bytes with a little-endian value, so 0x10000 becomes 00 00 01 00. The vector is
// not grown: at + 4 must lie within it.
void put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

TEST(Banks, DamagedBanksAreRefused) {
    writers::Bank bank;
    writers::PatlPatch p = patl(waveform(40, 5));
    // Gives the level curve field a real offset for the curve case to damage.
    p.regions[0].levelCurve.assign(128, 1);
    bank.patches = {p};
    const std::vector<uint8_t> good = writers::bankBytes(bank).image;
    const auto size = static_cast<uint32_t>(good.size());
    // Version 2 with one patch: the entry at 12, the patch at 16, its region
    // table field at 28, the region at 32 with its level curve field at 56,
    // the envelope field at 68, the template at 72 (frames at 84).
    struct Case {
        // Names the damage in the failure message.
        const char *what;
        size_t at;
        uint32_t value;
        size_t cut;  // 0: no cut
        int32_t result;
    } cases[] = {
        {"magic", 0, 0x6C4B4E41, 0, -7},
        {"version", 4, 3, 0, -11},
        {"size field beyond the file", 8, size + 1, 0, -7},
        {"size field cutting the table", 8, 14, 0, -7},
        {"patch outside", 12, 0x7FFFFFF0, 0, -7},
        {"patch before the file", 12, 0xFFFFFF00, 0, -7},
        {"region table outside", 28, 0x10000, 0, -7},
        {"curve outside", 56, size, 0, -7},
        {"envelope outside", 68, size - 68, 0, -7},
        {"frames beyond the data", 84, 41, 0, -7},
        {"truncated", 0, 0, 14, -7},
    };
    for (const Case &c : cases) {
        // A fresh copy for every case keeps one damage from hiding another.
        std::vector<uint8_t> image = good;
        // A cut shortens the file and leaves its bytes alone, so at and value are unused in that
        // case.
        if (c.cut) {
            image.resize(c.cut);
        } else if (c.at == 4) {
            // Only the version byte changes here; a four-byte write would also alter the three
            // bytes after it.
            image[4] = static_cast<uint8_t>(c.value);
        } else {
            put32(image, c.at, c.value);
        }
        SndBankRecord record{};
        EXPECT_EQ(readbank(image.data(), static_cast<int32_t>(image.size()), image.data(),
                           static_cast<int32_t>(image.size()), &record),
                  c.result)
            << c.what;
    }
    // The undamaged image must still open, which shows that each refusal above came from its own
    // change.
    SndBankRecord record{};
    EXPECT_EQ(readbank(good.data(), static_cast<int32_t>(good.size()), good.data(), static_cast<int32_t>(good.size()),
                       &record),
              8);
}

// Results go into the record and the image is never written, so two records can share one image.
// Both then depend on that buffer until they are rebased.
TEST(Banks, ReadingLeavesTheImageAloneSoItOpensTwiceAndMoves) {
    writers::Bank bank;
    bank.patches = {patl(waveform(64, 6))};
    writers::BankFile file = writers::bankBytes(bank);
    const std::vector<uint8_t> before = file.image;
    const auto size = static_cast<int32_t>(file.image.size());
    SndBankRecord first{}, second{};
    ASSERT_EQ(readbank(file.image.data(), size, file.image.data(), size, &first), 8);
    ASSERT_EQ(readbank(file.image.data(), size, file.image.data(), size, &second), 8);
    EXPECT_EQ(file.image, before);
    // A record moved with its image points into the copy.
    std::vector<uint8_t> moved = file.image;
    SndPatch &patch = *first.patches[0];
    // Taken before the rebase, which replaces the pointer this offset is measured from.
    const ptrdiff_t at = patch.regions[0].sample.data - file.image.data();
    // Shifts the patch's pointers by the distance between the buffers. The distance is worked out
    // on integers, because subtracting pointers into two different arrays is undefined in C++.
    rebasepatch(&patch, file.image.data(), size,
                reinterpret_cast<intptr_t>(moved.data()) - reinterpret_cast<intptr_t>(file.image.data()));
    EXPECT_EQ(patch.regions[0].sample.data, moved.data() + at);
}

// Takes the longer way through a real file: the demo banks are written to a temporary folder, read
// back as text and copied to bytes.
TEST(Banks, TheDemoFrontEndBankOpensWithItsSounds) {
    testsupport::TempDir dir;
    ASSERT_TRUE(writers::writeDemoSoundBanks(dir.path()));
    const std::string file = testsupport::readFile(dir.file(std::string(writers::kDemoSoundFolder) + "/fesfx.bnk"));
    // Must outlive the bank record, whose sample pointers lead into it.
    const std::vector<uint8_t> image(file.begin(), file.end());
    SndBankRecord bank{};
    const auto size = static_cast<int32_t>(image.size());
    ASSERT_EQ(readbank(image.data(), size, image.data(), size, &bank), 8);
    ASSERT_EQ(bank.patches.size(), 5u);
    EXPECT_EQ(bank.patches[4]->kind, SndPatchKind::Tagged);
    for (const auto &patch : bank.patches) {
        // Asserted before use, since an empty entry is a null pointer and would be dereferenced in
        // the next step.
        ASSERT_NE(patch, nullptr);
        const SndSample &s = patch->regions.at(0).sample;
        EXPECT_GT(s.frameCount, 500);
        EXPECT_EQ(s.rate, 22050);
        EXPECT_NE(s.data, nullptr);
    }
}

}  // namespace
