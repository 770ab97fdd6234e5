/*
 * Checks that the sound output hands SDL exactly the samples the fill callback made, in order and
 * with none lost or doubled. The callbacks derive samples from a running counter, so a test can
 * work out what each output frame must hold. Some tests attach a granted buffer size with
 * soundAttachForTest and call the audio callback by hand; others open SDL's disk driver and
 * compare the file it writes. The counters are globals shared by callbacks and tests: SetUp clears
 * them, and TearDown closes the sound. Callbacks must be registered, and interpolation chosen,
 * before sound is opened or attached.
 */
#include "platform/platform.h"
#include "platform/sounddev_internal.h"
#include "tools/testsupport/testsupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// A fill callback producing a known waveform: every sample is the running
// frame number (negated on the right), so any lost, doubled or reordered
// byte shows.
int16_t g_next = 0;
// Counts calls of the fill function, not frames, so tests can check how many blocks were pulled.
int g_pulls = 0;
int g_services = 0;

void rampFill(void *buffer, int32_t frames) {
    auto *out = static_cast<int16_t *>(buffer);
    for (int i = 0; i < frames; ++i) {
        out[2 * i] = g_next;
        // Samples are interleaved, left then right. The cast keeps the value in 16 bits when the
        // counter wraps.
        out[2 * i + 1] = static_cast<int16_t>(-g_next);
        ++g_next;
    }
    ++g_pulls;
}

// Left rises by 2 per frame, right is left + 1.
void stepTwoFill(void *buffer, int32_t frames) {
    auto *out = static_cast<int16_t *>(buffer);
    for (int i = 0; i < frames; ++i) {
        // Steps of 2 make each midpoint a whole number: left samples 0 and 2 become 0, 1, 2 once
        // interpolated.
        out[2 * i] = static_cast<int16_t>(g_next * 2);
        out[2 * i + 1] = static_cast<int16_t>(g_next * 2 + 1);
        ++g_next;
    }
    ++g_pulls;
}

void countService() { ++g_services; }

class SoundDevice : public ::testing::Test {
protected:
    void SetUp() override {
        g_next = 0;
        g_pulls = 0;
        g_services = 0;
        Config_gLinearSoundInterpolation = 0;
    }
    // Runs after a failed ASSERT too, and after tests that have closed the sound themselves, so a
    // second soundClose must do no harm.
    void TearDown() override { soundClose(); }
};

// Here len is in bytes: 4096 bytes are 2048 samples or 1024 stereo frames. The buffer is reused by
// each callback, so its samples are appended to the result before the next call.
std::vector<int16_t> runDirect(int callbacks, int len) {
    std::vector<int16_t> all;
    std::vector<uint8_t> buf(len);
    for (int i = 0; i < callbacks; ++i) {
        audioCallbackDirect(nullptr, buf.data(), len);
        const auto *s = reinterpret_cast<const int16_t *>(buf.data());
        all.insert(all.end(), s, s + len / 2);
    }
    return all;
}

// Expects frame 0 to hold 0, so g_next must be 0 when the output begins. An ASSERT here leaves
// only this helper, not the calling test.
void expectRamp(const std::vector<int16_t> &out) {
    for (size_t f = 0; f < out.size() / 2; ++f) {
        ASSERT_EQ(out[2 * f], static_cast<int16_t>(f)) << f;
        ASSERT_EQ(out[2 * f + 1], static_cast<int16_t>(-static_cast<int16_t>(f))) << f;
    }
}

}  // namespace

TEST_F(SoundDevice, InterfaceConstants) {
    EXPECT_EQ(soundGetVersion(), 0x60002);
    EXPECT_EQ(soundGetCaps(), 0x23E0F);
    EXPECT_EQ(soundSetCallbacks(rampFill, nullptr, nullptr, countService, nullptr), 0);
}

TEST_F(SoundDevice, CarryBufferSizes) {
    // A frame is 4 bytes and a block 256 frames. A grant of 1024 is four whole blocks and needs no
    // carry; 1000 is rounded up to 1024 plus one spare block, 5120 bytes. Interpolation doubles
    // the block to 512 output frames and needs a carry even for 1024, 6144 bytes. A grant of 0
    // gives one block, 1024 bytes.
    struct Case {
        int granted;
        bool interp;
        int bytes;
    } cases[] = {
        {1024, false, 0},
        {1000, false, 4 * (1024 + 256)},
        {256, false, 0},
        {1024, true, 4 * (1024 + 512)},
        {1000, true, 4 * (1024 + 512)},
        {0, false, 1024},
        {0, true, 1024},
    };
    for (const auto &c : cases)
        EXPECT_EQ(soundCarryBytes(c.granted, c.interp), c.bytes) << c.granted << " " << c.interp;
}

