// The controls of a playing voice and of the whole library on a real game
// window: bend, pan, position and reverb send of a voice or its link group,
// the master volume, the reverb sub-mix and the format summary of patches.
#include <gtest/gtest.h>

#include "audio/mixer_internal.h"
#include "audio/voice.h"
#include "tests/audio/soundlibrary.h"

namespace {

// Each test starts the library, builds a bank in memory, plays a patch from it and compares the
// voice's mixer state with figures worked out by hand. The play method keeps the bank's slot, so a
// test can start a second patch of the same bank through request. The controls take the voice
// handle, while state is read by voice index, which is the handle's low five bits. The last test
// only reads a bank and never starts the library.
class VoiceControls : public SoundLibrary {
protected:
    // Plays patch `index` of a bank of the patches; the voice handle.
    int32_t play(std::vector<writers::BankPatch> patches, int32_t index = 0) {
        slot_ = openimage(bankimage(std::move(patches)));
        SndPlayParams p = request(slot_, index);
        return playbankpatch(&p);
    }
    // The mask drops the rest of the handle, so this does no stale check: after a voice has
    // stopped, it still gives whatever the slot holds.
    static SndVoice &voiceof(int32_t handle) { return sndvoice(handle & 31); }
    int32_t slot_ = -1;
};

TEST_F(VoiceControls, BendMovesThePitchWithinTheRegionsRangeOnly) {
    start("dummy");
    writers::PatlPatch bendable = patl(waveform(20000), true);
    bendable.regions[0].bendRange = 2;
    const int32_t voice = play({bendable, patl(waveform(20000), true)});
    ASSERT_GE(voice, 0);
    const int32_t base = voiceof(voice).pitch;
    // 64 is the centre, and a range of 2 gives 200 cents. Bend 127 is 63 steps up, 12600 >> 6 =
    // 196 cents, just short of the full range; bend 0 is 64 steps down, exactly -200.
    const struct { int32_t bend, cents; } cases[] = {{127, (63 * 200) >> 6}, {0, (-64 * 200) >> 6}, {64, 0}};
    for (const auto &c : cases) {
        ASSERT_EQ(setvoicebend(voice, c.bend), 0);
        EXPECT_EQ(voiceof(voice).pitch, base + c.cents) << c.bend;
    }
    EXPECT_EQ(setvoicebend(voice, 128), kSndBadArgument);
    SndPlayParams p = request(slot_, 1);
    const int32_t plain = playbankpatch(&p);
    const int32_t plainPitch = voiceof(plain).pitch;
    ASSERT_EQ(setvoicebend(plain, 0), 0);
    EXPECT_EQ(voiceof(plain).pitch, plainPitch) << "no bend range: no bend";
    stopvoice(voice);
    // The bend of 10 is in range, so the refusal comes from the handle alone.
    EXPECT_EQ(setvoicebend(voice, 10), kSndBadArgument) << "a stale handle";
}

TEST_F(VoiceControls, PanIsScaledMovedByTheRegionAndAppliedToTheWholeGroup) {
    start("dummy");
    writers::PtPatch pair;
    // Two regions over every note: one with a pan scale of 2, one placed
    // right of centre.
    pair.regions = {ptregion(waveform(20000), {{37, 2, 1}}), ptregion(waveform(20000), {{12, 74, 1}})};
    const int32_t voice = play({pair});
    ASSERT_GE(voice, 0);
    const int32_t first = voice & 31;
    int32_t second = -1;
    // One request started both regions but returned one handle; the other voice is found by the
    // group number it shares with the first.
    for (int32_t i = 0; i < kSndVoices; ++i)
        if (i != first && sndvoice(i).state == kVoicePlaying && sndvoice(i).group == sndvoice(first).group)
            second = i;
    ASSERT_GE(second, 0);
    // The test does not assume which region got the returned handle; the pan scale tells the two
    // voices apart.
    const int32_t scaled = sndvoice(first).panScale == 2 ? first : second;
    const int32_t placed = scaled == first ? second : first;
    // The scale doubles the distance from centre: 80 gives 64 + 2 * 16 = 96, while 127 would give
    // 190 and is held at 127. The placed region adds 74 - 64 = 10: 80 gives 90, and 127 is again
    // held at 127.
    const struct {
        int32_t pan, scaledPan, placedPan;
    } cases[] = {{64, 64, 74}, {80, 96, 90}, {127, 127, 127}, {0, 0, 10}};
    for (const auto &c : cases) {
        ASSERT_EQ(setvoicepan(voice, c.pan), 0);
        EXPECT_EQ(sndvoice(scaled).pan, c.scaledPan) << c.pan;
        EXPECT_EQ(sndvoice(placed).pan, c.placedPan) << c.pan;
    }
    EXPECT_EQ(setvoicepan(voice, -1), kSndBadArgument);
    EXPECT_EQ(setvoiceposition(voice, 0x4000), 0);
    // Setting a position takes the channel off its byte pan, and it reaches the second voice
    // through the group as well.
    EXPECT_EQ(channelformat(first).panByByte, 0);
    EXPECT_EQ(channelformat(first).position, 0x4000);
    EXPECT_EQ(channelformat(second).position, 0x4000);
}

TEST_F(VoiceControls, SendsFollowTheRegionTheRequestAndTheSubmixLevel) {
    start("dummy");
    // The level is zeroed before any voice starts, so the first send read below is 0 whatever the
    // region asks for.
    ASSERT_EQ(setreverblevel(0, 0), 0);
    writers::PatlPatch wet = patl(waveform(20000), true);
    wet.regions[0].send = 100;
    writers::PtPatch tagged;
    tagged.regions = {ptregion(waveform(20000), {{19, 90, 1}})};
    const int32_t patlVoice = play({wet, tagged});
    SndPlayParams p = request(slot_, 1);
    const int32_t ptVoice = playbankpatch(&p);
    ASSERT_GE(patlVoice, 0);
    ASSERT_GE(ptVoice, 0);
    EXPECT_EQ(mixchannelsend(patlVoice & 31), 0) << "the sub-mix is silent until its level is set";
    // The sub-mix level reaches every playing voice.
    ASSERT_EQ(setreverb(0, 127, 10, 1, 2), 0);
    EXPECT_EQ(reverblevel(), 127);
    EXPECT_EQ(mixchannelsend(patlVoice & 31), 100);
    EXPECT_EQ(mixchannelsend(ptVoice & 31), 90);
    ASSERT_EQ(setvoicesend(ptVoice, 0, 64), 0);
    // The send is region send * voice send * sub-mix level / 127², with 16129 = 127 * 127. Here
    // that is 731520 / 16129, cut to 45; at level 64 below it becomes 22.
    EXPECT_EQ(mixchannelsend(ptVoice & 31), 90 * 64 * 127 / 16129);
    ASSERT_EQ(setreverblevel(0, 64), 0);
    EXPECT_EQ(mixchannelsend(ptVoice & 31), 90 * 64 * 64 / 16129) << "the voice keeps its own send level";
    EXPECT_EQ(mixchannelsend(patlVoice & 31), 100 * 127 * 64 / 16129);
    // Type 0 is no reverb: the level goes to 0.
    ASSERT_EQ(setreverb(0, 127, 0, 0, 0), 0);
    EXPECT_EQ(mixchannelsend(patlVoice & 31), 0);
    EXPECT_EQ(setreverb(1, 127, 10, 0, 0), kSndBadArgument);
    EXPECT_EQ(setvoicesend(ptVoice, 1, 64), kSndBadArgument);
    EXPECT_EQ(setreverblevel(0, 128), kSndBadArgument);
}

TEST_F(VoiceControls, MasterVolumeZeroSilencesWithoutStopping) {
    start("dummy");
    const int32_t voice = play({patl(waveform(20000), true)});
    ASSERT_GE(voice, 0);
    EXPECT_EQ(voicelevel(voice), 127);
    ASSERT_EQ(setmastervolume(0), 0);
    EXPECT_EQ(voicelevel(voice), 0);
    // The voice keeps running at level 0, which is why restoring the volume brings it back without
    // another play call.
    EXPECT_EQ(voicedone(voice), 0);
    ASSERT_EQ(setmastervolume(127), 0);
    EXPECT_EQ(voicelevel(voice), 127);
    EXPECT_EQ(setmastervolume(128), kSndBadArgument);
    stopsound();
    EXPECT_EQ(setmastervolume(64), kSndNotStarted);
}

// A tagged region with an envelope of {ticks, level} segments.
writers::PtRegion enveloped(const std::vector<std::pair<int32_t, int32_t>> &segments) {
    // Each segment takes eight bytes, ticks then level, both 32-bit with the low byte first: {10,
    // 0} becomes 0A 00 00 00 00 00 00 00. The cast to unsigned makes -1 ticks come out as four FF
    // bytes.
    std::vector<uint8_t> table;
    for (const auto &[ticks, level] : segments)
        for (int32_t v : {ticks, level})
            for (int b = 0; b < 4; ++b)
                table.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b)));
    writers::PtRegion r = ptregion(waveform(20000), {{9, static_cast<int32_t>(segments.size()), 1}});
    r.tables = {{25, table}};
    return r;
}

