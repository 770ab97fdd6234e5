// The sound library on a real game window (Xvfb): the device opened and
// closed through the window thread, banks in their slots, voices with their
// handles, fades and envelopes, channels started from both header forms, and
// a patch played through SDL's disk driver, sample by sample, on both paths.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "audio/mixer.h"
#include "audio/snddriver_internal.h"
#include "core/core.h"
#include "display/display.h"
#include "platform/platform.h"
#include "tests/audio/mixpaths.h"
#include "tests/audio/soundlibrary.h"
#include "tests/core/waituntil.h"
#include "tools/testsupport/testsupport.h"
#include "tools/writers/soundbank.h"

namespace {

TEST_F(SoundLibrary, StartsOnceInTheChosenFormatAndStopsThroughTheWindowThread) {
    start("dummy");
    EXPECT_EQ(openedformat(), 0x808u);
    EXPECT_EQ(driverrate(), 22050);
    // A second start reports success but does not reopen the device: 0x2008 would mean 44100 Hz,
    // and the format stays 0x808. A new format takes effect only after stopsound.
    EXPECT_EQ(startsound(0x2008, 0), 0) << "already started";
    EXPECT_EQ(openedformat(), 0x808u);
    ASSERT_EQ(stopsound(), 0);
    EXPECT_EQ(soundstarted(), 0);
    EXPECT_EQ(stopsound(), kSndNotStarted);

    ASSERT_EQ(startsound(0x23E0F, 0), 0);
    EXPECT_EQ(openedformat(), 0x20808u);
    ASSERT_EQ(stopsound(), 0);
    // At 44100 Hz no reverb can be built.
    ASSERT_EQ(startsound(0x2008, 0), 0);
    EXPECT_EQ(driverrate(), 44100);
    EXPECT_EQ(setreverbtype(10), -1);
    EXPECT_EQ(setreverbtype(7), 0) << "a type without reverb changes nothing";
    ASSERT_EQ(stopsound(), 0);
    // The device handler's own order: 22050 Hz before 44100 Hz.
    ASSERT_EQ(opensounddevice(0x2808), 0);
    EXPECT_EQ(driverrate(), 22050);
    // This device was opened without startsound, so it is closed by its own counterpart; stopsound
    // answers kSndNotStarted when the library is not running.
    EXPECT_EQ(closesounddevice(), 0);
}

TEST_F(SoundLibrary, TenBanksFitTheEleventhIsRefused) {
    start("dummy");
    EXPECT_EQ(closebank(-1), 0) << "also with none open";
    // Only -1 accepts having nothing to close; a single slot has to be open.
    EXPECT_EQ(closebank(3), kSndBadArgument);
    const std::vector<uint8_t> image = bankimage({patl(waveform(100))});
    // Read into records, one image opens in every slot.
    for (int32_t i = 0; i < kSndBankSlots; ++i)
        EXPECT_EQ(openimage(image), i);
    int32_t slot = -1;
    EXPECT_EQ(openbankinplace(&slot, image.data(), static_cast<int32_t>(image.size())), kSndNoSlot);
    // A slot in the middle is freed, so the next open has to search for the gap and cannot just
    // count upwards.
    EXPECT_EQ(closebank(4), 0);
    EXPECT_EQ(openimage(image), 4);
    EXPECT_EQ(closebank(-1), 0);
    EXPECT_EQ(bankrecord(0), nullptr);
    std::vector<uint8_t> bad = image;
    // All slots are free again at this point, so the refusal can only come from the damaged first
    // byte.
    bad[0] = 'X';
    EXPECT_EQ(openbankinplace(&slot, bad.data(), static_cast<int32_t>(bad.size())), kSndBadFormat);
}

TEST_F(SoundLibrary, BanksMoveWithTheirRecordsAndOldVersionsCannot) {
    start("dummy");
    const std::vector<uint8_t> v1 = bankimage({patl(waveform(50))}, 1);
    const int32_t old = openimage(v1);
    // The filler differs from a cleared buffer, so even a move that wrote zeros before failing
    // would show in the comparison below.
    std::vector<uint8_t> to(v1.size(), 0xEE);
    EXPECT_EQ(banksize(old), kSndBadVersion);
    EXPECT_EQ(movebank(to.data(), old), kSndBadVersion);
    EXPECT_EQ(to, std::vector<uint8_t>(v1.size(), 0xEE)) << "nothing moved";
    // The missing destination is reported ahead of the version, although this bank could not be
    // moved either way.
    EXPECT_EQ(movebank(nullptr, old), kSndBadArgument);

    const std::vector<uint8_t> v2 = bankimage({patl(waveform(50))});
    const int32_t slot = openimage(v2);
    ASSERT_EQ(banksize(slot), static_cast<int32_t>(v2.size()));
    std::vector<uint8_t> moved(v2.size());
    ASSERT_EQ(movebank(moved.data(), slot), 0);
    EXPECT_EQ(moved, v2);
    const SndBankRecord *bank = bankrecord(slot);
    EXPECT_EQ(bank->image, moved.data());
    // The records hold pointers into the image, and a move has to rebase them. Comparing the bytes
    // alone would not notice a sample pointer still aimed at the old buffer.
    const uint8_t *data = bank->patches[0]->regions[0].sample.data;
    EXPECT_TRUE(data >= moved.data() && data < moved.data() + moved.size()) << "samples moved with the image";
}

TEST_F(SoundLibrary, PlayRequestsAreCheckedAndHandlesNameOnePlayOnly) {
    start("dummy");
    const int32_t slot = openimage(bankimage({patl(waveform(20000), true), {}}));
    EXPECT_EQ(playbankpatch(nullptr), kSndBadArgument);
    // In order: a patch past the end, a negative patch, a patch without regions, a slot with no
    // bank in it, and a slot number past the last one, which is 9.
    for (SndPlayParams p : {request(slot, 2), request(slot, -1), request(slot, 1), request(9, 0), request(10, 0)})
        EXPECT_EQ(playbankpatch(&p), kSndBadArgument) << int(p.bank) << " " << p.patch;
    SndPlayParams loud = request(slot, 0);
    loud.volume = 128;
    EXPECT_EQ(playbankpatch(&loud), kSndBadArgument);

    SndPlayParams p = request(slot, 0);
    const int32_t first = playbankpatch(&p);
    ASSERT_GE(first, 0);
    EXPECT_EQ(voicedone(first), 0);
    ASSERT_EQ(stopvoice(first), 0);
    EXPECT_EQ(voicedone(first), 1);
    const int32_t second = playbankpatch(&p);
    ASSERT_GE(second, 0);
    // The low five bits of a handle are the voice index and the bits above change from play to
    // play. That is how a handle kept from an earlier play is refused although its voice is
    // sounding again.
    EXPECT_EQ(second & 31, first & 31) << "the same voice again";
    EXPECT_NE(second, first) << "with another handle";
    EXPECT_EQ(stopvoice(first), kSndBadArgument);
    EXPECT_EQ(setvoicevolume(first, 10), kSndBadArgument);
    EXPECT_EQ(voicedone(second), 0);
    // 0x7FFFFFF0 | 17 is 0x7FFFFFF1, whose low five bits are 17. Five bits can hold up to 31, so
    // the index needs a range check before it reaches the voice table.
    EXPECT_EQ(stopvoice(0x7FFFFFF0 | 17), kSndBadArgument) << "index 17 names no voice";
}

TEST_F(SoundLibrary, VolumesFadesAndEnvelopesMoveWithTheServiceTicks) {
    start("dummy");
    writers::PatlPatch shaped = patl(waveform(20000), true);
    // Each pair is {ticks, level to reach}. The two segments last 15 ticks together; the voice
    // still sounds after the 15th and ends on the 16th.
    shaped.regions[0].envelope = {{5, 127}, {10, 0}};
    const int32_t slot = openimage(bankimage({patl(waveform(20000), true), shaped}));
    SndPlayParams p = request(slot, 0);
    const int32_t voice = playbankpatch(&p);
    ASSERT_GE(voice, 0);
    EXPECT_EQ(voicelevel(voice), 127);
    ASSERT_EQ(setvoicevolume(voice, 64), 0);
    EXPECT_EQ(voicelevel(voice), 64);
    EXPECT_EQ(setvoicevolume(voice, 128), kSndBadArgument);
    // A fade to -1 over 10 steps stops the voice on the tenth tick.
    ASSERT_EQ(fadevoicevolume(voice, 10, -1), 0);
    // Holding the lock keeps the running device from adding ticks of its own between the ones
    // counted here.
    locksound();
    service(9);
    EXPECT_EQ(voicedone(voice), 0);
    EXPECT_LT(voicelevel(voice), 64);
    service(1);
    EXPECT_EQ(voicedone(voice), 1);
    unlocksound();

    // A fade to a level stops there; steps below 1 count as 1.
    const int32_t other = playbankpatch(&p);
    ASSERT_EQ(fadevoicevolume(other, 0, 20), 0);
    // No lock is held here: ticks added by the device would leave the level at 20, where the fade
    // ends.
    service(1);
    EXPECT_EQ(voicelevel(other), 20);
    stopvoice(other);

    // The envelope holds for 5 ticks, falls over 10, and the voice stops as
    // it runs out.
    SndPlayParams q = request(slot, 1);
    // Locked before the play, so that the envelope's very first tick is already one of those
    // counted below.
    locksound();
    const int32_t env = playbankpatch(&q);
    ASSERT_GE(env, 0);
    service(6);
    EXPECT_EQ(voicelevel(env), 127);
    service(9);
    const int32_t falling = voicelevel(env);
    EXPECT_GT(falling, 0);
    EXPECT_LT(falling, 127);
    EXPECT_EQ(voicedone(env), 0);
    service(1);
    EXPECT_EQ(voicedone(env), 1);
    unlocksound();
}

TEST_F(SoundLibrary, APtPatchPlaysEveryMatchingRegionAsOneLinkGroup) {
    start("dummy");
    writers::PtPatch two;
    // Two regions over the same note, and one above it that is not played.
    two.regions = {ptregion(waveform(20000), {{12, 20, 1}}), ptregion(waveform(20000), {{12, 100, 1}}),
                   ptregion(waveform(20000), {{3, 80, 1}})};
    writers::PtPatch fading;
    writers::PtRegion r = ptregion(waveform(20000), {});
    r.tables = {{25, {10, 0, 0, 0, 0, 0, 0, 0}}};  // one segment: {10 ticks, level 0}
    fading.regions = {r};
    const int32_t slot = openimage(bankimage({two, fading}));
    SndPlayParams p = request(slot, 0);
    // One request starts two voices but returns one handle, that of the last voice started. The
    // other member has to be found by scanning the voices.
    const int32_t last = playbankpatch(&p);
    ASSERT_GE(last, 0);
    int32_t group = 0, members = 0, first = -1;
    for (int32_t i = 0; i < kSndVoices; ++i) {
        const SndVoice &v = sndvoice(i);
        // Group 0 means that a voice belongs to no link group.
        if (v.state == kVoicePlaying && v.group != 0) {
            group = v.group;
            ++members;
            // Leaves the index, not the handle, of the member whose handle was not returned.
            if (v.handle != last)
                first = i;
        }
    }
    EXPECT_EQ(members, 2);
    EXPECT_NE(group, 0);
    ASSERT_GE(first, 0);
    EXPECT_EQ(sndvoice(last & 31).groupLast, 1);
    // The second number of a region's entry arrives as the pan of its voice, so 20 and 100 show
    // which region each of the two voices plays.
    EXPECT_EQ(sndvoice(first).pan, 20);
    EXPECT_EQ(sndvoice(last & 31).pan, 100);
    ASSERT_EQ(setvoicevolume(last, 30), 0);
    EXPECT_EQ(sndvoice(first).level, 30) << "the whole group";
    // Stopping through the one returned handle has to free the other member as well, since the
    // caller was never given a handle for it.
    ASSERT_EQ(stopvoice(last), 0);
    EXPECT_EQ(sndvoice(first).state, kVoiceFree);
    EXPECT_EQ(voicedone(last), 1);

    // Start level 127, then {10 ticks, level 0}: silent after ten ticks and
    // stopped on the eleventh.
    SndPlayParams q = request(slot, 1);
    locksound();
    const int32_t env = playbankpatch(&q);
    ASSERT_GE(env, 0);
    service(10);
    // Reaching level 0 does not end a voice. It stays in use until the envelope has no segment
    // left, which the next tick finds.
    EXPECT_EQ(voicelevel(env), 0);
    EXPECT_EQ(voicedone(env), 0);
    service(1);
    EXPECT_EQ(voicedone(env), 1);
    unlocksound();
    // No region for the velocity: no voice.
    writers::PtPatch none;
    none.regions = {ptregion(waveform(100), {{1, 10, 1}})};
    const int32_t other = openimage(bankimage({none}));
    SndPlayParams miss = request(other, 0);
    miss.velocity = 5;
    // A patch that has regions but none that match answers kSndNoSlot; a patch with no regions at
    // all is a bad argument.
    EXPECT_EQ(playbankpatch(&miss), kSndNoSlot);
}

TEST_F(SoundLibrary, AVoiceIsTakenOnlyFromLowerOrEqualPriority) {
    start("dummy");
    // With the mask limited to voice 0, every patch competes for the same voice, and priority
    // alone decides who gets it.
    auto prioritised = [](uint8_t priority) {
        writers::PatlPatch p = patl(waveform(20000), true);
        p.regions[0].voiceMask = 0x1;  // voice 0 only
        p.regions[0].priority = priority;
        return p;
    };
    const int32_t slot = openimage(bankimage({prioritised(50), prioritised(40), prioritised(60), prioritised(110)}));
    SndPlayParams p = request(slot, 0);
    const int32_t a = playbankpatch(&p);
    ASSERT_GE(a, 0);
    // Priority 40 meets the 50 already playing: the request fails and the running voice is left
    // alone. Patch 2, with 60, then takes the voice over.
    p.patch = 1;
    EXPECT_EQ(playbankpatch(&p), kSndNoSlot);
    EXPECT_EQ(voicedone(a), 0);
    p.patch = 2;
    const int32_t c = playbankpatch(&p);
    ASSERT_GE(c, 0);
    EXPECT_EQ(voicedone(a), 1) << "taken";
    // A voice of priority 102 or more is never taken.
    stopvoice(c);
    p.patch = 3;
    ASSERT_GE(playbankpatch(&p), 0);
    p.patch = 2;
    EXPECT_EQ(playbankpatch(&p), kSndNoSlot);
}

TEST_F(SoundLibrary, TheMusicStreamsVolumeIsKeptWithOrWithoutItsVoice) {
    start("dummy");
    // No voice is attached to the stream yet, so the value has to be stored by the library itself.
    EXPECT_EQ(setstreamvolume(90), 0);
    EXPECT_EQ(getstreamvolume(), 90);
    EXPECT_EQ(setstreamvolume(200), kSndBadArgument);
    const int32_t slot = openimage(bankimage({patl(waveform(20000), true)}));
    SndPlayParams p = request(slot, 0);
    const int32_t voice = playbankpatch(&p);
    // Any playing voice can stand in as the stream's; from here on the volume calls act with a
    // voice attached.
    setstreamvoice(voice);
    EXPECT_EQ(setstreamvolume(50), 0);
    EXPECT_EQ(getstreamvolume(), 50);
    ASSERT_EQ(fadestreamvolume(4, 0), 0);
    service(4);
    EXPECT_EQ(getstreamvolume(), 0);
    // Detaches the voice, so that its handle does not stay registered as the stream's after the
    // test.
    setstreamvoice(-1);
}

TEST_F(SoundLibrary, ChannelsStartFromTemplatesAndTaggedHeaders) {
    // SDL has no driver of this name. The channels have to start all the same, and the wait on
    // channel 4 further down needs blocks to be mixed.
    start("no-such-driver");
    // 16-bit stereo plays as layout 8; 12-bit samples have no layout.
    writers::SoundSample stereo;
    stereo.channels = 2;
    stereo.data = writers::pcm16(std::vector<int16_t>(200, 500));
    SndSample t{};
    readtemplate(writers::templateBytes(stereo, 0).data(), &t);
    // The template bytes describe the sound, and the samples are supplied separately. The pointer
    // leads into stereo.data, so that vector has to outlive the playing channel.
    t.data = stereo.data.data();
    t.dataBytes = static_cast<int32_t>(stereo.data.size());
    t.loopStart = 0;
    t.loopEnd = 199;
    EXPECT_EQ(playtemplate(&t, 1, 2, 64, 127, 0, 0), 0);
    EXPECT_EQ(mixchannelactive(2), 1);
    EXPECT_EQ(channelformat(2).channels, 2);
    EXPECT_EQ(stopchannel(2), 0);
    t.bits = 12;
    EXPECT_EQ(playtemplate(&t, 1, 2, 64, 127, 0, 0), kSndBadFormat);
    // The depth is put back before the status is changed, so each refusal has a single cause.
    t.bits = 16;
    t.status = -11;
    EXPECT_EQ(playtemplate(&t, 1, 2, 64, 127, 0, 0), kSndBadVersion);

    // A header whose only tag is the data field: 16-bit mono PCM at 22050 Hz
    // with no frames, whose channel ends in the first block.
    const std::vector<uint8_t> bare = {0x8A, 4, 0, 0, 0, 0, 0xFF};
    SndSample h{};
    ASSERT_EQ(readtaggedheader(bare.data(), 7, &h, nullptr), 0);
    // With no frames to play, the pointer only has to be present; what it points at is not heard.
    h.data = bare.data();
    ASSERT_EQ(playtaggedheader(0, &h, 1, 4, 64, 127, 0, 0, 0, 0, 1), 0);
    const SndChannelFormat &f = channelformat(4);
    EXPECT_EQ(f.rate, 22050);
    EXPECT_EQ(f.bits, 16);
    EXPECT_EQ(f.channels, 1);
    EXPECT_EQ(f.codec, 0);
    EXPECT_EQ(f.frameCount, 0);
    // The channel is ended by the mixing, not by the play call, so the test has to wait for it.
    EXPECT_TRUE(waitUntil([] { return mixchannelactive(4) == 0; }));
    EXPECT_EQ(playtaggedheader(1, &h, 1, 4, 64, 127, 0, 0, 0, 0, 1), kSndBadFormat) << "header version";
    h.kind = 1;
    h.channels = 2;
    EXPECT_EQ(playtaggedheader(0, &h, 1, 4, 64, 127, 0, 0, 0, 0, 1), kSndBadFormat) << "surround is mono";
    h.kind = 2;
    EXPECT_EQ(playtaggedheader(0, &h, 1, 4, 64, 127, 0, 0, 0, 0, 1), kSndBadFormat);
    SndSample noData{};
    // The last byte of the header, 0xFF, is a complete header by itself. It parses without error
    // but carries no data field, and the play call is what refuses it.
    ASSERT_EQ(readtaggedheader(bare.data() + 6, 1, &noData, nullptr), 0);
    EXPECT_EQ(playtaggedheader(0, &noData, 1, 4, 64, 127, 0, 0, 0, 0, 1), kSndBadFormat) << "nothing to play";

    // Silence of a stereo codec-7 sound of 29 frames: the header and 2 x 30
    // bytes.
    h.kind = 0;
    // The two channels set for the surround case are still in h, which makes this a stereo sound.
    h.codec = 7;
    EXPECT_EQ(playtaggedheader(0, &h, 1, 5, 64, 127, 0, 0, 0, 0, 1), 0);
    std::vector<uint8_t> silence(100, 0xEE);
    // The result is the number of bytes written: 2 x 30 for the channels and 8 for the header make
    // 68. Byte 67 is therefore the last one cleared and byte 68 keeps its filler.
    EXPECT_EQ(fillsilence(silence.data(), 100, 29, 5), 68);
    EXPECT_EQ(silence[67], 0);
    EXPECT_EQ(silence[68], 0xEE);
    EXPECT_EQ(fillsilence(silence.data(), 10, 29, 5), 10) << "never past the buffer";
}

TEST_F(SoundLibrary, LosingTheFocusClosesTheDeviceAndTheVoicesResume) {
    start("dummy");
    const int32_t slot = openimage(bankimage({patl(waveform(20000), true)}));
    SndPlayParams p = request(slot, 0);
    const int32_t voice = playbankpatch(&p);
    ASSERT_GE(voice, 0);
    soundfocuscallback(0);
    // While the device is closed the voice keeps its state, so its handle stays valid and does not
    // report the sound as finished.
    EXPECT_EQ(voicedone(voice), 0);
    soundfocuscallback(1);
    EXPECT_EQ(voicedone(voice), 0);
    // A voice plays on the mixer channel of the same index, which the low five bits of the handle
    // give.
    EXPECT_EQ(mixchannelactive(voice & 31), 1);
}

// Plays a one-region patch of the samples on the disk driver in the format,
// on one path, and returns the first `frames` stereo frames that reached
// the device.
class DiskDriver : public SoundLibrary, public ::testing::WithParamInterface<MixPath> {
protected:
    // The path is selected before the start and the file is read while the device writes it. If
    // the samples do not arrive in time the result is shorter than 2 * frames values, so callers
    // have to check its size before they index it.
    std::vector<int16_t> playtodisk(MixPath path, const std::vector<int16_t> &samples, size_t frames,
                                    int32_t format = -1) {
        const std::string file = dir_->file("out.raw");
        // A test may call this twice with the same file name. Output left by the first call would
        // satisfy the wait at once and be returned as the second result.
        std::remove(file.c_str());
        mixselectpath(path);
        start("disk", format, file);
        EXPECT_EQ(mixpath(), path);
        const std::vector<uint8_t> image = bankimage({patl(samples)});
        const int32_t slot = openimage(image);
        SndPlayParams p = request(slot, 0);
        EXPECT_GE(playbankpatch(&p), 0);
        waitUntil([&] { return heard(file, frames).size() >= 2 * frames; }, 10000);
        stop();
        return heard(file, frames);
    }
};

INSTANTIATE_FOR_BOTH_MIX_PATHS(DiskDriver);

TEST_P(DiskDriver, APatchReachesTheDeviceSampleBySample) {
    const std::vector<int16_t> samples = waveform(3000);
    const std::vector<int16_t> out = playtodisk(GetParam(), samples, 3500);
    ASSERT_EQ(out.size(), 7000u);
    for (size_t f = 0; f < 3500; ++f) {
        // The patch has 3000 frames and 3500 are compared, so the last 500 have to be silence. On
        // the integer path a sample of 1000 becomes 496 and then 992, while -1000 becomes -497 and
        // then -994, because the shift rounds down.
        const int32_t s = f < samples.size() ? samples[f] : 0;
        // Centre pan, every level at 127: the floating-point path gives the
        // samples back; the integer path scales by 127/256 and doubles.
        const int32_t want = GetParam() == MixPath::Float ? s : 2 * ((s * 127 * 256) >> 16);
        ASSERT_EQ(out[2 * f], want) << f;
        ASSERT_EQ(out[2 * f + 1], want) << f;
    }
}

TEST_P(DiskDriver, EightBitMonoOutputIsWidenedForTheDevice) {
    const std::vector<int16_t> samples = waveform(1000);
    // 0x801 is 22050 Hz with layout 1, 8-bit mono. The device file still holds 16-bit stereo, so
    // 1000 frames are 2000 values.
    const std::vector<int16_t> out = playtodisk(GetParam(), samples, 1000, 0x801);
    ASSERT_EQ(out.size(), 2000u);
    for (size_t f = 0; f < 1000; ++f) {
        const int32_t s = samples[f];
        // The floating-point path rounds to the nearest step and the integer path rounds down. A
        // sample of 1000 gives 2000 / 512 = 3.9, so 4, on the first, and 992 >> 8 = 3 on the
        // second; the device receives 1024 or 768.
        const int32_t byte = GetParam() == MixPath::Float
                                 ? std::clamp(static_cast<int32_t>(std::lrint((2.0f * s) / 512.0f)), -128, 127)
                                 : (std::clamp(2 * ((s * 127 * 256) >> 16), -32768, 32767) >> 8);
        ASSERT_EQ(out[2 * f], byte * 256) << f;
        ASSERT_EQ(out[2 * f + 1], byte * 256) << f;
    }
}

// Runs once and names both paths itself; as a plain TEST_F it has no parameter for GetParam to
// return.
TEST_F(DiskDriver, BothPathsAgreeAtTheDeviceWithinTheIntegerPathsScale) {
    // The integer path's gain of 127/256, doubled, is 1/128 quieter than the
    // floating-point path and rounds down: at most |s| / 128 + 2 apart.
    const std::vector<int16_t> samples = waveform(2000);
    const std::vector<int16_t> a = playtodisk(MixPath::Float, samples, 2000);
    const std::vector<int16_t> b = playtodisk(MixPath::Integer, samples, 2000);
    ASSERT_EQ(a.size(), 4000u);
    ASSERT_EQ(b.size(), 4000u);
    // For a sample of 1000 the paths give 1000 and 992, which are 8 apart where 1000 / 128 + 2 = 9
    // is allowed.
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_LE(std::abs(a[i] - b[i]), std::abs(a[i]) / 128 + 2) << i;
}

}  // namespace