TEST_F(SoundDevice, GrantedMultipleOfBlockPullsStraightIn) {
    soundSetCallbacks(rampFill, nullptr, nullptr, nullptr, nullptr);
    soundAttachForTest(1024, false);
    const auto out = runDirect(3, 4096);
    EXPECT_EQ(g_pulls, 12);  // four 256-frame pulls per callback
    expectRamp(out);
}

TEST_F(SoundDevice, OddGrantDeliversLeftoversFirst) {
    soundSetCallbacks(rampFill, nullptr, nullptr, nullptr, nullptr);
    soundAttachForTest(1000, false);
    // Each callback wants 1000 frames. The first pulls four blocks, 1024 frames, and keeps 24; the
    // second uses those 24 and needs 976 more, again four blocks, and keeps 48.
    const auto out = runDirect(7, 4000);
    ASSERT_EQ(out.size(), 7u * 2000u);
    expectRamp(out);
    // 7000 frames need 28 blocks (7168 frames), never more.
    EXPECT_EQ(g_pulls, 28);
}

TEST_F(SoundDevice, RequestsLargerThanTheGrantNeverOverrun) {
    soundSetCallbacks(rampFill, nullptr, nullptr, nullptr, nullptr);
    soundAttachForTest(1000, false);
    // Each request is 12012 bytes, or 3003 frames, about three times the grant. Two in a row also
    // test the leftovers between them.
    expectRamp(runDirect(2, 3 * 4000 + 12));
    // Without a carry buffer a request shorter than a block is cut from a
    // whole pull: nothing is written past what SDL asked for.
    soundClose();
    // The ramp starts again because expectRamp counts from 0.
    g_next = 0;
    soundAttachForTest(1024, false);
    // The 64 extra bytes are a guard. A whole block is 1024 bytes, so writing it straight in would
    // overrun the 1000 requested by 24 and change the pattern.
    std::vector<uint8_t> buf(1000 + 64, 0xAB);
    audioCallbackDirect(nullptr, buf.data(), 1000);
    const auto *s = reinterpret_cast<const int16_t *>(buf.data());
    expectRamp(std::vector<int16_t>(s, s + 500));
    for (size_t i = 1000; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], 0xAB) << i;
}

TEST_F(SoundDevice, InterpolationDoublesTheRate) {
    soundSetCallbacks(stepTwoFill, nullptr, nullptr, nullptr, nullptr);
    soundAttachForTest(1024, true);
    std::vector<uint8_t> buf(4096);
    audioCallbackInterpolated(nullptr, buf.data(), 4096);
    const auto *s = reinterpret_cast<const int16_t *>(buf.data());
    // 1024 output frames from two input blocks; in each block of 512 the left
    // samples rise by 1 and the last two are equal.
    for (int f = 0; f < 1024; ++f) {
        const int within = f % 512;
        // The last input frame of a block has no follower to blend with, so it is repeated. Input
        // 0, 2, ... 510 gives 0, 1, ... 510, 510, and frame 511 holds 510.
        const int expect = within == 511 ? f - 1 : f;
        ASSERT_EQ(s[2 * f], expect) << f;
        ASSERT_EQ(s[2 * f + 1], expect + 1) << f;
    }
    EXPECT_EQ(g_pulls, 2);
}

TEST_F(SoundDevice, InterpolationRoundsTowardMinusInfinity) {
    soundSetCallbacks(
        [](void *buffer, int32_t frames) {
            auto *out = static_cast<int16_t *>(buffer);
            for (int i = 0; i < frames; ++i) {
                // Left alternates -3 and 0, right 4 and 7, so both midpoints end in a half and the
                // rounding shows.
                out[2 * i] = i % 2 ? 0 : -3;
                out[2 * i + 1] = i % 2 ? 7 : 4;
            }
        },
        nullptr, nullptr, nullptr, nullptr);
    soundAttachForTest(512, true);
    std::vector<uint8_t> buf(2048);
    audioCallbackInterpolated(nullptr, buf.data(), 2048);
    const auto *s = reinterpret_cast<const int16_t *>(buf.data());
    EXPECT_EQ(s[0], -3);
    // Output frame 1 is the first midpoint. A division by 2 would round -1.5 toward zero and give
    // -1; the shift gives -2.
    EXPECT_EQ(s[2], -2);  // (-3 + 0) >> 1
    EXPECT_EQ(s[1], 4);
    EXPECT_EQ(s[3], 5);  // (4 + 7) >> 1
}

TEST_F(SoundDevice, ServiceBeforeOpenDoesNothing) {
    soundSetCallbacks(rampFill, nullptr, nullptr, countService, nullptr);
    soundService();
    EXPECT_EQ(g_services, 0);
    EXPECT_EQ(g_pulls, 0);
}