TEST_F(VoiceControls, EnvelopesHoldFadeAndJumpTickByTick) {
    start("dummy");
    // Levels are cut to whole numbers: from 127 to 0 over 10 ticks, the first tick gives 127 * 9 /
    // 10 = 114 and the fifth 63. An opening segment of 0 ticks already shows in the start level,
    // before any tick has run.
    const struct {
        const char *what;
        std::vector<std::pair<int32_t, int32_t>> segments;
        int32_t startLevel;
        std::vector<int32_t> levels;  // after each tick; -1: stopped
    } cases[] = {
        {"held for ever", {{-1, 127}}, 127, {127, 127, 127, 127}},
        {"to 0 over 10 ticks, stopped on the 11th", {{10, 0}}, 127, {114, 101, 88, 76, 63, 50, 38, 25, 12, 0, -1}},
        {"a segment of 0 ticks jumps to its level", {{0, 64}, {4, 0}}, 64, {64, 48, 32, 16, -1}},
        {"a last segment of 0 ticks jumps and ends", {{2, 127}, {0, 30}}, 127, {127, 127, -1}},
    };
    for (const auto &c : cases) {
        writers::PtPatch p;
        p.regions = {enveloped(c.segments)};
        // Locked before the voice starts, so that no background tick moves the envelope ahead of
        // the counted ones. The service helper takes the lock again inside, so the lock has to
        // nest.
        locksound();
        const int32_t voice = play({p});
        ASSERT_GE(voice, 0) << c.what;
        EXPECT_EQ(voicelevel(voice), c.startLevel) << c.what;
        for (size_t t = 0; t < c.levels.size(); ++t) {
            service(1);
            if (c.levels[t] < 0)
                EXPECT_EQ(voicedone(voice), 1) << c.what << " tick " << t + 1;
            else
                EXPECT_EQ(voicelevel(voice), c.levels[t]) << c.what << " tick " << t + 1;
        }
        stopvoice(voice);
        unlocksound();
    }
}

