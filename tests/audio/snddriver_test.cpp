// The sound driver without a window: the format it picks, and what every
// entry answers while the library is not started.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "audio/audio.h"
#include "audio/snddriver_internal.h"

namespace {

// The low four bits are the layouts and 0x3E00 holds the five rates, one bit each from 0x200 to
// 0x2000. The 8000 Hz bit, 0x100, is absent, which is why the request 0x0101 below is answered
// with 0.
TEST(SoundDriver, TheDeviceOffersEveryLayoutAndFiveRates) { EXPECT_EQ(sounddevicecaps(), 0x33E0F); }

// Of the bits requested, one rate and one layout come back: 0x0603 holds the rates 0x400 and 0x200
// and the layouts 2 and 1, and gives 0x0402. The -1 is a case of its own, since it has bit 0x20000
// set and still does not get the pass-through.
TEST(SoundDriver, OneLayoutAndOneRateAreChosenInTheirOrderOfPreference) {
    struct Case {
        int32_t requested;
        uint32_t chosen;
    } cases[] = {
        {-1, 0x808},  // anything the device offers
        {0x23E0F, 0x20808},  // the pass-through bit only when asked for
        {0x2808, 0x808},  // 22050 Hz before 44100 Hz
        {0x2008, 0x2008},   {0x1404, 0x1004},  // 32000 Hz before 16000 Hz
        {0x0603, 0x0402},  // 8-bit stereo before mono
        {0x0101, 0},  // 8000 Hz is not offered
        {0x0F00, 0},  // no layout
        {0x000F, 0},  // no rate
    };
    for (const Case &c : cases)
        EXPECT_EQ(choosesoundformat(c.requested), c.chosen) << std::hex << c.requested;
}

TEST(SoundDriver, WithoutAWindowTheLibraryDoesNotStartAndEveryEntrySaysSo) {
    EXPECT_EQ(startsound(-1, 0), kSndNoWindow);
    EXPECT_EQ(soundstarted(), 0);
    SndSample s{};
    SndPlayParams p{};
    int32_t slot = 0;
    // Holds no bank: every entry has to answer before the contents matter.
    uint8_t buffer[16];
    // Many of these arguments would be refused by a started library too, so the not-started check
    // has to come before the argument checks.
    const std::vector<std::function<int32_t()>> entries = {
        [&] { return openbank(&slot, buffer, 16, buffer, 16); },
        [&] { return openbankinplace(&slot, buffer, 16); },
        [] { return closebank(-1); },
        [&] { return playbankpatch(&p); },
        [] { return banksize(0); },
        [&] { return movebank(buffer, 0); },
        [] { return stopvoice(0); },
        [] { return stopallvoices(); },
        [] { return voicedone(0); },
        [] { return setvoicevolume(0, 10); },
        [] { return fadevoicevolume(0, 10, 10); },
        [] { return setstreamvolume(10); },
        [] { return fadestreamvolume(10, 10); },
        [] { return getstreamvolume(); },
        [&] { return playtemplate(&s, 1, 0, 64, 127, 0, 0); },
        [&] { return playtaggedheader(0, &s, 1, 0, 64, 127, 0, 0, 0, 0, 1); },
        [] { return setchannellevel(0, 10); },
        [] { return setchannelpan(0, 10); },
        [] { return setchannelposition(0, 10); },
        [] { return setchannelpitch(0, 10); },
        [] { return setchannelsend(0, 10); },
        [] { return stopchannel(0); },
        [&] { return fillsilence(buffer, 16, 4, 0); },
        [] { return stopsound(); },
    };
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i](), kSndNotStarted) << "entry " << i;
    // These two work at any time.
    EXPECT_EQ(setlevelbias(-50), 0);
    EXPECT_EQ(defaultplayparams(&p), 0);
    EXPECT_EQ(defaultplayparams(nullptr), kSndBadArgument);
    // The bias can be set while the library is stopped, so -50 could otherwise carry over into
    // later tests of the same process.
    EXPECT_EQ(setlevelbias(0), 0);
}

TEST(SoundDriver, ThePlayRequestsDefaults) {
    SndPlayParams p{};
    // On a zeroed record the three fields expected to be 0 would pass without being written.
    std::memset(&p, 0xAA, sizeof p);
    ASSERT_EQ(defaultplayparams(&p), 0);
    // Patch -1 is refused by playbankpatch, and bank 255 lies beyond the ten slots, so a caller
    // has to fill in both before playing.
    EXPECT_EQ(p.patch, -1);
    EXPECT_EQ(p.bank, 255);
    EXPECT_EQ(p.key, 60);
    EXPECT_EQ(p.velocity, 127);
    EXPECT_EQ(p.pan, 64);
    EXPECT_EQ(p.volume, 127);
    EXPECT_EQ(p.bend, 64);
    EXPECT_EQ(p.send, 127);
    EXPECT_EQ(p.surround, 0);
    EXPECT_EQ(p.position, 0);
    EXPECT_EQ(p.extra, 0);
}

}  // namespace