TEST_F(SoundDevice, WithoutADeviceServicePullsOneBlockPerCall) {
    testsupport::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    // The result isn't checked: with this driver name the call is expected to fail, which is what
    // leaves the test without a device.
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    soundSetCallbacks(rampFill, nullptr, nullptr, countService, nullptr);
    // Opening reports success even with no device, and so does opening a second time.
    EXPECT_EQ(soundOpen(), 0);
    EXPECT_EQ(soundOpen(), 0);
    for (int i = 0; i < 3; ++i)
        soundService();
    EXPECT_EQ(g_services, 3);
    EXPECT_EQ(g_pulls, 3);
    EXPECT_EQ(soundClose(), 0);
    // After the close a service call must no longer reach the callback, so the count stays at 3.
    soundService();
    EXPECT_EQ(g_services, 3);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

namespace {

// Plays through SDL's disk driver into a file and returns the first `bytes`.
// SDL writes silence to the file while the device is still paused, before
// the first soundService; those leading all-zero frames are not ours.
std::string withoutLeadingSilence(const std::string &raw) {
    size_t at = 0;
    // Moves in whole frames of 4 bytes to keep left and right lined up. It can't tell silence from
    // an all-zero frame of the waveform.
    while (at + 4 <= raw.size() && raw.compare(at, 4, std::string(4, '\0')) == 0)
        at += 4;
    return raw.substr(at);
}

std::string playToDisk(const std::string &path, size_t bytes) {
    // The variables must be set before the audio subsystem starts and the device opens, as SDL
    // reads them then.
    testsupport::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    testsupport::ScopedEnv file("SDL_DISKAUDIOFILE", path.c_str());
    testsupport::ScopedEnv delay("SDL_DISKAUDIODELAY", "1");
    EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    soundOpen();
    soundService();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // SDL writes the file from its own thread, so the test polls it. After 10 s it gives up and
    // returns fewer bytes, which the callers catch by checking the size.
    while (withoutLeadingSilence(testsupport::readFile(path)).size() < bytes &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    soundClose();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return withoutLeadingSilence(testsupport::readFile(path)).substr(0, bytes);
}

}  // namespace

TEST_F(SoundDevice, DiskDriverGetsTheWaveformExactly) {
    testsupport::TempDir dir;
    soundSetCallbacks(rampFill, nullptr, nullptr, nullptr, nullptr);
    // The ramp's first frame is (0, 0), which reads as silence: start at 1.
    g_next = 1;
    const std::string out = playToDisk(dir.file("out.raw"), 8192 * 4);
    ASSERT_EQ(out.size(), 8192u * 4u);
    const auto *s = reinterpret_cast<const int16_t *>(out.data());
    for (int f = 0; f < 8192; ++f) {
        ASSERT_EQ(s[2 * f], static_cast<int16_t>(f + 1)) << f;
        ASSERT_EQ(s[2 * f + 1], static_cast<int16_t>(-(f + 1))) << f;
    }
}

TEST_F(SoundDevice, DiskDriverAt44100GetsTheInterpolatedWaveform) {
    testsupport::TempDir dir;
    Config_gLinearSoundInterpolation = 1;
    soundSetCallbacks(stepTwoFill, nullptr, nullptr, nullptr, nullptr);
    // No offset is needed here: the first frame is (0, 1), not all zero, so the silence filter
    // keeps it.
    const std::string out = playToDisk(dir.file("out.raw"), 4096 * 4);
    ASSERT_EQ(out.size(), 4096u * 4u);
    const auto *s = reinterpret_cast<const int16_t *>(out.data());
    for (int f = 0; f < 4096; ++f) {
        const int within = f % 512;
        const int expect = within == 511 ? f - 1 : f;
        ASSERT_EQ(s[2 * f], expect) << f;
    }
}

namespace {

// Atomic because SDL calls the fill function on its audio thread while the test reads the count.
std::atomic<int> g_devicePulls{0};

void countingFill(void *buffer, int32_t frames) {
    std::memset(buffer, 0, static_cast<size_t>(frames) * kSoundFrameBytes);
    ++g_devicePulls;
}

}  // namespace

TEST_F(SoundDevice, TheDeviceStaysPausedUntilTheFirstService) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    testsupport::ScopedEnv file("SDL_DISKAUDIOFILE", dir.file("out.raw").c_str());
    testsupport::ScopedEnv delay("SDL_DISKAUDIODELAY", "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    g_devicePulls = 0;
    soundSetCallbacks(countingFill, nullptr, nullptr, countService, nullptr);
    soundOpen();
    // Gives an unpaused device time to pull, so that a count of 0 afterwards means something.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_devicePulls.load(), 0) << "paused: the mixer is not pulled";
    soundService();
    EXPECT_EQ(g_services, 1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (g_devicePulls.load() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GT(g_devicePulls.load(), 0) << "the first service unpaused the device";
    soundClose();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