TEST_F(VoiceControls, FormatSummariesNameTheFirstRegionsSound) {
    writers::PtPatch tagged;
    writers::PtRegion r = ptregion(waveform(100), {{19, 33, 1}});
    r.header.push_back({0x84, 11025, 4});
    tagged.regions = {r, ptregion(waveform(100), {})};
    writers::PatlPatch plain = patl(waveform(100));
    plain.regions[0].send = 33;
    plain.regions[0].sample.rate = 44100;
    SndBankRecord bank{};
    const std::vector<uint8_t> image = bankimage({tagged, plain});
    ASSERT_EQ(readbank(image.data(), static_cast<int32_t>(image.size()), image.data(),
                       static_cast<int32_t>(image.size()), &bank),
              8);
    uint8_t pt[kPatchFormatBytes], pa[kPatchFormatBytes];
    ASSERT_EQ(patchformat(*bank.patches[0], pt), 0);
    ASSERT_EQ(patchformat(*bank.patches[1], pa), 0);
    // The rate sits low byte first in bytes 4 and 5: 11025 is 0x2B11 and 44100 is 0xAC44. Byte 0
    // carries the tagged region's send of 33 but stays 0 for the other patch, although its
    // region's send is 33 too.
    const uint8_t wantPt[] = {33, 16, 0, 1, 0x11, 0x2B, 0, 0};
    const uint8_t wantPa[] = {0, 16, 0, 1, 0x44, 0xAC, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(pt, pt + 8), std::vector<uint8_t>(wantPt, wantPt + 8));
    EXPECT_EQ(std::vector<uint8_t>(pa, pa + 8), std::vector<uint8_t>(wantPa, wantPa + 8));
}

}  // namespace
